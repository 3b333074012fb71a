// Shared set-up of the fuzz targets.
#include "fuzz_support.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string_view>

#include "console/screen.h"
#include "include/run_summary.h"
#include "platform/system.h"
#include "support/shared_state.h"

namespace qm::fuzz {

platform::MemoryFileSystem& disk() {
  static const bool ready = [] {
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 1);
    // The plain output of a redirected run: step texts only, no screen fields drawn for
    // every line read.
    set_plain_output(true);
    platform::set_fixed_free_memory(655360);
    return true;
  }();
  (void)ready;
  static platform::MemoryFileSystem tree;
  return tree;
}

void select_network() {
  g_options = Options{};
  g_config = Config{};
  g_tables.node_count = 0;
  g_tables.categories = CategoryTable{};
  g_tables.counters = Counters{};
  g_tables.bbslist_nodes.clear();
  net_networks_rec rec;
  rec.name = "FUZZNET";
  rec.dir = "NET\\";
  rec.sysnum = 1;
  g_config.networks.push_back(rec);
  g_config.net_index = 0;
  g_config.net_name = "FUZZNET";
  g_config.net_dir = "NET/";
  g_config.gfiles_dir = "GFILES/";
}

Input::Input() {
  disk();
  select_network();
}

Input::~Input() {
  disk().clear();
  g_options = Options{};
  g_config = Config{};
  g_tables.categories = CategoryTable{};
  g_tables.bbslist_nodes = {};  // freed, for the leak check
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
