/*
 * Feeds PlainLines device bytes and compares the plain text that results, then checks that
 * DropLines removes a given number of leading lines.
 */
#include "records/plain_lines.h"

#include <gtest/gtest.h>

namespace qyx {
namespace {

struct Case {
  const char* situation;
  const char* bytes;
  const char* text;
};

const Case kCases[] = {
    {"BlankControlEndsTheLineBefore", "first\r\n second", "first\n second\n"},
    {"ZeroControlLeavesAnEmptyLine", "first\r\n\nsecond", "first\n\nsecond\n"},
    {"PageEjectBecomesAFormFeed", "first\r\n\f\b \rsecond", "first\n\fsecond\n"},
    {"LoneCarriageReturnStartsANewLine", "first\rsecond", "first\nsecond\n"},
    {"ClosedDeviceEndsWithItsLine", "only\r\n", "only\n"},
    {"NothingSent", "", ""},
};

TEST(PlainLinesTest, CarriageControlBecomesLineEnds) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.situation);
    EXPECT_EQ(PlainLines(c.bytes), c.text);
  }
}

TEST(PlainLinesTest, DropLinesKeepsWhatFollows) {
  EXPECT_EQ(DropLines("title\n\nlabel\nrest\n", 2), "label\nrest\n");
  // Asking for more lines than exist yields empty text.
  EXPECT_EQ(DropLines("one\n", 2), "");
}

}  // namespace
}  // namespace qyx
