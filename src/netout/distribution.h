// Update distribution: the ping, the list files and the announcement.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "netout/ssm.h"

namespace qm {

// Sends list files 0..n (`files` -1: all, else from `files` to `end`, or `files` alone
// when `end` is 0), with the ping first when `ping` is set and the announcement unless
// `sup` is 0; with `ext` set, runs QUILMARK.CMD instead.
void update(Messenger* m, int ext, int sup, int ping, int files, int end);
// The built-in sending of an update run, before its lists are published: the ping,
// each list (`name` is what it will be published as, `source` holds its bytes now), and
// the announcement unless `sup` is 0.
void send_update(Messenger* m, const std::vector<std::pair<std::string, std::string>>& lists,
                 int sup);
void send_updates(Messenger* m, int files, int end);
void send_update_file(Messenger* m, const std::string& fn, uint32_t size);
void send_list_file(Messenger* m, const std::string& name, const std::string& source);
void send_ping(Messenger* m);

}  // namespace qm
