// One sweep point of a beam over ground, or of a stack of identical beams:
// the specified model's equivalent elements and impedance matrix, with every
// element's image in the ground and every other beam's elements added to
// the same induced-EMF matrix, solved for the currents, and the far field
// over the ground.
//
// Geometry in wavelengths: the boom along +x (the forward direction),
// element 1 at x = 0, every element along y, beam b's boom at height z_b
// over the ground plane z = 0 (or at z_b = 0 with no ground). A vertical
// stack puts beam b at height + b spacing; a horizontal one puts the beams
// side by side along y at the same height, centred on y = 0.
//
// The near field. Each element sees every element of every beam at its true
// distance (half-wave mutual impedances, as in the free-space model:
// elements/mutual_impedance.h side by side, elements/echelon_impedance.h in
// echelon) and every element's image: an element at height z_j mirrored to
// -z_j, its current reversed for horizontal polarisation over perfect
// ground. Over a real ground the image carries the ground's reflection
// coefficient at normal incidence instead of -1, (1 - sqrt(e)) / (1 + sqrt(e))
// with e the complex relative permittivity, so the feed impedance follows
// the height over either ground.
//
// The far field. An elevation psi above the horizon and an azimuth phi from
// the forward direction; each element's half-wave pattern, and the direct
// and reflected waves with the Fresnel coefficients of the ground: Rh for the
// horizontally polarised part (E_phi), Rv for the vertically polarised part
// (E_theta) that a horizontal element sends off its broadside. Perfect
// ground is Rh = -1, Rv = +1. The gain is over isotropic, from the power
// the sources deliver, 120 |sum I g|^2 / Re(I^H Z I): the ground's images
// take part in the input power, so no free-space integral of the pattern
// enters.
//
// Over real ground this reflection-coefficient approach departs from a
// Sommerfeld solution below about 0.35 wavelength (kRealGroundLowest), and
// the F/B over any ground is the model's weakest figure: callers flag both.
// Everything is carried in double.
#ifndef QYX_ARRAY_GROUND_POINT_H_
#define QYX_ARRAY_GROUND_POINT_H_

#include <complex>
#include <vector>

#include "array/sweep_point.h"
#include "model/model.h"
#include "model/surroundings.h"

namespace qyx {

// Heights, in wavelengths, below which a real ground's figures are flagged.
inline constexpr double kRealGroundLowest = 0.35;

// The solved array of one sweep point.
struct GroundArray {
  int beams = 1;
  int N = 0;  // elements per beam
  GroundKind kind = GroundKind::kFree;
  std::complex<double> permittivity;  // complex relative permittivity of a real ground
  // Per element, beam by beam (beam b's element i at b N + i - 1):
  std::vector<std::complex<double>> current;  // amperes for the 10-volt drive
  std::vector<double> x, y, z;                // wavelengths
  double input_power = 0;                     // Re(I^H Z I), twice the watts delivered
  std::vector<std::complex<double>> feed;     // ohms, each beam's feed impedance
};

// Solves the array at `Freq`, using `sweep` for the equivalent elements and
// the free-space block of the matrix. False where the solution fails (a
// singular matrix or no power delivered). The design must lie within the
// limits of CheckDesignLimits; a ground must have its height above zero.
bool SolveGroundArray(const YagiDesign& design, float Freq, const Ground& ground,
                      const Stack& stack, SweepState& sweep, GroundArray& array);

// The gain over isotropic, dBi, toward elevation `elevation_deg` and azimuth
// `azimuth_deg`.
double GroundGainDbi(const GroundArray& array, double elevation_deg, double azimuth_deg);

// The figures of one point over ground, read off the pattern.
struct GroundFigures {
  double peak_gain_dbi = 0;  // the lobe's peak in the plane of the boom
  double takeoff_deg = 0;    // its elevation, 0 in free space
  // The elevations where the lobe is 3 dB below its peak; NaN where the
  // pattern does not fall that far on that side (between 0 and 90 degrees).
  double lower_3db_deg = 0;
  double upper_3db_deg = 0;
  double fb_db = 0;  // forward over the rear at the take-off elevation
  double fr_db = 0;  // forward over the worst of the rear half at that elevation
};

GroundFigures ComputeGroundFigures(const GroundArray& array);

// The complex relative permittivity of a real ground at `Freq`, e - j 60
// sigma lambda with lambda in metres; 0 for a perfect or free one.
std::complex<double> GroundPermittivity(const Ground& ground, float Freq);

}  // namespace qyx

#endif  // QYX_ARRAY_GROUND_POINT_H_
