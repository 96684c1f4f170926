// Whether what a program wrote to a stream (its report on standard output)
// all arrived: a full disk, /dev/full or a closed file would otherwise lose
// the report without a word.
#ifndef QYX_OPT_STREAM_FAULT_H_
#define QYX_OPT_STREAM_FAULT_H_

#include <ostream>
#include <string>

namespace qyx {

// Flushes `out`; empty when everything written to it so far went out,
// otherwise why not (the system's words, "No space left on device"). Call it
// right after the writes it judges, before errno can change.
std::string StreamFault(std::ostream& out);

}  // namespace qyx

#endif  // QYX_OPT_STREAM_FAULT_H_
