// The dry run: the BBS tree stays exactly as it was, also when it is read-only, and the
// preview holds what the real run at the same clock then writes: the same list files,
// log lines, packets, and command lines of QUILMARK.CMD.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/bbs_tree.h"
#include "support/command_recorder.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kPreview[] = "quilmark-dry-run";

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Item {
  std::string state;  // kind, size, modification time
  std::string bytes;
  bool operator==(const Item&) const = default;
};

// Every entry under `root` but the preview folder, by relative name.
std::map<std::string, Item> snapshot(const std::string& root) {
  std::map<std::string, Item> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (rel == kPreview) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st;
    ::lstat(it->path().c_str(), &st);
    Item& item = out[rel];
    item.state = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                 std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (it->is_regular_file()) item.bytes = read_all(it->path());
  }
  return out;
}

std::map<std::string, std::string> folder(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    out[e.path().filename().string()] = read_all(e.path());
  return out;
}

std::string upper_base(const std::string& rel) {
  std::string name = fs::path(rel).filename().string();
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines)
    out += l + "\r\n";
  return out;
}

const std::vector<Network> kSampleNetworks{{"RushNet", "NET\\", 1}};
const std::vector<Network> kWwiv5Networks{{"WWIVnet", "wwivnet", 42}, {"RushNet", "net", 1}};

struct Night {
  std::string name;
  std::string sample;
  std::vector<Network> networks;
  std::vector<std::string> args;
  std::string command_file;  // QUILMARK.CMD, with the bare /N among the args
  std::string changes = "";  // the whole CHANGES.TXT; "" not compared
};

// A fixed figure: the log's lines show it, and CHANGES.TXT the log's size.
const std::vector<std::string> kFreeMemory{"QUILMARK_FREE_MEMORY=655360"};

void PrintTo(const Night& n, std::ostream* os) {
  *os << n.name;
}

class DryRunNight : public ::testing::TestWithParam<Night> {};

TEST_P(DryRunNight, ChangesNothingAndPreviewsWhatTheRunThenWrites) {
  const Night& night = GetParam();
  BbsTree tree;
  tree.full_screen = false;
  tree.copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/" + night.sample, night.networks);
  write_recorder(tree, "NETSEND");
  PathPrefix path(tree.path("bin"));
  if (!night.command_file.empty())
    tree.write(tree.find("NET") + "/QUILMARK.CMD", night.command_file);
  // Older than the run, as in a real tree: a date the run would change differs then.
  for (const auto& entry : snapshot(tree.root()))
    tree.set_mtime(entry.first, tree.clock - 86400);

  const auto before = snapshot(tree.root());
  std::vector<std::string> dry_args = night.args;
  dry_args.insert(dry_args.begin() + 1, "--dry-run");
  const RunResult dry = tree.run(dry_args, kFreeMemory);
  EXPECT_EQ(snapshot(tree.root()), before);
  EXPECT_EQ(dry.errors, "");  // no warning for the switch
  EXPECT_NE(dry.screen.find("Summary: errorlevel "), std::string::npos);
  EXPECT_NE(dry.screen.find("The preview is in " + tree.root() + kPreview + "/."),
            std::string::npos)
      << dry.screen;
  auto preview = folder(tree.path(kPreview));
  if (!night.changes.empty()) {
    EXPECT_EQ(preview["CHANGES.TXT"], night.changes);
  }

  const RunResult real = tree.run(night.args, kFreeMemory);
  EXPECT_EQ(dry.status, real.status);
  // What the programs write is known only once they run: the rest of the log is the same.
  std::vector<std::string> logged = real.log_lines;
  std::erase_if(logged, [](const std::string& l) { return l.rfind("NETSEND> ", 0) == 0; });
  EXPECT_EQ(preview["QUILMARK.LOG"], crlf_lines(logged));
  EXPECT_EQ(preview["P100.NET"], real.p100);
  EXPECT_FALSE(real.p100.empty());
  preview.erase("QUILMARK.LOG");
  preview.erase("P100.NET");

  // Every file the real run wrote new bytes to (not a file it only moved or copied).
  std::set<std::string> old_bytes;
  for (const auto& [rel, item] : before)
    old_bytes.insert(item.bytes);
  std::map<std::string, std::string> written;
  for (const auto& [rel, item] : snapshot(tree.root())) {
    const std::string name = upper_base(rel);
    if (name == "QUILMARK.LOG" || name == "P100.NET" || name == "ARGV.TXT") continue;
    if (item.state.rfind("16877", 0) == 0 || old_bytes.count(item.bytes) != 0) continue;
    written[name] = item.bytes;
  }
  EXPECT_FALSE(written.empty());
  EXPECT_NE(preview.erase("CHANGES.TXT"), 0u);
  if (night.command_file.empty()) {
    EXPECT_EQ(preview.count("COMMANDS.TXT"), 0u);
  } else {
    std::string started = tree.read("ARGV.TXT");
    for (char& c : started)
      if (c == '|') c = ' ';
    std::string recorded = preview["COMMANDS.TXT"];
    std::erase(recorded, '\r');
    EXPECT_EQ(recorded, started);
    preview.erase("COMMANDS.TXT");
  }
  EXPECT_EQ(preview, written);
}

const std::vector<std::string> kSampleUpdate{"/N:RUSHNET", "/A:0", "/R", "/E",
                                             "/O",         "/S",   "/M", "/L"};

// Every change of the sample's update once, and no line for VSUBS.INF, which is copied
// but stays as it was.
const char kSampleUpdateChanges[] =
    "Quilmark dry run of 12/20/26 12:00:00: none of this was done.\r\n"
    "GFILES/no_host.nmm: written, 117 bytes (NO_HOST.NMM here)\r\n"
    "NET/nodelist.txt: written, 251 bytes (NODELIST.TXT here)\r\n"
    "NET/p100.net: written, 12739 bytes (P100.NET here)\r\n"
    "NET/sub_.inf: takes the bytes of NET/subs.inf\r\n"
    "NET/subs.inf: deleted\r\n"
    "NET/subs.lst: written, 7483 bytes (SUBS.LST here)\r\n"
    "NET/vsub_.inf: takes the bytes of NET/vsubs.inf\r\n"
    "QUILMARK.LOG: written, 1929 bytes (QUILMARK.LOG here)\r\n";

INSTANTIATE_TEST_SUITE_P(
    Samples, DryRunNight,
    ::testing::Values(Night{"sample_update", "sample-bbs", kSampleNetworks, kSampleUpdate, "",
                            kSampleUpdateChanges},
                      Night{"sample_normal_day",
                            "sample-bbs",
                            kSampleNetworks,
                            {"/N:RUSHNET", "/D:1", "/R", "/E", "/O", "/S", "/M", "/L"},
                            ""},
                      Night{"wwiv5_update", "wwiv5-bbs", kWwiv5Networks, kSampleUpdate, ""},
                      Night{"wwiv5_normal_day",
                            "wwiv5-bbs",
                            kWwiv5Networks,
                            {"/N:RUSHNET", "/D:1", "/S", "/E", "/R", "/O:8"},
                            ""},
                      Night{"sample_update_command_file",
                            "sample-bbs",
                            kSampleNetworks,
                            {"/N:RUSHNET", "/A:0", "/R", "/E", "/M", "/N"},
                            "NETSEND %3SUBS.LST %2 %1\r\n# not run\r\nNETSEND two  blanks %2\r\n"}),
    [](const ::testing::TestParamInfo<Night>& info) { return info.param.name; });

// Makes every directory and file of the tree read-only, or writable again.
void set_writable(const std::string& root, bool writable) {
  const auto mode = [&](const fs::path& p) {
    const bool dir = fs::is_directory(p);
    ::chmod(p.c_str(), writable ? (dir ? 0755 : 0644) : (dir ? 0555 : 0444));
  };
  for (const auto& e : fs::recursive_directory_iterator(root))
    mode(e.path());
  mode(root);
}

// A read-only tree with the preview elsewhere: still not a byte changed (root may write
// anyway, which is why the snapshots are compared). A second dry run replaces the
// preview; a folder that holds files of its own is not emptied.
TEST(DryRunE2e, ReadOnlyTreeAndThePreviewFolder) {
  BbsTree tree;
  tree.full_screen = false;
  tree.copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/wwiv5-bbs", kWwiv5Networks);
  BbsTree elsewhere;  // only its root is used
  const std::string dir = elsewhere.path("preview");
  set_writable(tree.root(), false);
  const auto before = snapshot(tree.root());

  std::vector<std::string> args = kSampleUpdate;
  args.push_back("--dry-run=" + dir);
  const RunResult first = tree.run(args);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(snapshot(tree.root()), before);
  const auto preview = folder(dir);
  EXPECT_EQ(preview.count("P100.NET"), 1u);

  elsewhere.write("preview/STALE.TXT", "from an earlier preview");
  EXPECT_EQ(tree.run(args).status, 0);
  EXPECT_EQ(folder(dir), preview);
  EXPECT_EQ(snapshot(tree.root()), before);

  elsewhere.write("mine/NOTES.TXT", "keep");
  args.back() = "--dry-run=" + elsewhere.path("mine");
  const RunResult refused = tree.run(args);
  EXPECT_EQ(refused.status, 3);
  EXPECT_NE(refused.errors.find("quilmark: dry run: "), std::string::npos) << refused.errors;
  EXPECT_EQ(folder(elsewhere.path("mine")),
            (std::map<std::string, std::string>{{"NOTES.TXT", "keep"}}));
  EXPECT_EQ(snapshot(tree.root()), before);
  set_writable(tree.root(), true);
}

}  // namespace
}  // namespace qm::testing
