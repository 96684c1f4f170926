// A boom `wavelengths` across at the centre of `band` (MHz), in `units`, to three figures, for
// the tests that add a [boom] to a design: 0.02 lies well inside the published boom correction's
// range (below 0.055 wavelength), 0.1 well outside it.
const kInchesPerWavelength = 11802.85; // at 1 MHz
const kPerInch = { in: 1, mm: 25.4, cm: 2.54, m: 0.0254, ft: 1 / 12 };

export function boomAcross(band, units, wavelengths) {
  const wave = kInchesPerWavelength / ((band.low + band.high) / 2);
  return Number((wavelengths * wave * kPerInch[units]).toPrecision(3));
}
