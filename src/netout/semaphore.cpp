// The network software's semaphore files, taken with a wait and let go at once; one that a
// Quilmark process left behind when it was killed is removed instead of waited for.
#include "netout/semaphore.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "include/numbers.h"
#include "include/quilmark.h"
#include "include/run_io.h"
#include "include/run_summary.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"

namespace qm {

namespace {

constexpr int kDefaultWaitMs = 60000;
constexpr int kPollMs = 100;

// Test seam: QUILMARK_BUSY_WAIT_MS=<n> shortens the wait for a semaphore.
int64_t semaphore_wait_ms() {
  const char* text = platform::get_env("QUILMARK_BUSY_WAIT_MS");
  const int64_t ms = text == nullptr ? -1 : read_count(text);
  return ms < 0 ? kDefaultWaitMs : ms;
}

std::string semaphore_text() {
  return "Quilmark pid " + std::to_string(platform::process_id()) + "\r\n";
}

// The process id of a semaphore's "Quilmark pid <n>" line; 0 when another program wrote it.
int semaphore_owner(const RunIo& io, const std::string& path) {
  std::string text;
  if (!io.fs.read_file(path, &text)) return 0;
  constexpr std::string_view kHead = "Quilmark pid ";
  if (text.compare(0, kHead.size(), kHead) != 0) return 0;
  const int64_t pid = read_count(std::string_view(text).substr(kHead.size()));
  return pid > 0 && pid <= INT32_MAX ? static_cast<int>(pid) : 0;
}

}  // namespace

SemaphoreTake take_semaphore(const RunIo& io, const std::string& dir, const char* name,
                             std::string_view consequence, RunSummary* summary) {
  const std::string path = dir + name;
  const int64_t wait = semaphore_wait_ms();
  for (int64_t waited = 0;;) {
    switch (io.fs.create_new_file(path, semaphore_text())) {
      case platform::CreateResult::kCreated:
        // The network software may have taken P100.NET away, added to SUBS.INF or made
        // it, or another program made files, since the directory was read: it holds
        // still now.
        io.fs.reread_directory(dir);
        return SemaphoreTake::kTaken;
      case platform::CreateResult::kFailed:
        io.log.line("Cannot write %s!", path.c_str());
        return SemaphoreTake::kFailed;
      case platform::CreateResult::kExists:
        break;
    }
    // Its owner may have been killed since the last look.
    if (remove_stale_semaphore(io, dir, name)) continue;
    if (waited >= wait) break;
    const int64_t step = std::min<int64_t>(kPollMs, wait - waited);
    platform::sleep_ms(static_cast<int>(step));
    waited += step;
  }
  const std::string busy = "network software is busy (" + path + "): " + std::string(consequence);
  if (summary == nullptr) {
    io.log.warn("The " + busy + ".");
    return SemaphoreTake::kBusy;
  }
  char line[kMaxLogText + 1];
  std::snprintf(line, sizeof line, "The %s.", busy.c_str());
  io.log.text(line);
  summary->set_cause("the " + busy);
  return SemaphoreTake::kBusy;
}

void release_semaphore(const RunIo& io, const std::string& dir, const char* name) {
  io.fs.remove_file(dir + name);
}

bool remove_stale_semaphore(const RunIo& io, const std::string& dir, const char* name) {
  const std::string path = dir + name;
  const int owner = semaphore_owner(io, path);
  if (owner == 0 || owner == platform::process_id() ||
      platform::process_running(owner, "quilmark")) {
    return false;
  }
  if (!io.fs.remove_file(path)) return false;
  io.log.line("Removed %s left by Quilmark process %d, which no longer runs.", path.c_str(), owner);
  return true;
}

SemaphoreTake HeldSemaphore::take(const std::string& dir, std::string_view consequence,
                                  RunSummary* summary) {
  if (held_) return SemaphoreTake::kTaken;
  const SemaphoreTake taken = take_semaphore(io_, dir, name_, consequence, summary);
  if (taken == SemaphoreTake::kTaken) {
    dir_ = dir;
    held_ = true;
  }
  return taken;
}

void HeldSemaphore::release() {
  if (!held_) return;
  release_semaphore(io_, dir_, name_);
  held_ = false;
}

}  // namespace qm
