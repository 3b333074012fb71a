// A temporary network directory for the list composition tests: it is the current
// directory too, so QUILMARK.LOG lands there, and the selected network is "TESTNET"
// with this BBS as node 1.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "listing/list_file.h"
#include "netout/outbox.h"
#include "netout/packets.h"
#include "platform/log.h"
#include "platform/system.h"
#include "support/shared_state.h"
#include "support/test_post.h"

namespace qm {

class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_shared_state();
    reset_test_post();
    setenv("TZ", "UTC", 1);
    tzset();
    char tmpl[] = "/tmp/qm-listing-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::string error;
    ASSERT_TRUE(log_.open(&error)) << error;
    use_log(&log_);
    net_networks_rec net;
    net.name = "TESTNET";
    net.dir = dir_ + "/";
    net.sysnum = 1;
    g_config.networks = {net};
    g_config.net_index = 0;
    g_config.net_dir = dir_ + "/";
    std::filesystem::create_directory(dir_ + "/gfiles");
    g_config.gfiles_dir = dir_ + "/gfiles/";
    g_config.net_name = "TestNet";
    platform::set_fixed_clock(800452800);  // 14 May 1995, 12:00 UTC
  }

  void TearDown() override {
    use_log(nullptr);
    log_.close();
    platform::clear_fixed_clock();
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

  // Behind the program's back: it looks at the directory afresh, as a new run would.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    platform::forget_case_variants();
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // The log's lines without their CR LF.
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::string text = read("QUILMARK.LOG");
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }

  std::vector<Packet> packets() const {
    std::vector<Packet> out;
    std::string error;
    test_outbox().hand_over();
    EXPECT_TRUE(decode_packets(read("P100.NET"), &out, &error)) << error;
    return out;
  }

  // One record in the table; returns its slot.
  static subs_inf_rec& add_record(int slot, const char* type, uint16_t node, const char* options,
                                  const char* desc, int categ, int newline = 0) {
    subs_inf_rec& r = g_tables.records[slot];
    r = subs_inf_rec{};
    std::snprintf(r.type, sizeof r.type, "%s", type);
    std::snprintf(r.options, sizeof r.options, "%s", options);
    std::snprintf(r.desc, sizeof r.desc, "%s", desc);
    r.node = node;
    r.categ = static_cast<int16_t>(categ);
    r.newline = static_cast<int16_t>(newline);
    return r;
  }

  Log log_;
  ListFiles lists_;  // what the list writes of a test went to
  std::string dir_;
  std::filesystem::path old_cwd_;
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
