// The BBS's configuration (config.json or CONFIG.DAT) and its networks (networks.json or
// NETWORKS.DAT), the network chosen with /N and the coordinator's node found in the
// network's BBSLIST files.
#include "inputs/config.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "include/ascii.h"
#include "inputs/config_json.h"
#include "inputs/node_list.h"
#include "platform/dos_path.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"
#include "platform/text_input.h"

namespace qm {

namespace {

// The networks for which the usage notice also goes to a fixed node.
struct AltNetwork {
  const char* name;
  uint16_t node;
};
constexpr AltNetwork kAltNetworks[] = {{"IceNET", 1}, {"WWIVlink", 1}, {"WWIVnet", 1}};

// A current system keeps its configuration here, in the BBS main directory.
constexpr char kConfigJson[] = "config.json";

// Loads the NETWORKS.DAT records into `networks`; false when the table cannot be allocated.
bool load_networks(const std::string& data, std::vector<net_networks_rec>* networks) {
  // A count beyond the 16-bit signed range could not be indexed by a network number.
  const size_t count =
      std::min<size_t>(data.size() / net_networks_rec::kSize, std::numeric_limits<int16_t>::max());
  networks->clear();
  try {
    networks->reserve(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    networks->push_back(net_networks_rec::decode(data.data() + i * net_networks_rec::kSize));
  }
  return true;
}

// Every record is compared, so when several match the last one wins.
void select_network(Config* config) {
  for (size_t i = 0; i < config->networks.size(); ++i) {
    const std::string& name = config->networks[i].name;
    if (equal_ignoring_case(name, config->net_name)) config->net_index = static_cast<int>(i);
    for (const AltNetwork& alt : kAltNetworks) {
      if (equal_ignoring_case(name, alt.name)) {
        config->alt_net_index = static_cast<int>(i);
        config->alt_node = alt.node;
      }
    }
  }
}

// The JSON files are read whole, so a huge one is refused by its size first.
bool read_json_file(const RunIo& io, const std::string& path, std::string* text,
                    std::string* error) {
  uint64_t size = 0;
  if (io.fs.file_size(path, &size) && size > kMaxJsonFile) {
    *error = "larger than 1 MiB";
    return false;
  }
  if (!io.fs.read_file(path, text)) {
    *error = "the file cannot be read";
    return false;
  }
  if (text->size() > kMaxJsonFile) {  // it grew meanwhile
    *error = "larger than 1 MiB";
    return false;
  }
  return true;
}

}  // namespace

bool get_config(const RunIo& io, const std::string& wanted, Config* config, std::string* cause) {
  const std::string net_name = wanted;  // `wanted` may be a member of `config`
  *config = Config{};
  config->net_name = net_name;
  configrec syscfg;
  std::string error;
  const std::string here = io.fs.current_directory();
  if (io.fs.file_exists(kConfigJson)) {
    std::string text;
    if (!read_json_file(io, kConfigJson, &text, &error) ||
        !parse_config_json(text, &syscfg, &error)) {
      io.log.line("Cannot read %s: %s", kConfigJson, error.c_str());
      *cause = "cannot read " + here + "/" + kConfigJson + ": " + error;
      return false;
    }
    io.log.line("Configuration read from %s.", kConfigJson);
    config->wwiv5 = true;
  } else {
    std::string config_dat, why;
    if (!io.fs.read_file("CONFIG.DAT", &config_dat, &why)) {
      io.log.line("No CONFIG.DAT file found.");
      *cause = io.fs.file_exists("CONFIG.DAT") ? "cannot read " + here + "/CONFIG.DAT: " + why
                                               : "CONFIG.DAT (or config.json) not found in " +
                                                     here + ": run it in the BBS main directory";
      return false;
    }
    std::memcpy(syscfg.raw, config_dat.data(), std::min(config_dat.size(), configrec::kSize));
  }
  config->sysop_name = syscfg.sysopname();
  config->gfiles_dir = platform::map_dir(syscfg.gfilesdir());

  const std::string data_dir = platform::map_dir(syscfg.datadir());
  const std::string networks_json = data_dir + "networks.json";
  if (io.fs.file_exists(networks_json)) {
    std::string text;
    if (!read_json_file(io, networks_json, &text, &error) ||
        !parse_networks_json(text, &config->networks, &error)) {
      config->networks.clear();
      io.log.line("Cannot read %s: %s", networks_json.c_str(), error.c_str());
      *cause = "cannot read " + networks_json + ": " + error;
      return false;
    }
    io.log.line("Networks read from %s.", networks_json.c_str());
  } else {
    std::string networks, why;
    const std::string networks_path = data_dir + "NETWORKS.DAT";
    if (!io.fs.read_file(networks_path, &networks, &why)) {
      io.log.line("Cannot locate NETWORKS.DAT in the data dir!");
      *cause = "cannot read " + networks_path + ": " + why;
      return false;
    }
    if (!load_networks(networks, &config->networks)) {
      io.log.line(Log::Memory::kShown, "Cannot allocate memory to structure NN.");
      *cause = "not enough memory for the networks of " + networks_path;
      return false;
    }
  }

  select_network(config);
  if (config->net_index < 0) {
    std::string known;
    for (const net_networks_rec& n : config->networks)
      known += (known.empty() ? "" : ", ") + n.name;
    if (known.empty()) known = "none";
    if (net_name.empty()) {
      io.log.line("You need to use the /N:<netname> parameter.");
      *cause = "no network chosen: use /N:<netname>; known: " + known;
    } else {
      io.log.line("You do not belong to %s!", net_name.c_str());
      *cause = "no network named " + net_name + "; known: " + known;
    }
    return false;
  }

  config->net_dir = platform::map_dir(config->networks[config->net_index].dir);
  return true;
}

bool find_coordinator(const RunIo& io, Config* config, Tables* tables, std::string* error) {
  uint16_t& nc_sys = config->coordinator;
  const std::string& net_dir = config->net_dir;
  nc_sys = 0;
  tables->bbslist_nodes.clear();
  size_t room = kMaxNodes + 1;
  platform::TextLineReader reader(kBbslistLine);
  platform::TextLineView line;
  for (const platform::DirEntry& entry : io.fs.find_files(net_dir, "BBSLIST.*")) {
    const std::string path = net_dir + entry.name;
    if (std::string why; !io.fs.open_lines(path, &reader, &why)) {
      *error = cannot_read(io.log, path, why);
      return false;
    }
    std::vector<uint16_t> nodes;
    bool fits = true;
    while (reader.next(&line)) {
      bool is_node = !line.text.empty() && line.text[0] == '@';
      // Only the first mark counts: once it is found, no line is looked at for one.
      if (is_node && nc_sys == 0) {
        const unsigned node = coordinator_mark(line.text, &is_node);
        if (node != 0) {
          io.log.line("NC Node number is: @%u", node);
          nc_sys = static_cast<uint16_t>(node);
        }
      }
      if (!is_node || !fits) continue;
      if (nodes.size() == room) {
        fits = false;
        nodes = {};
      } else {
        nodes.push_back(static_cast<uint16_t>(bbslist_node(line.text)));
      }
    }
    if (!finish_text(io.log, reader, path, error)) return false;
    if (fits) {
      room -= nodes.size();
      tables->bbslist_nodes.push_back({path, std::move(nodes)});
    }
  }
  return true;
}

unsigned coordinator_mark(std::string_view line, bool* is_node) {
  *is_node = !line.empty() && line[0] == '@';
  if (!*is_node) return 0;
  // The mark is an '&' in the marker field: most lines hold none at all.
  if (line.find('&') == std::string_view::npos) return 0;

  unsigned node = 0;
  for (size_t i = 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    node = (node * 10 + static_cast<unsigned>(line[i] - '0')) & 0xffffu;
  }

  // The marker field: after the first space, leading '*'s skipped, up to the next '*'.
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  std::string_view marker = line.substr(space + 1);
  const size_t start = marker.find_first_not_of('*');
  if (start == std::string_view::npos) return 0;
  marker = marker.substr(start);
  marker = marker.substr(0, marker.find('*'));
  return marker.find('&') != std::string_view::npos ? node : 0;
}

}  // namespace qm
