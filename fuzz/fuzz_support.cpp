// Shared set-up of the fuzz targets.
#include "fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "include/globals.h"

namespace qm::fuzz {

const std::string& scratch() {
  static const std::string dir = [] {
    char templ[] = "/tmp/quilmark-fuzz-XXXXXX";
    std::string d = mkdtemp(templ);
    std::filesystem::create_directories(d + "/NET");
    std::filesystem::create_directories(d + "/GFILES");
    if (chdir(d.c_str()) != 0) std::abort();
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 1);
    return d + "/";
  }();
  return dir;
}

void select_network() {
  scratch();
  reset_globals();
  net_networks_rec rec;
  rec.name = "FUZZNET";
  rec.dir = "NET\\";
  rec.sysnum = 1;
  g_config.networks.push_back(rec);
  g_config.net_index = 0;
  g_config.net_name = "FUZZNET";
  g_config.net_dir = scratch() + "NET/";
  g_config.gfiles_dir = scratch() + "GFILES/";
}

std::vector<std::string> split_parts(const uint8_t* data, size_t size, size_t n) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  while (parts.size() + 1 < n) {
    size_t at = in.find("\n@@\n");
    if (at == std::string_view::npos) break;
    parts.emplace_back(in.substr(0, at));
    in.remove_prefix(at + 4);
  }
  parts.emplace_back(in);
  parts.resize(n);
  return parts;
}

void put_file(const std::string& rel, std::string_view bytes, bool remove_empty) {
  std::string path = scratch() + rel;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (remove_empty && bytes.empty()) return;
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qm::fuzz
