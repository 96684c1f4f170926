// The printer's byte stream piped into a command that takes its input, and
// into one that takes none of it: more than a pipe holds is never waited
// for longer than the wait.
#include "records/byte_sink.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace qyx {
namespace {

using std::chrono::milliseconds;

// A wait no command that reads its input comes near, on any machine: the
// cases that must not time out are not tests of speed.
constexpr std::chrono::minutes kNeverReached(2);

// Far more than a pipe holds (64 KiB on this system).
const std::string kMuchOutput(4 << 20, 'x');

TEST(PrinterCommand, ThatTakesItsInputPrints) {
  ByteSink sink("|cat >/dev/null", kNeverReached);
  EXPECT_EQ(sink.Send(kMuchOutput), 0);
  EXPECT_EQ(sink.Finish(), 0);
  EXPECT_EQ(sink.trouble(), "");
}

TEST(PrinterCommand, ThatTakesNothingFailsAfterTheWait) {
  ByteSink sink("|exec sleep 30", milliseconds(200));
  EXPECT_EQ(sink.Send(kMuchOutput), ETIMEDOUT);
  EXPECT_EQ(sink.trouble(), "the command took none of the output for 200 ms");
  EXPECT_FALSE(sink.ended());
  // It has been ended and reaped: this process has no child left, neither
  // running nor waiting to be reaped.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  // Nothing is left to wait for.
  EXPECT_EQ(sink.Finish(), 0);
}

TEST(PrinterCommand, ThatEndsWhileTakingItsInputFailsWithItsStatus) {
  ByteSink sink("|head -c 10 >/dev/null; exit 4", kNeverReached);
  EXPECT_EQ(sink.Send(kMuchOutput), EPIPE);
  EXPECT_EQ(sink.trouble(), "the command ended with status 4");
  EXPECT_TRUE(sink.ended());
}

}  // namespace
}  // namespace qyx
