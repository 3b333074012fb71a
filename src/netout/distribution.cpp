// Update distribution: the ping, one packet per list file, and the announcement that a
// new list went out, or the sysop's command file in place of the built-in sending.
#include "netout/distribution.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/screen.h"
#include "include/quilmark.h"
#include "include/run_io.h"
#include "include/run_summary.h"
#include "netout/messenger.h"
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

// Sends list file `n`, which exists.
void send_present(const RunIo& io, Messenger* m, int n, bool show) {
  const std::string fn = list_file(m->config(), n);
  if (show) io.screen.status("Updating " + fn + "...");
  send_list_file(io, m, fn, fn);
}

}  // namespace

std::vector<int> present_lists(const RunIo& io, const Config& config, const char* base) {
  std::vector<int> found;
  if (io.fs.file_exists(config.net_file(std::string(base) + "LST"))) found.push_back(0);
  for (int n : io.fs.numbered_files(config.net_dir, base, kMaxListFiles))
    found.push_back(n);
  return found;
}

bool update(const RunIo& io, Messenger* m, const UpdateRequest& request, std::string* error) {
  const int files = request.files, end = request.end;
  const bool one = end == 0 && files >= 0;
  const std::vector<int> present = present_lists(io, m->config(), "SUBS.");
  const bool any = std::any_of(present.begin(), present.end(), [&](int n) {
    return one ? n == files : n >= std::max(files, 0) && (end == 0 || n <= end);
  });
  if (!any) {
    const std::string what = one ? list_file(m->config(), files)
                                 : "a list file " + (files < 0 ? std::string("at all")
                                                               : "from " + std::to_string(files) +
                                                                     " to " + std::to_string(end));
    io.log.line("Cannot locate %s!", what.c_str());
    *error = (one ? what + " not found" : "no " + what.substr(2) + " in " + m->config().net_dir) +
             ": nothing was sent";
    return false;
  }
  if (request.ping) send_ping(io, m);
  send_updates(io, m, files, end);
  if (request.announce) announce(m, files, end);
  return true;
}

void warn_of_gaps(const RunIo& io, const Config& config, const std::vector<int>& parts) {
  int expected = 1;
  for (int n : parts) {
    if (n == 0) continue;
    if (n != expected) {
      io.log.warn(list_file(config, expected) +
                  " is missing: WWIV's BoardEdit reads the parts up to "
                  "the first missing number and offers none of " +
                  list_file(config, n) + " on.");
      return;
    }
    ++expected;
  }
}

void send_update(const RunIo& io, Messenger* m, std::vector<ListToSend> lists, bool announce_it) {
  send_ping(io, m);
  for (ListToSend& list : lists) {
    io.screen.status("Updating " + list.name + "...");
    send_list_file(io, m, list.name, list.source, std::move(list.bytes));
  }
  if (announce_it) announce(m, kSendAll, 0);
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

std::vector<int> send_updates(const RunIo& io, Messenger* m, int files, int end) {
  std::vector<int> sent;
  const bool one = end == 0 && files >= 0;
  const int first = end != 0 && files >= 0 ? files : 0;
  const int last = end != 0 ? end : kMaxListFiles;
  // Every part there is, whatever the gaps: a split list's parts are numbered by category.
  const std::vector<int> present = present_lists(io, m->config(), "SUBS.");
  for (int n : present) {
    if (one ? n != files : n < first || n > last) continue;
    send_present(io, m, n, !one);
    sent.push_back(n);
  }
  if (!one) warn_of_gaps(io, m->config(), present);
  return sent;
}

void send_list_file(const RunIo& io, Messenger* m, const std::string& name,
                    const std::string& source, std::optional<std::string> held) {
  io.log.line("Updating %s to the entire net!", name.c_str());
  std::string bytes;
  if (held) {
    bytes = std::move(*held);
  } else if (!io.fs.read_file(source, &bytes)) {
    io.log.line("Cannot read %s!", source.c_str());
    return;
  }
  const size_t nodes =
      m->write_main_header(9, minor_type_of(name), static_cast<uint32_t>(bytes.size()));
  if (m->finish_list_packet(std::move(bytes))) m->summary().list_file(nodes);
}

void send_ping(const RunIo& io, Messenger* m) {
  io.log.line("Sending SUBS.INF *PING*!");
  io.screen.status("Sending SUBS.INF *PING*");
  const size_t nodes = m->write_main_header(20, 0, 1);
  if (m->finish_packet("!")) m->summary().ping(nodes);
}

}  // namespace qm
