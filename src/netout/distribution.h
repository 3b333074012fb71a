// Update distribution: the ping, the list files and the announcement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "include/run_io.h"
#include "netout/ssm.h"

namespace qm {

// Sends the list files 0..256 that exist (`files` -1: all, else those from `files` to
// `end`, or `files` alone when `end` is 0), with the ping first when `ping` is set and the
// announcement unless `sup` is 0 or nothing was sent. False when the one part named, or
// every part of the range, is missing (logged; `error` says so): then nothing is sent.
bool update(const RunIo& io, Messenger* m, int sup, int ping, int files, int end,
            std::string* error);
// Warns when the parts of a split list (`parts`, 0 for SUBS.LST) have a gap: WWIV's sub
// editor reads SUBS.1, SUBS.2, ... up to the first missing number.
void warn_of_gaps(const RunIo& io, const Config& config, const std::vector<int>& parts);
// "<net>: Received SUBS.LST update(s) from <sysop> #1 @<node>." to every node, for the list
// files `files` and `end` name as update() takes them.
void announce(Messenger* m, int files, int end);
// A list an update sends: the name it will be published as, the file that holds its bytes
// now, and those bytes when the run holds them already (nullptr: read from `source`).
struct ListToSend {
  std::string name;
  std::string source;
  std::optional<std::string> bytes;  // as written by this run, when it holds them
};

// The built-in sending of an update run, before its lists are published: the ping, each
// list, and the announcement unless `sup` is 0.
void send_update(const RunIo& io, Messenger* m, std::vector<ListToSend> lists, int sup);
// The numbers of the list files sent, in order.
std::vector<int> send_updates(const RunIo& io, Messenger* m, int files, int end);
// One list file's packet; its bytes are `held` or, when there are none, read from `source`.
void send_list_file(const RunIo& io, Messenger* m, const std::string& name,
                    const std::string& source, std::optional<std::string> held = std::nullopt);
void send_ping(const RunIo& io, Messenger* m);

}  // namespace qm
