// The dry run's overlay: every change held in memory, the real tree untouched, and every
// read, size, date and search answering as if the changes had been made.
#include "platform/overlay.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "platform/file_system.h"
#include "platform/system.h"
#include "support/temp_dir.h"

namespace qm::platform {
namespace {

namespace fs = std::filesystem;

// Every entry under the current directory: kind, size, time and bytes.
std::map<std::string, std::string> snapshot() {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(".")) {
    struct stat st;
    ::lstat(e.path().c_str(), &st);
    std::string item = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                       std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      item += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    out[e.path().string()] = item;
  }
  return out;
}

using qm::TempDir;

class OverlayTest : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    // A network directory kept in lower case, as on a WWIV 5 system.
    put("net/subs.inf", "SUBLINE\r\n");
    put("net/p100.net", "OLD");
    put("net/subs.lst", "LIST");
    put("net/nodehead.dat", "WORK");
  }
  void TearDown() override {
    overlay().stop();
    TempDir::TearDown();
  }
  static std::string read(const std::string& path) {
    std::string s;
    EXPECT_TRUE(read_file(path, &s)) << path;
    return s;
  }
};

TEST_F(OverlayTest, ChangesAreHeldAndSeenByEveryRead) {
  const auto before = snapshot();
  overlay().start();

  // An append to a real file, a cut, and an append after the cut.
  ASSERT_TRUE(append_file("NET/P100.NET", "NEW"));
  EXPECT_EQ(read("NET/P100.NET"), "OLDNEW");
  ASSERT_TRUE(truncate_file("NET/P100.NET", 2));
  ASSERT_TRUE(append_file("NET/P100.NET", "XY"));
  uint64_t size = 0;
  ASSERT_TRUE(file_size("NET/P100.NET", &size));
  EXPECT_EQ(size, 4u);

  // A read through a small buffer crosses from the real bytes into the held ones.
  ChunkReader reader(3);
  ASSERT_TRUE(reader.open("net/p100.net"));
  std::string chunks;
  for (std::string_view c = reader.next(); !c.empty(); c = reader.next())
    chunks += std::string(c) + "|";
  EXPECT_EQ(chunks, "OL|XY|");

  // A new file takes the directory's case; renames keep their no-replace rule.
  ASSERT_TRUE(write_file("NET/SUBS_.LST", "NEW LIST"));
  EXPECT_TRUE(file_exists("net/subs_.lst"));
  ASSERT_TRUE(rename_file("NET/SUBS.LST", "NET/SUB_.LST"));
  EXPECT_FALSE(rename_file("NET/SUBS_.LST", "NET/SUB_.LST"));
  EXPECT_FALSE(rename_file("NET/NO_SUCH.LST", "NET/OTHER.LST"));
  ASSERT_TRUE(replace_file("NET/SUBS_.LST", "NET/SUBS.LST"));
  EXPECT_FALSE(file_exists("NET/SUBS_.LST"));
  EXPECT_EQ(read("NET/SUBS.LST"), "NEW LIST");
  EXPECT_EQ(read("NET/SUB_.LST"), "LIST");

  // A copy of a file that is then deleted still reads the real bytes.
  ASSERT_TRUE(copy_file("NET/SUBS.INF", "NET/SUB_INF.NEW"));
  ASSERT_TRUE(remove_file("NET/SUBS.INF"));
  EXPECT_FALSE(file_exists("NET/SUBS.INF"));
  EXPECT_FALSE(copy_file("NET/SUBS.INF", "NET/AGAIN.INF"));
  TextLineReader lines(80);
  ASSERT_TRUE(lines.open("NET/SUB_INF.NEW"));
  TextLine line;
  ASSERT_TRUE(lines.next(&line));
  EXPECT_EQ(line.text, "SUBLINE");
  ASSERT_TRUE(remove_file("NET/NODEHEAD.DAT"));
  EXPECT_TRUE(remove_file("NET/NEVER.DAT"));

  // A semaphore file: taken once, refused while held, taken again after its release.
  EXPECT_EQ(create_new_file("net/network1.bsy", "pid"), CreateResult::kCreated);
  EXPECT_EQ(create_new_file("net/network1.bsy", "pid"), CreateResult::kExists);
  ASSERT_TRUE(remove_file("net/network1.bsy"));
  EXPECT_EQ(create_new_file("net/network1.bsy", "pid"), CreateResult::kCreated);
  ASSERT_TRUE(remove_file("net/network1.bsy"));

  // Dates: a touch takes the time it is given.
  ASSERT_TRUE(touch_file("NET/SUB_.LST", 1797768000));
  DateTime when;
  ASSERT_TRUE(file_date("NET/SUB_.LST", &when));
  EXPECT_EQ(when.year, 2026);
  EXPECT_FALSE(touch_file("NET/NO_SUCH.LST", 1797768000));

  // The log: appended in memory, and no lock taken.
  AppendStream log;
  ASSERT_TRUE(log.open("QUILMARK.LOG", nullptr));
  EXPECT_TRUE(log.is_open());
  EXPECT_EQ(log.try_lock(), AppendStream::Lock::kFailed);
  ASSERT_TRUE(log.write("one\r\n"));
  ASSERT_TRUE(log.write("two\r\n"));
  log.close();

  // A search sees held files and not deleted ones, with held sizes.
  std::vector<std::tuple<std::string, uint64_t>> found;
  for (const DirEntry& e : find_files("NET/", "*"))
    found.emplace_back(e.name, e.size);
  EXPECT_EQ(found, (std::vector<std::tuple<std::string, uint64_t>>{
                       {"p100.net", 4}, {"sub_.lst", 4}, {"sub_inf.new", 9}, {"subs.lst", 8}}));

  EXPECT_EQ(snapshot(), before);

  using Kind = HeldChange::Kind;
  std::vector<std::tuple<std::string, Kind, std::string>> changes;
  for (const HeldChange& c : overlay().changes())  // by name, case folded
    changes.emplace_back(c.name, c.kind, c.kind == Kind::kCopied ? c.from : c.bytes);
  EXPECT_EQ(changes, (std::vector<std::tuple<std::string, Kind, std::string>>{
                         {"net/nodehead.dat", Kind::kDeleted, ""},
                         {"net/p100.net", Kind::kAppended, "XY"},
                         {"net/sub_.lst", Kind::kCopied, "net/subs.lst"},
                         {"net/sub_inf.new", Kind::kCopied, "net/subs.inf"},
                         {"net/subs.inf", Kind::kDeleted, ""},
                         {"net/subs.lst", Kind::kWritten, "NEW LIST"},
                         {"QUILMARK.LOG", Kind::kWritten, "one\r\ntwo\r\n"},
                     }));

  // Stopped, the real tree answers again.
  overlay().stop();
  EXPECT_TRUE(file_exists("NET/NODEHEAD.DAT"));
  EXPECT_EQ(read("NET/SUBS.LST"), "LIST");
}

// A Ctrl-Z at the end of the real bytes is the end-of-file mark only while nothing but
// line ends follows it in the held ones.
TEST_F(OverlayTest, HeldAppendsDecideWhatEndsTheText) {
  const struct {
    const char* held;
    std::vector<std::string> lines;
  } cases[] = {
      {"\r\n", {"A"}},
      {"\r\nB\r\n", {"A", "B"}},
  };
  for (const auto& c : cases) {
    put("net/vsubs.inf", "A\x1a");
    overlay().start();
    ASSERT_TRUE(append_file("NET/VSUBS.INF", c.held));
    for (size_t buffer : {1, 2, 100}) {
      TextLineReader reader(80, buffer);
      ASSERT_TRUE(reader.open("NET/VSUBS.INF"));
      std::vector<std::string> got;
      for (TextLine line; reader.next(&line);)
        got.push_back(line.text);
      EXPECT_EQ(got, c.lines) << c.held << " buffer " << buffer;
      EXPECT_EQ(reader.bytes_read(), 2 + std::string(c.held).size());
    }
    overlay().stop();
  }
}

// The update's cut of SUBS.INF and its bounded copies, held: the real files stay.
TEST_F(OverlayTest, BoundedCopiesAndTheCutOfSubsInfAreHeld) {
  put("net/sub_.inf", "OLD\r\n");
  const auto before = snapshot();
  overlay().start();
  ASSERT_TRUE(append_file("NET/SUBS.INF", "LATE\r\n"));  // arrived after the read
  ASSERT_TRUE(copy_file("NET/SUBS.INF", "NET/SUB_INF.NEW", 9));
  EXPECT_EQ(read("NET/SUB_INF.NEW"), "SUBLINE\r\n");
  ASSERT_TRUE(copy_file("NET/SUBS.INF", "NET/PART.NEW", 3));
  EXPECT_EQ(read("NET/PART.NEW"), "SUB");
  EXPECT_FALSE(copy_file("NET/SUBS.INF", "NET/LONG.NEW", 100));
  ASSERT_TRUE(replace_file("NET/SUB_INF.NEW", "NET/SUB_.INF"));

  FrontCut cut;
  EXPECT_EQ(cut.cut("NET/SUBS.INF", "NET/SUB_.INF", "NET/SUBS_INF.TMP"), FrontCut::Result::kCut);
  EXPECT_TRUE(cut.carry_over());
  EXPECT_EQ(read("NET/SUBS.INF"), "LATE\r\n");
  EXPECT_EQ(cut.cut("NET/SUBS.INF", "NET/SUB_.INF", "NET/SUBS_INF.TMP"),
            FrontCut::Result::kUnchanged);
  ASSERT_TRUE(write_file("NET/SUB_.INF", "LATE\r\n"));
  EXPECT_EQ(cut.cut("NET/SUBS.INF", "NET/SUB_.INF", "NET/SUBS_INF.TMP"),
            FrontCut::Result::kRemoved);
  EXPECT_FALSE(file_exists("NET/SUBS.INF"));
  EXPECT_FALSE(file_exists("NET/SUBS_INF.TMP"));
  EXPECT_EQ(snapshot(), before);
}

// A folder made and files given their exact names in it, all held: none reaches the disk,
// and the changes name them as the real run would.
TEST_F(OverlayTest, FoldersAndFilesAsNamedAreHeld) {
  const auto before = snapshot();
  overlay().start();
  ASSERT_TRUE(make_directory("web"));
  ASSERT_TRUE(make_directory("net"));  // a real one: nothing to make
  EXPECT_TRUE(is_directory("web"));
  ASSERT_TRUE(write_file("web/subs.json.tmp", "{}"));
  ASSERT_TRUE(replace_file_as_named("web/subs.json.tmp", "web/subs.json"));
  EXPECT_EQ(read("web/subs.json"), "{}");
  std::string why;
  EXPECT_FALSE(make_directory("net/subs.inf", &why));
  EXPECT_EQ(why, "File exists");
  EXPECT_EQ(snapshot(), before);

  using Kind = HeldChange::Kind;
  std::vector<std::tuple<std::string, Kind, std::string>> changes;
  for (const HeldChange& c : overlay().changes())
    changes.emplace_back(c.name, c.kind, c.bytes);
  EXPECT_EQ(changes, (std::vector<std::tuple<std::string, Kind, std::string>>{
                         {"web", Kind::kMadeFolder, ""},
                         {"web/subs.json", Kind::kWritten, "{}"},
                     }));
  overlay().stop();
  EXPECT_FALSE(is_directory("web"));
}

TEST_F(OverlayTest, ProgramsAreRecordedInsteadOfStarted) {
  overlay().start();
  auto ignore = [](std::string_view) {};
  EXPECT_EQ(run_program({"touch", "made", "", "twice"}, ignore, 80).status, 0);
  // One that would not start is recorded too, and fails as it would.
  EXPECT_FALSE(run_program({"no-such-program-anywhere", "x"}, ignore, 80).started);
  overlay().stop();
  EXPECT_FALSE(fs::exists("made"));
  EXPECT_EQ(overlay().commands(),
            (std::vector<std::string>{"touch made  twice", "no-such-program-anywhere x"}));
}

}  // namespace
}  // namespace qm::platform
