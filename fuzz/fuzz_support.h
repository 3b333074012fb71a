// Shared set-up of the fuzz targets: a scratch network directory as the current
// directory, the console silenced, and input split into files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::fuzz {

// Once per process: chdir into a fresh scratch directory that holds NET/ and GFILES/,
// send standard output to /dev/null. Returns the scratch directory, ending in '/'.
const std::string& scratch();

// Resets the globals and selects a network "FUZZNET" in scratch()/NET/.
void select_network();

// Splits fuzz input into up to `n` parts at the byte sequence "\n@@\n".
std::vector<std::string> split_parts(const uint8_t* data, size_t size, size_t n);

// Writes `bytes` to scratch()/rel (replacing it), or removes it when `bytes` is empty
// and `remove_empty` is set.
void put_file(const std::string& rel, std::string_view bytes, bool remove_empty = false);

}  // namespace qm::fuzz
