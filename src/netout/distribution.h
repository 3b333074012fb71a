// Update distribution: the ping, the list files and the announcement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "include/options.h"
#include "include/run_io.h"
#include "netout/messenger.h"

namespace qm {

// The numbers n of the lists <base>n there are ("SUBS." or "SUBS_."), 0 for <base>LST and
// 1 up to 256, ascending, whatever the gaps: a split list's parts are numbered by category.
std::vector<int> present_lists(const RunIo& io, const Config& config, const char* base);

// What a sending of the list files asks for (/SEND, and the night's update).
struct UpdateRequest {
  int files = kSendAll;  // kSendAll: every list file; else the first number (0: SUBS.LST)
  int end = 0;           // the last number of a range from `files`; 0: `files` alone
  bool ping = false;     // the SUBS.INF ping first
  bool announce = true;  // the announcement after, when anything was sent
};

// Sends the list files 0..256 that exist as `request` names them. False when the one part
// named, or every part of the range, is missing (logged; `error` says so): then nothing
// is sent.
bool update(const RunIo& io, Messenger* m, const UpdateRequest& request, std::string* error);
// Warns when the parts of a split list (`parts`, 0 for SUBS.LST) have a gap: WWIV's sub
// editor reads SUBS.1, SUBS.2, ... up to the first missing number.
void warn_of_gaps(const RunIo& io, const Config& config, const std::vector<int>& parts);
// "<net>: Received SUBS.LST update(s) from <sysop> #1 @<node>." to every node, for the list
// files `files` and `end` name as an UpdateRequest does.
void announce(Messenger* m, int files, int end);
// A list an update sends: the name it will be published as, the file that holds its bytes
// now, and those bytes when the run holds them already (nullptr: read from `source`).
struct ListToSend {
  std::string name;
  std::string source;
  std::optional<std::string> bytes;  // as written by this run, when it holds them
};

// The built-in sending of an update run, before its lists are published: the ping, each
// list, and the announcement when `announce_it`.
void send_update(const RunIo& io, Messenger* m, std::vector<ListToSend> lists, bool announce_it);
// The numbers of the list files sent, in order.
std::vector<int> send_updates(const RunIo& io, Messenger* m, int files, int end);
// One list file's packet; its bytes are `held` or, when there are none, read from `source`.
void send_list_file(const RunIo& io, Messenger* m, const std::string& name,
                    const std::string& source, std::optional<std::string> held = std::nullopt);
void send_ping(const RunIo& io, Messenger* m);

}  // namespace qm
