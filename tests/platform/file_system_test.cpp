// The file system layer: DOS paths, case-blind names, text mode, wildcard search, the
// no-replace rename and appends that land whole or not at all.
#include "platform/file_system.h"
#include "platform/dos_path.h"
#include "platform/dos_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/system.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace qm::platform {
namespace {

namespace fs = std::filesystem;

using qm::TempDir;

struct ScopedEnv {
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(MapPath, DosAndPosixForms) {
  struct Case {
    const char* drive_c;  // QUILMARK_DRIVE_C, or unset
    const char* in;
    const char* dir;   // map_dir
    const char* path;  // map_path
  } cases[] = {
      {nullptr, "C:\\WWIV\\NET\\", "/WWIV/NET/", "/WWIV/NET/"},
      {nullptr, "c:\\wwiv\\CONFIG.DAT", "/wwiv/CONFIG.DAT/", "/wwiv/CONFIG.DAT"},
      {nullptr, "NET\\", "NET/", "NET/"},
      {nullptr, "data", "data/", "data"},
      {nullptr, "/srv/bbs/net/", "/srv/bbs/net/", "/srv/bbs/net/"},
      {nullptr, "/srv/bbs/net", "/srv/bbs/net/", "/srv/bbs/net"},
      {nullptr, "", "", ""},
      {"/srv/bbs", "C:\\WWIV\\NET\\", "/srv/bbs/WWIV/NET/", "/srv/bbs/WWIV/NET/"},
      {"/srv/bbs/", "c:\\WWIV", "/srv/bbs/WWIV/", "/srv/bbs/WWIV"},
      {"/srv/bbs", "C:NET", "/srv/bbs/NET/", "/srv/bbs/NET"},
      {"/srv/bbs", "C:\\", "/srv/bbs/", "/srv/bbs/"},
      {"/srv/bbs", "D:\\WWIV\\", "/WWIV/", "/WWIV/"},  // only drive C is mapped
      {"", "C:\\WWIV\\", "/WWIV/", "/WWIV/"},          // set but empty: dropped
  };
  for (const Case& c : cases) {
    ScopedEnv drive_c("QUILMARK_DRIVE_C", c.drive_c);
    ScopedEnv drive_d("QUILMARK_DRIVE_D", nullptr);
    EXPECT_EQ(map_dir(c.in), c.dir) << c.in << " with drive C " << (c.drive_c ? c.drive_c : "-");
    EXPECT_EQ(map_path(c.in), c.path) << c.in;
  }
  // A directory without its separator still joins with a file name.
  EXPECT_EQ(map_dir("data") + "NETWORKS.DAT", "data/NETWORKS.DAT");
}

using CaseResolution = TempDir;

TEST_F(CaseResolution, ExistingNamesIgnoreCaseInEveryComponent) {
  put("Net/subs.inf", "subs");
  put("Net/BBSLIST.NET", "list");
  put("dup/abc");
  put("dup/ABC");
  put("Gfiles/Sub/Vulgar.Txt");
  fs::create_directory(root_ + "/Net/SUBDIR");
  struct Case {
    std::string in, out;
  } cases[] = {
      {"NET/SUBS.INF", "Net/subs.inf"},
      {"net/bbslist.net", "Net/BBSLIST.NET"},
      {"Net/subs.inf", "Net/subs.inf"},
      {"GFILES/SUB/VULGAR.TXT", "Gfiles/Sub/Vulgar.Txt"},
      {"dup/Abc", "dup/ABC"},            // several variants: the first in byte order
      {"NET/NOPE.TXT", "NET/NOPE.TXT"},  // no match: unchanged
      {"NOPE/SUBS.INF", "NOPE/SUBS.INF"},
      {root_ + "/NET/SUBS.INF", root_ + "/Net/subs.inf"},
      {"./NET/../NET/SUBS.INF", "./Net/../Net/subs.inf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(disk_.resolve_existing(c.in), c.out) << c.in;

  EXPECT_TRUE(disk_.file_exists("NET/SUBS.INF"));
  EXPECT_FALSE(disk_.file_exists("NET/SUBDIR"));  // a directory is no file
  EXPECT_FALSE(disk_.file_exists("NET/NOPE.TXT"));
  std::string bytes;
  ASSERT_TRUE(disk_.read_file("NET/SUBS.INF", &bytes));
  EXPECT_EQ(bytes, "subs");
  uint64_t size = 0;
  ASSERT_TRUE(disk_.file_size(root_ + "/NET/BBSLIST.NET", &size));
  EXPECT_EQ(size, 4u);
  EXPECT_FALSE(disk_.file_size("NET/NOPE.TXT", &size));
  EXPECT_FALSE(disk_.read_file("NET/NOPE.TXT", &bytes));

  EXPECT_TRUE(disk_.remove_file("NET/SUBS.INF"));
  EXPECT_FALSE(fs::exists(root_ + "/Net/subs.inf"));
  EXPECT_TRUE(disk_.remove_file("NET/SUBS.INF"));  // already gone: no error
  EXPECT_TRUE(disk_.remove_file("NOPE/SUBS.INF"));
}

TEST_F(CaseResolution, NewNamesFollowTheDirectory) {
  put("lower/subs.inf");
  put("lower/bbslist.net");
  put("lower/1234");                            // no letters: no vote
  fs::create_directory(root_ + "/lower/DATA");  // directories do not vote
  put("variant/Sub_.Inf");
  put("variant/subs.inf");
  put("mixed/subs.inf");
  put("mixed/BBSLIST.NET");
  put("digits/1234");
  // As a WWIV 5 network directory: mixed-case subscriber files beside lower-case ones.
  for (const char* f : {"bbslist.net", "connect.net", "nGENCHAT.net", "nRUSHSYS.net", "X.NET"})
    put(std::string("most/") + f);
  for (const char* f : {"A.NET", "B.NET", "c.net"})
    put(std::string("mostup/") + f);
  fs::create_directory(root_ + "/empty");
  fs::create_directories(root_ + "/dirsonly/data");
  struct Case {
    std::string in, out;
  } cases[] = {
      {"lower/SUBS.LST", "lower/subs.lst"},
      {"LOWER/SUB_.INF", "lower/sub_.inf"},  // the directory part resolved first
      {"lower/SUBS.INF", "lower/subs.inf"},  // an existing variant
      {"variant/SUB_.INF", "variant/Sub_.Inf"},
      {"variant/SUBS.LST", "variant/subs.lst"},  // a mixed-case name does not vote
      {"mixed/SUBS.LST", "mixed/SUBS.LST"},      // a tie: upper case
      {"most/SUBS.LST", "most/subs.lst"},
      {"mostup/Subs.Lst", "mostup/SUBS.LST"},
      {"empty/SUBS.LST", "empty/SUBS.LST"},
      {"digits/SUBS.LST", "digits/SUBS.LST"},
      {"dirsonly/SUBS.LST", "dirsonly/SUBS.LST"},
      {"missing/SUBS.LST", "missing/SUBS.LST"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(disk_.resolve_new(c.in), c.out) << c.in;

  ASSERT_TRUE(disk_.write_file("LOWER/SUBS_.LST", "new"));
  EXPECT_EQ(get("lower/subs_.lst"), "new");
  ASSERT_TRUE(disk_.write_file("lower/Subs_.Lst", "again"));  // replaces, keeps the name on disk
  EXPECT_EQ(get("lower/subs_.lst"), "again");
  EXPECT_FALSE(fs::exists(root_ + "/lower/Subs_.Lst"));
  ASSERT_TRUE(disk_.append_file("variant/SUB_.INF", to_dos_text("x\n")));
  EXPECT_EQ(get("variant/Sub_.Inf"), "xx\r\n");
}

TEST_F(CaseResolution, OfTwoVariantsTheOneInTheDirectorysCaseIsUsedAllRun) {
  for (const char* f : {"subs.inf", "bbslist.net", "SUB_.LST", "sub_.lst"})
    put(std::string("net/") + f);
  put("net/SUBS.LST", "old upper");
  put("net/subs.lst", "lower");
  for (const char* f : {"A.NET", "B.NET", "subs.lst", "SUBS.LST"})
    put(std::string("up/") + f);

  EXPECT_EQ(disk_.resolve_existing("net/SUBS.LST"), "net/subs.lst");
  EXPECT_EQ(disk_.resolve_existing("up/subs.lst"), "up/SUBS.LST");
  std::string bytes;
  ASSERT_TRUE(disk_.read_file("NET/SUBS.LST", &bytes));
  EXPECT_EQ(bytes, "lower");
  ASSERT_TRUE(disk_.write_file("net/SUBS.LST", "new"));
  EXPECT_EQ(get("net/subs.lst"), "new");
  std::vector<std::string> names;
  for (const DirEntry& e : disk_.find_files("net/", "SUB*.LST"))
    names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"sub_.lst", "subs.lst"}));

  // The backup step: the used variant is deleted and replaced; the other stays ignored.
  ASSERT_TRUE(disk_.remove_file("net/SUB_.LST"));
  EXPECT_FALSE(disk_.file_exists("net/SUB_.LST"));
  ASSERT_TRUE(disk_.rename_file("net/SUBS.LST", "net/SUB_.LST"));
  EXPECT_EQ(get("net/sub_.lst"), "new");
  EXPECT_EQ(disk_.resolve_new("net/SUBS.LST"), "net/subs.lst");
  EXPECT_EQ(get("net/SUBS.LST"), "old upper");
  EXPECT_EQ(get("net/SUB_.LST"), "x");

  const std::vector<IgnoredVariant> ignored = disk_.take_ignored_variants();
  std::vector<std::string> pairs;
  for (const IgnoredVariant& v : ignored)
    pairs.push_back(v.path + " " + v.used);
  EXPECT_EQ(pairs, (std::vector<std::string>{"net/SUBS.LST net/subs.lst", "up/subs.lst up/SUBS.LST",
                                             "net/SUB_.LST net/sub_.lst"}));
  EXPECT_TRUE(disk_.take_ignored_variants().empty());
}

// A directory is read once; what the program creates, renames and deletes there is
// found afterwards as if it were read again, and files made by others need a new read.
TEST_F(CaseResolution, TheProgramsOwnChangesAreKnownWithoutReadingAgain) {
  put("low/subs.inf", "subs");
  put("low/bbslist.net");
  put("flip/a.net");
  put("flip/b.net");
  put("flip/C.NET");
  EXPECT_EQ(disk_.resolve_existing("LOW/SUBS.INF"), "low/subs.inf");

  ASSERT_TRUE(disk_.write_file("LOW/SUBS_.LST", "list"));
  EXPECT_EQ(disk_.resolve_existing("low/SUBS_.LST"), "low/subs_.lst");
  ASSERT_TRUE(disk_.rename_file("low/SUBS.INF", "low/SUB_.INF"));
  EXPECT_EQ(disk_.resolve_existing("low/SUB_.INF"), "low/sub_.inf");
  EXPECT_EQ(get("low/sub_.inf"), "subs");
  EXPECT_FALSE(disk_.file_exists("low/SUBS.INF"));
  EXPECT_EQ(disk_.resolve_existing("low/SUBS.INF"), "low/SUBS.INF");
  ASSERT_TRUE(disk_.remove_file("low/SUBS_.LST"));
  EXPECT_FALSE(disk_.file_exists("low/SUBS_.LST"));
  EXPECT_EQ(disk_.resolve_new("low/SUBS_.LST"), "low/subs_.lst");

  // The directory's case follows its deletions: two of three lower-case names gone.
  EXPECT_EQ(disk_.resolve_new("flip/NEW.TXT"), "flip/new.txt");
  ASSERT_TRUE(disk_.remove_file("FLIP/A.NET"));
  ASSERT_TRUE(disk_.remove_file("FLIP/B.NET"));
  EXPECT_EQ(disk_.resolve_new("flip/new.txt"), "flip/NEW.TXT");

  put("low/Extra.Txt");
  EXPECT_EQ(disk_.resolve_existing("low/EXTRA.TXT"), "low/EXTRA.TXT");
  disk_.reread_directory("LOW/");
  EXPECT_EQ(disk_.resolve_existing("low/EXTRA.TXT"), "low/Extra.Txt");
  EXPECT_EQ(disk_.resolve_existing("low/SUB_.INF"), "low/sub_.inf");

  // The same for a name looked up as spelt on the disk: known absent, it takes no stat.
  put("low/LATE.TXT", "x");
  uint64_t size = 0;
  EXPECT_FALSE(disk_.file_exists("low/LATE.TXT"));
  EXPECT_FALSE(disk_.file_size("low/LATE.TXT", &size));
  disk_.reread_directory("LOW/");
  EXPECT_TRUE(disk_.file_exists("low/LATE.TXT"));
  ASSERT_TRUE(disk_.file_size("low/LATE.TXT", &size));
  EXPECT_EQ(size, 1u);
}

TEST(TextMode, SplitsDosText) {
  struct Case {
    std::string bytes;
    std::vector<std::pair<std::string, bool>> lines;
  } cases[] = {
      {"", {}},
      {"abc\n", {{"abc", true}}},
      {"abc", {{"abc", false}}},
      {"a\r\nb\nc", {{"a", true}, {"b", true}, {"c", false}}},
      {"\r\n\n", {{"", true}, {"", true}}},
      {"a\rb\r\n", {{"a\rb", true}}},  // a lone CR is text
      {"a\r\r\n", {{"a\r", true}}},
      // A Ctrl-Z followed by nothing but Ctrl-Z, CR and LF ends the text; anywhere
      // else it is dropped from its line.
      {"a\r\n\x1a", {{"a", true}}},
      {"a\x1a\n", {{"a", false}}},
      {"a\r\n\x1a\r\n\x1a\x1a", {{"a", true}}},
      {"a\r\n\x1a"
       "b\r\n",
       {{"a", true}, {"b", true}}},
      {"\x1a"
       "abc\n",
       {{"abc", true}}},
      {"EVIL 4 R Sneaky \x1a sub~2\r\nGOOD 5 R Fine~3\r\n\x1a",
       {{"EVIL 4 R Sneaky  sub~2", true}, {"GOOD 5 R Fine~3", true}}},
      {"a\x1a\r\n\r\nb", {{"a", true}, {"", true}, {"b", false}}},
      {std::string("\xb3\0\xff\r\n", 5), {{std::string("\xb3\0\xff", 3), true}}},
  };
  for (const Case& c : cases) {
    std::vector<TextLine> got = split_dos_text(c.bytes);
    ASSERT_EQ(got.size(), c.lines.size()) << ::testing::PrintToString(c.bytes);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.lines[i].first)
          << ::testing::PrintToString(c.bytes) << " line " << i;
      EXPECT_EQ(got[i].ended, c.lines[i].second)
          << ::testing::PrintToString(c.bytes) << " line " << i;
    }
  }
  EXPECT_EQ(to_dos_text("a\nb\n\nc"), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(to_dos_text(std::string("\0\n", 2)), std::string("\0\r\n", 3));
}

TEST(TextMode, CrLfLineEndsKeepEveryOtherByte) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"\n", "\r\n"},
      {"a\nb\r\nc", "a\r\nb\r\nc"},
      {"\r\n\n\r\r\n", "\r\n\r\n\r\r\n"},
      {"a\r", "a\r"},
      {std::string("\xEF\xBB\xBF\x1a\0\n", 6), std::string("\xEF\xBB\xBF\x1a\0\r\n", 7)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(crlf_line_ends(c.in), c.out) << ::testing::PrintToString(c.in);
}

using TextFiles = TempDir;

TEST_F(TextFiles, AppendTextAndReadBack) {
  ASSERT_TRUE(disk_.append_file("log.txt", to_dos_text("one\ntwo\n")));
  ASSERT_TRUE(disk_.append_file("LOG.TXT", to_dos_text("three")));
  EXPECT_EQ(get("LOG.TXT"), "one\r\ntwo\r\nthree");  // a new file in an empty directory
  TextLineReader reader(100);
  ASSERT_TRUE(reader.open(disk_, "Log.Txt"));
  TextLine line;
  for (const char* want : {"one", "two", "three"}) {
    ASSERT_TRUE(reader.next(&line));
    EXPECT_EQ(line.text, want);
  }
  EXPECT_FALSE(line.ended);
  EXPECT_FALSE(reader.next(&line));
}

// The streamed lines are those of the whole-file split, cut to the keep length, wherever
// the buffer boundaries fall: a CR LF, a Ctrl-Z or the cut split across two reads.
TEST_F(TextFiles, StreamedLinesEqualTheWholeFileSplitAtEveryBufferSize) {
  const std::string inputs[] = {
      "",
      "abc",
      "a\r\nb\nc",
      "\r\n\n\r",
      "a\rb\r\n",
      "abc\r",
      "abc\r\n",  // exactly the keep length with its CR LF: not cut
      "abcd\r\nxy\n",
      "abcdefgh\r\r\nij\r",     // CRs in the part passed over
      "abcdefgh\x1aijk\nlm\n",  // Ctrl-Z inside a long line
      "ab\r\n\x1a",
      "\x1a"
      "abc\n",
      "a\x1a\r\n\x1a\r\n\x1a",  // stray ones, then the mark, across any buffer
      "ab\x1a\x1a\r\n\r\ncd\x1a",
      std::string("\xb3\0\xff\r\n\r\r", 7),
  };
  for (const std::string& bytes : inputs) {
    put("t.txt", bytes);
    for (size_t keep : {0, 1, 3, 4, 100}) {
      std::vector<TextLine> want = split_dos_text(bytes);
      for (TextLine& l : want) {
        l.cut = l.text.size() > keep;
        l.text.resize(std::min(l.text.size(), keep));
      }
      for (size_t buffer = 1; buffer <= bytes.size() + 1; ++buffer) {
        const std::string where = ::testing::PrintToString(bytes) + " keep " +
                                  std::to_string(keep) + " buffer " + std::to_string(buffer);
        TextLineReader reader(keep, buffer);
        ASSERT_TRUE(reader.open(disk_, "T.TXT")) << where;
        TextLine line;
        for (const TextLine& w : want) {
          ASSERT_TRUE(reader.next(&line)) << where;
          EXPECT_EQ(line.text, w.text) << where;
          EXPECT_EQ(line.ended, w.ended) << where;
          EXPECT_EQ(line.cut, w.cut) << where;
        }
        EXPECT_FALSE(reader.next(&line)) << where;
        EXPECT_FALSE(reader.failed()) << where;
        // Every byte was read, whether a line or a line end; the count says so.
        if (bytes.find('\x1a') == std::string::npos) {
          EXPECT_EQ(reader.bytes_read(), bytes.size()) << where;
        }
        EXPECT_LE(reader.bytes_read(), bytes.size()) << where;
      }
    }
  }
}

// What a reader tells of a file once it has read it: the Ctrl-Z bytes it dropped (and the
// line of the first), the bytes the text took (all of them when it ends in its mark),
// whatever the buffer.
TEST_F(TextFiles, ReaderTellsWhatItDroppedAndHowFarItRead) {
  const struct {
    std::string bytes;
    int stray, first_line;
  } cases[] = {
      {"a\r\nb\r\n", 0, 0},
      {"a\r\nb\r\n\x1a", 0, 0},
      {"a\r\nb\r\n\x1a\r\n\x1a", 0, 0},
      {"a\r\nb \x1a c\r\nd\x1a\r\n\x1a", 1, 2},
      {"\x1a\x1a\r\n\r\nx\r\n", 2, 1},
      {"one\r\ntwo\x1a\r\n\x1a\r\nthree\r\n\x1a", 2, 2},
  };
  for (const auto& c : cases) {
    put("t.txt", c.bytes);
    for (size_t buffer = 1; buffer <= c.bytes.size() + 1; ++buffer) {
      const std::string where =
          ::testing::PrintToString(c.bytes) + " buffer " + std::to_string(buffer);
      TextLineReader reader(100, buffer);
      ASSERT_TRUE(reader.open(disk_, "t.txt")) << where;
      TextLine line;
      while (reader.next(&line)) {
        EXPECT_EQ(line.text.find('\x1a'), std::string::npos) << where;
      }
      EXPECT_EQ(reader.stray_ctrl_z(), c.stray) << where;
      EXPECT_EQ(reader.first_stray_ctrl_z_line(), c.first_line) << where;
      EXPECT_EQ(reader.bytes_read(), c.bytes.size()) << where;
      EXPECT_EQ(reader.not_text_reason(), "") << where;
    }
  }
}

// Text in another encoding gives no list: it is told apart from text in a one-byte code.
TEST_F(TextFiles, ReaderTellsTextInAWideEncoding) {
  const struct {
    std::string bytes;
    bool text;
    int lines;  // handed out: none after a byte-order mark of a wide encoding
  } cases[] = {
      {"\xFF\xFE" + std::string("A\0B\0\r\0\n\0", 8), false, 0},   // UTF-16, little-endian
      {"\xFE\xFF" + std::string("\0A\0B\0\r\0\n", 8), false, 0},   // UTF-16, big-endian
      {std::string("\0\0\xFE\xFF\0\0\0A", 8), false, 0},           // UTF-32, big-endian
      {std::string("A\0B\0\r\0\n\0C\0\r\0\n\0", 14), false, 3},    // UTF-16 without a mark
      {std::string("one\r\ntw\0o\r\nthree\r\n", 18), true, 3},     // one line in three
      {std::string("on\0e\r\ntw\0o\r\nthree\r\n", 19), false, 3},  // two in three
      {"\xEF\xBB\xBFUTF-8\r\n", true, 1},
      {"\xFE plain\r\n", true, 1},
  };
  for (const auto& c : cases) {
    put("t.txt", c.bytes);
    TextLineReader reader(100, 4);
    ASSERT_TRUE(reader.open(disk_, "t.txt"));
    TextLine line;
    int lines = 0;
    while (reader.next(&line))
      ++lines;
    EXPECT_EQ(reader.not_text_reason().empty(), c.text) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(TextFiles, StreamedReadOfAMissingFileOrADirectory) {
  TextLineReader reader(10);
  std::string error;
  EXPECT_FALSE(reader.open(disk_, "none.txt", &error));
  EXPECT_EQ(error, "No such file or directory");
  fs::create_directory(root_ + "/dir");
  ASSERT_TRUE(reader.open(disk_, "dir"));
  TextLine line;
  EXPECT_FALSE(reader.next(&line));
  EXPECT_TRUE(reader.failed());
}

// A byte-order mark goes only where it stands for one: at the very start of the file.
TEST_F(TextFiles, ByteOrderMarkAtTheStartIsDropped) {
  const struct {
    std::string bytes, first_line;
  } cases[] = {
      {"\xEF\xBB\xBFLAKE 1 R\r\n", "LAKE 1 R"},       {"\xEF\xBB\xBF", ""},
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"}, {"\xEF\xBBx\n", "\xEF\xBBx"},
      {" \xEF\xBB\xBFx", " \xEF\xBB\xBFx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    put("subs.inf", c.bytes);
    std::string text;
    ASSERT_TRUE(disk_.read_file("SUBS.INF", &text));
    text.erase(0, bom_length(text));
    // The line reader, also through a buffer too small to hold the mark.
    for (size_t buffer : {size_t{3}, size_t{4}, kReadBuffer}) {
      TextLineReader reader(98, buffer);
      ASSERT_TRUE(reader.open(disk_, "SUBS.INF"));
      TextLine line;
      EXPECT_EQ(reader.next(&line) ? line.text : "", c.first_line) << buffer;
    }
    EXPECT_EQ(text.substr(0, text.find_first_of("\r\n")), c.first_line);
  }
}

using FindFiles = TempDir;

TEST_F(FindFiles, MatchesIgnoringCaseSortedWithSizeAndDate) {
  ScopedEnv tz("TZ", "UTC0");
  ::tzset();
  put("Net/BBSLIST.NET", "12345");
  put("Net/bbslist.1", "1");
  put("Net/BBSLIST.20", "");
  put("Net/BBSLIST", "no extension");
  put("Net/subs.inf");
  fs::create_directory(root_ + "/Net/BBSLIST.DIR");
  fs::create_symlink("BBSLIST.NET", root_ + "/Net/BBSLIST.LNK");
  fs::create_symlink("gone", root_ + "/Net/BBSLIST.BAD");
  struct timespec times[2] = {{803224800, 0}, {803224800, 0}};  // 1995-06-15 14:00:00 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, (root_ + "/Net/bbslist.1").c_str(), times, 0), 0);

  std::vector<DirEntry> found = disk_.find_files(map_dir("NET"), "BBSLIST.*");
  std::vector<std::string> names;
  for (const DirEntry& e : found)
    names.push_back(e.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"BBSLIST.20", "BBSLIST.LNK", "BBSLIST.NET", "bbslist.1"}));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[1].size, 5u);  // a link counts as the file it names
  EXPECT_EQ(found[2].size, 5u);
  const DateTime& d = found[3].date;
  EXPECT_EQ(d.year, 1995);
  EXPECT_EQ(d.month, 6);
  EXPECT_EQ(d.day, 15);
  EXPECT_EQ(d.hour, 14);
  EXPECT_EQ(d.minute, 0);
  EXPECT_EQ(d.second, 0);

  struct Case {
    std::string dir, pattern;
    size_t count;
  } cases[] = {
      {"Net/", "bbslist.?", 1},
      {"net/", "*.NET", 1},
      {root_ + "/NET/", "*", 6},
      {"Net/", "BBSLIST.??", 1},
      {"Net/", "*LIST*", 5},
      {"Net/", "SUBS.INF", 1},
      {"", "*", 0},
      {"Nope/", "*", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(disk_.find_files(c.dir, c.pattern).size(), c.count) << c.dir << c.pattern;
  }
  fs::current_path(root_ + "/Net");
  disk_.forget_directories();                        // "" is another directory now
  EXPECT_EQ(disk_.find_files("", "S*").size(), 1u);  // the current directory
  ::unsetenv("TZ");
  ::tzset();
}

using FileDates = TempDir;

TEST_F(FileDates, TouchSetsTheTimeGivenAndDatesAreLocal) {
  ScopedEnv tz("TZ", "EST5");
  ::tzset();
  put("SUBS.LST");
  EXPECT_TRUE(disk_.touch_file("subs.lst", 803224800));  // 1995-06-15 14:00:00 UTC
  struct stat st;
  ASSERT_EQ(::stat((root_ + "/SUBS.LST").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 803224800);
  DateTime d;
  ASSERT_TRUE(disk_.file_date("Subs.Lst", &d));
  EXPECT_EQ(d.day, 15);
  EXPECT_EQ(d.hour, 9);
  EXPECT_FALSE(disk_.file_date("none", &d));
  EXPECT_FALSE(disk_.touch_file("none", 803224800));
  EXPECT_FALSE(fs::exists(root_ + "/none"));
  ::unsetenv("TZ");
  ::tzset();
}

using RenameFile = TempDir;

TEST_F(RenameFile, NeverReplacesATarget) {
  put("SUBS_.LST", "new");
  put("SUBS.LST", "old");
  put("sub_.lst", "backup");
  EXPECT_FALSE(disk_.rename_file("SUBS_.LST", "SUBS.LST"));
  EXPECT_FALSE(disk_.rename_file("subs_.lst", "SUB_.LST"));  // the target as a case variant
  EXPECT_EQ(get("SUBS_.LST"), "new");
  EXPECT_EQ(get("SUBS.LST"), "old");
  EXPECT_EQ(get("sub_.lst"), "backup");
  EXPECT_FALSE(disk_.rename_file("NONE.LST", "OTHER.LST"));

  ASSERT_TRUE(disk_.rename_file("subs.lst", "SUB_.TMP"));
  EXPECT_FALSE(fs::exists(root_ + "/SUBS.LST"));
  EXPECT_EQ(get("SUB_.TMP"), "old");
}

// A semaphore file appears with its contents or not at all, and only where none was.
TEST_F(RenameFile, NewFileIsCreatedWholeOnlyWhereNoneExists) {
  EXPECT_EQ(disk_.create_new_file(root_ + "/network1.bsy", "Quilmark pid 7\r\n"),
            CreateResult::kCreated);
  EXPECT_EQ(get("network1.bsy"), "Quilmark pid 7\r\n");
  EXPECT_EQ(disk_.create_new_file(root_ + "/network1.bsy", "Quilmark pid 8\r\n"),
            CreateResult::kExists);
  EXPECT_EQ(get("network1.bsy"), "Quilmark pid 7\r\n");
  put("network1.bsy.new", "left by a killed run");
  fs::remove(root_ + "/network1.bsy");
  EXPECT_EQ(disk_.create_new_file(root_ + "/network1.bsy", "Quilmark pid 9\r\n"),
            CreateResult::kCreated);
  EXPECT_EQ(get("network1.bsy"), "Quilmark pid 9\r\n");
  EXPECT_FALSE(fs::exists(root_ + "/network1.bsy.new"));
}

// Files made for other programs keep their names in any directory, also one the program
// has just made in a directory it had read; a name that cannot be made says why.
TEST_F(RenameFile, FilesAsNamedAndNewDirectories) {
  put("UP/A.TXT");
  put("UP/B.TXT");
  EXPECT_TRUE(disk_.file_exists("UP/A.TXT"));  // the parent and UP are read now
  ASSERT_TRUE(disk_.write_file("UP/subs.json.tmp", "{}"));
  ASSERT_TRUE(disk_.replace_file_as_named("UP/subs.json.tmp", "UP/subs.json"));
  EXPECT_EQ(get("UP/subs.json"), "{}");
  EXPECT_FALSE(disk_.file_exists("UP/subs.json.tmp"));
  EXPECT_TRUE(disk_.file_exists("up/subs.json"));
  std::string why;
  EXPECT_FALSE(disk_.replace_file_as_named("UP/none.tmp", "UP/x", &why));
  EXPECT_EQ(why, "No such file or directory");

  EXPECT_FALSE(disk_.is_directory("web"));  // the current directory is read now
  ASSERT_TRUE(disk_.make_directory("web"));
  EXPECT_TRUE(disk_.is_directory("web"));
  EXPECT_TRUE(disk_.make_directory("web"));  // there already
  ASSERT_TRUE(disk_.write_file("web/x.tmp", "x"));
  ASSERT_TRUE(disk_.replace_file_as_named("web/x.tmp", "web/subs.na"));
  EXPECT_EQ(get("web/subs.na"), "x");
  why.clear();
  EXPECT_FALSE(disk_.make_directory("UP/A.TXT", &why));
  EXPECT_EQ(why, "File exists");
  EXPECT_FALSE(disk_.make_directory("nowhere/below", &why));
  EXPECT_EQ(why, "No such file or directory");
}

using AppendFile = TempDir;

TEST_F(AppendFile, AppendsWholeOrNotAtAll) {
  put("P100.NET", std::string(60, 'a'));
  ASSERT_TRUE(disk_.append_file("p100.net", "bc"));
  EXPECT_EQ(get("P100.NET"), std::string(60, 'a') + "bc");
  ASSERT_TRUE(disk_.append_file("NEW.NET", std::string("\0\1", 2)));
  EXPECT_EQ(get("NEW.NET"), std::string("\0\1", 2));

  // A file size limit makes the kernel write only part of a record.
  EXPECT_TRUE(qm::testing::with_file_size_limit(100, [&] {
    const bool too_big = disk_.append_file("P100.NET", std::string(50, 'x'));
    const bool fits = disk_.append_file("P100.NET", std::string(30, 'y'));
    const bool write_too_big = disk_.write_file("BIG.NET", std::string(150, 'z'));
    return !too_big && fits && !write_too_big;
  }));
  EXPECT_EQ(get("P100.NET"), std::string(60, 'a') + "bc" + std::string(30, 'y'));
}

// Appends to one file in a row share one open file; whatever the program does to a
// file's name or contents meanwhile, the next append lands in the file of that name, and
// its size is what the disk holds.
TEST_F(AppendFile, NextAppendLandsInTheFileNamedWhateverHappenedBetween) {
  struct Step {
    const char* what;
    std::function<bool()> act;
    std::string a, c;  // A.LST and C.LST afterwards ("-" for none)
  };
  const std::vector<Step> steps = {
      {"appends in a row",
       [&] { return disk_.append_file("A.LST", "1") && disk_.append_file("A.LST", "2"); }, "12",
       "-"},
      {"another file between",
       [&] { return disk_.append_file("B.LST", "b") && disk_.append_file("A.LST", "3"); }, "123",
       "-"},
      {"renamed away",
       [&] { return disk_.rename_file("A.LST", "C.LST") && disk_.append_file("A.LST", "4"); }, "4",
       "123"},
      {"removed", [&] { return disk_.remove_file("A.LST") && disk_.append_file("A.LST", "5"); },
       "5", "123"},
      {"replaced",
       [&] { return disk_.replace_file("C.LST", "A.LST") && disk_.append_file("A.LST", "6"); },
       "1236", "-"},
      {"cut back",
       [&] { return disk_.truncate_file("A.LST", 2) && disk_.append_file("A.LST", "7"); }, "127",
       "-"},
      {"written anew",
       [&] { return disk_.write_file("A.LST", "w") && disk_.append_file("A.LST", "8"); }, "w8",
       "-"},
      {"copied over",
       [&] { return disk_.copy_file("B.LST", "A.LST") && disk_.append_file("A.LST", "9"); }, "b9",
       "-"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(s.act());
    EXPECT_EQ(get("A.LST"), s.a);
    EXPECT_EQ(fs::exists("C.LST") ? get("C.LST") : "-", s.c);
    uint64_t size = 0;
    ASSERT_TRUE(disk_.file_size("A.LST", &size));
    EXPECT_EQ(size, s.a.size());
  }
  EXPECT_EQ(get("B.LST"), "b");
}

using CopyFile = TempDir;

// A bounded copy takes exactly the bytes asked for, from a file of any number of chunks,
// and is no copy when the source holds fewer.
TEST_F(CopyFile, BoundedCopyTakesExactlyTheFirstBytes) {
  std::string big;
  for (int i = 0; big.size() < 2 * kReadBuffer + 5; ++i)
    big += std::to_string(i) + "\r\n";
  put("subs.inf", big);
  const uint64_t failed = disk_.failed_writes();
  for (uint64_t length : {uint64_t{0}, uint64_t{1}, uint64_t{kReadBuffer}, uint64_t{big.size()}}) {
    ASSERT_TRUE(disk_.copy_file("SUBS.INF", "SUB_INF.NEW", length)) << length;
    EXPECT_EQ(get("sub_inf.new"), big.substr(0, length)) << length;
  }
  EXPECT_FALSE(disk_.copy_file("SUBS.INF", "SUB_INF.NEW", big.size() + 1));
  EXPECT_EQ(disk_.failed_writes(), failed) << "a short source is no failed write";
}

using CutFront = TempDir;

// SUBS.INF loses the bytes SUB_.INF holds, and only when it starts with them.
TEST_F(CutFront, KeepsWhatFollowsTheHeadOnly) {
  std::string many;
  for (int i = 0; many.size() < 3 * kReadBuffer; ++i)
    many += "LINE" + std::to_string(i) + "\r\n";
  const struct {
    const char* what;
    std::string file, head;  // "-": no such file
    FrontCut::Result result;
    std::string after;
  } cases[] = {
      {"lines beyond", "AAA 1\r\nBBB 2\r\n", "AAA 1\r\n", FrontCut::Result::kCut, "BBB 2\r\n"},
      {"nothing beyond", "AAA 1\r\n", "AAA 1\r\n", FrontCut::Result::kRemoved, "-"},
      {"other bytes", "AAA 9\r\nBBB 2\r\n", "AAA 1\r\n", FrontCut::Result::kUnchanged,
       "AAA 9\r\nBBB 2\r\n"},
      {"shorter than the head", "AAA", "AAA 1\r\n", FrontCut::Result::kUnchanged, "AAA"},
      {"an empty head", "AAA 1\r\n", "", FrontCut::Result::kUnchanged, "AAA 1\r\n"},
      {"both empty", "", "", FrontCut::Result::kRemoved, "-"},
      {"no file", "-", "AAA 1\r\n", FrontCut::Result::kUnchanged, "-"},
      {"chunks on both sides", many + many, many, FrontCut::Result::kCut, many},
      {"a head of chunks, differing at its end", many + "x", many.substr(0, many.size() - 1) + "y",
       FrontCut::Result::kUnchanged, many + "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("subs.inf");
    if (c.file != "-") put("subs.inf", c.file);
    put("sub_.inf", c.head);
    disk_.forget_directories();  // the files were made behind the program's back
    const std::unique_ptr<FrontCut> cut = disk_.front_cut();
    EXPECT_EQ(cut->cut("SUBS.INF", "SUB_.INF", "SUBS_INF.TMP"), c.result);
    EXPECT_TRUE(cut->carry_over());
    EXPECT_EQ(fs::exists("subs.inf") ? get("subs.inf") : "-", c.after);
    EXPECT_EQ(disk_.file_exists("SUBS.INF"), c.after != "-");
    EXPECT_EQ(get("sub_.inf"), c.head);
    EXPECT_FALSE(fs::exists("subs_inf.tmp"));
  }
  // A missing head can take nothing off.
  put("subs.inf", "AAA 1\r\n");
  fs::remove("sub_.inf");
  disk_.forget_directories();
  const std::unique_ptr<FrontCut> cut = disk_.front_cut();
  EXPECT_EQ(cut->cut("SUBS.INF", "SUB_.INF", "SUBS_INF.TMP"), FrontCut::Result::kFailed);
  EXPECT_EQ(get("subs.inf"), "AAA 1\r\n");
}

// A writer that opened the old file before the cut and appends after it loses nothing:
// its bytes follow the rest in the new file, or make one when the old file went whole.
TEST_F(CutFront, WhatAWriterAppendsToTheOldFileIsCarriedOver) {
  for (const std::string& rest : {std::string("BBB 2\r\n"), std::string()}) {
    SCOPED_TRACE(rest.empty() ? "removed" : "cut");
    put("subs.inf", "AAA 1\r\n" + rest);
    put("sub_.inf", "AAA 1\r\n");
    disk_.forget_directories();
    const int writer = ::open("subs.inf", O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    const std::unique_ptr<FrontCut> cut = disk_.front_cut();
    ASSERT_NE(cut->cut("SUBS.INF", "SUB_.INF", "SUBS_INF.TMP"), FrontCut::Result::kFailed);
    ASSERT_EQ(::write(writer, "CCC 3\r\n", 7), 7);
    EXPECT_TRUE(cut->carry_over());
    ASSERT_EQ(::write(writer, "DDD 4\r\n", 7), 7);
    ::close(writer);
    EXPECT_TRUE(cut->carry_over());
    EXPECT_TRUE(cut->carry_over());  // nothing more: nothing twice
    EXPECT_EQ(get("subs.inf"), rest + "CCC 3\r\nDDD 4\r\n");
  }
}

// At the end the old file is followed until the writers that had it open are done with
// it: a line written a moment after the cut is kept too, and one that never lets go
// costs at most the wait.
TEST_F(CutFront, FinishWaitsForTheWritersOfTheOldFile) {
  for (bool closes : {true, false}) {
    SCOPED_TRACE(closes ? "a writer that closes" : "a writer that keeps the file open");
    put("subs.inf", "AAA 1\r\nBBB 2\r\n");
    put("sub_.inf", "AAA 1\r\n");
    disk_.forget_directories();
    const int writer = ::open("subs.inf", O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    const std::unique_ptr<FrontCut> cut = disk_.front_cut();
    ASSERT_EQ(cut->cut("SUBS.INF", "SUB_.INF", "SUBS_INF.TMP"), FrontCut::Result::kCut);
    std::thread late([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      EXPECT_EQ(::write(writer, "CCC 3\r\n", 7), 7);
      if (closes) ::close(writer);
    });
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(cut->finish());
    const auto waited = std::chrono::steady_clock::now() - t0;
    late.join();
    EXPECT_LT(waited, std::chrono::seconds(2));
    if (closes) {
      EXPECT_EQ(get("subs.inf"), "BBB 2\r\nCCC 3\r\n");
    } else {
      EXPECT_GE(waited, std::chrono::milliseconds(150));
      ::close(writer);
    }
  }
}

// A full disk while the rest is written leaves SUBS.INF whole and no work file.
TEST_F(CutFront, FailedWriteOfTheRestChangesNothing) {
  put("subs.inf", "AAA 1\r\n" + std::string(200, 'B') + "\r\n");
  put("sub_.inf", "AAA 1\r\n");
  const bool cut_failed_cleanly = qm::testing::with_file_size_limit(64, [&] {
    const std::unique_ptr<FrontCut> cut = disk_.front_cut();
    return cut->cut("SUBS.INF", "SUB_.INF", "SUBS_INF.TMP") == FrontCut::Result::kFailed &&
           disk_.failed_writes() == 1 && !fs::exists("subs_inf.tmp");
  });
  EXPECT_TRUE(cut_failed_cleanly);
  EXPECT_EQ(get("subs.inf"), "AAA 1\r\n" + std::string(200, 'B') + "\r\n");
  EXPECT_FALSE(fs::exists("subs_inf.tmp"));
}

using WriteFile = TempDir;

TEST_F(WriteFile, ShorterDataLeavesNothingOfTheLongerFile) {
  // A list shorter than the last one must not keep the old one's tail.
  put("SUBS.LST", std::string(100, 'o') + "\r\n");
  ASSERT_TRUE(disk_.write_file("subs.lst", "new\r\n"));
  EXPECT_EQ(get("SUBS.LST"), "new\r\n");
  ASSERT_TRUE(disk_.write_file("SUBS.LST", ""));
  EXPECT_EQ(get("SUBS.LST"), "");
}

using Streams = TempDir;

TEST_F(Streams, AppendStreamWritesThroughAndReportsErrors) {
  put("lower/subs.inf");
  std::string error;
  std::unique_ptr<qm::platform::AppendFile> log = disk_.open_append("LOWER/QUILMARK.LOG", &error);
  ASSERT_NE(log, nullptr) << error;
  EXPECT_TRUE(log->write("one\r\n"));
  EXPECT_EQ(get("lower/quilmark.log"), "one\r\n");  // no buffering
  log = disk_.open_append("lower/quilmark.log", &error);
  ASSERT_NE(log, nullptr) << error;
  EXPECT_TRUE(log->write("two\r\n"));
  EXPECT_EQ(get("lower/quilmark.log"), "one\r\ntwo\r\n");
  log.reset();

  EXPECT_EQ(disk_.open_append("missing/QUILMARK.LOG", &error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace qm::platform
