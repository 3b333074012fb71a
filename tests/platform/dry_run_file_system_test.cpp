// The dry run's file system: every change held in memory, the real tree untouched, and
// every read, size, date and search answering as if the changes had been made; and the
// dry run's command runner, which starts nothing.
#include "platform/dry_run_file_system.h"
#include "platform/chunk_reader.h"
#include "platform/dos_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "platform/command_runner.h"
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

class DryRunFileSystemTest : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    // A network directory kept in lower case, as on a WWIV 5 system.
    put("net/subs.inf", "SUBLINE\r\n");
    put("net/p100.net", "OLD");
    put("net/subs.lst", "LIST");
    put("net/nodehead.dat", "WORK");
  }
  // From now on the run changes nothing on disk; stopped, the real tree answers again,
  // and what was held is kept for its changes.
  void start() {
    held_.emplace(disk_);
    fs_ = &*held_;
  }
  void stop() { fs_ = &disk_; }
  std::string read(const std::string& path) {
    std::string s;
    EXPECT_TRUE(fs_->read_file(path, &s)) << path;
    return s;
  }

  std::optional<DryRunFileSystem> held_;
  FileSystem* fs_ = &disk_;
};

TEST_F(DryRunFileSystemTest, ChangesAreHeldAndSeenByEveryRead) {
  const auto before = snapshot();
  start();

  // An append to a real file, a cut, and an append after the cut.
  ASSERT_TRUE(fs_->append_file("NET/P100.NET", "NEW"));
  EXPECT_EQ(read("NET/P100.NET"), "OLDNEW");
  ASSERT_TRUE(fs_->truncate_file("NET/P100.NET", 2));
  ASSERT_TRUE(fs_->append_file("NET/P100.NET", "XY"));
  uint64_t size = 0;
  ASSERT_TRUE(fs_->file_size("NET/P100.NET", &size));
  EXPECT_EQ(size, 4u);

  // A read through a small buffer crosses from the real bytes into the held ones.
  ChunkReader reader(3);
  ASSERT_TRUE(fs_->open_chunks("net/p100.net", &reader));
  std::string chunks;
  for (std::string_view c = reader.next(); !c.empty(); c = reader.next())
    chunks += std::string(c) + "|";
  EXPECT_EQ(chunks, "OL|XY|");

  // A new file takes the directory's case; renames keep their no-replace rule.
  ASSERT_TRUE(fs_->write_file("NET/SUBS_.LST", "NEW LIST"));
  EXPECT_TRUE(fs_->file_exists("net/subs_.lst"));
  ASSERT_TRUE(fs_->rename_file("NET/SUBS.LST", "NET/SUB_.LST"));
  EXPECT_FALSE(fs_->rename_file("NET/SUBS_.LST", "NET/SUB_.LST"));
  EXPECT_FALSE(fs_->rename_file("NET/NO_SUCH.LST", "NET/OTHER.LST"));
  ASSERT_TRUE(fs_->replace_file("NET/SUBS_.LST", "NET/SUBS.LST"));
  EXPECT_FALSE(fs_->file_exists("NET/SUBS_.LST"));
  EXPECT_EQ(read("NET/SUBS.LST"), "NEW LIST");
  EXPECT_EQ(read("NET/SUB_.LST"), "LIST");

  // A copy of a file that is then deleted still reads the real bytes.
  ASSERT_TRUE(fs_->copy_file("NET/SUBS.INF", "NET/SUB_INF.NEW"));
  ASSERT_TRUE(fs_->remove_file("NET/SUBS.INF"));
  EXPECT_FALSE(fs_->file_exists("NET/SUBS.INF"));
  EXPECT_FALSE(fs_->copy_file("NET/SUBS.INF", "NET/AGAIN.INF"));
  TextLineReader lines(80);
  ASSERT_TRUE(lines.open(*fs_, "NET/SUB_INF.NEW"));
  TextLine line;
  ASSERT_TRUE(lines.next(&line));
  EXPECT_EQ(line.text, "SUBLINE");
  ASSERT_TRUE(fs_->remove_file("NET/NODEHEAD.DAT"));
  EXPECT_TRUE(fs_->remove_file("NET/NEVER.DAT"));

  // A semaphore file: taken once, refused while held, taken again after its release.
  EXPECT_EQ(fs_->create_new_file("net/network1.bsy", "pid"), CreateResult::kCreated);
  EXPECT_EQ(fs_->create_new_file("net/network1.bsy", "pid"), CreateResult::kExists);
  ASSERT_TRUE(fs_->remove_file("net/network1.bsy"));
  EXPECT_EQ(fs_->create_new_file("net/network1.bsy", "pid"), CreateResult::kCreated);
  ASSERT_TRUE(fs_->remove_file("net/network1.bsy"));

  // Dates: a touch takes the time it is given.
  ASSERT_TRUE(fs_->touch_file("NET/SUB_.LST", 1797768000));
  DateTime when;
  ASSERT_TRUE(fs_->file_date("NET/SUB_.LST", &when));
  EXPECT_EQ(when.year, 2026);
  EXPECT_FALSE(fs_->touch_file("NET/NO_SUCH.LST", 1797768000));

  // The log: appended in memory, and no lock taken.
  std::unique_ptr<AppendFile> log = fs_->open_append("QUILMARK.LOG", nullptr);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->try_lock(), AppendFile::Lock::kFailed);
  ASSERT_TRUE(log->write("one\r\n"));
  ASSERT_TRUE(log->write("two\r\n"));
  log.reset();

  // A search sees held files and not deleted ones, with held sizes.
  std::vector<std::tuple<std::string, uint64_t>> found;
  for (const DirEntry& e : fs_->find_files("NET/", "*"))
    found.emplace_back(e.name, e.size);
  EXPECT_EQ(found, (std::vector<std::tuple<std::string, uint64_t>>{
                       {"p100.net", 4}, {"sub_.lst", 4}, {"sub_inf.new", 9}, {"subs.lst", 8}}));

  EXPECT_EQ(snapshot(), before);

  using Kind = HeldChange::Kind;
  std::vector<std::tuple<std::string, Kind, std::string>> changes;
  for (const HeldChange& c : held_->changes())  // by name, case folded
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
  stop();
  EXPECT_TRUE(fs_->file_exists("NET/NODEHEAD.DAT"));
  EXPECT_EQ(read("NET/SUBS.LST"), "LIST");
}

// A Ctrl-Z at the end of the real bytes is the end-of-file mark only while nothing but
// line ends follows it in the held ones.
TEST_F(DryRunFileSystemTest, HeldAppendsDecideWhatEndsTheText) {
  const struct {
    const char* held;
    std::vector<std::string> lines;
  } cases[] = {
      {"\r\n", {"A"}},
      {"\r\nB\r\n", {"A", "B"}},
  };
  for (const auto& c : cases) {
    put("net/vsubs.inf", "A\x1a");
    start();
    ASSERT_TRUE(fs_->append_file("NET/VSUBS.INF", c.held));
    for (size_t buffer : {1, 2, 100}) {
      TextLineReader reader(80, buffer);
      ASSERT_TRUE(reader.open(*fs_, "NET/VSUBS.INF"));
      std::vector<std::string> got;
      for (TextLine line; reader.next(&line);)
        got.push_back(line.text);
      EXPECT_EQ(got, c.lines) << c.held << " buffer " << buffer;
      EXPECT_EQ(reader.bytes_read(), 2 + std::string(c.held).size());
    }
    stop();
  }
}

// The update's cut of SUBS.INF and its bounded copies, held: the real files stay.
TEST_F(DryRunFileSystemTest, BoundedCopiesAndTheCutOfSubsInfAreHeld) {
  put("net/sub_.inf", "OLD\r\n");
  const auto before = snapshot();
  start();
  ASSERT_TRUE(fs_->append_file("NET/SUBS.INF", "LATE\r\n"));  // arrived after the read
  ASSERT_TRUE(fs_->copy_file("NET/SUBS.INF", "NET/SUB_INF.NEW", 9));
  EXPECT_EQ(read("NET/SUB_INF.NEW"), "SUBLINE\r\n");
  ASSERT_TRUE(fs_->copy_file("NET/SUBS.INF", "NET/PART.NEW", 3));
  EXPECT_EQ(read("NET/PART.NEW"), "SUB");
  EXPECT_FALSE(fs_->copy_file("NET/SUBS.INF", "NET/LONG.NEW", 100));
  ASSERT_TRUE(fs_->replace_file("NET/SUB_INF.NEW", "NET/SUB_.INF"));

  const std::unique_ptr<FrontCut> cut = fs_->front_cut();
  EXPECT_EQ(cut->cut("NET/SUBS.INF", "NET/SUB_.INF", "NET/SUBS_INF.TMP"), FrontCut::Result::kCut);
  EXPECT_TRUE(cut->carry_over());
  EXPECT_EQ(read("NET/SUBS.INF"), "LATE\r\n");
  EXPECT_EQ(cut->cut("NET/SUBS.INF", "NET/SUB_.INF", "NET/SUBS_INF.TMP"),
            FrontCut::Result::kUnchanged);
  ASSERT_TRUE(fs_->write_file("NET/SUB_.INF", "LATE\r\n"));
  EXPECT_EQ(cut->cut("NET/SUBS.INF", "NET/SUB_.INF", "NET/SUBS_INF.TMP"),
            FrontCut::Result::kRemoved);
  EXPECT_FALSE(fs_->file_exists("NET/SUBS.INF"));
  EXPECT_FALSE(fs_->file_exists("NET/SUBS_INF.TMP"));
  EXPECT_EQ(snapshot(), before);
}

// A folder made and files given their exact names in it, all held: none reaches the disk,
// and the changes name them as the real run would.
TEST_F(DryRunFileSystemTest, FoldersAndFilesAsNamedAreHeld) {
  const auto before = snapshot();
  start();
  ASSERT_TRUE(fs_->make_directory("web"));
  ASSERT_TRUE(fs_->make_directory("net"));  // a real one: nothing to make
  EXPECT_TRUE(fs_->is_directory("web"));
  ASSERT_TRUE(fs_->write_file("web/subs.json.tmp", "{}"));
  ASSERT_TRUE(fs_->replace_file_as_named("web/subs.json.tmp", "web/subs.json"));
  EXPECT_EQ(read("web/subs.json"), "{}");
  std::string why;
  EXPECT_FALSE(fs_->make_directory("net/subs.inf", &why));
  EXPECT_EQ(why, "File exists");
  EXPECT_EQ(snapshot(), before);

  using Kind = HeldChange::Kind;
  std::vector<std::tuple<std::string, Kind, std::string>> changes;
  for (const HeldChange& c : held_->changes())
    changes.emplace_back(c.name, c.kind, c.bytes);
  EXPECT_EQ(changes, (std::vector<std::tuple<std::string, Kind, std::string>>{
                         {"web", Kind::kMadeFolder, ""},
                         {"web/subs.json", Kind::kWritten, "{}"},
                     }));
  stop();
  EXPECT_FALSE(fs_->is_directory("web"));
}

TEST_F(DryRunFileSystemTest, ProgramsAreRecordedInsteadOfStarted) {
  RecordingCommandRunner recorder;
  auto ignore = [](std::string_view) {};
  EXPECT_EQ(recorder.run({"touch", "made", "", "twice"}, ignore, 80).status, 0);
  // One that would not start is recorded too, and fails as it would.
  EXPECT_FALSE(recorder.run({"no-such-program-anywhere", "x"}, ignore, 80).started);
  EXPECT_FALSE(fs::exists("made"));
  EXPECT_EQ(recorder.commands(),
            (std::vector<std::string>{"touch made  twice", "no-such-program-anywhere x"}));
}

}  // namespace
}  // namespace qm::platform
