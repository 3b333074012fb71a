// Update distribution: the ping, the list files and the announcement.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

void update(int ext, int sup, int ping, int files, int end);
void send_updates(int files, int end);
void send_update_file(const std::string& fn, uint32_t size);
void send_ping();

}  // namespace qm
