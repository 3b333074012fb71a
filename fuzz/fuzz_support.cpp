// Shared set-up of the fuzz targets.
#include "fuzz_support.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string_view>

#include "include/configuration.h"

namespace qm::fuzz {

namespace {

// The plain output of a redirected run, step texts only, is still written: it goes
// nowhere, once for every target, before any input runs.
bool discard_standard_output() {
  const int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd < 0) return false;
  dup2(null_fd, 1);
  if (null_fd != 1) close(null_fd);
  return true;
}

[[maybe_unused]] const bool kStandardOutputDiscarded = discard_standard_output();

}  // namespace

Input::Input() {
  run_.system.set_fixed_free_memory(655360);
  run_.select_network("FUZZNET", "NET/", 1, "", "GFILES/");
  // The network's directory as NETWORKS.DAT writes it; the selection's net_dir is the
  // form the readers use.
  run_.config.networks[0].dir = "NET\\";
}

std::vector<std::string_view> split_parts(const uint8_t* data, size_t size, size_t n) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  parts.reserve(n);
  constexpr std::string_view kSeparator = "\n@@\n";
  while (parts.size() + 1 < n) {
    // memmem, not a search that stops at every line feed of a pretty-printed JSON text.
    const void* at = memmem(in.data(), in.size(), kSeparator.data(), kSeparator.size());
    if (at == nullptr) break;
    const size_t length = static_cast<size_t>(static_cast<const char*>(at) - in.data());
    parts.push_back(in.substr(0, length));
    in.remove_prefix(length + kSeparator.size());
  }
  parts.push_back(in);
  parts.resize(n);
  return parts;
}

}  // namespace qm::fuzz
