// The packets of a run, gathered in order and handed to P100.NET in one step, so that
// network software reading P100.NET sees all of them or none; and network1.bsy, the
// semaphore the network software holds while it works, taken around each hand-over.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "include/run_io.h"
#include "include/run_summary.h"

namespace qm {

// The work file a hand-over writes before it takes the name P100.NET; no "p*.net" scan
// of the network software matches it.
inline constexpr const char kOutboxWork[] = "OUTBOX.TMP";

// The run's outbox: the packets gathered per network directory, in the order they
// were made, until they are handed over.
class Outbox {
 public:
  // What is handed over, or dropped, is told to `summary`.
  Outbox(const RunIo& io, RunSummary* summary) : io_(io), summary_(summary) {}

  // Adds one whole packet for the P100.NET of the network directory `dir`: `packet`,
  // then `text` (a header and its text need not be joined first).
  void queue(const std::string& dir, std::string_view packet, std::string_view text = {});
  // The same with a large text (a list) that is moved in, never copied.
  void queue_moved(const std::string& dir, std::string_view packet, std::string text);
  // The packets gathered for `dir`, in pieces to be written one after the other (none
  // empty), taken out of the outbox.
  std::vector<std::string> take(const std::string& dir);
  // Drops every gathered packet (an update rolled back: nothing of it goes out).
  void discard();
  // Hands over nothing more this run: an interrupted update waits for the next one, and
  // its packets, in the work file, go first.
  void hold_back() { held_back_ = true; }
  // The run's own network directory, once it is known. Packets for another one (the usage
  // notice's copy) that cannot be handed over are a warning and are dropped: they neither
  // fail the hand-over nor change what the run reports of its own network. Until it is
  // set, every directory counts as the run's own.
  void set_network_dir(const std::string& dir) { own_dir_ = dir; }
  // Hands the gathered packets of every directory to its P100.NET, each in one step with
  // the semaphore held. False when some for the run's own network could not be (logged);
  // those stay gathered. Does nothing at all when nothing is gathered, or for a directory
  // whose network software was busy.
  bool hand_over();

  // Creates `dir`'s network1.bsy, waiting while the network software holds it (60 s, or
  // QUILMARK_BUSY_WAIT_MS). False when it stays busy (logged and on standard error; later
  // hand-overs there then give up at once) or cannot be written (logged).
  bool take_semaphore(const std::string& dir);

 private:
  // The packets of one network directory: small packets gathered in the last piece
  // while it is open, and each moved-in text a piece of its own.
  struct Pending {
    std::string dir;
    std::vector<std::string> pieces;
    bool last_open = false;

    std::string& open_piece();
    bool empty() const;
  };
  Pending& pending_for(const std::string& dir);

  bool own(const std::string& dir) const { return own_dir_.empty() || dir == own_dir_; }

  RunIo io_;
  RunSummary* summary_;
  std::string own_dir_;
  std::vector<Pending> pending_;
  std::vector<std::string> busy_dirs_;  // whose semaphore stayed taken: no further waits
  bool held_back_ = false;              // nothing more goes out this run
};

// Cuts a P100.NET that ends in a cut packet back to its last whole packet (logged), so
// nothing is appended behind a cut. `size` gets its size, -1 when there is none.
void repair_p100(const RunIo& io, const std::string& dir, int64_t* size);

// Gives P100.NET the bytes of the work file already written as kOutboxWork: renamed
// into place when there is no P100.NET (never over one that appeared meanwhile), else
// appended in one write, P100.NET being cut back to its old length on a failure. The work
// file is gone afterwards unless the hand-over failed. Logs a failure.
bool hand_over_work_file(const RunIo& io, const std::string& dir,
                         std::span<const std::string> pieces);

}  // namespace qm
