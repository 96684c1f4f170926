// A long unattended run: the sweep of the 35-element example with its full
// pattern table on the printer, repeated in one process. After a warm-up
// (the format cache filled, the allocator's pools grown) no run may leave
// memory or a file descriptor behind.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/program_run.h"

#if defined(__SANITIZE_ADDRESS__)
#define QYX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QYX_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef QYX_ADDRESS_SANITIZER
// The sanitizer runtime's own count (its header comes with clang only).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace qyx::testing {
namespace {

#ifdef QYX_ADDRESS_SANITIZER
// Each run is some ten times slower under the sanitizer; fewer repetitions
// keep the test within seconds and still show a leak of a run's records.
constexpr int kRuns = 40;
#else
constexpr int kRuns = 300;
#endif
constexpr int kWarmUpRuns = 5;

// A leak of even a few hundred bytes a run adds up far beyond these bounds
// over the runs; they leave room for the allocator's own bookkeeping (some
// hundred bytes, and some pages of resident size, between two counts).
constexpr long kHeapSlackBytes = 16 * 1024;
constexpr long kResidentSlackBytes = 2 * 1024 * 1024;

// Bytes the program holds allocated. The sanitizer's allocator keeps freed
// blocks in quarantine, so there the resident size says nothing.
long HeapInUse() {
#ifdef QYX_ADDRESS_SANITIZER
  return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<long>(mallinfo2().uordblks);
#endif
}

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

using LongRun = InTempDir;

TEST_F(LongRun, RepeatedSweepsToThePrinterKeepMemoryAndDescriptorsLevel) {
  PutFile("35el.yag", FileBytes(SourceDir() / "examples" / "35el-2m.yag"));
  auto run_once = [&] {
    const Outcome run = Run("D\n35el.yag\nY\nN\nP\n");
    std::filesystem::remove(dir_ / kPrinterFile);  // a printer file only grows
    return run.exit_status;
  };
  for (int i = 0; i < kWarmUpRuns; ++i) ASSERT_EQ(run_once(), kExitOk);
  const long heap = HeapInUse();
  const long resident = ResidentBytes();
  const int descriptors = OpenDescriptors();

  for (int i = 0; i < kRuns; ++i) ASSERT_EQ(run_once(), kExitOk) << "run " << i;

  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_LE(HeapInUse() - heap, kHeapSlackBytes);
#ifndef QYX_ADDRESS_SANITIZER
  EXPECT_LE(ResidentBytes() - resident, kResidentSlackBytes);
#else
  (void)resident;
#endif
}

}  // namespace
}  // namespace qyx::testing
