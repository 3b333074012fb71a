// A network directory of its own for a netout test, which is also the current directory
// (for QUILMARK.LOG): the BBS is node 7 of "WWIVnet", typed as /N:WWIVNET, and the clock
// is fixed, so packets come out the same every run.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "include/globals.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "support/temp_log.h"

namespace qm {

inline constexpr int64_t kClock = 1797768000;  // 2026-12-20 12:00:00 UTC

inline std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  platform::forget_case_variants();  // made behind the program's back: look again
}

class NetoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_config.net_dir = log_.dir();
    g_config.networks.push_back({0, "WWIVnet", g_config.net_dir, 7});
    g_config.net_index = 0;
    g_config.net_name = "WWIVNET";
    platform::set_fixed_clock(kClock);
  }
  void TearDown() override { platform::clear_fixed_clock(); }

  TempLog log_;
  const std::filesystem::path dir_ = log_.dir();
};

}  // namespace qm
