// qyx-batch's catalogue of bad input and hostile surroundings, run as the
// real program on real files, pipes and signals: outputs that would be an
// input or each other, writes that fail part way, options with bad values or
// no effect, text that would command a terminal, a nec2c that hangs, lies
// or is stopped, and a reader that does not read. Each case has its exact
// outcome, and every run is checked to have created, emptied or changed no
// file but the ones it was asked to write.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../support/binary_run.h"
#include "../support/hostile_run.h"
#include "../support/nec2c.h"
#include "export/json_report.h"
#include "nec/nec_runner.h"
#include "model/model.h"

extern char** environ;

namespace qyx::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsageHint = "Run with --help for more information.\n";

using Ran = HostileRan;

class BatchBadInput : public HostileDir {
 protected:
  Ran Batch(const std::string& arguments, const std::vector<std::string>& named = {}) {
    return Shell("$QB " + arguments, named);
  }
  pid_t Start(const std::vector<std::string>& args, int out_fd = -1) {
    return HostileDir::Start(QYX_BATCH_BINARY, args, out_fd);
  }
};

std::string Example(const std::string& name) {
  return FileBytes(SourceDir() / "examples" / (name + ".yag"));
}

// The 3-element example with its label's 50 columns replaced by `label`.
std::string WithLabel(std::string label) {
  label.resize(kLabelWidth, ' ');
  const std::string design = Example("3el-20m");
  return label + design.substr(design.find("\r\n"));
}

// --- Outputs that would be an input or another output -----------------------

TEST_F(BatchBadInput, OutputThatIsAnInputOrAnotherOutputIsRefusedBeforeAnythingIsWritten) {
  Put("a.yag", Example("3el-20m"));
  Put("victim.yag", Example("5el-20m"));
  Put("x-a.yag", Example("6el-10m"));
  Put("old.svg", "the old plot");
  fs::create_directory(work_ / "sub");
  fs::create_symlink("a.yag", work_ / "link.yag");
  fs::create_hard_link(work_ / "a.yag", work_ / "hard.yag");
  const std::string refused = "; nothing was written\n";
  struct Case {
    const char* arguments;
    std::string err;
  };
  const Case cases[] = {
      {"a.yag --svg x.out --nec x.out",
       "the plot file x.out (--svg) and the NEC-2 deck file x.out (--nec) are one file"},
      {"a.yag --svg old.svg --nec sub/../old.svg",
       "the plot file old.svg (--svg) and the NEC-2 deck file sub/../old.svg (--nec) are one "
       "file"},
      {"victim.yag --svg victim.yag",
       "the plot file victim.yag (--svg) is the design file victim.yag, which is never written "
       "to"},
      {"a.yag x-a.yag --svg x.yag",
       "the plot file x-a.yag (--svg) is the design file x-a.yag, which is never written to"},
      {"a.yag --nec ./a.yag",
       "the NEC-2 deck file ./a.yag (--nec) is the design file a.yag, which is never written to"},
      {"a.yag --svg link.yag",
       "the plot file link.yag (--svg) is the design file a.yag, which is never written to"},
      {"a.yag --svg hard.yag",
       "the plot file hard.yag (--svg) is the design file a.yag, which is never written to"},
      {"a.yag --svg - --nec -",
       "the plot (--svg -) and the NEC-2 deck (--nec -) would both go to standard output"},
      {"a.yag --csv >>a.yag",
       "standard output, where the CSV goes, is the design file a.yag, which is never written to"},
      {"link.yag --svg plot.svg >>hard.yag",
       "standard output, where the report goes, is the design file link.yag, which is never "
       "written to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Ran ran = Batch(c.arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "qyx-batch: " + c.err + refused);
  }
  // The null device loses nothing that was not meant to be lost.
  const Ran discarded = Batch("a.yag --svg /dev/null --nec /dev/null >/dev/null");
  EXPECT_EQ(discarded.status, 0) << discarded.err;
  EXPECT_EQ(discarded.err, "");
  const Ran several = Batch("a.yag victim.yag --nec -");
  EXPECT_EQ(several.status, 2);
  EXPECT_EQ(several.err,
            "qyx-batch: --nec - writes one design's file to standard output; give a file name "
            "for several designs\n");
}

TEST_F(BatchBadInput, WriteThatFailsPartWayLeavesTheOldFileAsItWas) {
  Put("a.yag", Example("3el-20m"));
  Put("old.svg", "the old plot\n");
  // A file-size limit of 8 KiB: the report fits, the plot (tens of KiB) does
  // not, and the write fails with EFBIG instead of ending the run.
  const Ran ran = Shell("trap \"\" XFSZ; ulimit -f 8; $QB a.yag --svg old.svg");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "qyx-batch: a.yag: the plot could not be written to old.svg: File too large\n");
  EXPECT_NE(ran.out.find("    Freq.= "), std::string::npos) << "the report still goes out";
  EXPECT_EQ(Got("old.svg"), "the old plot\n");
}

TEST_F(BatchBadInput, OutputFileReplacedWholeKeepsItsPermissions) {
  Put("a.yag", Example("3el-20m"));
  Put("deck.nec", "an old deck\n");
  ASSERT_EQ(::chmod((work_ / "deck.nec").c_str(), 0640), 0);
  const Ran ran = Batch("a.yag --nec deck.nec", {"deck.nec"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(Got("deck.nec").starts_with("CM QYX design: 3-element 20 m beam"));
  struct stat info;
  ASSERT_EQ(::stat((work_ / "deck.nec").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(BatchBadInput, DashWritesTheFileToStandardOutputInPlaceOfTheReport) {
  Put("a.yag", Example("3el-20m"));
  ASSERT_EQ(Batch("a.yag --nec deck.nec --svg plot.svg", {"deck.nec", "plot.svg"}).status, 0);
  const Ran deck = Batch("a.yag --nec -");
  ASSERT_EQ(deck.status, 0) << deck.err;
  EXPECT_EQ(deck.out, Got("deck.nec"));
  const Ran plot = Batch("a.yag --svg -");
  ASSERT_EQ(plot.status, 0) << plot.err;
  EXPECT_EQ(plot.out, Got("plot.svg"));
}

// --- Files the user did not ask to change -------------------------------------

// Every output that goes through the writer of whole files, as "OPTIONS FILE"
// and the words its failure is named with.
struct FileOutput {
  const char* option;
  const char* what;
};
constexpr FileOutput kFileOutputs[] = {
    {"--svg", "the plot"},
    {"--nec", "the NEC-2 deck"},
    {"--s1p", "the Touchstone file"},
    {"--cut-sheet --svg", "the cut sheet's picture"},
};

TEST_F(BatchBadInput, OutputFileTheUserMayNotWriteIsRefusedAndKeptAsItWas) {
  Put("a.yag", Example("3el-20m"));
  // A mode no one may write by is kept by root too, as it is by everyone
  // else; the other cases stand for what the kernel refuses this user.
  struct Mode {
    mode_t mode;
    const char* why;
  };
  std::vector<Mode> modes = {{0444, "it is read-only"}, {0555, "it is read-only"},
                             {0400, "it is read-only"}};
  if (::geteuid() != 0) modes.push_back({0464, "Permission denied"});
  for (const FileOutput& output : kFileOutputs) {
    for (const Mode& m : modes) {
      SCOPED_TRACE(std::string(output.option) + " " + std::to_string(m.mode));
      Put("kept.out", "a file the user keeps\n");
      ASSERT_EQ(::chmod((work_ / "kept.out").c_str(), m.mode), 0);
      const Ran ran = Batch(std::string("a.yag ") + output.option + " kept.out");
      EXPECT_EQ(ran.status, 1);
      EXPECT_EQ(ran.err, std::string("qyx-batch: a.yag: ") + output.what +
                             " could not be written to kept.out: " + m.why + "\n");
      EXPECT_EQ(Got("kept.out"), "a file the user keeps\n");
      struct stat info;
      ASSERT_EQ(::stat((work_ / "kept.out").c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, m.mode);
      ASSERT_EQ(::chmod((work_ / "kept.out").c_str(), 0644), 0);
    }
  }
  // A file in a folder that is not there is named too.
  const Ran missing = Batch("a.yag --cut-sheet --svg nowhere/sheet.svg");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "qyx-batch: a.yag: the cut sheet's picture could not be written to "
            "nowhere/sheet.svg: No such file or directory\n");
}

TEST_F(BatchBadInput, ReplacedFileKeepsItsOwnerGroupAndEveryHardLink) {
  Put("a.yag", Example("3el-20m"));
  const std::string deck_start = "CM QYX design: 3-element 20 m beam";
  // Another link to the file: both names see the new deck, one inode.
  Put("deck.nec", "an old deck\n");
  fs::create_directory(work_ / "sub");
  fs::create_hard_link(work_ / "deck.nec", work_ / "sub" / "other.nec");
  const Ran linked = Batch("a.yag --nec deck.nec", {"deck.nec", "sub/other.nec"});
  ASSERT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(Got("deck.nec").starts_with(deck_start)) << Got("deck.nec");
  EXPECT_EQ(Got("sub/other.nec"), Got("deck.nec"));
  EXPECT_TRUE(fs::equivalent(work_ / "deck.nec", work_ / "sub" / "other.nec"));
  EXPECT_EQ(fs::hard_link_count(work_ / "deck.nec"), 2u);

  // A write that fails (the plot is tens of KiB, the limit 8 KiB) leaves
  // both names as they were: the text is tried beside the file first.
  Put("plot.svg", "the old plot\n");
  fs::create_hard_link(work_ / "plot.svg", work_ / "sub" / "plot.svg");
  const Ran failed = Shell("trap \"\" XFSZ; ulimit -f 8; $QB a.yag --svg plot.svg");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err,
            "qyx-batch: a.yag: the plot could not be written to plot.svg: File too large\n");
  EXPECT_EQ(Got("plot.svg"), "the old plot\n");
  EXPECT_EQ(Got("sub/plot.svg"), "the old plot\n");

  // Another user's file that this user may write keeps its owner and group
  // (only root can give a file away, so only root can make the case).
  if (::geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    Put("theirs.s1p", "their old Touchstone file\n");
    ASSERT_EQ(::chown((work_ / "theirs.s1p").c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod((work_ / "theirs.s1p").c_str(), 0664), 0);
    const Ran theirs = Batch("a.yag --s1p theirs.s1p", {"theirs.s1p"});
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    EXPECT_TRUE(Got("theirs.s1p").starts_with("!")) << Got("theirs.s1p");
    struct stat info;
    ASSERT_EQ(::stat((work_ / "theirs.s1p").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNogroup);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
  }
}

TEST_F(BatchBadInput, SymbolicLinkIsWrittenThroughOrRefusedWhenItCannotBeFollowed) {
  Put("a.yag", Example("3el-20m"));
  const std::string deck_start = "CM QYX design: 3-element 20 m beam";
  fs::create_directory(work_ / "sub");
  // A dangling link gets its file made where it points, as `>` would.
  fs::create_symlink("new.nec", work_ / "dangling.nec");
  // A chain of two links, the second relative to its own folder.
  Put("old.nec", "an old deck\n");
  fs::create_symlink("../old.nec", work_ / "sub" / "second.nec");
  fs::create_symlink("sub/second.nec", work_ / "first.nec");
  // A loop (beside the working folder, whose snapshot would not follow
  // it), and a link into a folder that is not there.
  fs::create_directory(dir_ / "loops");
  fs::create_symlink("loop-b.nec", dir_ / "loops" / "loop-a.nec");
  fs::create_symlink("loop-a.nec", dir_ / "loops" / "loop-b.nec");
  fs::create_symlink("gone/deck.nec", work_ / "astray.nec");
  struct Case {
    const char* file;
    const char* written;  // where the deck goes; empty when refused
    const char* err;
  };
  const Case cases[] = {
      {"dangling.nec", "new.nec", ""},
      {"first.nec", "old.nec", ""},
      {"../loops/loop-a.nec", "",
       "qyx-batch: a.yag: the NEC-2 deck could not be written to ../loops/loop-a.nec: Too many "
       "levels of symbolic links\n"},
      {"astray.nec", "",
       "qyx-batch: a.yag: the NEC-2 deck could not be written to astray.nec: its link leads to "
       "gone/deck.nec: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string written = c.written;
    // The snapshot names a link by where it resolves, so a dangling link
    // that now resolves is named as changed; it is checked below instead.
    const Ran ran = Batch(std::string("a.yag --nec ") + c.file,
                          written.empty() ? std::vector<std::string>{}
                                          : std::vector<std::string>{written, c.file});
    EXPECT_EQ(ran.status, written.empty() ? 1 : 0);
    EXPECT_EQ(ran.err, c.err);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(work_ / c.file))) << "the link stays a link";
    if (!written.empty()) {
      EXPECT_TRUE(Got(written).starts_with(deck_start)) << Got(written);
    }
  }
  EXPECT_TRUE(fs::is_symlink(work_ / "sub" / "second.nec"));
  // Two outputs that are one file through a dangling link.
  fs::create_symlink("fresh.svg", work_ / "to-fresh.svg");
  const Ran clash = Batch("a.yag --svg to-fresh.svg --nec fresh.svg");
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.err,
            "qyx-batch: the plot file to-fresh.svg (--svg) and the NEC-2 deck file fresh.svg "
            "(--nec) are one file; nothing was written\n");
}

// --- Standard output that does not take what is written ----------------------

TEST_F(BatchBadInput, WriteFailureOnStandardOutputEndsTheRunWithItsReason) {
  Put("a.yag", Example("3el-20m"));
  for (const char* name : {"5el-20m", "6el-10m", "12el-2m", "35el-2m"}) {
    Put(std::string(name) + ".yag", Example(name));
  }
  const std::string full = ": No space left on device\n";
  // Forty designs after the first that would each say on standard error
  // that they are missing: a run that writes no files of its own ends at the
  // first design whose output is lost, and never reads them.
  std::string missing;
  for (int i = 1; i <= 40; ++i) missing += " missing-" + std::to_string(i) + ".yag";
  struct Case {
    std::string arguments;  // standard output goes to /dev/full
    std::string err;
    std::vector<std::string> written;  // files the run still writes
  };
  const Case cases[] = {
      {"a.yag --cut-sheet", "the cut sheet could not be written to standard output" + full, {}},
      {"a.yag --cut-sheet --csv", "the cut sheet's CSV could not be written to standard output" + full,
       {}},
      {"a.yag --cut-sheet --svg -",
       "the cut sheet's picture could not be written to standard output" + full, {}},
      {"a.yag --cut-sheet --pdf -", "the cut sheet's page could not be written to standard output" + full,
       {}},
      {"a.yag --cut-sheet --pdf page.pdf",
       "the cut sheet could not be written to standard output" + full, {"page.pdf"}},
      {"a.yag", "the report could not be written to standard output" + full, {}},
      {"a.yag --table", "the table could not be written to standard output" + full, {}},
      {"a.yag --csv -j 4" + missing, "the CSV could not be written to standard output" + full, {}},
      {"a.yag --svg -", "the plot could not be written to standard output" + full, {}},
      {"a.yag --nec -", "the NEC-2 deck could not be written to standard output" + full, {}},
      // Hundreds of KiB: the failure comes part way, long before the end.
      {"a.yag 5el-20m.yag 6el-10m.yag 12el-2m.yag 35el-2m.yag --json --patterns",
       "the JSON could not be written to standard output" + full, {}},
      {"a.yag --match hairpin matched.toml --size-in qyx",
       "the match's report could not be written to standard output: No space left on device; "
       "the matched design is in matched.toml\n",
       {"matched.toml"}},
      // A balun that helps this feed on a 75 ohm line (SWR some 3.7 against 7.1 without it)
      // draws no warning before the failure.
      {"a.yag --match balun balun.toml --z0 75",
       "the match's report could not be written to standard output: No space left on device; "
       "the matched design is in balun.toml\n",
       {"balun.toml"}},
      {"--help", "the help could not be written to standard output" + full, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Ran ran = Shell("$QB " + c.arguments + " >/dev/full", c.written);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "qyx-batch: " + c.err);
  }
  EXPECT_NE(Got("matched.toml").find("[match]"), std::string::npos) << "the design is kept";

  // A standard output the caller closed is a number no file the run opens
  // may take: the plot holds the plot alone, and the lost report is said.
  const Ran closed = Shell("$QB a.yag --svg closed.svg >&-", {"closed.svg"});
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err,
            "qyx-batch: the report could not be written to standard output: Bad file "
            "descriptor\n");
  EXPECT_TRUE(Got("closed.svg").starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg"));
  EXPECT_TRUE(Got("closed.svg").ends_with("</svg>\n"));
  EXPECT_EQ(Got("closed.svg").find("Freq.="), std::string::npos);

  // A pipe whose reader is gone (opened read-write, then its reading end
  // closed), with SIGPIPE ignored as a caller may leave it.
  const Ran gone = Shell(
      "trap '' PIPE; mkfifo ../pipe; exec 4<>../pipe 5>../pipe 4<&-; $QB a.yag --csv >&5");
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err, "qyx-batch: the CSV could not be written to standard output: Broken pipe\n");

  // A warning lost on a standard error that takes nothing cannot be said,
  // but the run is no success.
  Put("ground.nec",
      "CM three elements over ground\nGW 1 11 0 -0.55 0 0 0.55 0 0.005\n"
      "GW 2 11 0.3 -0.5 0 0.3 0.5 0 0.005\nGW 3 11 0.6 -0.45 0 0.6 0.45 0 0.005\nGE 0\nGN 1\n"
      "EX 0 2 6 0 1 0\nFR 0 3 0 0 140 5\nEN\n");
  const Ran quiet = Shell("$QB ground.nec --ignore-ground --csv 2>/dev/full");
  EXPECT_EQ(quiet.status, 1);
  EXPECT_NE(quiet.out.find("ground.nec,1,"), std::string::npos) << quiet.out;
}

// --- Options -------------------------------------------------------------------

TEST_F(BatchBadInput, BadOrIneffectiveOptionsAreBadUsageWithAClearMessage) {
  Put("a.yag", Example("3el-20m"));
  struct Case {
    const char* arguments;
    const char* err;  // the first line; CLI11's hint follows
  };
  const Case cases[] = {
      {"-j 0 a.yag", "--jobs: '0' is not a whole number of designs from 1 to 2147483647"},
      {"-j 1.5 a.yag", "--jobs: '1.5' is not a whole number of designs from 1 to 2147483647"},
      {"-j 99999999999 a.yag",
       "--jobs: '99999999999' is not a whole number of designs from 1 to 2147483647"},
      {"--z0 0 --csv a.yag", "--z0: '0' is not a number of ohms above 0"},
      {"--z0 -50 --csv a.yag", "--z0: '-50' is not a number of ohms above 0"},
      {"--z0 nan --csv a.yag", "--z0: 'nan' is not a number of ohms above 0"},
      {"--z0 inf --json a.yag", "--z0: 'inf' is not a number of ohms above 0"},
      {"--z0 0x10 --csv a.yag", "--z0: '0x10' is not a number of ohms above 0"},
      {"--z0 1e39 --csv a.yag", "--z0: '1e39' is not a number of ohms above 0"},
      // Above 0 as typed, but a float of 0: the SWR would be "on 0 ohms".
      {"--z0 1e-50 --table a.yag",
       "--z0: '1e-50' is too small: stored as a float it is 0, not a number of ohms above 0"},
      {"--z0 5e-46 --json a.yag",
       "--z0: '5e-46' is too small: stored as a float it is 0, not a number of ohms above 0"},
      {"--match hairpin m.toml --z0 1e-50 a.yag",
       "--z0: '1e-50' is too small: stored as a float it is 0, not a number of ohms above 0"},
      {"--z0 50 a.yag",
       "--z0: has no effect here: only --csv (without --check-nec), --json, --table, --svg, "
       "--s1p and --match use the SWR's reference"},
      {"--z0 50 --csv --check-nec a.yag",
       "--z0: has no effect here: only --csv (without --check-nec), --json, --table, --svg, "
       "--s1p and --match use the SWR's reference"},
      {"--nec-model stepped a.yag", "--nec-model: has no effect without --nec, --check-nec or --match"},
      {"--nec-timeout 5 a.yag", "--nec-timeout: has no effect without --check-nec or --match"},
      {"--check-nec --nec-timeout 0 a.yag", "--nec-timeout: '0' is not a number of seconds above 0"},
      {"--check-nec --nec-timeout nan a.yag",
       "--nec-timeout: 'nan' is not a number of seconds above 0"},
      {"--svg \"\" a.yag", "--svg: needs a file name, or - for standard output"},
      {"--svg - --csv a.yag", "--svg: - writes to standard output, which --csv already writes to"},
      {"--nec - --check-nec a.yag",
       "--nec: - writes to standard output, which --check-nec already writes to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Ran ran = Batch(c.arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, std::string(c.err) + "\n" + kUsageHint);
  }
}

TEST_F(BatchBadInput, AMatchNoRealBeamHasIsRefusedWhereverTheDesignIsRead) {
  // Hand-edited to a balun of 1e30 (the table once filled its line with
  // the feed's 8.19e33 ohms) and a line of 5000 ohms.
  const std::string head =
      "[band]\nlow = 14.0\nhigh = 14.35\n[feed]\nkind = \"single\"\nelement = 2\n[match]\n";
  const std::string elements =
      "[[element]]\nspacing = 120\ntubes = [ { diameter = 1, length = 212 } ]\n"
      "[[element]]\nspacing = 100\ntubes = [ { diameter = 1, length = 200 } ]\n"
      "[[element]]\ntubes = [ { diameter = 1, length = 190 } ]\n";
  Put("balun.toml", head + "kind = \"balun\"\nz0 = 50\nratio = 1e30\n" + elements);
  Put("line.toml", head + "kind = \"hairpin\"\nz0 = 5000\nwire = 0.125\nspacing = 1\nlength = 20\n" +
                       elements);
  const struct {
    const char* arguments;
    const char* err;
  } cases[] = {
      {"--table balun.toml",
       "qyx-batch: balun.toml: line 10, column 9: ratio must be from 1/64 to 64, a real balun's (4 "
       "for 4:1)\n"},
      {"--cut-sheet balun.toml",
       "qyx-batch: balun.toml: line 10, column 9: ratio must be from 1/64 to 64, a real balun's (4 "
       "for 4:1)\n"},
      {"--csv line.toml",
       "qyx-batch: line.toml: line 9, column 6: z0 must be from 1 to 1000 ohms, a real line's "
       "impedance\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Ran ran = Batch(c.arguments);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, c.err);
  }
  // --match asked for such a match is bad usage before anything is sized
  // or written (it once sized it, then could not read it back).
  Put("single.toml", FileBytes(SourceDir() / "examples" / "3el-20m-single.toml"));
  const struct {
    const char* arguments;
    const char* err;
  } asked[] = {
      {"--match hairpin m.toml --z0 5000 single.toml",
       "qyx-batch: --z0: z0 must be from 1 to 1000 ohms, a real line's impedance\n"},
      {"--match balun m.toml --z0 0.5 single.toml",
       "qyx-batch: --z0: z0 must be from 1 to 1000 ohms, a real line's impedance\n"},
      {"--match hairpin m.toml --hairpin-wire 200mm --hairpin-spacing 300mm single.toml",
       "qyx-batch: --hairpin-wire: wire must be at most 3.93701 inches in a real match\n"},
      {"--match hairpin m.toml --hairpin-wire 0.1mm --hairpin-spacing 200mm single.toml",
       "qyx-batch: --hairpin-spacing: spacing must be at most 1000 times the wire's diameter "
       "(3.93701 inches) in a real hairpin\n"},
  };
  for (const auto& c : asked) {
    SCOPED_TRACE(c.arguments);
    const Ran ran = Batch(c.arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, c.err);
    EXPECT_FALSE(fs::exists(work_ / "m.toml"));
  }
}

// --- Text that would command a terminal ----------------------------------------

TEST_F(BatchBadInput, ControlCharactersFromADesignAreShownEscaped) {
  // ESC ] 0 ; ... BEL retitles a terminal window; ESC [ 2 J clears it; C2 9B
  // is the one-character CSI.
  Put("evil.yag", WithLabel("beam\x1b]0;owned\x07 \x1b[2J \xc2\x9b" "31m end"));
  Put("\xc2\x9b" "2J.yag", Example("3el-20m"));
  const Ran report = Batch("evil.yag");
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_TRUE(report.out.starts_with("    beam\\x1B]0;owned\\x07 \\x1B[2J \\xC2\\x9B31m end "))
      << report.out.substr(0, 80);
  EXPECT_EQ(report.out.find('\x1b'), std::string::npos);

  const Ran json = Batch("evil.yag --json");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(json.out.find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(Json::parse(json.out)["designs"][0]["design"]["Label"],
            "beam\x1b]0;owned\x07 \x1b[2J \xc2\x9b" "31m end");

  // A name with a C0 control is no file name to the units; one with a C1
  // control or a stray byte is, and shows escaped wherever it is written.
  const Ran refused = Batch("'\x1b]0;x\x07.yag' --csv");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "qyx-batch: \\x1B]0;x\\x07.yag: File name error (code 1027), opening unit 2 for "
            "reading\n");
  const Ran missing = Batch("'x\x9b" "2J.yag' --csv");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "qyx-batch: x\\x9B2J.yag: File not found error (code 1032), opening unit 2 for "
            "reading\n");
  const Ran csv = Batch("'\xc2\x9b" "2J.yag' --csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find("\n\\xC2\\x9B2J.yag,1,14,"), std::string::npos) << csv.out.substr(0, 200);
  EXPECT_EQ(csv.out.find("\xc2\x9b"), std::string::npos);
}

TEST_F(BatchBadInput, PlotOfALabelThatIsNotXmlTextStillRenders) {
  // A lone surrogate (ED A0 80), U+FFFE (EF BF BE), a C1 control and a stray
  // continuation byte: none is an XML character.
  Put("odd.yag", WithLabel("odd \xed\xa0\x80 \xef\xbf\xbe \xc2\x85 \x80 label"));
  ASSERT_EQ(Batch("odd.yag --svg odd.svg", {"odd.svg"}).status, 0);
  const std::string svg = Got("odd.svg");
  EXPECT_NE(svg.find("odd ??? ? ? ? label"), std::string::npos);
  const std::string render = std::string(RSVG_CONVERT) + " '" + (work_ / "odd.svg").string() +
                             "' -o '" + (dir_ / "odd.png").string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(render.c_str()), 0) << "rsvg-convert refuses the plot";
}

TEST_F(BatchBadInput, FailingNec2csLastLineIsShownEscaped) {
  Put("a.yag", Example("3el-20m"));
  FakeNec2c("printf 'deck refused \\033]0;owned\\007\\n' >\"$4\"\nexit 3\n");
  const Ran ran = Batch("a.yag --check-nec");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            "qyx-batch: a.yag: nec2c failed (exit status 3): deck refused \\x1B]0;owned\\x07\n");
}

// --- nec2c that hangs, is stopped, or answers another question -----------------

TEST_F(BatchBadInput, Nec2cThatHangsIsEndedAtItsTimeout) {
  Put("a.yag", Example("3el-20m"));
  FakeNec2c("echo $$ >'" + (dir_ / "nec.pid").string() + "'\nexec sleep 600\n");
  const Ran ran = Batch("a.yag --check-nec --nec-timeout 0.5");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            "qyx-batch: a.yag: nec2c did not finish within 0.5 s and was ended (--nec-timeout "
            "allows longer)\n");
  const pid_t nec = PidIn(dir_ / "nec.pid");
  ASSERT_GT(nec, 0);
  EXPECT_TRUE(ProcessGone(nec));
}

TEST_F(BatchBadInput, StopSignalEndsNec2cRemovesItsDirectoryAndEndsTheRunBySignal) {
  Put("a.yag", Example("3el-20m"));
  Put("b.yag", Example("5el-20m"));
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const fs::path pid_file = dir_ / ("nec-" + std::to_string(signal) + ".pid");
    FakeNec2c("echo $$ >'" + pid_file.string() + "'\nexec sleep 600\n");
    const Tree before = Snapshot();
    const pid_t batch = Start({"a.yag", "b.yag", "--check-nec", "--svg", "plot.svg", "-j", "1"});
    ASSERT_GT(batch, 0);
    const pid_t nec = PidIn(pid_file);
    ASSERT_GT(nec, 0) << "the stand-in nec2c never started";
    ASSERT_EQ(::kill(batch, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(batch, &status, 0), batch);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(ProcessGone(nec));
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "nec2c's directory is left behind";
    // The first design's plot was written before its check began; the
    // second design was never started.
    ExpectOnlyNamedChanged(before, Snapshot(), {"plot-a.svg"});
    EXPECT_EQ(Got("plot-b.svg"), "<missing>");
    fs::remove(work_ / "plot-a.svg");
  }
}

// A gamma is sized by many nec2c runs: stopped part way through them (the
// stand-in runs the real nec2c three times, then hangs), the run ends by
// the signal, nec2c and its directory are gone and no design is written.
TEST_F(BatchBadInput, AGammaStoppedPartWayThroughItsSearchWritesNothing) {
  const char* path = std::getenv("PATH");
  const std::optional<std::string> real = FindOnPath(kNec2cName, path ? path : "");
  if (!real) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  Put("s.toml", FileBytes(SourceDir() / "examples" / "3el-20m-single.toml"));
  const fs::path count = dir_ / "runs", pid_file = dir_ / "nec.pid";
  FakeNec2c("n=$(cat '" + count.string() + "' 2>/dev/null || echo 0)\necho $((n + 1)) >'" +
            count.string() + "'\nif [ \"$n\" -lt 3 ]; then exec '" + *real +
            "' \"$@\"; fi\necho $$ >'" + pid_file.string() + "'\nexec sleep 600\n");
  const Tree before = Snapshot();
  const pid_t batch = Start({"--match", "gamma", "g.toml", "s.toml"});
  ASSERT_GT(batch, 0);
  const pid_t nec = PidIn(pid_file);
  ASSERT_GT(nec, 0) << "the stand-in nec2c never hung";
  ASSERT_EQ(::kill(batch, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(batch, &status, 0), batch);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_TRUE(ProcessGone(nec));
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "nec2c's directory is left behind";
  ExpectOnlyNamedChanged(before, Snapshot(), {});
  EXPECT_EQ(Got("g.toml"), "<missing>");
}

TEST_F(BatchBadInput, Nec2cAnsweringOtherFrequenciesIsAFailedCheck) {
  SKIP_WITHOUT_NEC2C();
  const std::string real = *Nec2cPath();
  Put("a.yag", Example("3el-20m"));
  // The real nec2c, its first frequency then altered in its output.
  FakeNec2c("'" + real + "' \"$@\" || exit $?\n" +
            "sed -i 's/FREQUENCY : 1.4000E+01/FREQUENCY : 1.5000E+01/' \"$4\"\n");
  const Ran ran = Batch("a.yag --check-nec");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            "qyx-batch: a.yag: nec2c output: frequency 1 is 15 MHz, not the 14 MHz asked for\n");
}

// --- A deck that cannot drive the antenna as QYX does -------------------------

TEST_F(BatchBadInput, CheckWithoutAPhasingLineSaysTheAntennasDiffer) {
  SKIP_WITHOUT_NEC2C();
  std::string design = Example("3el-20m");
  design.replace(design.find("Zo =  50.0"), 10, "Zo =   0.0");
  Put("noline.yag", design);
  const std::string note =
      "Not the same antenna: with TransZo 0 ohms QYX drives element 2 without a phasing line, "
      "while the deck leaves it a plain element shorted at its centre; the differences are not "
      "the methods' disagreement";
  const Ran table = Batch("noline.yag --check-nec");
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_TRUE(table.out.starts_with(
      "noline.yag: QYX beside nec2c on the stepped deck (one wire per tube)\n" + note + "\nPoint "))
      << table.out.substr(0, 400);
  const Ran csv = Batch("noline.yag --check-nec --csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find("noline.yag,1,14,"), std::string::npos);
  EXPECT_NE(csv.out.find(",stepped,0\n"), std::string::npos) << csv.out.substr(0, 400);
  EXPECT_EQ(csv.out.find(",stepped,1\n"), std::string::npos);
  const Ran json = Batch("noline.yag --check-nec --json --nec-model equivalent");
  ASSERT_EQ(json.status, 0) << json.err;
  const Json check = Json::parse(json.out)["designs"][0]["nec_check"];
  EXPECT_EQ(check["model"], "equivalent");
  EXPECT_EQ(check["same_drive"], false);
  EXPECT_EQ(check["note"], note);
}

// --- A reader that does not read ------------------------------------------------

// Whether every thread of a process is asleep, and the CPU time (clock
// ticks) all of them have used.
struct ThreadsNow {
  bool asleep = true;
  long long ticks = 0;
};

ThreadsNow ThreadsOf(pid_t pid) {
  ThreadsNow now;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    const std::string stat = FileBytes(task.path() / "stat");
    // "tid (name) state" and then the other fields; utime and stime are the
    // 14th and 15th of the whole line.
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;  // the thread has ended
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    fields >> state;
    std::string skipped;
    for (int field = 4; field <= 13; ++field) fields >> skipped;
    long long utime = 0;
    long long stime = 0;
    fields >> utime >> stime;
    now.asleep = now.asleep && state == "S";
    now.ticks += utime + stime;
  }
  return now;
}

TEST_F(BatchBadInput, SlowReaderHoldsBackTheWorkers) {
  constexpr int kDesigns = 40;
  constexpr int kJobs = 2;
  // The writer waits for design 1's turn; at most kJobs * 2 designs beyond
  // it are finished or in hand.
  constexpr int kMostDecks = 1 + kJobs * 2;
  std::vector<std::string> args;
  for (int n = 0; n < kDesigns; ++n) {
    const std::string name = "d" + std::to_string(n) + ".yag";
    Put(name, Example("3el-20m"));
    args.push_back(name);
  }
  // With the patterns one design's JSON is larger than a pipe holds.
  for (const char* a : {"--json", "--patterns", "--nec", "deck.nec", "-j", "2"}) args.push_back(a);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t batch = Start(args, pipe_fds[1]);
  ::close(pipe_fds[1]);
  auto decks = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(work_)) {
      n += entry.path().filename().string().starts_with("deck-");
    }
    return n;
  };
  // Once work has begun, wait until the program stands still: every thread
  // asleep, with no CPU time used and no deck written between several
  // looks. Workers that could run ahead would by then have written every
  // deck, however slow the machine.
  for (int tries = 0; tries < 6000 && decks() == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  constexpr int kStillLooks = 5;
  int still = 0;
  ThreadsNow last{false, -1};
  int last_decks = -1;
  for (int looks = 0; still < kStillLooks && looks < 6000; ++looks) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const ThreadsNow now = ThreadsOf(batch);
    const int written = decks();
    const bool same = now.asleep && last.asleep && now.ticks == last.ticks && written == last_decks;
    still = same ? still + 1 : 0;
    last = now;
    last_decks = written;
  }
  EXPECT_EQ(still, kStillLooks) << "qyx-batch never stood still";
  const int ahead = decks();
  EXPECT_GE(ahead, 1);
  EXPECT_LE(ahead, kMostDecks);
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(batch, &status, 0), batch);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Json::parse(out)["designs"].size(), static_cast<std::size_t>(kDesigns));
}

// --- Files that are no design, designs nothing can be computed of -----------

// A TOML key of `parts` dotted parts, as a key of a value or as a table.
std::string DeepKey(int parts, bool header) {
  std::string key = "a";
  for (int k = 1; k < parts; ++k) key += ".a";
  return header ? "[" + key + "]\n" : key + " = 1\n";
}

TEST_F(BatchBadInput, WhatIsNoDesignFileIsRefusedAndTheOtherDesignsAreStillAnalysed) {
  Put("a.yag", Example("3el-20m"));
  fs::create_directory(work_ / "somedir");
  // A key of 40,000 parts, 80 KB: the depth that overflowed the parser.
  Put("deep.toml", DeepKey(40000, false));
  Put("table.toml", DeepKey(40000, true));
  // Larger than any design, kept outside the working directory (a sparse
  // file of 4 GiB takes no room; the snapshot would read it whole).
  const fs::path big = dir_ / "big.toml";
  WriteFileBytes(big, "");
  fs::resize_file(big, std::uintmax_t{4} << 30);
  struct Case {
    std::string design;
    std::string err;
  };
  const Case cases[] = {
      {"somedir", "somedir: is a directory, not a design file"},
      {"deep.toml",
       "deep.toml: line 1, column 1: a key or table name of more than 64 dotted parts: no design "
       "needs that"},
      {"table.toml",
       "table.toml: line 1, column 1: a key or table name of more than 64 dotted parts: no "
       "design needs that"},
      {big.string(), big.string() + ": 4294967296 bytes is larger than any design file (1 MiB)"},
      {"/dev/zero", "/dev/zero: more than 1 MiB, larger than any design file"},
  };
  const std::string header_and_rows =
      Batch("a.yag --csv").out;  // the good design alone: a header and 19 rows
  ASSERT_EQ(std::count(header_and_rows.begin(), header_and_rows.end(), '\n'), 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.design);
    const Ran ran = Batch("a.yag " + c.design + " --csv");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, header_and_rows);
    EXPECT_EQ(ran.err, "qyx-batch: " + c.err + "\n");
    const Ran converted = Batch("--convert out.toml " + c.design);
    EXPECT_EQ(converted.status, 1);
    EXPECT_EQ(converted.err, "qyx-batch: " + c.err + "\n");
  }
}

// A .maa file of 10,000 wires, each the combined wire of 20,000 sections
// of no length (580 KB): once it asked for some 30 GB, and under a memory
// limit the bad_alloc ended the run with every design's output lost. Its
// wires are now counted before they are made, and the others still run.
std::string MemoryBombMaa() {
  std::string text = "bomb\r\n*\r\n14.15\r\n*** Wires ***\r\n10000\r\n";
  for (int i = 0; i < 10000; ++i) {
    const std::string x = std::to_string(i) + ".0";
    text += x + ",\t-5,\t0,\t" + x + ",\t5,\t0,\t-1,\t-1\r\n";
  }
  text += "*** Source ***\r\n1,\t1\r\nw1c,\t0.0,\t1.0\r\n*** Load ***\r\n0,\t1\r\n"
          "*** Segmentation ***\r\n800,\t80,\t2.0,\t2\r\n*** G/H/M/R/AzEl/X ***\r\n"
          "0,\t10.0,\t0,\t50.0,\t120,\t60,\t0.0\r\n$$$\r\n1\r\n1,\t0";
  for (int k = 0; k < 20000; ++k) text += ",\t0,\t0.001";
  return text + "\r\n";
}

// The sanitizer's limits that stand in for 1 GiB of memory, beside the
// options the run already gives it.
constexpr const char* kSanitizerMemoryLimit =
    "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=1024:"
    "hard_rss_limit_mb=1024\"; ";

TEST_F(BatchBadInput, AFileThatWouldAskForMoreMemoryThanAnyYagiFailsAloneUnderAMemoryLimit) {
  // 1 GiB of memory: the program and its libraries need a tenth. The
  // sanitizer's shadow memory cannot start under an address-space limit, so
  // there the sanitizer's own limits stand in for it (no allocation and no
  // resident set above 1 GiB); a program that asks for more dies, as one that
  // ran out of memory did.
  std::string limit = "ulimit -v 1048576; ";
#if defined(__SANITIZE_ADDRESS__)
  limit = kSanitizerMemoryLimit;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  limit = kSanitizerMemoryLimit;
#endif
#endif
  Put("a.yag", Example("3el-20m"));
  Put("b.yag", Example("5el-20m"));
  Put("bomb.maa", MemoryBombMaa());
  const std::string a = Batch("a.yag --csv").out, b = Batch("b.yag --csv").out;
  const std::string refusal =
      "qyx-batch: bomb.maa: line 6: wire 1: with the sections of combined wire 1, the wires come "
      "to more than 10000, more than any Yagi has\n";
  for (const char* jobs : {"-j1", "-j4"}) {
    SCOPED_TRACE(jobs);
    const Ran ran = Shell(limit + "$QB " + jobs + " a.yag bomb.maa b.yag --csv");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, a + b.substr(b.find('\n') + 1));
    EXPECT_EQ(ran.err, refusal);
  }
  const Ran sheets = Shell(limit + "$QB --cut-sheet a.yag bomb.maa b.yag");
  EXPECT_EQ(sheets.status, 1);
  EXPECT_EQ(sheets.err, refusal);
  EXPECT_NE(sheets.out.find("5-element"), std::string::npos);
}

TEST_F(BatchBadInput, ADesignOfWhichNothingCouldBeComputedFailsWhateverTheOutput) {
  // A diameter of 1e-44 inches: every point's matrix is singular.
  Put("tiny.toml",
      "[band]\nlow = 14.0\nhigh = 14.35\n[feed]\nkind = \"single\"\nelement = 1\n"
      "[[element]]\ntubes = [ { diameter = 1e-44, length = 100 } ]\n");
  for (const char* output : {"", " --csv", " --json", " --table"}) {
    SCOPED_TRACE(output);
    const Ran ran = Batch(std::string("tiny.toml") + output);
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.out, "") << "the output still shows the design";
    EXPECT_EQ(ran.err, "qyx-batch: tiny.toml: no sweep point could be computed\n");
  }
}

TEST_F(BatchBadInput, ConversionKeepsTheUmaskAndPassesNoControlCharacterIntoAFixedColumnFile) {
  Put("a.yag", Example("3el-20m"));
  for (const auto& [umask, mode] : {std::pair{"022", 0644}, std::pair{"027", 0640}}) {
    SCOPED_TRACE(umask);
    const Ran ran = Shell(std::string("umask ") + umask + "; $QB --convert out.toml a.yag",
                          {"out.toml"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    struct stat info;
    ASSERT_EQ(::stat((work_ / "out.toml").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(mode));
    fs::remove(work_ / "out.toml");
  }
  // A TOML label may spell an escape, which the fixed-column file would
  // hold raw for qyx to print.
  std::string toml = FileBytes(SourceDir() / "examples" / "3el-20m.toml");
  const std::size_t label = toml.find("\nlabel = ");
  ASSERT_NE(label, std::string::npos);
  const std::size_t end = toml.find('\n', label + 1);
  toml.replace(label + 1, end - label - 1, "label = \"beam \\u001B]0;owned\\u0007\"");
  Put("esc.toml", toml);
  const Ran ran = Batch("--convert out.yag esc.toml");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err,
            "qyx-batch: esc.toml: cannot be converted to out.yag: the label holds the control "
            "character \\x1B, which the fixed-column design file would pass raw to the terminal\n");
}

TEST_F(BatchBadInput, Nec2cThatWritesEndlesslyOrLeavesAChildBehindIsEndedWhole) {
  Put("a.yag", Example("3el-20m"));
  // One line of 5000 bytes where nec2c writes lines of about 100.
  FakeNec2c("head -c 5000 /dev/zero | tr '\\000' x >\"$4\"\n");
  const Ran long_line = Batch("a.yag --check-nec");
  EXPECT_EQ(long_line.status, 1);
  EXPECT_EQ(long_line.err,
            "qyx-batch: a.yag: nec2c output: a line of more than 4096 bytes, which nec2c never "
            "writes\n");
  // A child of nec2c's own outlives nothing.
  const fs::path pid_file = dir_ / "child.pid";
  FakeNec2c("sleep 600 &\necho $! >'" + pid_file.string() + "'\nwait\n");
  const Ran hung = Batch("a.yag --check-nec --nec-timeout 0.5");
  EXPECT_EQ(hung.status, 1);
  const pid_t child = PidIn(pid_file);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(ChildProgram::WaitFor([&] { return ProcessEnded(child); }));
}

}  // namespace
}  // namespace qyx::testing
