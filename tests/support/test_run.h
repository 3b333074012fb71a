// One run's state and services for a test that calls the program's steps in its own
// process. Each test makes its own, so nothing of one test reaches the next: the
// options, configuration, tables and summary a run starts with, its outbox and
// messenger, and the clock, log and screen; the file system is the test's choice.
#pragma once

#include <string>

#include "console/screen.h"
#include "include/configuration.h"
#include "include/options.h"
#include "include/random.h"
#include "include/run_io.h"
#include "include/run_summary.h"
#include "include/tables.h"
#include "netout/messenger.h"
#include "netout/outbox.h"
#include "platform/command_runner.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"

namespace qm {

class TestRun {
 public:
  // Quiet by default: a test that looks at the screen asks for it.
  explicit TestRun(platform::FileSystem& fs, OutputMode mode = OutputMode::kQuiet)
      : screen(mode), io{fs, system, programs, log, screen} {}
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  // Selects the one network `name` of `dir` (ending in '/'), in which this BBS is `node`,
  // as the sysop types it in /N (`typed`, or `name`); `dir` is the gfiles directory too
  // unless one is given.
  void select_network(const std::string& name, const std::string& dir, uint16_t node,
                      const std::string& typed = "", const std::string& gfiles = "") {
    net_networks_rec net;
    net.name = name;
    net.dir = dir;
    net.sysnum = node;
    config.networks = {net};
    config.net_index = 0;
    config.net_dir = dir;
    config.net_name = typed.empty() ? name : typed;
    config.gfiles_dir = gfiles.empty() ? dir : gfiles;
  }

  platform::System system;
  platform::SystemCommandRunner programs;
  Screen screen;
  Log log{system};
  RunIo io;

  Options options;
  Config config;
  Tables tables;
  Random random{1};  // what the censor draws from
  RunSummary summary;
  Outbox outbox{io, &summary};
  Messenger messenger{io, config, tables, &outbox, &summary};
};

}  // namespace qm
