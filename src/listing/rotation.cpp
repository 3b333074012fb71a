// File rotation on an update run: the bytes of SUBS.INF and VSUBS.INF the list was made
// from are copied aside, SUBS.INF keeps only what arrived since, published lists become
// backups and work lists are published; the copies are staged first and everything moves
// in a second step, which can be repeated; plus the staged copy it uses and the refresh
// of the work list's date.
#include "listing/rotation.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/screen.h"
#include "include/quilmark.h"
#include "include/run_io.h"
#include "include/run_summary.h"
#include "netout/distribution.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"

namespace qm {

namespace {

constexpr const char kStagedSubs[] = "SUB_INF.NEW";
constexpr const char kStagedVsubs[] = "VSUB_INF.NEW";
// What SUBS.INF holds beyond the bytes that went to SUB_.INF, until it takes its name.
constexpr const char kRestOfSubs[] = "SUBS_INF.TMP";

// "SUBS.LST" for 0, "SUBS.7" for 7: the numbered companions of a list.
std::string list_name(const char* base, int n) {
  return std::string(base) + (n == 0 ? "LST" : std::to_string(n));
}

bool contains(const std::vector<int>& v, int n) {
  return std::find(v.begin(), v.end(), n) != v.end();
}

bool move_file(const RunIo& io, const Config& config, const std::string& from_name,
               const std::string& to_name) {
  const std::string dst = config.net_file(to_name);
  io.fs.remove_file(dst);
  return io.fs.rename_file(config.net_file(from_name), dst);
}

// A staged copy takes its final name, replacing the old one.
void place_staged(const RunIo& io, const Config& config, const char* staged, const char* name,
                  const char* shown) {
  if (!io.fs.file_exists(config.net_file(staged))) return;
  io.screen.status(std::string("Renaming ") + shown + "...");
  move_file(io, config, staged, name);
}

}  // namespace

bool stage_copy(const RunIo& io, const std::string& in, const std::string& staged,
                uint64_t length) {
  // The staged name is used only once the journal names it, after every copy is whole, so
  // the copy is written in place: one file made, not a work file renamed as well.
  if (io.fs.copy_file(in, staged, length)) return true;
  io.fs.remove_file(staged);
  return false;
}

bool plan_rotation(const RunIo& io, const Config& config, const SubsInfBytes& read,
                   RunSummary* summary, RotationPlan* plan) {
  *plan = RotationPlan{};
  io.log.text("Backing up SUBS.* to SUB_.*");
  const struct {
    const char* from;
    const char* to;
    const char* staged;
    std::optional<uint64_t> length;
    bool* flag;
  } copies[] = {{"SUBS.INF", "SUB_.INF", kStagedSubs, read.subs_inf, &plan->subs_inf},
                {"VSUBS.INF", "VSUB_.INF", kStagedVsubs, read.vsubs_inf, &plan->vsubs_inf}};
  for (const auto& c : copies) {
    // The copy holds exactly what the list was made from: lines that arrived after the
    // read are for the next list.
    if (!c.length) continue;
    const std::string from = config.net_file(c.from);
    // A directory in the copy's place could not be replaced when the files move.
    if (io.fs.is_directory(config.net_file(c.to)) ||
        !stage_copy(io, from, config.net_file(c.staged), *c.length)) {
      io.log.line("Cannot copy %s to %s!", from.c_str(), config.net_file(c.to).c_str());
      summary->set_cause("cannot copy " + from + " to " + config.net_file(c.to) +
                         "; nothing was rotated or sent");
      drop_rotation(io, config, *plan);
      return false;
    }
    *c.flag = true;
  }
  plan->backups = present_lists(io, config, "SUBS.");
  plan->publish = present_lists(io, config, "SUBS_.");
  return true;
}

bool finish_rotation(const RunIo& io, const Config& config, RunSummary* summary,
                     const RotationPlan& plan) {
  bool done = true;
  const std::string subs_inf = config.net_file("SUBS.INF");
  // A writer that ignores network2.bsy and had the old SUBS.INF open as it was cut may
  // still write to it: what it gains goes to the new one, at once and, once the writer
  // is done with the old one, at the end.
  const std::unique_ptr<platform::FrontCut> cut = io.fs.front_cut();
  const auto carried = [&](bool ok) {
    if (!ok) io.log.line("Cannot write %s!", subs_inf.c_str());
  };
  if (plan.subs_inf) {
    place_staged(io, config, kStagedSubs, "SUB_.INF", "SUBS.INF to SUB_.INF");
    // SUBS.INF loses the bytes SUB_.INF now holds and keeps the lines that arrived after
    // the read. One that does not start with them was cut already (a repeated finish) or
    // replaced, and stays as it is.
    const std::string rest = config.net_file(kRestOfSubs);
    if (cut->cut(subs_inf, config.net_file("SUB_.INF"), rest) ==
        platform::FrontCut::Result::kFailed) {
      io.log.line("Cannot write %s!", rest.c_str());
      done = false;
    }
    carried(cut->carry_over());
  }
  if (plan.vsubs_inf) place_staged(io, config, kStagedVsubs, "VSUB_.INF", "VSUBS.INF to VSUB_.INF");
  // A published list is still the old one while its successor waits as a work list,
  // or when it has none.
  for (int n : plan.backups) {
    const std::string from = list_name("SUBS.", n), to = list_name("SUB_.", n);
    if (!io.fs.file_exists(config.net_file(from))) continue;
    if (contains(plan.publish, n) && !io.fs.file_exists(config.net_file(list_name("SUBS_.", n))))
      continue;
    io.screen.status("Renaming " + from + " to " + to + "...");
    move_file(io, config, from, to);
  }
  for (int n : plan.publish) {
    const std::string from = list_name("SUBS_.", n), to = list_name("SUBS.", n);
    if (!io.fs.file_exists(config.net_file(from))) continue;
    io.screen.status("Renaming " + from + " to " + to + "...");
    if (move_file(io, config, from, to)) summary->published(to);
  }
  carried(cut->finish());
  return done;
}

void drop_rotation(const RunIo& io, const Config& config, const RotationPlan& plan) {
  if (plan.subs_inf) io.fs.remove_file(config.net_file(kStagedSubs));
  if (plan.vsubs_inf) io.fs.remove_file(config.net_file(kStagedVsubs));
}

std::vector<PlannedList> lists_after(const RunIo& io, const Config& config,
                                     const RotationPlan& plan) {
  // SUBS.n exists afterwards when it is published now, or was there and stays (one the
  // rotation did not back up).
  std::vector<int> numbers = plan.publish;
  for (int n : present_lists(io, config, "SUBS.")) {
    if (!contains(plan.backups, n)) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<PlannedList> lists;
  for (int n : numbers) {
    const std::string name = config.net_file(list_name("SUBS.", n));
    lists.push_back(
        {n, name, contains(plan.publish, n) ? config.net_file(list_name("SUBS_.", n)) : name});
  }
  return lists;
}

void update_subs_list_date(const RunIo& io, const Config& config) {
  // Setting the time in place never leaves the list under another name.
  const std::string list = config.net_file("SUBS_.LST");
  if (io.fs.file_exists(list) && !io.fs.touch_file(list, io.system.now())) {
    io.log.line("Cannot write %s!", list.c_str());
  }
}

}  // namespace qm
