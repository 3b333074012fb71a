// The run's outbox: packets gathered per network directory in the order they were made,
// handed to P100.NET at the end (or before a QUILMARK.CMD program runs) with the
// network software's semaphore held, so that software never sees part of a run.
#include "netout/outbox.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "include/quilmark.h"
#include "include/run_io.h"
#include "include/run_summary.h"
#include "netout/packets.h"
#include "netout/semaphore.h"
#include "platform/file_system.h"
#include "platform/log.h"

namespace qm {

// last_open is false at the start and after a moved-in text, so back() is reached only when a
// piece exists. The reference holds only until pieces grows again.
std::string& Outbox::Pending::open_piece() {
  if (!last_open) pieces.emplace_back();
  last_open = true;
  return pieces.back();
}

bool Outbox::Pending::empty() const {
  // Goes by bytes, not by the number of pieces, because queueing empty views still opens a piece.
  return std::all_of(pieces.begin(), pieces.end(), [](const std::string& p) { return p.empty(); });
}

Outbox::Pending& Outbox::pending_for(const std::string& dir) {
  for (Pending& p : pending_) {
    if (p.dir == dir) return p;
  }
  // Growing pending_ may move its elements, so a reference returned earlier must not be used after
  // this call.
  return pending_.emplace_back(Pending{dir, {}, false});
}

void Outbox::queue(const std::string& dir, std::string_view packet, std::string_view text) {
  std::string& bytes = pending_for(dir).open_piece();
  bytes.append(packet);
  bytes.append(text);
}

void Outbox::queue_moved(const std::string& dir, std::string_view packet, std::string text) {
  Pending& p = pending_for(dir);
  // The header joins the small packets before it and the text gets its own piece. Closing that
  // piece keeps the next packet from being appended to a large text, which could copy it. Queueing
  // A, then header H with moved text L, then B gives the pieces "AH", "L", "B".
  p.open_piece().append(packet);
  p.pieces.push_back(std::move(text));
  p.last_open = false;
}

std::vector<std::string> Outbox::take(const std::string& dir) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->dir == dir) {
      std::vector<std::string> pieces = std::move(it->pieces);
      // The erase invalidates the iterator, so the pieces are moved out first and the loop is left
      // by returning.
      pending_.erase(it);
      std::erase_if(pieces, [](const std::string& p) { return p.empty(); });
      return pieces;
    }
  }
  return {};
}

void Outbox::discard() {
  pending_.clear();
  summary_->packets_dropped();
}

bool Outbox::take_semaphore(const std::string& dir) {
  if (held_back_ || std::find(busy_dirs_.begin(), busy_dirs_.end(), dir) != busy_dirs_.end()) {
    return false;
  }
  const SemaphoreTake taken =
      own(dir) ? qm::take_semaphore(io_, dir, kHandOverSemaphore, "nothing was sent", summary_)
               : qm::take_semaphore(io_, dir, kHandOverSemaphore,
                                    "the packets for that network were not sent", nullptr);
  if (taken == SemaphoreTake::kBusy) busy_dirs_.push_back(dir);
  return taken == SemaphoreTake::kTaken;
}

void repair_p100(const RunIo& io, const std::string& dir, int64_t* size) {
  const std::string path = dir + "P100.NET";
  std::string bytes;
  if (!io.fs.file_exists(path) || !io.fs.read_file(path, &bytes)) {
    *size = io.fs.file_exists(path) ? 0 : -1;
    return;
  }
  *size = static_cast<int64_t>(bytes.size());
  std::vector<Packet> packets;
  std::string error;
  if (decode_packets(bytes, &packets, &error)) return;
  const size_t whole = packets.empty() ? 0 : packet_end(packets.back());
  if (!io.fs.truncate_file(path, whole)) {
    io.log.line("Cannot write %s!", path.c_str());
    return;
  }
  io.log.line("%s ended in a cut packet at byte %zu: cut back, %zu bytes dropped.", path.c_str(),
              whole, bytes.size() - whole);
  *size = static_cast<int64_t>(whole);
}

bool hand_over_work_file(const RunIo& io, const std::string& dir,
                         std::span<const std::string> pieces) {
  const std::string p100 = dir + "P100.NET";
  const std::string work = dir + kOutboxWork;
  // The rename takes no new name over an existing one: a P100.NET that appeared since
  // gets the packets appended instead.
  if (!io.fs.file_exists(p100) && io.fs.rename_file(work, p100)) return true;
  if (!io.fs.append_file(p100, pieces)) {
    io.log.line("Cannot write %s!", p100.c_str());
    return false;
  }
  io.fs.remove_file(work);
  return true;
}

bool Outbox::hand_over() {
  bool ok = true;
  for (auto it = pending_.begin(); it != pending_.end();) {
    const std::string& dir = it->dir;
    const std::vector<std::string>& bytes = it->pieces;
    if (it->empty()) {
      it = pending_.erase(it);
      continue;
    }
    if (!take_semaphore(dir)) {
      // Another network's packets go out with its own run's or not at all.
      if (!own(dir) && !held_back_) {
        summary_->packets_dropped(dir);
        it = pending_.erase(it);
        continue;
      }
      ok = false;
      ++it;
      continue;
    }
    int64_t size = 0;
    repair_p100(io_, dir, &size);
    bool sent;
    if (size < 0) {
      const std::string work = dir + kOutboxWork;
      sent = io_.fs.write_file(work, bytes);
      if (!sent) {
        io_.fs.remove_file(work);
        io_.log.line("Cannot write %s!", work.c_str());
      } else {
        sent = hand_over_work_file(io_, dir, bytes);
      }
    } else {
      sent = io_.fs.append_file(dir + "P100.NET", bytes);
      if (!sent) io_.log.line("Cannot write %sP100.NET!", dir.c_str());
    }
    release_semaphore(io_, dir, kHandOverSemaphore);
    if (sent) {
      // The summary keeps another network's packets under its directory; with no own one
      // known yet, every directory's are counted.
      summary_->packets_handed_over(own(dir) ? "" : dir);
      if (own_dir_.empty()) summary_->packets_handed_over(dir);
      it = pending_.erase(it);
    } else if (!own(dir)) {
      io_.log.warn("The packets for " + dir + " were not sent: its P100.NET could not be written.");
      summary_->packets_dropped(dir);
      it = pending_.erase(it);
    } else {
      ok = false;
      ++it;
    }
  }
  return ok;
}

}  // namespace qm
