// The semaphore files of the network software, taken the way it takes them: it holds
// network1.bsy in the network directory while it takes P100.NET, and network2.bsy while it
// appends replies to SUBS.INF. One is made only where none exists, never without its line.
#pragma once

#include <string>
#include <string_view>

#include "include/run_io.h"
#include "include/run_summary.h"

namespace qm {

// Around a hand-over to P100.NET, and from the read of SUBS.INF through its rotation.
inline constexpr const char kHandOverSemaphore[] = "network1.bsy";
inline constexpr const char kSubsInfSemaphore[] = "network2.bsy";

enum class SemaphoreTake {
  kTaken,
  kBusy,    // another program held it all the wait
  kFailed,  // it could not be written (logged)
};

// Creates `dir` + `name` holding "Quilmark pid n", waiting while another program holds it
// (60 s, or QUILMARK_BUSY_WAIT_MS). One left by a Quilmark process that no longer runs is
// removed whenever it is met, during the wait too, so a run killed a moment ago costs no
// wait. Once it is taken, `dir` is read again: what the network software made or removed
// there before is seen. When it stays busy, "The network software is busy (<path>):
// <consequence>." is logged and told to `summary` as the run's cause, or, with no
// `summary` (another network's directory), given as a warning.
SemaphoreTake take_semaphore(const RunIo& io, const std::string& dir, const char* name,
                             std::string_view consequence, RunSummary* summary);
void release_semaphore(const RunIo& io, const std::string& dir, const char* name);
// Removes `dir` + `name` when a Quilmark process that no longer runs left it (logged);
// true when it did.
bool remove_stale_semaphore(const RunIo& io, const std::string& dir, const char* name);

// A semaphore held across steps of the run (network2.bsy from the read of SUBS.INF through
// its rotation), so that whichever step ends the run lets it go.
class HeldSemaphore {
 public:
  HeldSemaphore(const RunIo& io, const char* name) : io_(io), name_(name) {}

  // Takes it in `dir` as take_semaphore does; at once when it is held already.
  SemaphoreTake take(const std::string& dir, std::string_view consequence, RunSummary* summary);
  void release();  // nothing when it is not held
  const char* name() const { return name_; }

 private:
  RunIo io_;
  const char* name_;
  std::string dir_;
  bool held_ = false;
};

}  // namespace qm
