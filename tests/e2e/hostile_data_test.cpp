// Outside data that tries to steer something: descriptions and types with terminal
// sequences, CR, NUL, high bytes and colour codes; a network name and directory full of
// shell syntax handed to QUILMARK.CMD's programs; secrets in the environment under /K;
// and a full update run that must write nowhere but the BBS tree and the network directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/bbs_tree.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

// Started with QM_RECORD_ARGS set (as a program of QUILMARK.CMD), this test binary only
// writes the arguments it was given, NUL after each, exactly as the kernel passed them,
// to that file and stops: a recorder that no shell stands between.
const bool kRecorder = [] {
  const char* out = std::getenv("QM_RECORD_ARGS");
  if (out == nullptr) return false;
  int in = ::open("/proc/self/cmdline", O_RDONLY);
  int fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char buf[4096];
  ssize_t n;
  while (in >= 0 && fd >= 0 && (n = ::read(in, buf, sizeof buf)) > 0) {
    if (::write(fd, buf, static_cast<size_t>(n)) != n) break;
  }
  ::_exit(0);
  return true;
}();

std::string self_path() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

// "%-7.7s %5u %-5.5s %s", as a list line shows a record.
std::string list_line(std::string type, unsigned node, std::string opts, const std::string& desc) {
  type.resize(7, ' ');
  opts.resize(5, ' ');
  std::string n = std::to_string(node);
  return type + " " + std::string(5 - n.size(), ' ') + n + " " + opts + " " + desc + "\r\n";
}

// The screen may hold the layout's own sequences only: ESC "[" digits and ";" then H, m or
// J. Outside it no control byte but LF; in the raw CP437 mode no C1 byte (128 to 159),
// in UTF-8 no C1 character and nothing that is not UTF-8.
void expect_safe_screen(const std::string& screen, bool utf8) {
  for (size_t i = 0; i < screen.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(screen[i]);
    if (c == 0x1b) {
      size_t j = i + 1;
      bool ok = j < screen.size() && screen[j] == '[';
      for (++j; ok && j < screen.size() &&
                (std::isdigit(static_cast<unsigned char>(screen[j])) || screen[j] == ';');
           ++j) {
      }
      ok = ok && j < screen.size() && (screen[j] == 'H' || screen[j] == 'm' || screen[j] == 'J');
      ASSERT_TRUE(ok) << "foreign sequence at byte " << i << ": "
                      << ::testing::PrintToString(screen.substr(i, 12));
      i = j;
    } else if (c < 0x20 || c == 0x7f) {
      ASSERT_EQ(c, '\n') << "control byte " << int{c} << " at byte " << i;
    } else if (!utf8) {
      ASSERT_FALSE(c >= 0x80 && c < 0xa0) << "C1 byte " << int{c} << " at byte " << i;
    } else if (c >= 0x80) {
      // Code page 437 as UTF-8 takes two or three bytes a character.
      const size_t len = c >= 0xe0 ? 3 : 2;
      ASSERT_TRUE(c >= 0xc2 && c < 0xf0 && i + len <= screen.size()) << "not UTF-8 at byte " << i;
      for (size_t k = 1; k < len; ++k)
        ASSERT_EQ(static_cast<unsigned char>(screen[i + k]) & 0xc0, 0x80) << "at byte " << i;
      ASSERT_FALSE(c == 0xc2 && static_cast<unsigned char>(screen[i + 1]) < 0xa0)
          << "C1 character at byte " << i;
      i += len - 1;
    }
  }
}

const char kCategNet[] = "1. General\r\n";
const char kBbslist[] = "@1 Own BBS\r\n@2 Second BBS\r\n";
const char kPlainLine[] = "PLAIN 2 R A plain sub~1\r\n";

TEST(HostileData, TextReachesTheListAsGivenButNeverTheTerminalRaw) {
  const struct Case {
    const char* what;
    std::string line;             // the record, after a plain one in SUBS.INF
    std::string entry;            // its line in SUBS_.LST
    std::string shown;            // how the raw CP437 screen shows it
    std::string shown_utf8 = "";  // how a UTF-8 screen shows it, where a row checks that
  } cases[] = {
      {"sequences in the description", "TERM 2 R Clear\x1b[2J\x1b]0;owned\x07 now~1",
       list_line("TERM", 2, "R", "Clear\x1b[2J\x1b]0;owned\x07 now"), "Clear?[2J?]0;owned? now"},
      {"a sequence as the type", "\x1b[6n 2 R Asks the terminal~1",
       list_line("\x1b[6n", 2, "R", "Asks the terminal"), "?[6n"},
      {"a lone CR", "CRLF 2 R Fake\rLine~1", list_line("CRLF", 2, "R", "Fake\rLine"), "Fake?Line"},
      {"a NUL ends the description", std::string("NULL 2 R Shown\0Hidden~1", 23),
       list_line("NULL", 2, "R", "Shown"), "Shown   "},
      {"colour codes",
       "COLOR 2 R \x03"
       "5Red\x03"
       "0 text~1",
       list_line("COLOR", 2, "R",
                 "\x03"
                 "5Red\x03"
                 "0 text"),
       "?5Red?0 text"},
      {"bytes above 127",
       "HIGH\xe9 2 R Caf\x82 \x9b"
       "31m \xff\xae~1",
       list_line("HIGH\xe9", 2, "R",
                 "Caf\x82 \x9b"
                 "31m \xff\xae"),
       "Caf? ?31m \xff\xae"},
      // DEL and the C1 range 128 to 159 are controls raw; as UTF-8 only DEL is.
      {"bytes at the edges of the guard", "EDGE 2 R Edge\x1f\x20\x7f\x80\x9f\xa0 end~1",
       list_line("EDGE", 2, "R", "Edge\x1f\x20\x7f\x80\x9f\xa0 end"), "Edge? ???\xa0 end",
       "Edge? ?\u00c7\u0192\u00e1 end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BbsTree tree;
    tree.write_net("CATEG.NET", kCategNet);
    tree.write_net("BBSLIST.NET", kBbslist);
    // The last record stays on the screen when the analysis ends.
    tree.write_net("SUBS.INF", kPlainLine + c.line + "\r\n");
    RunResult r = tree.run({"/N:TESTNET", "/R", "/E"});
    ASSERT_EQ(r.status, 0);
    const std::string list = tree.read_net("SUBS_.LST");
    EXPECT_NE(list.find(c.entry), std::string::npos)
        << "not in the list as given: " << ::testing::PrintToString(c.entry);
    EXPECT_EQ(list.find("Hidden"), std::string::npos);
    expect_safe_screen(r.screen, false);
    EXPECT_NE(r.screen.find(c.shown), std::string::npos)
        << "not shown guarded: " << ::testing::PrintToString(c.shown);
    EXPECT_EQ(r.screen.find("Hidden"), std::string::npos);

    RunResult u = tree.run({"/N:TESTNET", "/R", "/E"}, {"LC_ALL=C.UTF-8"});
    ASSERT_EQ(u.status, 0);
    expect_safe_screen(u.screen, true);
    if (!c.shown_utf8.empty()) {
      EXPECT_NE(u.screen.find(c.shown_utf8), std::string::npos)
          << "not shown guarded as UTF-8: " << ::testing::PrintToString(c.shown_utf8);
    }
  }
}

// Reads the recorder's file: the arguments, program name first.
std::vector<std::string> recorded_args(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::vector<std::string> args;
  std::string all = s.str(), arg;
  for (char ch : all) {
    if (ch == '\0') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += ch;
    }
  }
  return args;
}

TEST(HostileData, NetworkNameAndDirectoryReachCommandsOnlyAsArguments) {
  const std::string recorder = self_path();
  if (recorder.empty() || recorder.find(' ') != std::string::npos)
    GTEST_SKIP() << "the test binary's path cannot stand in a command line: " << recorder;
  const std::string name = "Q \"x\";$(id)'y";
  const std::string dir = "NET \"q\" ; $(touch PWNED) 'z' `id` |";
  BbsTree tree;
  tree.write_networks({{name, dir + "\\", 1}});
  tree.write(dir + "/CATEG.NET", kCategNet);
  tree.write(dir + "/BBSLIST.NET", kBbslist);
  tree.write(dir + "/SUBS.INF", kPlainLine);
  tree.write(dir + "/QUILMARK.CMD", recorder + " %1 %2 %3SUBS.LST\r\n");

  const std::string record = tree.path("ARGS.REC");
  RunResult r = tree.run({"/N:" + name, "/A:0", "/N"}, {"QM_RECORD_ARGS=" + record});
  ASSERT_EQ(r.status, 0);
  // The expanded line split at its blanks, as every command line is: nothing in the name
  // or the directory is read as quoting, a separator or a substitution.
  const std::string line = recorder + " 0 " + name + " " + dir + "/SUBS.LST";
  std::vector<std::string> expected(1);
  for (char ch : line) {
    if (ch == ' ') {
      expected.emplace_back();
    } else {
      expected.back() += ch;
    }
  }
  EXPECT_EQ(recorded_args(record), expected);
  EXPECT_EQ(tree.find("PWNED"), "");
  EXPECT_EQ(tree.find(dir + "/PWNED"), "");
  // The published list is where %3 says.
  EXPECT_TRUE(tree.exists(dir + "/SUBS.LST"));
}

TEST(HostileData, MemoryReportLogMasksSecrets) {
  BbsTree tree;
  tree.write_net("CATEG.NET", kCategNet);
  tree.write_net("BBSLIST.NET", kBbslist);
  tree.write_net("SUBS.INF", kPlainLine);
  const struct {
    const char* entry;
    const char* logged;
  } cases[] = {
      {"API_TOKEN=tok-4f2a9", "API_TOKEN=*****"},
      {"DB_PASSWORD=hunter2", "DB_PASSWORD=*****"},
      {"PGPASSWORD=hunter3", "PGPASSWORD=*****"},
      {"db_passwd=hunter4", "db_passwd=*****"},
      {"AWS_SECRET_ACCESS_KEY=wJalrXUtn", "AWS_SECRET_ACCESS_KEY=*****"},
      {"SSH_PRIVATE_KEY=-----BEGIN", "SSH_PRIVATE_KEY=*****"},
      {"HTTP_AUTHORIZATION=Basic dXNlcjpw", "HTTP_AUTHORIZATION=*****"},
      {"MAIL_CREDENTIALS=user:pw", "MAIL_CREDENTIALS=*****"},
      {"SESSION_COOKIE=abc123", "SESSION_COOKIE=*****"},
      // A password inside a URL is a password whatever the variable is called.
      {"DATABASE_URL=postgres://bbs:hunter5@db.local/quilmark", "DATABASE_URL=*****"},
      {"https_proxy=http://sysop:hunter6@proxy:3128/", "https_proxy=*****"},
      // Not secrets: shown as they are.
      {"EDITOR=vi", "EDITOR=vi"},
      {"BBS_HOME=/srv/bbs", "BBS_HOME=/srv/bbs"},
      {"MIRROR=http://ftp.example.org/pub", "MIRROR=http://ftp.example.org/pub"},
      {"PWD=/srv/bbs", "PWD=/srv/bbs"},
  };
  std::vector<std::string> env;
  for (const auto& c : cases)
    env.push_back(c.entry);
  RunResult r = tree.run({"/N:TESTNET", "/K"}, env);
  ASSERT_EQ(r.status, 0);
  std::string log;
  for (const std::string& l : r.log_lines)
    log += l + "\n";
  for (const auto& c : cases) {
    EXPECT_NE(log.find("\t\t" + std::string(c.logged) + "\n"), std::string::npos)
        << "not logged as " << c.logged;
  }
  for (const char* secret :
       {"tok-4f2a9", "hunter", "wJalrXUtn", "BEGIN", "dXNlcjpw", "user:pw", "abc123"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " is in the log";
  }
}

// Every file and directory under `root`: path, then its bytes (directories "<dir>").
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_directory()) {
      all[e.path().string()] = "<dir>";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      all[e.path().string()] = s.str();
    }
  }
  return all;
}

// The paths created, changed or removed between two snapshots.
std::vector<std::string> changes(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> out;
  for (const auto& [path, bytes] : after) {
    auto it = before.find(path);
    if (it == before.end() || it->second != bytes) out.push_back(path);
  }
  for (const auto& [path, bytes] : before)
    if (after.count(path) == 0) out.push_back(path);
  return out;
}

// The tree is made inside a directory of the test's own, which is also TMPDIR and HOME
// of the run: a write anywhere near the tree shows in a snapshot of that directory.
class WritesStayInPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qm-hostile-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    outer_ = std::string(tmpl) + "/";
    const char* old = std::getenv("TMPDIR");
    had_tmpdir_ = old != nullptr;
    if (had_tmpdir_) old_tmpdir_ = old;
    ::setenv("TMPDIR", outer_.c_str(), 1);
  }
  void TearDown() override {
    if (had_tmpdir_) {
      ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    std::error_code ec;
    fs::remove_all(outer_, ec);
  }
  std::vector<std::string> env() const { return {"TMPDIR=" + outer_, "HOME=" + outer_}; }

  // Runs a full update and returns what changed in the outer directory.
  std::vector<std::string> update_run(const BbsTree& tree, const std::string& netname) {
    const auto before = snapshot(outer_);
    RunResult r =
        tree.run({"/N:" + netname, "/A:0", "/R", "/E", "/O", "/S", "/M", "/L", "/I"}, env());
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.packets.empty());
    return changes(before, snapshot(outer_));
  }

  std::string outer_;
  bool had_tmpdir_ = false;
  std::string old_tmpdir_;
};

TEST_F(WritesStayInPlace, FullUpdateWritesOnlyTheLogGfilesAndNetworkDirectory) {
  BbsTree tree;
  ASSERT_EQ(tree.root().rfind(outer_, 0), 0u);
  tree.copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs",
                 {{"RushNet", "NET\\", 1}});
  tree.write_net("subs.lst", "the last list\r\n");
  for (const std::string& path : update_run(tree, "RUSHNET")) {
    const bool allowed = path == tree.path("QUILMARK.LOG") ||
                         path == tree.path("GFILES/no_host.nmm") ||
                         path.rfind(tree.path("NET/"), 0) == 0;
    EXPECT_TRUE(allowed) << "written: " << path;
  }
}

TEST_F(WritesStayInPlace, NetworkDirectoryOutsideTheTreeGetsTheNetworkFiles) {
  BbsTree tree;
  const std::string out = outer_ + "OUT/";
  fs::create_directories(out);
  const std::string sample = std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs/NET";
  fs::copy(sample, out, fs::copy_options::recursive);
  tree.write_networks({{"RushNet", "..\\OUT\\", 1}});
  tree.remove("NET");

  std::vector<std::string> written = update_run(tree, "RUSHNET");
  bool list_there = false;
  for (const std::string& path : written) {
    const bool allowed = path == tree.path("QUILMARK.LOG") || path.rfind(out, 0) == 0 ||
                         path == tree.path("GFILES/NO_HOST.NMM");
    EXPECT_TRUE(allowed) << "written: " << path;
    if (path == out + "subs.lst") list_there = true;
  }
  EXPECT_TRUE(list_there) << "SUBS.LST was not published in OUT";
  EXPECT_TRUE(fs::exists(out + "p100.net"));
  EXPECT_FALSE(fs::exists(tree.path("NET")));
}

}  // namespace
}  // namespace qm::testing
