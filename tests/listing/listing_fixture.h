// A temporary network directory for the list composition tests: it is the current
// directory too, so QUILMARK.LOG lands there, and the selected network is "TESTNET"
// with this BBS as node 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "inputs/categories.h"
#include "listing/list_files.h"
#include "netout/outbox.h"
#include "netout/packets.h"
#include "platform/memory_file_system.h"
#include "support/temp_tree.h"
#include "support/test_run.h"

namespace qm {

class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    std::string error;
    ASSERT_TRUE(run_.log.open(run_.io.fs, &error)) << error;
    std::filesystem::create_directory(tree_.path("gfiles"));
    run_.select_network("TESTNET", tree_.dir(), 1, "TestNet", tree_.path("gfiles/"));
    run_.system.set_fixed_clock(800452800);  // 14 May 1995, 12:00 UTC
  }

  std::string path(const std::string& name) const { return tree_.path(name); }
  bool exists(const std::string& name) const { return tree_.exists(name); }

  // Behind the program's back: it looks at the directory afresh, as a new run would.
  void write(const std::string& name, const std::string& bytes) { tree_.put(name, bytes); }
  std::string read(const std::string& name) const { return tree_.get(name); }

  // The run's services with `fs` in place of its file system (a failing one).
  RunIo io_on(platform::FileSystem& fs) {
    return RunIo{fs, run_.system, run_.programs, run_.log, run_.screen};
  }

  // The category table from a CATEG.NET of `bytes`, held in memory.
  void load_categories_of(std::string_view bytes) {
    platform::MemoryFileSystem disk;
    disk.put("CATEG.NET", bytes);
    std::string why;
    ASSERT_TRUE(load_categories(io_on(disk), "CATEG.NET", &run_.tables.categories, &why)) << why;
  }

  // The log's lines without their CR LF.
  std::vector<std::string> log_lines() const { return tree_.log_lines(); }

  std::vector<Packet> packets() {
    std::vector<Packet> out;
    std::string error;
    run_.outbox.hand_over();
    EXPECT_TRUE(decode_packets(read("P100.NET"), &out, &error)) << error;
    return out;
  }

  // One record in the table; returns its slot.
  subs_inf_rec& add_record(int slot, const char* type, uint16_t node, const char* options,
                           const char* desc, int categ,
                           RecordState state = RecordState::kUnchanged) {
    subs_inf_rec& r = run_.tables.records[slot];
    r = subs_inf_rec{};
    std::snprintf(r.type, sizeof r.type, "%s", type);
    std::snprintf(r.options, sizeof r.options, "%s", options);
    std::snprintf(r.desc, sizeof r.desc, "%s", desc);
    r.node = node;
    r.categ = static_cast<int16_t>(categ);
    r.state = state;
    return r;
  }

  // The directory outlives the run, whose log is open in it.
  TempTree tree_;
  TestRun run_{tree_.disk()};
  ListFiles lists_{run_.io};  // what the list writes of a test went to
};

// "\n" as CR LF, for expected list texts.
inline std::string dos(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace qm
