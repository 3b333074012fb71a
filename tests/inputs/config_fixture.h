// What the two configuration tests share: a fresh directory with a run's log open in it,
// the network name a test asks for, and get_config with the coordinator scan, as the run
// calls them, on the real files of that directory.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inputs/config.h"
#include "support/temp_tree.h"
#include "support/test_run.h"

namespace qm {

class ConfigRun {
 public:
  ConfigRun() {
    std::string error;
    EXPECT_TRUE(run_.log.open(run_.io.fs, &error)) << error;
  }

  void set_net_name(const char* name) { run_.config.net_name = name; }

  // 0 when the configuration loaded, else 1, with the cause it gives for the run's end;
  // then, as the run does, the coordinator scan.
  int read_config(std::string* cause = nullptr) {
    std::string why;
    const bool ok = get_config(run_.io, run_.config.net_name, &run_.config, &why);
    if (cause != nullptr) *cause = why;
    if (ok) find_coordinator(run_.io, &run_.config, &run_.tables, &why);
    return ok ? 0 : 1;
  }

  // Writes a file of the BBS behind the program's back.
  void put(const std::string& rel, const std::string& bytes) { tree_.put(rel, bytes); }

  const Config& config() const { return run_.config; }
  std::vector<std::string> log_lines() const { return tree_.log_lines(); }

 private:
  TempTree tree_;
  TestRun run_{tree_.disk()};
};

}  // namespace qm
