// The C functions the page's engine (web/engine/engine.js) calls in the
// WebAssembly build. Each takes its design as the text of a TOML design and
// returns JSON text that stays valid until the next call: the result's
// fields, or {"error": {message, element?, tube?, field?, line?, column?}}.
#ifndef QYX_WEB_ENGINE_BINDING_H_
#define QYX_WEB_ENGINE_BINDING_H_

// The texts of qyx_text, each the bytes qyx-batch writes for it.
enum WebText {
  kTextToml = 0,         // --convert x.toml
  kTextFixedColumn = 1,  // --convert x.yag
  kTextNecDeck = 2,      // --nec (the stepped deck)
  kTextTouchstone = 3,   // --s1p, on z0
  kTextCsv = 4,          // --csv, on z0, the design named `name`
  kTextTable = 5,        // --table, on z0
  kTextCutSheet = 6,     // --cut-sheet, the design named `name`
  kTextCutSheetCsv = 7,  // --cut-sheet --csv
  kTextMaa = 8,          // --convert x.maa (single-fed designs only)
};

extern "C" {

// A design file of any kind as qyx-batch reads it, `name` standing for its
// path: {design, format, warnings}. `file_size` is the file's own size,
// where `bytes` holds only the first `size` of them: a file larger than any
// design is refused with qyx-batch's words for its size.
const char* qyx_read(const char* bytes, int size, double file_size, const char* name);

// The warnings of a design: {warnings}.
const char* qyx_check(const char* toml, int size);

// The cables a line to the shack may be: [{name, z0, velocityFactor,
// datasheet}], in the order of the table.
const char* qyx_cables();

// The sweep: {points, table, warnings, boomFt, bandCentreMHz, perInch,
// feedline}, feedline naming the line to the shack (null without one);
// with keep_levels the patterns are left in qyx_levels(). Where band_low
// and band_high are numbers (not NaN), the sweep runs over that band in
// place of the design's own, as qyx-batch --band LOW,HIGH sweeps it.
const char* qyx_analyse(const char* toml, int size, float z0, int keep_levels, double band_low,
                        double band_high, const char* name);

// The levels of the last qyx_analyse, dB: [point][E, H][angle step].
const float* qyx_levels();

// One point of the design at `mhz`, any frequency, by the routines of a
// sweep point: {point}, the figures as qyx_analyse gives each point (over
// band_low to band_high MHz where both are numbers, as qyx_analyse); the
// point's patterns are left in qyx_point_levels().
const char* qyx_point(const char* toml, int size, float z0, float mhz, double band_low,
                      double band_high, const char* name);

// The levels of the last qyx_point, dB: [E, H][angle step].
const float* qyx_point_levels();

// The design's elevation pattern at `mhz` where its [ground] and [stack]
// put it, in the plane of the boom: {dbi}, the gain at elevations 0,
// step_deg, ..., 180 degrees (0 forward, 90 straight up, past 90 the rear).
const char* qyx_elevation(const char* toml, int size, float mhz, double step_deg, const char* name);

// One of the texts of WebText: {text}; the sweep's texts and the NEC-2 deck
// over band_low to band_high MHz where both are numbers, as with
// qyx_analyse, the design's own files and the cut sheet in its own band.
const char* qyx_text(int what, const char* toml, int size, float z0, double band_low,
                     double band_high, const char* name);

// The design in other units, every stored float the same: {design}.
const char* qyx_with_units(const char* toml, int size, const char* units);

// nec2c's output of the design's stepped deck, read as qyx-batch
// --check-nec reads it: {points, table, sameDrive, note?}; the design
// swept over band_low to band_high MHz where both are numbers.
const char* qyx_nec_figures(const char* output, int output_size, const char* toml, int size,
                            double band_low, double band_high);

// A match sized for the design at its band centre in QYX's model, as
// qyx-batch --match KIND sizes it: kind "hairpin" or "balun", onto a line
// of z0 ohms, the hairpin's wire and spacing as length texts ("3mm"; a bare
// number in the design's units). {match, element, tube, length,
// lengthChanged, figures}: the [match] table, the driven element's outer
// tube and its new length, and the sizing's lines.
const char* qyx_size_match(const char* toml, int size, const char* kind, int kind_size,
                           const char* wire, int wire_size, const char* spacing, int spacing_size,
                           float z0);

// The lane path the core takes in this build of the engine ("scalar", or
// "simd128" in the SIMD build), as a plain C string.
const char* qyx_lane_path();

}  // extern "C"

#endif  // QYX_WEB_ENGINE_BINDING_H_
