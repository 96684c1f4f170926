// Formats that tests keep in tables of cases: parsed or checked as they are
// used, a malformed one failing the test that holds it.
#ifndef QYX_TESTS_SUPPORT_TEST_FORMATS_H_
#define QYX_TESTS_SUPPORT_TEST_FORMATS_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "records/format.h"

namespace qyx {

inline Format ParsedFormat(std::string_view text) {
  Format format;
  std::string error;
  EXPECT_TRUE(ParseFormat(text, format, error)) << text << ": " << error;
  return format;
}

inline FormatText CheckedFormat(std::string_view text) {
  const std::optional<FormatText> format = FormatText::Checked(text);
  EXPECT_TRUE(format.has_value()) << text;
  return format ? *format : FormatText("()");
}

}  // namespace qyx

#endif  // QYX_TESTS_SUPPORT_TEST_FORMATS_H_
