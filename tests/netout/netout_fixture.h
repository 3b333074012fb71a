// A network directory of its own for a netout test, which is also the current directory
// (for QUILMARK.LOG, open from the start): the BBS is node 7 of "WWIVnet", typed as
// /N:WWIVNET, and the clock is fixed, so packets come out the same every run.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/system.h"
#include "support/temp_tree.h"
#include "support/test_run.h"

namespace qm {

inline constexpr int64_t kClock = 1797768000;  // 2026-12-20 12:00:00 UTC

inline std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class NetoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(run_.log.open(run_.io.fs, &error)) << error;
    run_.system.set_fixed_clock(kClock);
    run_.select_network("WWIVnet", tree_.dir(), 7, "WWIVNET");
  }

  // Writes a file behind the program's back: it looks at the directory afresh.
  void write_bytes(const std::filesystem::path& p, std::string_view bytes) {
    tree_.put(p.lexically_relative(dir_).string(), bytes);
  }

  // The directory outlives the run, whose log is open in it.
  TempTree tree_;
  TestRun run_{tree_.disk()};
  const std::filesystem::path dir_ = tree_.dir();
};

}  // namespace qm
