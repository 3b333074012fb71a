// File rotation on an update run: SUBS.INF and VSUBS.INF are copied aside, published
// lists become backups and work lists are published; the copies are staged first and
// everything moves in a second step, which can be repeated; plus the staged copy it uses
// and the refresh of the work list's date.
#include "listing/rotation.h"

#include <algorithm>
#include <string>

#include "console/screen.h"
#include "include/quilmark.h"
#include "include/run_summary.h"
#include "platform/file_system.h"
#include "platform/log.h"

namespace qm {

namespace {

constexpr const char kStagedSubs[] = "SUB_INF.NEW";
constexpr const char kStagedVsubs[] = "VSUB_INF.NEW";

// "SUBS.LST" for 0, "SUBS.7" for 7: the numbered companions of a list.
std::string list_name(const char* base, int n) {
  return std::string(base) + (n == 0 ? "LST" : std::to_string(n));
}

bool contains(const std::vector<int>& v, int n) {
  return std::find(v.begin(), v.end(), n) != v.end();
}

bool move_file(const Config& config, const std::string& from_name, const std::string& to_name) {
  const std::string dst = config.net_file(to_name);
  platform::remove_file(dst);
  return platform::rename_file(config.net_file(from_name), dst);
}

// A staged copy takes its final name, replacing the old one.
void place_staged(const Config& config, const char* staged, const char* name, const char* shown) {
  if (!platform::file_exists(config.net_file(staged))) return;
  status(std::string("Renaming ") + shown + "...");
  move_file(config, staged, name);
}

}  // namespace

std::vector<int> present_lists(const Config& config, const char* base) {
  std::vector<int> found;
  if (platform::file_exists(config.net_file(list_name(base, 0)))) found.push_back(0);
  for (int n : platform::numbered_files(config.net_dir, base, kMaxListFiles))
    found.push_back(n);
  return found;
}

bool stage_copy(const std::string& in, const std::string& staged) {
  // The staged name is used only once the journal names it, after every copy is whole, so
  // the copy is written in place: one file made, not a work file renamed as well.
  if (platform::copy_file(in, staged)) return true;
  platform::remove_file(staged);
  return false;
}

bool plan_rotation(const Config& config, RunSummary* summary, RotationPlan* plan) {
  *plan = RotationPlan{};
  log_text(0, "Backing up SUBS.* to SUB_.*");
  const struct {
    const char* from;
    const char* to;
    const char* staged;
    bool* flag;
  } copies[] = {{"SUBS.INF", "SUB_.INF", kStagedSubs, &plan->subs_inf},
                {"VSUBS.INF", "VSUB_.INF", kStagedVsubs, &plan->vsubs_inf}};
  for (const auto& c : copies) {
    const std::string from = config.net_file(c.from);
    if (!platform::file_exists(from)) continue;
    // A directory in the copy's place could not be replaced when the files move.
    if (platform::is_directory(config.net_file(c.to)) ||
        !stage_copy(from, config.net_file(c.staged))) {
      log_it(0, "Cannot copy %s to %s!", from.c_str(), config.net_file(c.to).c_str());
      summary->set_cause("cannot copy " + from + " to " + config.net_file(c.to) +
                         "; nothing was rotated or sent");
      drop_rotation(config, *plan);
      return false;
    }
    *c.flag = true;
  }
  plan->backups = present_lists(config, "SUBS.");
  plan->publish = present_lists(config, "SUBS_.");
  return true;
}

void finish_rotation(const Config& config, RunSummary* summary, const RotationPlan& plan) {
  if (plan.subs_inf) {
    place_staged(config, kStagedSubs, "SUB_.INF", "SUBS.INF to SUB_.INF");
    // SUBS.INF may be the only copy of the records: it goes only while SUB_.INF holds
    // exactly them (lines that arrived since keep it).
    if (platform::same_contents(config.net_file("SUBS.INF"), config.net_file("SUB_.INF"))) {
      platform::remove_file(config.net_file("SUBS.INF"));
    }
  }
  if (plan.vsubs_inf) place_staged(config, kStagedVsubs, "VSUB_.INF", "VSUBS.INF to VSUB_.INF");
  // A published list is still the old one while its successor waits as a work list,
  // or when it has none.
  for (int n : plan.backups) {
    const std::string from = list_name("SUBS.", n), to = list_name("SUB_.", n);
    if (!platform::file_exists(config.net_file(from))) continue;
    if (contains(plan.publish, n) &&
        !platform::file_exists(config.net_file(list_name("SUBS_.", n))))
      continue;
    status("Renaming " + from + " to " + to + "...");
    move_file(config, from, to);
  }
  for (int n : plan.publish) {
    const std::string from = list_name("SUBS_.", n), to = list_name("SUBS.", n);
    if (!platform::file_exists(config.net_file(from))) continue;
    status("Renaming " + from + " to " + to + "...");
    if (move_file(config, from, to)) summary->published(to);
  }
}

void drop_rotation(const Config& config, const RotationPlan& plan) {
  if (plan.subs_inf) platform::remove_file(config.net_file(kStagedSubs));
  if (plan.vsubs_inf) platform::remove_file(config.net_file(kStagedVsubs));
}

std::vector<PlannedList> lists_after(const Config& config, const RotationPlan& plan) {
  // SUBS.n exists afterwards when it is published now, or was there and stays (one the
  // rotation did not back up).
  std::vector<int> numbers = plan.publish;
  for (int n : present_lists(config, "SUBS.")) {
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

void update_subs_list_date(const Config& config) {
  // Setting the time in place never leaves the list under another name.
  const std::string list = config.net_file("SUBS_.LST");
  if (platform::file_exists(list) && !platform::touch_file(list)) {
    log_it(0, "Cannot write %s!", list.c_str());
  }
}

}  // namespace qm
