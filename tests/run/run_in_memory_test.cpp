// Whole runs in the test's own process on the sample BBS held in memory: a night without
// an update whose SUBS.INF the network software holds changes nothing and says why, and a
// dry run leaves every file as it was but its preview.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/command_runner.h"
#include "platform/memory_file_system.h"
#include "platform/system.h"
#include "run/run.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

const char* const kDirs[] = {"", "NET/", "GFILES/", "DATA/", "quilmark-dry-run/"};

// The sample BBS, every file of it, in memory.
void sample(platform::MemoryFileSystem* memory) {
  const fs::path root = fs::path(QUILMARK_SOURCE_DIR) / "examples/sample-bbs";
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    memory->put(fs::relative(e.path(), root).string(),
                std::string(std::istreambuf_iterator<char>(in), {}));
  }
}

// Every file by path, with its bytes.
std::map<std::string, std::string> files_of(platform::MemoryFileSystem& memory) {
  std::map<std::string, std::string> files;
  for (const char* dir : kDirs) {
    for (const platform::DirEntry& e : memory.find_files(dir, "*"))
      files[dir + e.name] = *memory.contents(dir + e.name);
  }
  return files;
}

struct Outcome {
  int errorlevel = -1;
  std::string screen, errors;
};

Outcome run_in(platform::MemoryFileSystem& memory, const std::vector<std::string>& args) {
  platform::System system;
  system.set_fixed_clock(1797768000);
  system.set_fixed_free_memory(655360);
  platform::SystemCommandRunner programs;
  ::setenv("QUILMARK_BUSY_WAIT_MS", "0", 1);
  Outcome o;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  o.errorlevel = run_quilmark(args, {}, {memory, system, programs});
  o.screen = ::testing::internal::GetCapturedStdout();
  o.errors = ::testing::internal::GetCapturedStderr();
  ::unsetenv("QUILMARK_BUSY_WAIT_MS");
  return o;
}

TEST(RunInMemory, AHeldSubsInfOnANightWithoutAnUpdateChangesNothing) {
  platform::MemoryFileSystem memory;
  sample(&memory);
  memory.put("NET/network2.bsy", "held by the network software\r\n");
  const auto before = files_of(memory);
  const Outcome o = run_in(memory, {"/N:RUSHNET", "/R", "/E"});
  EXPECT_EQ(o.errorlevel, 3);
  EXPECT_NE(o.errors.find("SUBS.INF may be half written, nothing was done"), std::string::npos)
      << o.errors;
  auto after = files_of(memory);
  // Only the log, and the notice of the abnormal end for the sysop, are new.
  EXPECT_NE(after["QUILMARK.LOG"].find("SUBS.INF may be half written"), std::string::npos);
  EXPECT_NE(after["NET/P100.NET"].find("Quilmark Exited abnormally: EL=3"), std::string::npos);
  after.erase("QUILMARK.LOG");
  after.erase("NET/P100.NET");
  EXPECT_EQ(after, before);
}

TEST(RunInMemory, ADryRunChangesNothingButItsPreview) {
  platform::MemoryFileSystem memory;
  sample(&memory);
  const auto before = files_of(memory);
  const Outcome o = run_in(memory, {"/N:RUSHNET", "/A:0", "/R", "/E", "/O", "/S", "--dry-run"});
  EXPECT_EQ(o.errorlevel, 0) << o.errors;
  auto after = files_of(memory);
  std::vector<std::string> preview;
  for (auto it = after.begin(); it != after.end();) {
    if (it->first.starts_with("quilmark-dry-run/")) {
      preview.push_back(it->first);
      it = after.erase(it);
    } else {
      ++it;
    }
  }
  EXPECT_EQ(after, before);
  // What the update would have written: the log, the published lists, the packets.
  for (const char* name : {"quilmark-dry-run/CHANGES.TXT", "quilmark-dry-run/QUILMARK.LOG",
                           "quilmark-dry-run/P100.NET", "quilmark-dry-run/SUBS.LST"})
    EXPECT_NE(std::find(preview.begin(), preview.end(), name), preview.end()) << name;
}

}  // namespace
}  // namespace qm
