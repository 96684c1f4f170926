// Whether what a program wrote to a stream reached its file, and why not:
// a report sent to a full disk or to /dev/full must end the program with a
// failure and the reason, never with success and nothing written.
//
// Standard output is written through a buffer of this layer's own
// (StandardOutputCheck), which keeps the error of the first write that
// failed, so that the reason is the real one however much was written
// after it; the C library's buffer would lose it to the calls made since.
#ifndef QYX_IO_STREAM_CHECK_H_
#define QYX_IO_STREAM_CHECK_H_

#include <cstddef>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

namespace qyx {

// A stream buffer writing to a file descriptor with write(2), keeping the
// first error. After an error the rest is dropped (the stream goes bad and
// says so). On a terminal it is flushed at every line end, as the C
// library's standard output is; elsewhere when full or asked.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd);
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

  // The error number of the first write that failed, or 0.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Writes `count` bytes, waiting while a non-blocking descriptor is full;
  // false with error_ set when it could not.
  bool WriteOut(const char* text, std::size_t count);

  static constexpr std::size_t kSize = 64 * 1024;
  int fd_;
  bool line_buffered_;
  int error_ = 0;
  char buffer_[kSize];
};

// For the life of a program's main(): std::cout writes through a
// DescriptorBuffer on descriptor 1. Nothing may write to the C library's
// stdout meanwhile. The destructor flushes it and gives std::cout its own
// buffer back. A standard descriptor (0, 1 or 2) that the caller left
// closed (`>&-`) is first held by /dev/null opened for reading, so that no
// file, pipe or eventfd the program opens takes its number and receives the
// report; every write to it then fails, as the closed one would have.
class StandardOutputCheck {
 public:
  StandardOutputCheck();
  ~StandardOutputCheck();
  StandardOutputCheck(const StandardOutputCheck&) = delete;
  StandardOutputCheck& operator=(const StandardOutputCheck&) = delete;

 private:
  bool held_;  // the standard descriptors are open, before buffer_ looks at 1
  DescriptorBuffer buffer_;
  std::streambuf* old_;
};

// Flushes `stream` and says why not all that was written to it reached its
// file ("No space left on device"), or nothing when all of it did. Call it
// after a stream's last write. The reason is exact for a stream on a
// DescriptorBuffer (std::cout under a StandardOutputCheck); for another
// stream it is the error of the failed flush when that is known.
std::optional<std::string> StreamFailure(std::ostream& stream);

}  // namespace qyx

#endif  // QYX_IO_STREAM_CHECK_H_
