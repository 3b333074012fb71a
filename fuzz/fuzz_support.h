// Shared set-up of the fuzz targets: the readers' files held in memory, the console
// silenced, the surroundings the readers ask fixed, and input split into files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_disk.h"

namespace qm::fuzz {

// The in-memory tree that the targets put their files in and the readers read. The first
// call also sends standard output, in plain mode, to /dev/null and fixes the free-memory
// figure, which would otherwise be read from the system at every table load.
platform::MemoryFileSystem& disk();

// Resets the options, the configuration and the tables the readers fill (not the record
// table: a load overwrites every record it counts), and selects a network "FUZZNET" in
// NET/.
void select_network();

// One input's run, for the length of the target's call: selects the network, and at the
// end empties disk() and lets go of what the readers kept, so that every input frees
// what it took (libFuzzer runs an input again for its leak check otherwise).
class Input {
 public:
  Input();
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
};

// Splits fuzz input into up to `n` parts at the byte sequence "\n@@\n": views of `data`,
// which outlives the call.
std::vector<std::string_view> split_parts(const uint8_t* data, size_t size, size_t n);

}  // namespace qm::fuzz
