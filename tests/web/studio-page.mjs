// Opens QYX Studio in headless chromium for the page's tests, through the harness (a loopback
// static server of the checkout and a fresh browser profile per launch).
import { join } from 'node:path';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { execFileSync } from 'node:child_process';
import { start, repoRoot } from './harness.mjs';

export const root = repoRoot;

// The browser (in the language `locale`, where given) and the page's address.
export async function launch({ locale } = {}) {
  if (!existsSync(join(root, 'web', 'examples.js'))) execFileSync(join(root, 'scripts', 'web-examples'));
  const { server, browser, stop } = await start({ locale });
  return { context: browser.context, url: server.url('web/index.html'), close: stop };
}

// A page of the studio, ready: the engine loaded and the first design drawn; by default with
// nothing kept from an earlier page of the same browser. NEC-2 follows the design only where
// `necFollows` is true, or left to the page's own default where it is null: elsewhere nec2c
// runs only when a test asks for it.
export async function openStudio(browser, { viewport, fresh = true, necFollows = false } = {}) {
  const page = await browser.context.newPage();
  if (necFollows !== null) {
    await page.addInitScript(on => {
      try { localStorage.setItem('qyx-studio/nec-follows', on ? 'on' : 'off'); } catch { /* storage full: a test's own */ }
    }, necFollows);
  }
  await page.setViewportSize(viewport ?? { width: 1400, height: 900 });
  page.setDefaultTimeout(20000);
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  page.errors = errors;
  await page.goto(browser.url);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  if (fresh) {
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  }
  return page;
}

// Runs an action and resolves once the page has redrawn every view after it (with no drag in
// progress). Counting redraws, rather than listening for the next one, cannot miss one that
// comes before the listener is in place.
export async function redrawn(page, action) {
  const count = await page.evaluate(() => window.qyxStudio.updates);
  await action();
  await page.waitForFunction(n => window.qyxStudio.updates > n && !window.qyxStudio.store.dragStart, count);
}

export async function loadExample(page, name) {
  await page.selectOption('#example-select', name);
  const count = await page.evaluate(() => window.qyxStudio.updates);
  await page.click('#example-load');
  // a working design with changes makes the page ask first
  const asked = await page.waitForFunction(n => document.querySelector('#ask[open]') ? 'asked'
    : window.qyxStudio.updates > n ? 'loaded' : false, count);
  if (await asked.jsonValue() === 'asked') await redrawn(page, () => page.click('#ask-yes'));
}

// For a test file: the browser, one page of the studio and a scratch folder, made before its
// tests (then handed to `ready`) and removed after them (node:test's before and after).
export function studioSession(before, after, scratchPrefix, ready) {
  const session = {};
  before(async () => {
    session.browser = await launch();
    session.page = await openStudio(session.browser);
    session.scratch = mkdtempSync(join(tmpdir(), scratchPrefix));
    ready(session);
  });
  after(async () => {
    await session.browser?.close();
    if (session.scratch) rmSync(session.scratch, { recursive: true, force: true });
  });
  return session;
}

export const designOf = page => page.evaluate(() => structuredClone(window.qyxStudio.store.design));

export const tomlOf = page => page.evaluate(() => window.qyxStudio.engine.toToml(window.qyxStudio.store.design));

// Clicks `selector` and resolves to the download it starts. Chromium, headless, drops without a
// word one of every few downloads a page starts in quick succession (about the eleventh of a run
// with no pause between): where no download comes, the click is made again, as a user would.
export async function downloadOf(page, selector, tries = 3) {
  for (let k = 1; ; k++) {
    try {
      const [file] = await Promise.all([page.waitForEvent('download', { timeout: k < tries ? 5000 : 20000 }), page.click(selector)]);
      return file;
    } catch (error) {
      if (k >= tries || error?.name !== 'TimeoutError') throw error;
    }
  }
}
