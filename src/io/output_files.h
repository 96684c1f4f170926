// The files qyx-batch writes besides standard output (--svg, --nec), and
// the rule that keeps every design a user made: no output may be a design
// file given as input, or another output, and each file is written whole
// to a temporary file beside it and renamed into place, so that a failure
// part way leaves the old file as it was and no half file.
//
// Two names are one file when both exist and stat() gives the same device
// and inode (a hard link, a symbolic link, "./a.yag" and "a.yag"), or when
// their absolute paths are the same once the existing directories in them
// are resolved (a file that does not exist yet, or the one a dangling
// symbolic link would make). "-" is standard output.
// /dev/null may take any number of outputs.
#ifndef QYX_IO_OUTPUT_FILES_H_
#define QYX_IO_OUTPUT_FILES_H_

#include <optional>
#include <string>
#include <vector>

namespace qyx {

// The name that stands for standard output in --svg and --nec.
inline constexpr const char* kStandardOutputName = "-";

// One output of a run: `what` names it in a message ("the plot file
// plots-a.svg (--svg)"), `path` is its file or kStandardOutputName.
struct NamedOutput {
  std::string what;
  std::string path;
};

// The first clash of the outputs with the inputs or with each other, as one
// line without its end (names escaped for the terminal); empty when none.
// Standard output is compared as a file too when it is one (a redirection
// with >> onto a design file).
std::string OutputClash(const std::vector<std::string>& inputs,
                        const std::vector<NamedOutput>& outputs);

// Why `path` cannot take an output, as far as can be told before anything
// is written (a directory; a read-only file; a new or regular file whose
// directory is missing or not writable, since it is replaced through a
// temporary file there; a device or pipe that cannot be opened for writing;
// a symbolic link that loops); none when it can.
// Run before a long piece of work, so that its result is not lost at the end.
std::optional<std::string> OutputUnwritable(const std::string& path);

// Writes `text` as the whole of the file `path`, as `>` would but with no
// half file left by a failure: through a temporary file in the same
// directory, renamed over the old file at the end (it keeps its
// permissions, owner and group; a new file gets the usual 0666 less the
// umask). A symbolic link is written through to the file it names, which
// is made when it does not exist; a chain of links that loops is refused.
// An existing file is refused when the user may not write it, and a file
// that no one may write (0444) is refused to root too. A file with other
// hard links, or one whose owner and group this user cannot give a new
// file, is written in place once the temporary file has shown that the
// disk holds the text, so that every name of it sees the new text. A name
// that is not a regular file (/dev/null, a named pipe) is written in place.
// Returns the reason when it could not be written; the target is then as it
// was (short of a failure part way through a write in place), and the
// temporary file is gone.
std::optional<std::string> WriteOutputFile(const std::string& path, const std::string& text);

}  // namespace qyx

#endif  // QYX_IO_OUTPUT_FILES_H_
