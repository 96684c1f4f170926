/*
 * Carries std::cout's text through a fixed buffer to write(2) and remembers the first errno, so
 * that the reason for a loss can still be told at the end. StandardOutputCheck swaps the buffer
 * into std::cout and back out; small writes collect in it until sync() empties it through
 * WriteOut(). Once error_ is set nothing more is written, and StreamFailure() reads it after its
 * own flush.
 */
#include "io/stream_check.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace qyx {

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd), line_buffered_(::isatty(fd) == 1) {
  setp(buffer_, buffer_ + kSize);
}

bool DescriptorBuffer::WriteOut(const char* text, std::size_t count) {
  if (error_ != 0) return false;
  while (count > 0) {
    const ssize_t n = ::write(fd_, text, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready = {fd_, POLLOUT, 0};
        // A full non-blocking descriptor is no failure: wait without limit for room, then retry
        // the same bytes.
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      error_ = errno;
      return false;
    }
    text += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

int DescriptorBuffer::sync() {
  const bool written = WriteOut(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // Emptied even after a failure: what was held is dropped, not retried.
  setp(buffer_, buffer_ + kSize);
  return written ? 0 : -1;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (sync() != 0) return traits_type::eof();
  // With eof there is no character to store, only the flush; not_eof() keeps that success from
  // reading as a failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  if (line_buffered_ && traits_type::to_char_type(c) == '\n' && sync() != 0) {
    return traits_type::eof();
  }
  return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
  if (error_ != 0) return 0;
  const auto size = static_cast<std::size_t>(count);
  const auto room = static_cast<std::size_t>(epptr() - pptr());
  if (size <= room) {
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(size));
  } else {
    // What does not fit goes out with what is held, in order.
    if (sync() != 0) return 0;
    // The buffer is empty here: 65536 bytes or more bypass it, while 65535 are held.
    if (size >= kSize) {
      if (!WriteOut(text, size)) return 0;
    } else {
      std::memcpy(pptr(), text, size);
      pbump(static_cast<int>(size));
    }
  }
  if (line_buffered_ && std::memchr(text, '\n', size) != nullptr && sync() != 0) return 0;
  return count;
}

namespace {

// Holds every closed standard descriptor with /dev/null, read-only; true
// when done before anything else was opened.
bool HoldClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() gives the lowest free number, and the lower ones are already taken, so this is
    // normally fd itself.
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
  return true;
}

}  // namespace

StandardOutputCheck::StandardOutputCheck()
    : held_(HoldClosedStandardDescriptors()), buffer_(STDOUT_FILENO), old_(std::cout.rdbuf()) {
  // Text still in the old buffer goes out ahead of any written through the new one.
  std::cout.flush();
  std::cout.rdbuf(&buffer_);
}

StandardOutputCheck::~StandardOutputCheck() {
  std::cout.flush();
  // rdbuf() clears the stream's state; a failure already said stays said.
  const std::ios::iostate state = std::cout.rdstate();
  std::cout.rdbuf(old_);
  std::cout.setstate(state);
}

std::optional<std::string> StreamFailure(std::ostream& stream) {
  // Cleared so that an errno left by an earlier call is not given as the reason.
  errno = 0;
  stream.flush();
  const int flush_error = errno;
  if (!stream.fail()) return std::nullopt;
  if (const auto* buffer = dynamic_cast<const DescriptorBuffer*>(stream.rdbuf());
      buffer != nullptr && buffer->error() != 0) {
    return std::strerror(buffer->error());
  }
  if (flush_error != 0) return std::strerror(flush_error);
  return std::string("the write failed");
}

}  // namespace qyx
