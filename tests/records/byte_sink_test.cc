// The printer's byte stream piped into a command that takes its input, and
// into one that takes none of it: more than a pipe holds is never waited
// for longer than the wait.
#include "records/byte_sink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace qyx {
namespace {

using std::chrono::milliseconds;

// Far more than a pipe holds (64 KiB on this system).
const std::string kMuchOutput(4 << 20, 'x');

TEST(PrinterCommand, ThatTakesItsInputPrints) {
  ByteSink sink("|cat >/dev/null", milliseconds(2000));
  EXPECT_EQ(sink.Send(kMuchOutput), 0);
  EXPECT_EQ(sink.Finish(), 0);
  EXPECT_EQ(sink.trouble(), "");
}

TEST(PrinterCommand, ThatTakesNothingFailsAfterTheWait) {
  const auto start = std::chrono::steady_clock::now();
  ByteSink sink("|exec sleep 30", milliseconds(200));
  EXPECT_EQ(sink.Send(kMuchOutput), ETIMEDOUT);
  EXPECT_EQ(sink.trouble(), "the command took none of the output for 200 ms");
  EXPECT_FALSE(sink.ended());
  // It has been ended: nothing is left to wait for.
  EXPECT_EQ(sink.Finish(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(PrinterCommand, ThatEndsWhileTakingItsInputFailsWithItsStatus) {
  ByteSink sink("|head -c 10 >/dev/null; exit 4", milliseconds(2000));
  EXPECT_EQ(sink.Send(kMuchOutput), EPIPE);
  EXPECT_EQ(sink.trouble(), "the command ended with status 4");
  EXPECT_TRUE(sink.ended());
}

}  // namespace
}  // namespace qyx
