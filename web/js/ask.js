// A question with a yes and a no, in the page's own dialog (keyboard: Tab between the two,
// Escape for no).

export function ask(message, yes = 'Yes', no = 'No') {
  const dialog = document.getElementById('ask');
  document.getElementById('ask-text').textContent = message;
  document.getElementById('ask-yes').textContent = yes;
  document.getElementById('ask-no').textContent = no;
  dialog.returnValue = '';
  return new Promise(resolve => {
    dialog.addEventListener('close', () => resolve(dialog.returnValue === 'yes'), { once: true });
    dialog.showModal();
  });
}
