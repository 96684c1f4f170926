// The bodies of the fuzz targets, shared by the libFuzzer programs of this
// folder (tests/fuzz/CMakeLists.txt, clang with -fsanitize=fuzzer) and by
// the replay test of the normal suite, which runs every seed and every
// input that ever failed through the same code.
//
// Each entry takes one input and returns an empty text, or the invariant
// that the input broke. A crash or a sanitizer report ends the process
// before that. The entries that open files work in the current directory
// and leave their files there; the caller gives each input a directory of
// its own or empties it between inputs (ClearDirectory).
#ifndef QYX_TESTS_FUZZ_FUZZ_ENTRIES_H_
#define QYX_TESTS_FUZZ_FUZZ_ENTRIES_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace qyx::fuzz {

// The first byte picks one of the read formats of the program ("(I2)",
// "(11X,F7.3)", "(A50)", ...); the rest is typed at the keyboard. The first
// line is converted directly and also read through the console unit, and
// both must agree; every line is then read until the input ends. A number
// that its own field can show must read back as the same text.
std::string ConvertOneField(std::string_view input);

// The input is a design file, read by the disk path's reader. A design it
// accepts lies within the limits, every value fits its field, and once
// saved it reads back to the same file.
std::string ReadOneDesign(std::string_view input);

// The input is a TOML design. A design the reader accepts lies within the
// limits, a phased one fits the fixed-column file, and its TOML text reads
// back as the same design and the same text. A refusal names a line of the
// input and a column of at least 1.
std::string ReadOneTomlDesign(std::string_view input);

// The input is a NEC-2 deck, read as a design, the ground refused and then
// ignored. A refusal names a line of the input; a design the reader accepts
// lies within the limits and its TOML text reads back as the same text.
std::string ReadOneNecDeck(std::string_view input);

// The input is a .maa file, read as a design as for ReadOneNecDeck; a
// design it accepts, written as a .maa file, reads back as the same design.
std::string ReadOneMaaFile(std::string_view input);

// The input is nec2c's output, read whole and as a stream: both give the
// same points or the same fault, a fault is bad output told in one line,
// and every point read holds finite figures, its F/B the forward gain over
// the rear.
std::string ReadOneNecOutput(std::string_view input);

// The design file f.yag holds the input up to the first kKeyboardSeparator;
// the keyboard answers "D", "f.yag" and then types what follows it (when
// there is no separator: "N" and "S"). A whole run with the sweep.
std::string RunWithDesignFile(std::string_view input);

// The first line of the input is the command-line argument text, the rest
// is typed at the keyboard. A whole run with the sweep.
std::string RunFromKeyboard(std::string_view input);

inline constexpr std::string_view kKeyboardSeparator = "\n==keyboard==\n";

// The design file and the printer of the whole-run entries.
inline constexpr const char* kDesignFile = "f.yag";
inline constexpr const char* kPrinterFile = "printer.prn";

// Removes everything inside `dir`, the directory itself stays.
void ClearDirectory(const std::filesystem::path& dir);

}  // namespace qyx::fuzz

#endif  // QYX_TESTS_FUZZ_FUZZ_ENTRIES_H_
