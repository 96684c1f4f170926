#include "report/printer_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/unit_harness.h"

namespace qyx {
namespace {

constexpr const char* kEject = "\r\n\f\b \r";  // CR LF FF BS SP CR

class PrinterPages : public UnitHarness {};

// A page holds 57 counted records: the eject follows the 57th at once.
TEST_F(PrinterPages, PageBreaksRightAfterThe57thCountedRecord) {
  int LineCount = 1;
  ASSERT_TRUE(units().Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting).ok());
  std::string expected;
  for (int record = 1; record <= kPageLines; ++record) {
    ASSERT_TRUE(units().Write(kPrinterUnit, "(1X,'r')").ok());
    expected += "\r\nr";
    if (record == kPageLines - 1) {
      units().FlushAll();
      EXPECT_EQ(Contents(env_.printer), expected) << "no eject before the 57th";
    }
    ASSERT_TRUE(CountLine(LineCount, units()).ok());
  }
  units().FlushAll();
  expected += kEject;
  EXPECT_EQ(Contents(env_.printer), expected);
  EXPECT_EQ(LineCount, 1);

  ASSERT_TRUE(units().Write(kPrinterUnit, "(1X,'r')").ok());
  ASSERT_TRUE(CountLine(LineCount, units()).ok());
  EXPECT_EQ(LineCount, 2);
}

}  // namespace
}  // namespace qyx
