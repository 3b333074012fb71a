// Shared set-up of the fuzz targets: the readers' files held in memory, the console
// silenced, the surroundings the readers ask fixed, and input split into files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_file_system.h"
#include "support/test_run.h"

namespace qm::fuzz {

// What one input runs on, made afresh for the length of the target's call so that nothing
// of one input reaches the next and every input frees what it took (libFuzzer runs an
// input again for its leak check otherwise): an in-memory tree that the target puts its
// files in and the readers read, and a run on it: in the plain output mode of a redirected
// run (step texts only, no screen fields drawn for every line read; standard output goes to
// /dev/null), with the free-memory figure fixed, which would otherwise be read from the
// system at every table load, and a network "FUZZNET" selected in NET/.
class Input {
 public:
  Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  platform::MemoryFileSystem& disk() { return disk_; }
  TestRun& run() { return run_; }

 private:
  platform::MemoryFileSystem disk_;  // before the run, which reads through it
  TestRun run_{disk_, OutputMode::kPlain};
};

// Splits fuzz input into up to `n` parts at the byte sequence "\n@@\n": views of `data`,
// which outlives the call.
std::vector<std::string_view> split_parts(const uint8_t* data, size_t size, size_t n);

}  // namespace qm::fuzz
