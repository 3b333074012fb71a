// The commit of an update run. Everything that can fail for lack of disk space is done
// first under names nobody reads (the staged copies, the packets' work file), then a
// small journal records the plan, and with network1.bsy held the packets are handed
// over and the files moved; network2.bsy, held since before SUBS.INF was read, keeps the
// network software from appending to it meanwhile. A run stopped after the journal is
// completed by the next one: the work file and P100.NET tell whether the hand-over had
// happened, SUB_.INF which bytes SUBS.INF still has to lose.
#include "run/commit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "include/numbers.h"
#include "include/quilmark.h"
#include "include/run_io.h"
#include "listing/rotation.h"
#include "netout/distribution.h"
#include "netout/outbox.h"
#include "netout/semaphore.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"
#include "run/schedule.h"

namespace qm {

namespace {

constexpr const char kJournal[] = "QUILMARK.JNL";
constexpr std::string_view kJournalHead = "Quilmark update of ";
constexpr std::string_view kJournalEnd = "end";

struct Journal {
  std::string date;   // of the run that wrote it, as its log shows it
  int64_t p100 = -1;  // P100.NET's size before the hand-over, -1 when there was none
  RotationPlan plan;
};

std::string numbers_line(const char* key, const std::vector<int>& v) {
  std::string line = key;
  for (int n : v)
    line += " " + std::to_string(n);
  return line + "\n";
}

bool write_journal(const RunIo& io, const Config& config, const Journal& j) {
  std::string text = std::string(kJournalHead) + j.date + "\n";
  text += j.p100 < 0 ? "p100\n" : "p100 " + std::to_string(j.p100) + "\n";
  text += "subs_inf " + std::to_string(j.plan.subs_inf ? 1 : 0) + "\n";
  text += "vsubs_inf " + std::to_string(j.plan.vsubs_inf ? 1 : 0) + "\n";
  text += numbers_line("backups", j.plan.backups);
  text += numbers_line("publish", j.plan.publish);
  text += std::string(kJournalEnd) + "\n";
  const std::string path = config.net_file(kJournal);
  if (io.fs.write_file(path, platform::to_dos_text(text))) return true;
  io.fs.remove_file(path);
  io.log.line("Cannot write %s!", path.c_str());
  return false;
}

// The numbers after the key of "key n n n"; false when the line has another key or
// holds anything else.
bool read_numbers(std::string_view line, std::string_view key, std::vector<int64_t>* out) {
  if (line.substr(0, key.size()) != key) return false;
  line.remove_prefix(key.size());
  while (!line.empty()) {
    if (line[0] != ' ') return false;
    line.remove_prefix(1);
    const int64_t n = read_count(line);
    if (n < 0) return false;
    out->push_back(n);
    line.remove_prefix(std::min(line.find(' '), line.size()));
  }
  return true;
}

constexpr size_t kJournalLine = 4096;

// False for a journal cut short (the run stopped while writing it).
bool read_journal(const RunIo& io, const Config& config, Journal* j) {
  // The journal is ours and small: a line longer than any it holds, or an eighth line,
  // makes it no journal.
  platform::TextLineReader reader(kJournalLine);
  if (!io.fs.open_lines(config.net_file(kJournal), &reader)) return false;
  std::vector<platform::TextLine> lines;
  for (platform::TextLine line; lines.size() < 8 && reader.next(&line);) {
    if (line.cut) return false;
    lines.push_back(line);
  }
  if (reader.failed() || lines.size() != 7) return false;
  if (lines[0].text.compare(0, kJournalHead.size(), kJournalHead) != 0 ||
      lines[6].text != kJournalEnd || !lines[6].ended) {
    return false;
  }
  j->date = lines[0].text.substr(kJournalHead.size());
  std::vector<int64_t> p100, subs, vsubs, backups, publish;
  if (!read_numbers(lines[1].text, "p100", &p100) || p100.size() > 1 ||
      !read_numbers(lines[2].text, "subs_inf", &subs) || subs.size() != 1 ||
      !read_numbers(lines[3].text, "vsubs_inf", &vsubs) || vsubs.size() != 1 ||
      !read_numbers(lines[4].text, "backups", &backups) ||
      !read_numbers(lines[5].text, "publish", &publish)) {
    return false;
  }
  for (int64_t n : backups)
    if (n <= kMaxListFiles) j->plan.backups.push_back(static_cast<int>(n));
  for (int64_t n : publish)
    if (n <= kMaxListFiles) j->plan.publish.push_back(static_cast<int>(n));
  j->p100 = p100.empty() ? -1 : p100[0];
  j->plan.subs_inf = subs[0] == 1;
  j->plan.vsubs_inf = vsubs[0] == 1;
  return true;
}

bool roll_back(const RunIo& io, const Config& config, Outbox* outbox, const RotationPlan& plan) {
  drop_rotation(io, config, plan);
  io.fs.remove_file(config.net_file(kOutboxWork));
  outbox->discard();
  io.log.text("Nothing was rotated or sent; the update will run again.");
  return false;
}

}  // namespace

bool hold_subs_inf(const Config& config, HeldSemaphore* semaphore, RunSummary* summary) {
  // Replies may be half appended: nothing read now could be trusted.
  return semaphore->take(config.net_dir, "SUBS.INF may be half written, nothing was done",
                         summary) == SemaphoreTake::kTaken;
}

bool commit_update(const RunIo& io, const Config& config, const SubsInfBytes& read, Messenger* m,
                   ListFiles* written, bool built_in, bool announce) {
  Outbox* outbox = &m->outbox();
  const uint64_t failed_before = io.fs.failed_writes();
  RotationPlan plan;
  if (!plan_rotation(io, config, read, &m->summary(), &plan))
    return roll_back(io, config, outbox, plan);
  const std::vector<PlannedList> published = lists_after(io, config, plan);
  std::vector<int> parts;
  for (const PlannedList& l : published)
    parts.push_back(l.number);
  warn_of_gaps(io, config, parts);
  if (built_in) {
    // A work list goes out as this run wrote it, without reading it back.
    std::vector<ListToSend> lists;
    for (const PlannedList& l : published)
      lists.push_back({l.name, l.source, written->take_written(l.source)});
    send_update(io, m, std::move(lists), announce);
  }
  // A packet that could not be assembled, or any other write that failed on the way.
  if (io.fs.failed_writes() != failed_before) return roll_back(io, config, outbox, plan);

  const std::vector<std::string> packets = outbox->take(config.net_dir);
  const std::string work = config.net_file(kOutboxWork);
  if (!packets.empty() && !io.fs.write_file(work, packets)) {
    io.log.line("Cannot write %s!", work.c_str());
    return roll_back(io, config, outbox, plan);
  }
  if (!outbox->take_semaphore(config.net_dir)) return roll_back(io, config, outbox, plan);
  Journal journal;
  journal.date = date_text(io.system.local_now());
  journal.plan = plan;
  repair_p100(io, config.net_dir, &journal.p100);
  bool ok = write_journal(io, config, journal);
  // The commit point: once the packets are handed over, the rotation must follow.
  if (ok && !packets.empty() && !hand_over_work_file(io, config.net_dir, packets)) {
    io.fs.remove_file(config.net_file(kJournal));
    ok = false;
  }
  // What the network gets is sent now, whatever the moves: the summary says so.
  if (ok) m->summary().packets_handed_over();
  // A move that could not be made now keeps the journal: the next run makes it.
  if (ok && finish_rotation(io, config, &m->summary(), plan)) {
    clear_update_due(io, config);
    io.fs.remove_file(config.net_file(kJournal));
  }
  release_semaphore(io, config.net_dir, kHandOverSemaphore);
  return ok || roll_back(io, config, outbox, plan);
}

bool complete_interrupted_update(const RunIo& io, const Config& config, Outbox* outbox,
                                 RunSummary* summary, HeldSemaphore* subs_semaphore) {
  const std::string path = config.net_file(kJournal);
  if (!io.fs.file_exists(path)) return true;
  const std::string work = config.net_file(kOutboxWork);
  Journal j;
  if (!read_journal(io, config, &j)) {
    // Cut while it was written: nothing had been handed over or moved yet.
    drop_rotation(io, config, RotationPlan{true, true, {}, {}});
    io.fs.remove_file(work);
    io.fs.remove_file(path);
    io.log.text("An interrupted update was rolled back: nothing of it had been sent.");
    return true;
  }
  // A failure from here on ends the run, whose way out lets go of network2.bsy.
  if (j.plan.subs_inf && !hold_subs_inf(config, subs_semaphore, summary)) {
    outbox->hold_back();  // a hand-over now would take the name of the update's work file
    return false;
  }
  if (!outbox->take_semaphore(config.net_dir)) return false;

  // The work file goes only after its bytes are in P100.NET; those bytes at the size
  // P100.NET had before mean the hand-over was made.
  std::string packets, p100;
  bool hand_over = false;
  if (io.fs.file_exists(work) && io.fs.read_file(work, &packets)) {
    const std::string p100_path = config.net_file("P100.NET");
    if (!io.fs.read_file(p100_path, &p100)) p100.clear();
    const size_t before = j.p100 < 0 ? 0 : static_cast<size_t>(j.p100);
    const std::string_view tail =
        p100.size() > before ? std::string_view(p100).substr(before) : std::string_view();
    if (tail.size() >= packets.size() && tail.substr(0, packets.size()) == packets) {
      io.fs.remove_file(work);
    } else {
      // Only part of them, from a write the kill cut: that part goes, the whole follows.
      if (!tail.empty() && std::string_view(packets).substr(0, tail.size()) == tail)
        io.fs.truncate_file(p100_path, before);
      hand_over = true;
    }
  }
  io.log.line("Completing the update of %s: %s.", j.date.c_str(),
              hand_over ? "handing over its packets and moving its files" : "moving its files");
  if (hand_over &&
      !hand_over_work_file(io, config.net_dir, std::span<const std::string>(&packets, 1))) {
    release_semaphore(io, config.net_dir, kHandOverSemaphore);
    return false;
  }
  const bool done = finish_rotation(io, config, summary, j.plan);
  if (done) {
    clear_update_due(io, config);
    io.fs.remove_file(path);
  }
  release_semaphore(io, config.net_dir, kHandOverSemaphore);
  subs_semaphore->release();
  return done;
}

}  // namespace qm
