// Runs on network files far larger than the program's memory: an update of the sample BBS
// whose SUBS.INF family and BBSLIST.NET hold lines of tens of megabytes, run in an address
// space smaller than any one of those files. Compiled out of the sanitizer build; .ci/run
// runs it in its first pass, the README's Release build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bbs_tree.h"

namespace qm::testing {
namespace {

#ifndef QUILMARK_SANITIZED  // the sanitizers reserve terabytes of address space

const std::vector<Network> kSampleNetworks = {{"RushNet", "NET\\", 1}};
const std::vector<std::string> kUpdate = {"/N:RUSHNET", "/A:0", "/R", "/E", "/O", "/S", "/M", "/L"};
constexpr size_t kLong = 70u << 20;  // larger than the whole address space below

// `file` with the line that starts with `start` made `kLong` characters longer by text
// that no reader takes: it lies after all of that line's fields.
std::string lengthen(std::string file, const std::string& start, char fill) {
  size_t at = file.find('\n', file.find(start));
  if (file[at - 1] == '\r') --at;
  file.insert(at, " " + std::string(kLong, fill));
  return file;
}

void build(BbsTree& t) {
  t.copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs", kSampleNetworks);
  for (const char* f : {"NET/subs.inf", "NET/sub_.inf", "NET/vsubs.inf", "NET/bbslist.net"})
    t.set_mtime(f, utc_seconds(2026, 11, 21));
}

TEST(MemoryE2e, LinesLongerThanTheAddressSpaceChangeNothing) {
  BbsTree plain, grown;
  build(plain);
  build(grown);
  grown.write("NET/subs.inf", lengthen(grown.read("NET/subs.inf"), "AVIATN", 'x'));
  grown.write("NET/vsubs.inf", lengthen(grown.read("NET/vsubs.inf"), "WEATHER", 'y'));
  grown.write("NET/sub_.inf", lengthen(grown.read("NET/sub_.inf"), "GENCHAT", 'z'));
  // A node line and a comment line of the coordinator's, both long.
  grown.write(
      "NET/bbslist.net",
      lengthen(";" + std::string(kLong, '*') + "\n" + grown.read("NET/bbslist.net"), "@2 ", 'w'));
  for (const char* f : {"NET/subs.inf", "NET/sub_.inf", "NET/vsubs.inf", "NET/bbslist.net"})
    grown.set_mtime(f, utc_seconds(2026, 11, 21));
  grown.address_space = 64u << 20;

  const RunResult want = plain.run(kUpdate);
  const RunResult got = grown.run(kUpdate);
  ASSERT_EQ(want.status, 0);
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.log_lines, want.log_lines);
  EXPECT_EQ(got.p100, want.p100);
  EXPECT_EQ(grown.read("NET/subs.lst"), plain.read("NET/subs.lst"));
  EXPECT_EQ(grown.read(grown.find("NET/NODELIST.TXT")), plain.read(plain.find("NET/NODELIST.TXT")));
  // The copy of the long SUBS.INF is whole.
  EXPECT_EQ(grown.read("NET/sub_.inf").size(), plain.read("NET/sub_.inf").size() + kLong + 1);
}
#endif

}  // namespace
}  // namespace qm::testing
