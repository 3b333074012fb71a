// File rotation on an update run: SUBS.INF and VSUBS.INF are copied aside, published
// lists become backups and work lists are published; plus the byte copy it uses and
// the refresh of the work list's date.
#include "listing/rotation.h"

#include <string>

#include "console/screen.h"
#include "include/quilmark.h"
#include "inputs/config.h"
#include "platform/file_system.h"
#include "run/log.h"
#include "run/summary.h"

namespace qm {

namespace {

// "SUBS.LST" for 0, "SUBS.7" for 7: the numbered companions of a list.
std::string list_name(const char* base, int n) {
  return std::string(base) + (n == 0 ? "LST" : std::to_string(n));
}

// Renames every <from>.n to <to>.n, n = 0 (LST) up to 256, stopping after two missing
// numbers in a row. `published`: the new names are the network's lists now.
void rotate_lists(const char* from, const char* to, bool published) {
  int misses = 0;
  for (int n = 0; n <= kMaxListFiles && misses < 2; ++n) {
    const std::string src_name = list_name(from, n);
    const std::string dst_name = list_name(to, n);
    const std::string src = net_file(src_name);
    if (!platform::file_exists(src)) {
      ++misses;
      continue;
    }
    misses = 0;
    const std::string dst = net_file(dst_name);
    platform::remove_file(dst);
    status("Renaming " + src_name + " to " + dst_name + "...");
    if (platform::rename_file(src, dst) && published) run_summary().published(dst_name);
  }
}

}  // namespace

bool copyfile(const std::string& in, const std::string& out) {
  // The copy is written in chunks as COPY_.TMP and takes the name `out` only once it is
  // whole, so a source that cannot be read or a full disk leaves the old `out` as it was.
  const std::string temp = out.substr(0, out.find_last_of('/') + 1) + "COPY_.TMP";
  platform::remove_file(temp);
  if (platform::copy_file(in, temp) && platform::replace_file(temp, out)) return true;
  // No stray copy stays behind (also when `out` is a directory and cannot be replaced).
  platform::remove_file(temp);
  return false;
}

void rename_files() {
  log_text(0, "Backing up SUBS.* to SUB_.*");
  const std::string subs = net_file("SUBS.INF");
  if (platform::file_exists(subs)) {
    status("Renaming SUBS.INF to SUB_.INF...");
    const std::string copy = net_file("SUB_.INF");
    // SUBS.INF may be the only copy of the records; it goes only once SUB_.INF has them.
    if (copyfile(subs, copy)) {
      platform::remove_file(subs);
    } else {
      log_it(0, "Cannot copy %s to %s!", subs.c_str(), copy.c_str());
      run_summary().set_cause("cannot copy " + subs + " to " + copy + "; " + subs + " is kept");
      note_failure();
    }
  }
  const std::string vsubs = net_file("VSUBS.INF");
  if (platform::file_exists(vsubs)) {
    status("Renaming VSUBS.INF to VSUB_.INF...");
    const std::string copy = net_file("VSUB_.INF");
    if (!copyfile(vsubs, copy)) {
      log_it(0, "Cannot copy %s to %s!", vsubs.c_str(), copy.c_str());
      run_summary().set_cause("cannot copy " + vsubs + " to " + copy);
      note_failure();
    }
  }
  rotate_lists("SUBS.", "SUB_.", false);
  rotate_lists("SUBS_.", "SUBS.", true);
}

void update_subs_list_date() {
  // Setting the time in place never leaves the list under another name.
  const std::string list = net_file("SUBS_.LST");
  if (platform::file_exists(list) && !platform::touch_file(list)) {
    log_it(0, "Cannot write %s!", list.c_str());
  }
}

}  // namespace qm
