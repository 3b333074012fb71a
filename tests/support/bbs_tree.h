// A throw-away BBS tree for end-to-end tests, and a runner for the real binary.
//
// A new tree holds CONFIG.DAT (gfiles "GFILES\", data "DATA\", sysop "Test Sysop"),
// DATA/NETWORKS.DAT with one network "TESTNET" in "NET\" where this BBS is node 1,
// and empty NET/ and GFILES/ directories. Tests add the network files they need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "netout/packets.h"
#include "platform/file_system.h"

namespace qm::testing {

struct Network {
  std::string name;
  std::string dir;  // as stored in NETWORKS.DAT, e.g. "NET\\"
  uint16_t sysnum = 1;
};

struct RunResult {
  int status = -1;                     // exit status (the errorlevel)
  std::string screen;                  // everything written to standard output
  std::string errors;                  // everything written to standard error
  std::vector<std::string> log_lines;  // lines this run added to QUILMARK.LOG, CR LF removed
  std::string p100;                    // bytes this run added to NET's P100.NET
  std::vector<Packet> packets;         // those bytes decoded (the test fails if they do not decode)
};

class BbsTree {
 public:
  BbsTree();
  ~BbsTree();
  BbsTree(const BbsTree&) = delete;
  BbsTree& operator=(const BbsTree&) = delete;

  const std::string& root() const { return root_; }  // ends in '/'
  std::string path(std::string_view rel) const { return root_ + std::string(rel); }
  std::string net_path(std::string_view name) const { return root_ + "NET/" + std::string(name); }

  // Rewrites CONFIG.DAT and NETWORKS.DAT.
  void write_config(std::string_view gfilesdir = "GFILES\\", std::string_view datadir = "DATA\\",
                    std::string_view sysop = "Test Sysop");
  void write_networks(const std::vector<Network>& networks);

  // Files relative to the root, written and read byte for byte; directories are made.
  // Reading a file that is not there fails the test (and gives "").
  void write(std::string_view rel, std::string_view bytes) const;
  std::string read(std::string_view rel) const;
  bool exists(std::string_view rel) const;
  void remove(std::string_view rel) const;
  // The relative name on disk of `rel` matched ignoring ASCII case component by
  // component ("net/subs.lst" for "NET/SUBS.LST" in a lower-case tree); "" when none.
  std::string find(std::string_view rel) const;
  // Sets a file's modification time (seconds since 1970).
  void set_mtime(std::string_view rel, int64_t seconds) const;
  // Makes `rel` a file the runs cannot read, as one of another user is. Root reads every
  // file, so under root the runs from now on run as the user nobody, who is given the rest
  // of the tree: call it once the tree is written.
  void make_unreadable(std::string_view rel);
  // Lets the runs read, write and make files in the directory `rel` but not delete those
  // it holds now (a network directory shared that way: sticky, and theirs not). Only root
  // can give files away: false, and nothing done, for another user.
  bool keep_files(std::string_view rel);
  // Replaces everything in the tree with a copy of the directory `source` (a sample BBS
  // such as examples/sample-bbs), whose NETWORKS.DAT holds `networks`.
  void copy_from(const std::string& source, const std::vector<Network>& networks);

  // Shortcuts for the network directory NET/.
  void write_net(std::string_view name, std::string_view bytes) const {
    write("NET/" + std::string(name), bytes);
  }
  std::string read_net(std::string_view name) const { return read("NET/" + std::string(name)); }
  bool net_exists(std::string_view name) const { return exists("NET/" + std::string(name)); }

  // The fixed clock of the runs (QUILMARK_CLOCK), TZ=UTC. Default: 2026-12-20 12:00:00.
  int64_t clock = 1797768000;

  // The address space the program gets (RLIMIT_AS), in bytes; 0: no limit.
  uint64_t address_space = 0;

  // The program run() starts; tests of the runner itself put another one here.
  std::string binary = QUILMARK_BINARY;
  // Runs get "--screen" as their last argument: standard output is a file here, and the
  // tests read the full-screen display from it. Tests of the plain output (and of other
  // programs) turn it off.
  bool full_screen = true;

  // Runs `binary` (build/quilmark) in the root with `args`; `env` adds "NAME=value" entries to a
  // small clean environment (PATH, TZ=UTC, LANG=C, QUILMARK_CLOCK). Standard input is
  // /dev/null. The log and P100.NET are found ignoring case; P100.NET is the one of the
  // network named by a /N:<name> argument (else the first network), if it lies in the tree.
  // A crash (status above 128) or a sanitizer report fails the test.
  RunResult run(const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) const;

  // The same run on a pseudo-terminal of 80 by 25 as standard output and error: `screen`
  // gets all the terminal received (line ends as CR LF), `errors` stays empty. Set
  // full_screen to false to let the program find the terminal itself.
  RunResult run_on_terminal(const std::vector<std::string>& args,
                            const std::vector<std::string>& env = {}) const;

  // The run of `args` in this process, in the root, on `fs` (a file system over the tree
  // that the test decorates: one that fails, say), with the clock fixed as for run(), the
  // free-memory figure fixed at `free_memory`, and TZ=UTC. Standard output and error are
  // captured; the log and P100.NET are read as run() reads them.
  RunResult run_in_process(const std::vector<std::string>& args, platform::FileSystem& fs,
                           uint32_t free_memory) const;

  // Starts `binary` as run() does but returns at once, for tests that stop it midway:
  // standard output and error go to /dev/null. The process id, or -1 (the test fails).
  int start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const;
  // Waits for a started process: its exit status, or 128 + the signal that ended it.
  static int wait_for(int pid);

 private:
  std::string net_dir_for(const std::vector<std::string>& args) const;
  // What a run will add to, found before it: the log and the network's P100.NET.
  struct Before {
    std::string log, net, p100;
    uint64_t log_size = 0, p100_size = 0;
  };
  Before look_before(const std::vector<std::string>& args) const;
  // The lines and packets the run added, after it.
  void collect(const Before& before, RunResult* result) const;
  RunResult run_with(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     bool terminal) const;
  static std::string read_terminal(int master);
  // Forks and execs `binary` in the root with the run's environment and the given
  // descriptors as standard output and error.
  int spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int out_fd,
            int err_fd) const;

  // Makes the runs run as the user nobody when the tests run as root, the tree theirs.
  void run_as_other_user();

  std::string root_;
  std::vector<Network> networks_;
  bool as_other_user_ = false;
};

// Seconds since 1970 of a UTC date and time.
int64_t utc_seconds(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

}  // namespace qm::testing
