// Sending the list files in every call form, the announcement texts, and the command
// file: expansion, splitting and running programs without a shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "include/quilmark.h"
#include "netout/command_file.h"
#include "netout/distribution.h"
#include "netout/netout_fixture.h"
#include "netout/outbox.h"
#include "netout/packets.h"
#include "platform/log.h"
#include "platform/system.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Splits at CR LF only; a lone CR or LF stays in its line. Empty lines inside the text are kept,
// but a closing CR LF adds none: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    // For a last line without CR LF this lands two past the end of the text, which still ends the
    // loop.
    pos = end + 2;
  }
  return out;
}

// Node 7 "Joe Sysop" of WWIVnet (typed /N:WWIVNET) with the nodes 1, 2 and 5, in a
// temporary network directory that is also the current directory; PATH starts there.
class DistributionTest : public NetoutTest {
 protected:
  void SetUp() override {
    NetoutTest::SetUp();
    run_.config.sysop_name = "Joe Sysop";
    // Must match the number of slots filled below; these three numbers are the recipients the
    // announcement test expects.
    run_.tables.node_count = 3;
    run_.tables.nodes[0].node = 1;
    run_.tables.nodes[1].node = 2;
    run_.tables.nodes[2].node = 5;
    // Pinned because the log puts this figure in front of every attempted command, and the tests
    // compare those lines exactly.
    run_.system.set_fixed_free_memory(123456);
    // Copied into a string before setenv changes the environment, since the pointer from getenv
    // may not outlive that; the null of an unset PATH cannot be made into a string, hence the
    // test.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  // The environment belongs to the whole process, so a changed PATH would reach the tests that run
  // after this one.
  void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }

  // Each text holds its own file's name, so a packet's text proves which file it was made from.
  void write_lists(std::initializer_list<const char*> names) {
    for (const char* n : names)
      write_bytes(dir_ / n, std::string("text of ") + n + "\r\n");
  }

  // (main_type, minor_type) of every packet, and the announcement text, if any.
  std::pair<std::vector<std::pair<int, int>>, std::string> sent() {
    std::vector<Packet> got;
    std::string error;
    // The packets have to leave the outbox first, as the decoding below reads them from P100.NET.
    // Packets of an earlier sending still in that file would be counted again, so a test that
    // sends repeatedly removes it in between.
    run_.outbox.hand_over();
    EXPECT_TRUE(decode_packets(read_bytes(dir_ / "P100.NET"), &got, &error)) << error;
    std::vector<std::pair<int, int>> kinds;
    std::string announcement;
    for (const Packet& p : got) {
      kinds.emplace_back(p.header.main_type, p.header.minor_type);
      // Type 15 is the announcement here. With none sent the string stays empty, which is how
      // callers tell that nobody was told.
      if (p.header.main_type == 15) announcement = p.text;
    }
    return {kinds, announcement};
  }

  std::vector<std::string> log() const { return lines_of(read_bytes(dir_ / "QUILMARK.LOG")); }

  // A program that records its arguments, one run per line, and exits with 3.
  void write_recorder(const std::string& name) {
    // The script writes the argument count, then each argument behind a bar, so an empty argument
    // still shows: `rec "" last` records "2||last". It appends, so several runs pile up in order.
    // The count also goes to standard output, to be found in the log, and exit status 3 is one
    // that neither success nor a failed start would be taken for.
    const fs::path p = dir_ / name;
    write_bytes(p, "#!/bin/sh\nprintf '%s' \"$#\" >> '" + (dir_ / "argv.txt").string() +
                       "'\nfor a in \"$@\"; do printf '|%s' \"$a\" >> '" +
                       (dir_ / "argv.txt").string() + "'; done\necho >> '" +
                       (dir_ / "argv.txt").string() + "'\necho recorded $#\nexit 3\n");
    // Without the execute permission the system would refuse to start the script.
    fs::permissions(p, fs::perms::owner_all);
  }

  std::string old_path_;
  std::string why_;  // what a refused sending gives as the cause
};

TEST_F(DistributionTest, UpdateRunSendsPingListsInOrderAndAnnouncement) {
  // Every part there is goes, in order, whatever the gaps between them.
  write_lists({"SUBS.LST", "SUBS.1", "SUBS.2", "SUBS.3", "SUBS.4", "SUBS.6", "SUBS.8", "SUBS.11"});
  update(run_.io, &run_.messenger, {.files = kSendAll, .ping = true}, &why_);

  std::vector<Packet> got;
  std::string error;
  ASSERT_TRUE(run_.outbox.hand_over());
  ASSERT_TRUE(decode_packets(read_bytes(dir_ / "P100.NET"), &got, &error)) << error;
  // The number is the minor type expected in the packet: 0 for SUBS.LST, otherwise the part's own
  // number. 5, 7, 9 and 10 are left out on purpose.
  const std::vector<std::pair<int, const char*>> want = {
      {0, "SUBS.LST"}, {1, "SUBS.1"}, {2, "SUBS.2"}, {3, "SUBS.3"},
      {4, "SUBS.4"},   {6, "SUBS.6"}, {8, "SUBS.8"}, {11, "SUBS.11"}};
  // Eight lists, with the ping before them and the announcement after, make ten. It is an ASSERT
  // because the indexing below relies on that size.
  ASSERT_EQ(got.size(), want.size() + 2);
  EXPECT_EQ(got[0].header.main_type, 20);
  EXPECT_EQ(got[0].text, "!");
  for (size_t i = 0; i < want.size(); ++i) {
    // One further on than in `want`, because the ping holds slot 0.
    const Packet& p = got[i + 1];
    EXPECT_EQ(p.header.main_type, 9);
    EXPECT_EQ(p.header.minor_type, want[i].first);
    EXPECT_EQ(p.text, std::string("text of ") + want[i].second + "\r\n");
  }
  const Packet& last = got.back();
  EXPECT_EQ(last.header.main_type, 15);
  EXPECT_EQ(last.nodes, (std::vector<uint16_t>{1, 2, 5}));
  EXPECT_EQ(last.text, "WWIVnet: Received SUBS.LST updates from Joe Sysop #1 @7.");

  // The log is expected in sending order: the ping, one line for each list, then a single warning.
  // The warning names only the first gap, 5, and the next part present, 6, though later numbers
  // are missing too.
  std::vector<std::string> want_log = {"Sending SUBS.INF *PING*!"};
  for (const auto& w : want) {
    want_log.push_back("Updating " + run_.config.net_dir + w.second + " to the entire net!");
  }
  // The log cuts the warning where it cuts every line, which the directory's length decides.
  want_log.push_back(("Warning: " + run_.config.net_dir +
                      "SUBS.5 is missing: WWIV's BoardEdit reads the parts up to the first "
                      "missing number and offers none of " +
                      run_.config.net_dir + "SUBS.6 on.")
                         .substr(0, kMaxLogText));
  EXPECT_EQ(log(), want_log);
}

TEST_F(DistributionTest, CallFormsAndTheirAnnouncements) {
  write_lists({"SUBS.LST", "SUBS.1", "SUBS.2", "SUBS.3", "SUBS.4", "SUBS.6"});
  using Kinds = std::vector<std::pair<int, int>>;
  // `form` only labels a failure; no command line is parsed here, the request beside it is what
  // runs. A range skips what is absent: 2 to 5 sends 2, 3 and 4, as there is no SUBS.5. The
  // announcement names a part only when that one part was asked for by number; a range is
  // announced as SUBS.LST updates, in the plural.
  const struct {
    const char* form;
    UpdateRequest request;
    Kinds kinds;
    const char* announcement;
  } cases[] = {
      {"/SEND",
       {.files = kSendAll},
       {{9, 0}, {9, 1}, {9, 2}, {9, 3}, {9, 4}, {9, 6}, {15, 0}},
       "WWIVnet: Received SUBS.LST updates from Joe Sysop #1 @7."},
      {"/SEND:0",
       {.files = 0},
       {{9, 0}, {15, 0}},
       "WWIVnet: Received SUBS.LST update from Joe Sysop #1 @7."},
      {"/SEND:3",
       {.files = 3},
       {{9, 3}, {15, 0}},
       "WWIVnet: Received SUBS.3 update from Joe Sysop #1 @7."},
      {"/SEND:2-5",
       {.files = 2, .end = 5},
       {{9, 2}, {9, 3}, {9, 4}, {15, 0}},
       "WWIVnet: Received SUBS.LST updates from Joe Sysop #1 @7."},
      // Nothing found is nothing sent, and nobody is told otherwise.
      {"/SEND:5", {.files = 5}, {}, ""},
      {"/SEND:7-9", {.files = 7, .end = 9}, {}, ""},
      {"update /U",
       {.files = kSendAll, .ping = true, .announce = false},
       {{20, 0}, {9, 0}, {9, 1}, {9, 2}, {9, 3}, {9, 4}, {9, 6}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    // Otherwise the packets of the case before could be read again as this one's.
    fs::remove(dir_ / "P100.NET");
    // The result is not checked in this loop, since the cases that find no file are judged by the
    // absence of packets; NoPartToSendIsRefused checks the refusals themselves.
    update(run_.io, &run_.messenger, c.request, &why_);
    auto [kinds, announcement] = sent();
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(announcement, c.announcement);
  }
}

TEST_F(DistributionTest, NoPartToSendIsRefused) {
  write_lists({"SUBS.2", "SUBS.3"});
  EXPECT_TRUE(
      update(run_.io, &run_.messenger, {.files = kSendAll}, &why_));  // two parts, after a gap
  fs::remove(dir_ / "SUBS.2");
  fs::remove(dir_ / "SUBS.3");
  // The cause depends on the request: a call for all lists names the directory, a call for one
  // part names the missing file.
  EXPECT_FALSE(update(run_.io, &run_.messenger, {.files = kSendAll}, &why_));
  EXPECT_EQ(why_, "no list file at all in " + run_.config.net_dir + ": nothing was sent");
  EXPECT_FALSE(update(run_.io, &run_.messenger, {.files = 4}, &why_));
  EXPECT_EQ(why_, run_.config.net_dir + "SUBS.4 not found: nothing was sent");
}

// QUILMARK.CMD is read before anything moves: missing, the run must not go on.
TEST_F(DistributionTest, CommandFileIsReadWholeOrRefused) {
  CommandFile file;
  std::string why;
  EXPECT_FALSE(read_command_file(run_.io, run_.config, &file, &why));
  EXPECT_EQ(why,
            run_.config.net_dir + "QUILMARK.CMD not found: the bare /N sends through its programs");
  EXPECT_EQ(log(),
            std::vector<std::string>{"Cannot locate " + run_.config.net_dir + "QUILMARK.CMD!"});

  // The lower-case name is found as well, while the messages keep the upper-case spelling.
  write_bytes(dir_ / "quilmark.cmd", "# only a comment\r\n");
  ASSERT_TRUE(read_command_file(run_.io, run_.config, &file, &why)) << why;
  EXPECT_TRUE(run_command_file(run_.io, run_.config, file, &run_.outbox, &why));
  // The one line is still the "Cannot locate" from the first read.
  EXPECT_EQ(log().size(), 1u);  // the comment ran nothing

  // The length is given because the text holds NUL bytes, at which a plain literal would end. FF
  // FE is the little-endian UTF-16 mark, followed by "rec" at two bytes a letter.
  write_bytes(dir_ / "quilmark.cmd", std::string("\xFF\xFEr\0e\0c\0", 8));
  EXPECT_FALSE(read_command_file(run_.io, run_.config, &file, &why));
  EXPECT_EQ(why, run_.config.net_dir +
                     "QUILMARK.CMD is not a text file: it starts with a UTF-16 or UTF-32 "
                     "byte-order mark");
}

// Root reads a mode-000 file through two capabilities; with them out of this thread's
// effective set it cannot, as any user. Put back when the scope ends.
class WithoutReadOverride {
 public:
  WithoutReadOverride() {
    // If the sets cannot be read, `ok_` stays false and the destructor leaves everything alone.
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    // Both capabilities have numbers below 32, so they sit in the first of the two words. Only the
    // effective set is lowered; the permitted set keeps them, and that is what allows the
    // destructor to raise them again.
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ok_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutReadOverride() {
    if (ok_) ::syscall(SYS_capset, &header_, saved_);
  }
  // A copy going out of scope would put the capabilities back while the original is still meant to
  // hold them off.
  WithoutReadOverride(const WithoutReadOverride&) = delete;
  WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;
  bool ok() const { return ok_; }

 private:
  // Process id 0 means the calling thread.
  __user_cap_header_struct header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 of the interface fills two structures, 32 capabilities in each, so a single one
  // would be overrun.
  __user_cap_data_struct saved_[2] = {};
  bool ok_ = false;
};

TEST_F(DistributionTest, UnreadableListFileIsLoggedAndSkipped) {
  write_lists({"SUBS.LST", "SUBS.1"});
  ::chmod((dir_ / "SUBS.LST").c_str(), 0);
  WithoutReadOverride as_any_user;
  ASSERT_TRUE(as_any_user.ok()) << std::strerror(errno);
  // Proves the premise: if the file could still be opened, the test would say nothing about
  // unreadable files.
  ASSERT_LT(::open((dir_ / "SUBS.LST").c_str(), O_RDONLY), 0) << "SUBS.LST is readable";
  send_updates(run_.io, &run_.messenger, -1, 0);
  auto [kinds, announcement] = sent();
  // SUBS.1 goes out although the list before it failed. No type 15 follows, because this calls
  // send_updates directly and not update.
  EXPECT_EQ(kinds, (std::vector<std::pair<int, int>>{{9, 1}}));
  EXPECT_EQ(log()[1], "Cannot read " + run_.config.net_dir + "SUBS.LST!");
}

// %1 is the network's index, %2 its typed name and %3 its directory, which brings its own closing
// slash. A percent sign that starts no code is copied as it is, so "%%1" is a plain "%" followed
// by the code %1, giving "%0". There is no escape for a literal "%1".
TEST_F(DistributionTest, CmdInExpandsOnlyTheThreeCodes) {
  run_.config.net_dir = "/srv/bbs/net/";
  const std::pair<const char*, std::string> cases[] = {
      {"NETSEND %3SUBS.LST %2 %1", "NETSEND /srv/bbs/net/SUBS.LST WWIVNET 0"},
      {"A %4 B", "A %4 B"},
      {"A %%1", "A %0"},
      {"A %%", "A %%"},
      {"A %", "A %"},
      {"%1%2%3", "0WWIVNET/srv/bbs/net/"},
      {"", ""},
  };
  for (const auto& [in, want] : cases)
    EXPECT_EQ(expand_command(run_.io, run_.config, in), want) << in;
  // An index of two digits is written out in full.
  run_.config.net_index = 12;
  EXPECT_EQ(expand_command(run_.io, run_.config, "x %1"), "x 12");
}

TEST(SplitCommand, SplitsAtEveryBlankOnly) {
  using Args = std::vector<std::string>;
  // Two blanks in a row enclose an empty argument, and a blank at the end adds one. A blank at the
  // very start does not split but stays with the first word, so " #x y" gives " #x" and "y". Tabs
  // and quotes are ordinary characters, and even an empty line yields one, empty, argument.
  const std::pair<const char*, Args> cases[] = {
      {"NETSEND /net/SUBS.LST WWIVNET 0", {"NETSEND", "/net/SUBS.LST", "WWIVNET", "0"}},
      {"A  B", {"A", "", "B"}},
      {"A ", {"A", ""}},
      {" #x y", {" #x", "y"}},
      {"A\tB", {"A\tB"}},
      {"say \"a b\"", {"say", "\"a", "b\""}},
      {"", {""}},
      {" ", {" "}},
  };
  for (const auto& [in, want] : cases)
    EXPECT_EQ(split_command(in), want) << '"' << in << '"';
}

TEST_F(DistributionTest, DoItRunsWithoutAShellAndReportsFailureToStart) {
  write_recorder("rec");
  // A shell would end the command at the semicolon and expand the rest; here all four words must
  // arrive as typed. "rec" is found by name because PATH starts in the test's directory.
  const platform::ProgramEnd ran = run_command_line(run_.io, "rec a;b $HOME `x` *");
  EXPECT_TRUE(ran.started);
  EXPECT_EQ(ran.status, 3);
  EXPECT_EQ(read_bytes(dir_ / "argv.txt"), "4|a;b|$HOME|`x`|*\n");
  EXPECT_FALSE(run_command_line(run_.io, "no-such-program x").started);
  // Program output is logged behind the program's name. Exit status 3 leaves no line of its own
  // here: it is reported to the caller, and run_command_file is what logs it.
  EXPECT_EQ(log(), (std::vector<std::string>{
                       "[123456] Attempting to execute \"rec a;b $HOME `x` *\"",
                       "rec> recorded 4",
                       "[123456] Attempting to execute \"no-such-program x\"",
                       ">> Did not succeed: 123456 mem left",
                   }));
}

// Every line but comments and blank ones runs, whatever the ones before did; each that
// fails is logged with how, and the first is named for the run's end.
TEST_F(DistributionTest, RunCommandFileRunsEveryLineAndTellsEachFailure) {
  write_recorder("rec");
  write_bytes(dir_ / "ok", "#!/bin/sh\nexit 0\n");
  fs::permissions(dir_ / "ok", fs::perms::owner_all);
  write_bytes(dir_ / "QUILMARK.CMD", "#rec comment\r\nrec %1 %2 %3\r\n #rec\r\n\r\n  \r\nrec " +
                                         std::string(200, 'L') + "\r\nok\r\nrec  last");
  CommandFile file;
  std::string why;
  ASSERT_TRUE(read_command_file(run_.io, run_.config, &file, &why)) << why;
  EXPECT_FALSE(run_command_file(run_.io, run_.config, file, &run_.outbox, &why));
  EXPECT_EQ(why, "line 2 of " + run_.config.net_dir +
                     "QUILMARK.CMD failed (exit status 3): rec 0 WWIVNET " + run_.config.net_dir);
  EXPECT_EQ(read_bytes(dir_ / "argv.txt"),
            "3|0|WWIVNET|" + run_.config.net_dir + "\n1|" + std::string(200, 'L') + "\n2||last\n");
  const std::string cmd = run_.config.net_dir + "QUILMARK.CMD";
  // The cut to kMaxLogText is applied to the text after the memory figure, not to both together.
  // "ok" leaves just its attempt line, as it prints nothing and succeeds.
  EXPECT_EQ(log(),
            (std::vector<std::string>{
                "[123456] Attempting to execute \"rec 0 WWIVNET " + run_.config.net_dir + "\"",
                "rec> recorded 3",
                "Line 2 of " + cmd + " failed (exit status 3).",
                "[123456] Attempting to execute \" #rec\"",
                ">> Did not succeed: 123456 mem left",
                "Line 3 of " + cmd + " failed (not found).",
                "[123456] " +
                    ("Attempting to execute \"rec " + std::string(200, 'L')).substr(0, kMaxLogText),
                "rec> recorded 1",
                "Line 6 of " + cmd + " failed (exit status 3).",
                "[123456] Attempting to execute \"ok\"",
                "[123456] Attempting to execute \"rec  last\"",
                "rec> recorded 2",
                "Line 8 of " + cmd + " failed (exit status 3).",
            }));
}

// A line as long as is read still runs; a longer one, cut, would run other words than
// written, so it does not run at all.
TEST_F(DistributionTest, RunCommandFileRunsNoLineLongerThanItReads) {
  write_recorder("rec");
  // "rec " takes four characters, so this line is exactly kCommandLine long; the second line below
  // is two longer.
  const std::string longest = "rec " + std::string(kCommandLine - 4, 'L');
  write_bytes(dir_ / "QUILMARK.CMD", longest + "\n" + longest + "LL\nrec after\n");
  CommandFile file;
  std::string why;
  ASSERT_TRUE(read_command_file(run_.io, run_.config, &file, &why));
  run_command_file(run_.io, run_.config, file, &run_.outbox, &why);
  // Two runs only: the overlong line started nothing, not even a shortened command, and the line
  // after it was still reached.
  EXPECT_EQ(read_bytes(dir_ / "argv.txt"),
            "1|" + std::string(kCommandLine - 4, 'L') + "\n1|after\n");
  const auto lines = log();
  ASSERT_GE(lines.size(), 4u);
  // Index 3, because the first line has already logged its attempt, its output and its exit
  // status.
  EXPECT_EQ(lines[3], "Line 2 of " + run_.config.net_dir +
                          "QUILMARK.CMD is longer than 65536 characters: not run.");
}

}  // namespace
}  // namespace qm
