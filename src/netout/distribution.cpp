// Update distribution: the ping, one packet per list file, and the announcement that a
// new list went out, or the sysop's command file in place of the built-in sending.
#include "netout/distribution.h"

#include <cstdio>
#include <string>

#include "console/screen.h"
#include "include/quilmark.h"
#include "include/run_summary.h"
#include "netout/ssm.h"
#include "platform/file_system.h"
#include "platform/log.h"

namespace qm {

namespace {

// Number 0 is SUBS.LST, n is SUBS.n.
std::string list_file(const Config& config, int n) {
  return config.net_file(n == 0 ? std::string("SUBS.LST") : "SUBS." + std::to_string(n));
}

// The minor type of a list file: 0 for .LST, else the digits of its extension.
uint16_t minor_type_of(const std::string& fn) {
  const size_t slash = fn.find_last_of('/');
  const size_t dot = fn.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
  const std::string ext = fn.substr(dot);
  if (ext.size() == 4 && (ext[1] == 'L' || ext[1] == 'l') && (ext[2] == 'S' || ext[2] == 's') &&
      (ext[3] == 'T' || ext[3] == 't')) {
    return 0;
  }
  uint16_t n = 0;
  for (size_t i = 1; i < ext.size() && ext[i] >= '0' && ext[i] <= '9'; ++i) {
    n = static_cast<uint16_t>(n * 10 + (ext[i] - '0'));
  }
  return n;
}

// Sends one list file when it exists; false when it does not.
bool send_if_present(Messenger* m, int n, bool show) {
  const std::string fn = list_file(m->config(), n);
  uint64_t size = 0;
  if (!platform::file_exists(fn) || !platform::file_size(fn, &size)) return false;
  if (show) status("Updating " + fn + "...");
  send_update_file(m, fn, static_cast<uint32_t>(size));
  return true;
}

}  // namespace

void update(Messenger* m, int sup, int ping, int files, int end) {
  if (ping != 0) send_ping(m);
  send_updates(m, files, end);
  if (sup != 0) announce(m, files, end);
}

void send_update(Messenger* m, std::vector<ListToSend> lists, int sup) {
  send_ping(m);
  for (ListToSend& list : lists) {
    status("Updating " + list.name + "...");
    send_list_file(m, list.name, list.source, std::move(list.bytes));
  }
  if (sup != 0) announce(m, -1, 0);
}

void announce(Messenger* m, int files, int end) {
  const Config& config = m->config();
  const std::string part = files > 0 && end == 0 ? "." + std::to_string(files) : ".LST";
  const char* plural = files <= -1 || end != 0 ? "s" : "";
  const std::string name = config.network_name();
  char text[256];
  std::snprintf(text, sizeof text, "%s: Received SUBS%s update%s from %s #1 @%u.", name.c_str(),
                part.c_str(), plural, config.sysop_name.c_str(), unsigned{config.own_node()});
  m->send_ssm_all(text);
}

void send_updates(Messenger* m, int files, int end) {
  if (end == 0 && files >= 0) {
    send_if_present(m, files, false);
    return;
  }
  const int first = end != 0 && files >= 0 ? files : 0;
  const int last = end != 0 ? end : kMaxListFiles;
  int misses = 0;
  for (int n = first; n <= last && misses < 2; ++n) {
    if (send_if_present(m, n, true)) {
      misses = 0;
    } else {
      ++misses;
    }
  }
}

// `size` is what the directory showed; the packet carries what is read now, so its
// length can never disagree with its text.
void send_update_file(Messenger* m, const std::string& fn, uint32_t /*size*/) {
  send_list_file(m, fn, fn);
}

void send_list_file(Messenger* m, const std::string& name, const std::string& source,
                    std::optional<std::string> held) {
  log_it(0, "Updating %s to the entire net!", name.c_str());
  std::string bytes;
  if (held) {
    bytes = std::move(*held);
  } else if (!platform::read_file(source, &bytes)) {
    log_it(0, "Cannot read %s!", source.c_str());
    return;
  }
  const size_t nodes =
      m->write_main_header(9, minor_type_of(name), static_cast<uint32_t>(bytes.size()));
  if (m->finish_list_packet(std::move(bytes))) m->summary().list_file(nodes);
}

void send_ping(Messenger* m) {
  log_it(0, "Sending SUBS.INF *PING*!");
  status("Sending SUBS.INF *PING*");
  const size_t nodes = m->write_main_header(20, 0, 1);
  if (m->finish_packet("!")) m->summary().ping(nodes);
}

}  // namespace qm
