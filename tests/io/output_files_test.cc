/*
 * Exercises, on real files, which paths OutputUnwritable turns down before anything is written and
 * how WriteOutputFile treats a file that belongs to someone else. The ownership test needs root:
 * it lays out root's files, then forks a child that gives up its privileges and does the writing.
 * Only an exit status comes back from the child, so the parent judges the rest from the files'
 * content, owner, inode and mode.
 */
#include "io/output_files.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "../support/program_run.h"

namespace qyx::testing {
namespace {

namespace fs = std::filesystem;

using OutputFiles = InTempDir;

TEST_F(OutputFiles, WhatCannotTakeAnOutputIsToldBeforeTheWork) {
  WriteFileBytes("kept.svg", "kept\n");
  // Nothing skips this test for root, so the refusal is expected even where the kernel would let
  // root write a 0444 file.
  ASSERT_EQ(::chmod("kept.svg", 0444), 0);
  WriteFileBytes("open.svg", "may go\n");
  fs::create_directory("folder");
  fs::create_symlink("loop-b.svg", "loop-a.svg");
  fs::create_symlink("loop-a.svg", "loop-b.svg");
  fs::create_symlink("gone/plot.svg", "astray.svg");
  fs::create_symlink("fresh.svg", "dangling.svg");
  fs::create_symlink("kept.svg", "to-kept.svg");
  struct Case {
    const char* path;
    std::optional<std::string> why;
  };
  // Links are judged by where they lead. Both astray.svg and dangling.svg have no target, but
  // fresh.svg could still be created, while gone/plot.svg lacks even its directory.
  const Case cases[] = {
      {"kept.svg", "it is read-only"},
      {"to-kept.svg", "it is read-only"},
      {"loop-a.svg", std::strerror(ELOOP)},
      {"astray.svg", "its directory gone cannot take it: " + std::string(std::strerror(ENOENT))},
      {"folder", std::strerror(EISDIR)},
      {"open.svg", std::nullopt},
      {"dangling.svg", std::nullopt},
      {"new.svg", std::nullopt},
      {"/dev/null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(OutputUnwritable(c.path), c.why);
  }
  ASSERT_EQ(::chmod("kept.svg", 0644), 0);
}

// Runs `work` in a child process as the user nobody; its exit status.
template <typename Work>
int AsNobody(Work work) {
  // The child leaves through _exit, so it neither returns into the test runner nor flushes stdio
  // buffers copied from the parent.
  const pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    // Groups go before the user id, because after setresuid the process may no longer change them.
    // A failed step exits with 100, apart from the 0 and 1 the callers' work returns.
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(kNogroup, kNogroup, kNogroup) == 0 &&
                         ::setresuid(kNobody, kNobody, kNobody) == 0;
    ::_exit(dropped ? work() : 100);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which cannot pass for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another user's file in a folder everyone may write: replacing it through
// a temporary file would give it to this user, or would replace a file this
// user may not write at all.
TEST_F(OutputFiles, AnotherUsersFileIsWrittenInPlaceOrRefusedAsTheKernelSays) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of two users";
  // Without search permission here, nobody could not reach shared at all.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  fs::create_directory("shared");
  ASSERT_EQ(::chmod("shared", 0777), 0);
  WriteFileBytes("shared/open.nec", "root's deck, open to all\n");
  ASSERT_EQ(::chmod("shared/open.nec", 0666), 0);
  WriteFileBytes("shared/closed.nec", "root's deck\n");
  ASSERT_EQ(::chmod("shared/closed.nec", 0644), 0);
  // Kept for its inode number: a file renamed over this one would bring another.
  struct stat before;
  ASSERT_EQ(::stat("shared/open.nec", &before), 0);

  EXPECT_EQ(AsNobody([] {
              const std::optional<std::string> why =
                  WriteOutputFile("shared/open.nec", "nobody's new deck\n");
              return why ? 1 : 0;
            }),
            0);
  EXPECT_EQ(FileBytes("shared/open.nec"), "nobody's new deck\n");
  struct stat after;
  ASSERT_EQ(::stat("shared/open.nec", &after), 0);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_gid, 0u);
  EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
  EXPECT_EQ(after.st_mode & 07777, 0666u);

  EXPECT_EQ(AsNobody([] {
              const std::optional<std::string> why =
                  WriteOutputFile("shared/closed.nec", "nobody's deck\n");
              // Success (no reason) and any reason other than EACCES both give 1.
              return why == std::string(std::strerror(EACCES)) ? 0 : 1;
            }),
            0);
  EXPECT_EQ(FileBytes("shared/closed.nec"), "root's deck\n");
  // The iterator leaves out only . and .., so a hidden leftover would count too.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("shared")) ++entries;
  EXPECT_EQ(entries, 2) << "no temporary file is left";
}

}  // namespace
}  // namespace qyx::testing
