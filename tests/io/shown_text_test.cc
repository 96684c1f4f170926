/*
 * Compares ShownText's whole result with a table of byte strings: printable text and well-formed
 * UTF-8 pass unchanged, while each byte of a control or a malformed sequence becomes \x and two
 * upper-case hex digits, line feeds included unless keep_line_ends is set.
 */
#include "io/shown_text.h"

#include <gtest/gtest.h>

namespace qyx {
namespace {

TEST(ShownTextTest, ControlsAndBytesThatAreNotUtf8AreEscaped) {
  struct Case {
    const char* text;
    bool keep_line_ends;
    const char* shown;
  };
  // Some literals are split after \x9b because a hex escape would otherwise take in the digits 31.
  const Case cases[] = {
      {"plain 5el-20m.yag", false, "plain 5el-20m.yag"},
      {"\x1b[2J", false, "\\x1B[2J"},
      {"bell\x07 del\x7f tab\t", false, "bell\\x07 del\\x7F tab\\x09"},
      {"two\nlines\n", false, "two\\x0Alines\\x0A"},
      {"two\nlines\n", true, "two\nlines\n"},
      {"\xc2\x9b" "31m", false, "\\xC2\\x9B31m"},               // C1 CSI as UTF-8
      {"x\x9b" "31m", false, "x\\x9B31m"},                     // a lone byte
      {"\xed\xa0\x80", false, "\\xED\\xA0\\x80"},                // a surrogate
      {"\xc0\xaf", false, "\\xC0\\xAF"},                       // an overlong "/"
      {"20 \xc2\xb0 \xe2\x82\xac \xf0\x9f\x93\xa1", false, "20 \xc2\xb0 \xe2\x82\xac \xf0\x9f\x93\xa1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.text, c.keep_line_ends), c.shown) << c.text;
}

}  // namespace
}  // namespace qyx
