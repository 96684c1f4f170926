// nec2c's output file as a person reads it, for the tests' expected figures: per frequency, the
// TOTAL gain column of its radiation pattern by "theta phi", as the file prints it.
export function printedPatterns(output) {
  const number = /^-?\d+\.\d+$/;
  return output.split('FREQUENCY :').slice(1).map((block) => {
    const gains = new Map();
    for (const line of block.slice(block.indexOf('RADIATION PATTERNS')).split('\n')) {
      const f = line.trim().split(/\s+/);
      if (f.length >= 5 && number.test(f[0]) && number.test(f[1])) gains.set(`${Number(f[0])} ${Number(f[1])}`, f[4]);
    }
    return gains;
  });
}
