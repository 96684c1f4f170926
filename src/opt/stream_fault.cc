#include "opt/stream_fault.h"

#include <cerrno>
#include <cstring>

namespace qyx {

std::string StreamFault(std::ostream& out) {
  if (out.good()) {
    errno = 0;
    out.flush();
    if (out.good()) return "";
  }
  // A write that failed on its way out (a flush, or a text too long for the
  // buffer) left its cause in errno, unless something came between: call
  // this right after the writes it is to judge.
  return errno != 0 ? std::strerror(errno) : "a write failed";
}

}  // namespace qyx
