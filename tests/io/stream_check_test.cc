#include "io/stream_check.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace qyx {
namespace {

// A descriptor open for writing on /dev/full, closed at the end.
class FullDevice {
 public:
  FullDevice() : fd_(::open("/dev/full", O_WRONLY | O_CLOEXEC)) {}
  ~FullDevice() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

TEST(StreamCheckTest, WriteToAFullDeviceFailsWithItsOwnReasonWhateverCameAfter) {
  const std::string full = std::strerror(ENOSPC);
  // Less than the buffer holds: the failure comes at the flush. More: it
  // comes while writing, and what is written after it is dropped.
  for (const std::size_t size : {std::size_t{10}, std::size_t{200 * 1024}}) {
    SCOPED_TRACE(size);
    FullDevice device;
    ASSERT_GE(device.fd(), 0);
    DescriptorBuffer buffer(device.fd());
    std::ostream stream(&buffer);
    stream << std::string(size, 'x');
    stream << "more after it\n";
    // Calls made since the failure leave errno at their own reasons.
    EXPECT_EQ(std::fopen("/nonexistent/qyx", "r"), nullptr);
    EXPECT_EQ(StreamFailure(stream), full);
    EXPECT_EQ(buffer.error(), ENOSPC);
  }
}

TEST(StreamCheckTest, EveryByteArrivesInOrderThroughAPipeThatIsNotAlwaysReady) {
  // Single characters, pieces smaller and larger than the buffer, into a
  // pipe made non-blocking, so that writes find it full and wait.
  std::string sent;
  for (int i = 0; i < 5000; ++i) sent += static_cast<char>('a' + i % 26);
  sent += std::string(300 * 1024, 'L') + "\n" + std::string(70 * 1024, 'M');
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) {
      received.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::yield();
    }
  });
  {
    DescriptorBuffer buffer(ends[1]);
    std::ostream stream(&buffer);
    for (int i = 0; i < 5000; ++i) stream.put(sent[static_cast<std::size_t>(i)]);
    stream << sent.substr(5000, 300 * 1024 + 1);
    stream.write(sent.data() + 5000 + 300 * 1024 + 1, 70 * 1024);
    EXPECT_EQ(StreamFailure(stream), std::nullopt);
  }
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

TEST(StreamCheckTest, ReaderThatIsGoneIsABrokenPipe) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[0]);
  // The signal is held off for this thread's write.
  sigset_t pipe_signal, old;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipe_signal, &old), 0);
  {
    DescriptorBuffer buffer(ends[1]);
    std::ostream stream(&buffer);
    stream << "a report\n";
    EXPECT_EQ(StreamFailure(stream), std::strerror(EPIPE));
  }
  // Take the pending signal so that it does not end the test program.
  const timespec none = {0, 0};
  sigtimedwait(&pipe_signal, nullptr, &none);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(ends[1]);
}

TEST(StreamCheckTest, StreamThatTookEverythingHasNoFailure) {
  std::ostringstream text;
  text << "all of it";
  EXPECT_EQ(StreamFailure(text), std::nullopt);
  // Another kind of stream buffer that failed: the reason of its flush.
  std::ostream nowhere(nullptr);
  nowhere << "lost";
  EXPECT_EQ(StreamFailure(nowhere), std::string("the write failed"));
}

}  // namespace
}  // namespace qyx
