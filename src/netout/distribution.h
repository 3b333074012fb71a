// Update distribution: the ping, the list files and the announcement.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qm {

void update(int ext, int sup, int ping, int files, int end);
// The built-in sending of an update run, before its lists are published: the ping,
// each list (`name` is what it will be published as, `source` holds its bytes now), and
// the announcement unless `sup` is 0.
void send_update(const std::vector<std::pair<std::string, std::string>>& lists, int sup);
void send_updates(int files, int end);
void send_update_file(const std::string& fn, uint32_t size);
void send_list_file(const std::string& name, const std::string& source);
void send_ping();

}  // namespace qm
