// The boom correction against the published figures gathered in the shared
// data file boom-corrections-published.csv, each row with its source: the
// rows worked from the G3SEK formula reproduced within 0.05 mm, bonded as
// twice insulated and the fit ending at its peak as the sources state them,
// and the guide's table of every source's figure beside QYX's kept to what
// the cut sheet gives.
//
// Each row's figure is taken as a builder gets it, from the cut sheet of a
// one-element design in millimetres whose band centre is the row's
// frequency. Where the source does not state its frequency the data file
// assumes one and says so in the row's notes; QYX's figure is taken there,
// the guide marks it, and says how far QYX's figures move across the band,
// so that a reader can tell a practice that parts from the formula from a
// frequency guessed wrong.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "construction/boom_correction.h"
#include "construction/cut_sheet.h"
#include "design/length_units.h"

namespace qyx {
namespace {

std::filesystem::path SourceTree() { return QYX_SOURCE_DIR; }

// The shared data sits beside the source tree.
std::filesystem::path DataFile() {
  return SourceTree() / ".." / "shared" / "data" / "boom-corrections-published.csv";
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One record's fields: commas outside double quotes separate them, and a
// doubled quote inside quotes stands for one (the file has no line breaks
// inside a field; its lines end in CR LF).
std::vector<std::string> Fields(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The sources as the guide names them, found by a part of the file's source
// field; `formula` where the row's figure is the G3SEK formula worked out
// (its notes say so), not a builder's practice.
struct Source {
  const char* part;
  const char* name;
  bool formula;
};
constexpr Source kSources[] = {
    {"'Correction for 2 meters G3SEK'", "G3SEK's formula, 2 m, as I0JXX tabulates it", true},
    {"'Correction for I0JXX's 2 meters antennas'", "I0JXX's own, 2 m", false},
    {"'Correction for DJ9BV's 2 meters antennas'", "DJ9BV, 2 m (4 mm elements)", false},
    {"'Correction for 70 cm G3SEK'", "\"G3SEK\", 70 cm, as I0JXX tabulates it (not the formula)",
     false},
    {"'Correction used by K1FO on 70 cm'", "K1FO, 70 cm", false},
    {"'Correction used by VE7BQH on 70 cm'", "VE7BQH, 70 cm", false},
    {"'Correction for 70 cm I0JXX antennas'", "I0JXX's own, 70 cm", false},
    {"GM3SEK", "GM3SEK, 6 m (5/8 in elements)", true},
    {"IC8TEM", "YA-NEC course, IC8TEM (4 mm elements)", true},
    {"forum.vhfdx.ru", "forum.vhfdx.ru, 23 cm", false},
    {"Rothammel", "Rothammel, Tabelle 24.2 (second-hand)", false},
};

struct Row {
  const Source* source = nullptr;
  double boom_mm = 0;
  std::string mhz_text;
  double mhz = 0;
  double element_mm = 0;  // 0: not stated
  std::string mounting;
  std::string published_text;
  double published_mm = 0;
  std::string notes;

  bool Through() const { return mounting == "insulated" || mounting == "bonded"; }
  bool Formula() const { return source->formula && Through(); }
  bool FrequencyAssumed() const { return notes.find("assumed") != std::string::npos; }
  bool FrequencyBackSolved() const { return notes.find("back-solve") != std::string::npos; }
  bool Dimensionless() const { return notes.find("dimensionless") != std::string::npos; }
};

std::vector<Row> PublishedRows() {
  std::vector<Row> rows;
  std::istringstream lines(FileText(DataFile()));
  std::string line;
  std::getline(lines, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  EXPECT_EQ(line, "source,boom_diameter_mm,frequency_mhz,element_diameter_mm,mounting,"
                  "published_correction_mm,notes")
      << DataFile();
  while (std::getline(lines, line)) {
    if (line.empty() || line == "\r") continue;
    const std::vector<std::string> f = Fields(line);
    EXPECT_EQ(f.size(), 7u) << line;
    if (f.size() != 7) continue;
    Row r;
    for (const Source& s : kSources) {
      if (f[0].find(s.part) != std::string::npos) {
        r.source = &s;
        break;
      }
    }
    EXPECT_NE(r.source, nullptr) << "a source the guide does not name yet: " << f[0];
    if (!r.source) continue;
    r.boom_mm = std::stod(f[1]);
    r.mhz_text = f[2];
    r.mhz = std::stod(f[2]);
    r.element_mm = f[3].empty() ? 0 : std::stod(f[3]);
    r.mounting = f[4];
    r.published_text = f[5];
    r.published_mm = std::stod(f[5]);
    r.notes = f[6];
    rows.push_back(r);
  }
  return rows;
}

// What the cut sheet adds to an element of `element_mm` (a diameter inside
// what the measurements covered when 0) through a boom of `boom_mm` mounted
// so, with the band centred on `mhz`; empty when the sheet refuses the boom.
std::optional<double> SheetCorrectionMm(double boom_mm, double mhz, double element_mm,
                                        BoomMounting mounting) {
  const LengthUnit& mm = *LengthUnitNamed("mm");
  // The element measured is the parasitic element 1; the fed element 2 is
  // split at its centre and so never bonded to the boom.
  YagiDesign d{};
  d.Label.fill(' ');
  d.Numel = 2;
  d.FreqLow = static_cast<float>(mhz / 1.005);
  d.FreqHigh = static_cast<float>(mhz * 1.005);
  d.Feed = {FeedKind::kSingle, 2};
  for (int i = 1; i <= 2; ++i) {
    d.MaxSeg(i) = 1;
    d.SegDia(i, 1) = InchesFrom(element_mm > 0 ? element_mm : 7 * 146 / mhz, mm);
    d.SegLen(i, 1) = InchesFrom(0.24 * 299792.458 / mhz, mm);
  }
  d.ElSpace(1) = InchesFrom(0.2 * 299792.458 / mhz, mm);
  DesignDetails details;
  details.unit = &mm;
  details.boom = BoomMount{InchesFrom(boom_mm, mm), mounting};
  const CutSheet sheet = MakeCutSheet(d, details);
  if (!sheet.ok()) return std::nullopt;
  return sheet.elements.at(0).correction.value_or(0) * 25.4;
}

std::optional<double> QyxMm(const Row& r, BoomMounting mounting) {
  return SheetCorrectionMm(r.boom_mm, r.mhz, r.element_mm, mounting);
}

BoomMounting MountingOf(const Row& r) {
  if (r.mounting == "insulated") return BoomMounting::kInsulated;
  if (r.mounting == "bonded") return BoomMounting::kBonded;
  return BoomMounting::kNone;
}

// The bonded correction as GM3SEK's post states it, in the boom's own
// diameter: 733 b (0.055 - b) - 504 b (0.03 - b), b in wavelengths.
double Gm3sekBondedPerBoom(double b) { return 733 * b * (0.055 - b) - 504 * b * (0.03 - b); }

// The row's boom in wavelengths at its frequency.
double BoomWavelengths(const Row& r) {
  return r.boom_mm / (double{kInchesPerWavelength} * 25.4 / r.mhz);
}

TEST(PublishedBoomCorrections, TheRowsWorkedFromTheFormulaAreReproducedWithin005Mm) {
  int formula_rows = 0;
  for (const Row& r : PublishedRows()) {
    if (!r.Formula()) continue;
    ++formula_rows;
    const std::optional<double> qyx = QyxMm(r, MountingOf(r));
    ASSERT_TRUE(qyx.has_value()) << r.source->name << ", " << r.boom_mm << " mm";
    EXPECT_NEAR(*qyx, r.published_mm, 0.05)
        << r.source->name << ", " << r.boom_mm << " mm boom " << r.mounting << " at " << r.mhz
        << " MHz" << (r.FrequencyAssumed() ? " (assumed)" : "");
  }
  // I0JXX's five rows of the formula on 2 m, GM3SEK's 6 m case and YA-NEC's.
  EXPECT_EQ(formula_rows, 7);
}

TEST(PublishedBoomCorrections, BondedIsTwiceInsulatedAsTheSourcesStateIt) {
  const std::vector<Row> rows = PublishedRows();
  int checked = 0;
  for (const Row& r : rows) {
    const std::optional<double> insulated = QyxMm(r, BoomMounting::kInsulated);
    const std::optional<double> bonded = QyxMm(r, BoomMounting::kBonded);
    ASSERT_EQ(insulated.has_value(), bonded.has_value());
    if (!insulated) continue;
    ++checked;
    // GM3SEK's bonded formula is, term by term, twice the insulated fit.
    const double b = BoomWavelengths(r);
    EXPECT_NEAR(*bonded, r.boom_mm * Gm3sekBondedPerBoom(b), 2e-4 * *bonded)
        << r.source->name << ", " << r.boom_mm << " mm";
    EXPECT_NEAR(*bonded, 2 * *insulated, 1e-9) << r.source->name << ", " << r.boom_mm << " mm";
    EXPECT_EQ(QyxMm(r, BoomMounting::kNone).value_or(-1), 0.0);
  }
  EXPECT_GT(checked, 40);
  // The forum's case gives both, as twice its own reading for a bonded
  // element; QYX gives neither, the boom being past the fit's peak.
  int pairs = 0;
  for (const Row& a : rows) {
    for (const Row& b : rows) {
      if (a.source != b.source || a.boom_mm != b.boom_mm || a.mhz != b.mhz) continue;
      if (a.mounting != "insulated" || b.mounting != "bonded") continue;
      ++pairs;
      EXPECT_DOUBLE_EQ(b.published_mm, 2 * a.published_mm) << a.source->name;
    }
  }
  EXPECT_EQ(pairs, 1);
}

TEST(PublishedBoomCorrections, TheFitEndsAtItsPeakWhereTheSourcesPutTheLimit) {
  // GM3SEK's formula, 25.195 b - 229 b^2, peaks at b = 25.195 / 458.
  const double peak = (733 * 0.055 - 504 * 0.03) / (2 * (733 - 504));
  EXPECT_NEAR(peak, kWidestCorrectedBoomWl, 2e-5);
  // Just inside the peak a figure, just past it none (at 432 MHz a
  // wavelength is 693.96 mm).
  EXPECT_TRUE(SheetCorrectionMm(0.0548 * 693.96, 432, 3, BoomMounting::kBonded).has_value());
  EXPECT_FALSE(SheetCorrectionMm(0.0552 * 693.96, 432, 3, BoomMounting::kBonded).has_value());
  EXPECT_FALSE(SheetCorrectionMm(0.0552 * 693.96, 432, 3, BoomMounting::kInsulated).has_value());
  // Every row's boom: a figure below the peak, none past it (I0JXX's 40 mm
  // on 70 cm, 0.058 wavelength by its own note, and the forum's 0.0865).
  int refused = 0;
  for (const Row& r : PublishedRows()) {
    const double b = BoomWavelengths(r);
    const bool corrected = QyxMm(r, BoomMounting::kInsulated).has_value();
    EXPECT_EQ(corrected, b < kWidestCorrectedBoomWl) << r.source->name << ", b = " << b;
    if (r.notes.find("past the 0.055 limit") != std::string::npos && r.boom_mm == 40) {
      EXPECT_NEAR(b, 0.058, 5e-4);
      EXPECT_FALSE(corrected);
    }
    refused += !corrected;
  }
  EXPECT_EQ(refused, 3);
}

// --- The guide's table -----------------------------------------------------

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
  return s;
}

std::string Signed(double value, int decimals) {
  const std::string s = Fixed(value, decimals);
  return s[0] == '-' || s.find_first_not_of("0.") == std::string::npos ? s : "+" + s;
}

std::string Difference(double qyx, double published) {
  return Signed(qyx - published, 2) + " (" + Signed(100 * (qyx - published) / published, 0) + " %)";
}

// The bands a row's assumed frequency stands for.
struct Band {
  double assumed, low, high;
};
constexpr Band kAssumedBands[] = {{144.3, 144, 146}, {432, 430, 440}, {50.1, 50, 52}};

// The guide's table: every published row with QYX's figure beside it, and
// how far QYX's figures move across the band where a frequency was assumed.
std::string GuideTable() {
  const std::vector<Row> rows = PublishedRows();
  std::string t;
  t += "| Source | Boom, mm | MHz | Mounting | Published, mm | QYX, mm | QYX - published, mm |\n";
  t += "|---|---:|---:|---|---:|---:|---:|\n";
  const Source* last = nullptr;
  for (const Row& r : rows) {
    std::string mhz = r.mhz_text;
    if (r.Dimensionless()) mhz += " ‡";
    else if (r.FrequencyBackSolved()) mhz += " †";
    else if (r.FrequencyAssumed()) mhz += " *";
    std::string mounting = r.mounting;
    std::string qyx, difference;
    if (r.mounting == "insulated_above_boom") {
      mounting = "insulated, 1/4 in above the boom";
      qyx = "0 (not through it)";
      difference = Difference(0, r.published_mm);
    } else if (r.mounting == "through_boom_contact_not_stated") {
      mounting = "through it, contact not stated";
      const std::optional<double> insulated = QyxMm(r, BoomMounting::kInsulated);
      const std::optional<double> bonded = QyxMm(r, BoomMounting::kBonded);
      qyx = Fixed(*insulated, 2) + " insulated, " + Fixed(*bonded, 2) + " bonded";
      difference = Difference(*insulated, r.published_mm) + ", " +
                   Difference(*bonded, r.published_mm);
    } else {
      const std::optional<double> figure = QyxMm(r, MountingOf(r));
      if (figure) {
        qyx = Fixed(*figure, 2);
        difference = Difference(*figure, r.published_mm);
      } else {
        qyx = "none: " + Fixed(BoomWavelengths(r), 4) + " λ";
      }
    }
    t += "| " + std::string(r.source == last ? "" : r.source->name) + " | " + Fixed(r.boom_mm, 2) +
         " | " + mhz + " | " + mounting + " | " + r.published_text + " | " + qyx + " | " +
         difference + " |\n";
    last = r.source;
  }
  t += "\n";
  t += "\\* The source does not state its frequency; QYX's figure is taken at the one the data "
       "file assumes. Across the band it would move by at most ";
  std::string moves;
  for (const Band& band : kAssumedBands) {
    double widest = 0;
    int found = 0;
    for (const Row& r : rows) {
      if (!r.FrequencyAssumed() || r.mhz != band.assumed || !r.Through()) continue;
      ++found;
      const std::optional<double> low =
          SheetCorrectionMm(r.boom_mm, band.low, r.element_mm, MountingOf(r));
      const std::optional<double> high =
          SheetCorrectionMm(r.boom_mm, band.high, r.element_mm, MountingOf(r));
      if (low && high) widest = std::max(widest, std::fabs(*high - *low));
    }
    EXPECT_GT(found, 0) << band.assumed;
    const bool last_band = &band == &kAssumedBands[std::size(kAssumedBands) - 1];
    if (!moves.empty()) moves += last_band ? " and " : ", ";
    moves += Fixed(widest, 2) + " mm (" + Fixed(band.low, 0) + " to " + Fixed(band.high, 0) +
             " MHz)";
  }
  t += moves + ".\n\n";
  t += "† The source does not state its frequency; its percentages back-solve to this one.\n\n";
  t += "‡ The table is in wavelengths, shown here at this frequency; QYX's figure in wavelengths "
       "is the same on every band.\n";
  return t;
}

TEST(PublishedBoomCorrections, EveryAssumedFrequencyHasItsBand) {
  for (const Row& r : PublishedRows()) {
    if (!r.FrequencyAssumed() || !r.Through()) continue;
    bool found = false;
    for (const Band& band : kAssumedBands) found = found || band.assumed == r.mhz;
    EXPECT_TRUE(found) << r.source->name << " at " << r.mhz << " MHz, assumed";
  }
}

TEST(PublishedBoomCorrections, TheGuideShowsEachSourceBesideWhatTheCutSheetGives) {
  const std::string guide = FileText(SourceTree() / "docs" / "building.md");
  const std::string begin = "<!-- published boom corrections -->\n";
  const std::string end = "<!-- end of the published boom corrections -->\n";
  const std::size_t from = guide.find(begin);
  const std::size_t to = guide.find(end);
  ASSERT_NE(from, std::string::npos) << "docs/building.md: no " << begin;
  ASSERT_NE(to, std::string::npos) << "docs/building.md: no " << end;
  ASSERT_LT(from, to);
  const std::string shown = guide.substr(from + begin.size(), to - from - begin.size());
  const std::string table = GuideTable();
  EXPECT_EQ(shown, table) << "docs/building.md's table of published boom corrections should read, "
                             "between its markers:\n"
                          << table;
}

}  // namespace
}  // namespace qyx
