// The scheduling examples as a sysop installs them: the systemd units pass systemd's own
// check, the cron line runs Quilmark in the BBS directory and then networkc with nothing
// for cron to mail, and every example carries the same nightly line as --help.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/bbs_tree.h"
#include "support/command.h"
#include "support/temp_dir.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

const std::string kExamples = std::string(QUILMARK_SOURCE_DIR) + "/examples/";
const std::string kBbsDir = "/srv/wwiv";  // where the examples put the BBS

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The value of the first "Key=" line of a unit file, "" when there is none.
std::string unit_value(const std::string& unit, const std::string& key) {
  for (const std::string& line : lines_of(unit))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// The one job line of the cron file: its five time fields, the user and the command.
struct CronJob {
  std::vector<std::string> fields;
  std::string user, command;
};

CronJob cron_job() {
  std::vector<CronJob> jobs;
  for (const std::string& line : lines_of(read_text(kExamples + "cron/quilmark"))) {
    if (line.empty() || line[0] == '#' || line.find('=') < line.find(' ')) continue;
    std::istringstream words(line);
    CronJob job;
    for (int i = 0; i < 5; ++i) {
      std::string w;
      words >> w;
      job.fields.push_back(w);
    }
    words >> job.user >> std::ws;
    std::getline(words, job.command);
    jobs.push_back(job);
  }
  EXPECT_EQ(jobs.size(), 1u);
  return jobs.empty() ? CronJob{} : jobs[0];
}

// The switches of a nightly line: the words after "quilmark" up to the end or a ';'.
std::string switches_after(const std::string& line, const std::string& program) {
  const size_t at = line.find(program);
  if (at == std::string::npos) return "";
  std::string rest = line.substr(at + program.size());
  return rest.substr(0, rest.find(';'));
}

class ScheduleExamples : public TempDir {
 protected:
  // A BBS directory for the examples, with a networkc that notes how it was started and
  // what the network directory held then, and talks on standard output as programs do.
  std::string bbs_with_networkc(BbsTree& tree) {
    tree.copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs",
                   {{"RushNet", "NET\\", 1}});
    const fs::path networkc = fs::path(tree.root()) / "networkc";
    std::ofstream(networkc) << "#!/bin/sh\n{ echo \"$*\"; ls NET; } > networkc.ran\n"
                               "echo 'network1: 3 packets'\n";
    fs::permissions(networkc, fs::perms::owner_all);
    return fs::canonical(tree.root()).string();
  }
};

// systemd's own check, on the units as shipped but for the two paths of this machine: no
// message at all, since it reports a bad value and still exits 0.
TEST_F(ScheduleExamples, SystemdUnitsPassSystemdAnalyzeVerify) {
  const std::string service = read_text(kExamples + "systemd/quilmark.service");
  const std::string timer = read_text(kExamples + "systemd/quilmark.timer");
  EXPECT_EQ(unit_value(service, "Type"), "oneshot");
  EXPECT_EQ(unit_value(service, "User"), "wwiv");
  EXPECT_EQ(unit_value(service, "WorkingDirectory"), kBbsDir);
  EXPECT_EQ(unit_value(service, "SuccessExitStatus"), "4");
  EXPECT_EQ(unit_value(timer, "Persistent"), "true");
  EXPECT_EQ(unit_value(timer, "WantedBy"), "timers.target");
  if (!on_path("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";

  BbsTree tree;
  const std::string bbs = bbs_with_networkc(tree);
  const fs::path units = fs::path(root_) / "units";
  fs::create_directories(units);
  std::ofstream(units / "quilmark.service")
      << replace_all(replace_all(service, "/usr/bin/quilmark", QUILMARK_BINARY), kBbsDir, bbs);
  std::ofstream(units / "quilmark.timer") << timer;
  CommandResult r =
      run_command({"systemd-analyze", "verify", "--man=no", (units / "quilmark.timer").string(),
                   (units / "quilmark.service").string()},
                  environment_with({}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err + r.out, "");
}

// The cron line as cron runs it (/bin/sh, a bare environment, no terminal), on the
// night of an update: Quilmark's packets are in NET when networkc starts, and neither
// leaves anything for cron to mail.
TEST_F(ScheduleExamples, CronLineRunsQuilmarkThenNetworkcAndMailsNothing) {
  const CronJob job = cron_job();
  ASSERT_EQ(job.fields.size(), 5u);
  EXPECT_EQ(job.fields[2] + job.fields[3] + job.fields[4], "***");  // every night
  EXPECT_EQ(job.user, "wwiv");

  BbsTree tree;
  const std::string bbs = bbs_with_networkc(tree);
  const std::string bin = fs::path(QUILMARK_BINARY).parent_path().string();
  CommandResult r = run_command(
      {"/bin/sh", "-c", replace_all(job.command, kBbsDir, bbs)},
      {"PATH=" + bin + ":/usr/bin:/bin", "SHELL=/bin/sh", "HOME=" + root_, "LOGNAME=wwiv", "TZ=UTC",
       "QUILMARK_CLOCK=" + std::to_string(utc_seconds(2026, 12, 1, 4, 30))},
      root_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  const std::vector<std::string> ran = lines_of(read_text(fs::path(bbs) / "networkc.ran"));
  ASSERT_FALSE(ran.empty()) << "networkc did not run";
  EXPECT_EQ(ran[0], "--net=1");
  EXPECT_TRUE(std::any_of(ran.begin(), ran.end(), [](std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    return name == "P100.NET";
  }));
  EXPECT_NE(tree.find("NET/SUBS.LST"), "");  // the update was published
}

// One nightly line everywhere a sysop copies it from: --help, the cron file, the systemd
// service and the README.
TEST_F(ScheduleExamples, EveryExampleCarriesTheNightlyLineOfHelp) {
  CommandResult help = run_command({QUILMARK_BINARY, "--help"}, {});
  std::string from_help;
  for (const std::string& line : lines_of(help.out))
    if (line.rfind("  cd " + kBbsDir + " && quilmark ", 0) == 0) from_help = line;
  const std::string nightly = switches_after(from_help, "&& quilmark");
  ASSERT_NE(nightly, "") << help.out;
  EXPECT_EQ(switches_after(cron_job().command, "quilmark"), nightly);
  EXPECT_EQ(
      switches_after(unit_value(read_text(kExamples + "systemd/quilmark.service"), "ExecStart"),
                     "/usr/bin/quilmark"),
      nightly);
  bool in_readme = false;
  for (const std::string& line :
       lines_of(read_text(std::string(QUILMARK_SOURCE_DIR) + "/README.md")))
    in_readme = in_readme || line == "    " + from_help.substr(2);
  EXPECT_TRUE(in_readme) << from_help;
}

}  // namespace
}  // namespace qm::testing
