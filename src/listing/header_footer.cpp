// The header of SUBS_.LST (title, dates, compiler, the sysop's HEADER1.TXT, the flag
// legend, HEADER2.TXT) and its footer, the sysop's FOOTER.TXT.
#include "listing/header_footer.h"

#include <cstdio>
#include <string>

#include "console/screen.h"
#include "include/quilmark.h"
#include "include/run_io.h"
#include "listing/layout.h"
#include "listing/list_files.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"
#include "platform/text_input.h"

namespace qm {

namespace {

// A sysop file goes into the list as stored, but with the list's CR LF line ends (a file
// written on Linux has bare LFs) and without a byte-order mark. `present` tells whether
// it is there; false when it is there but cannot be read as text.
bool sysop_file(const RunIo& io, const Config& config, const char* name, const char* log_line,
                std::string* out, bool* present, std::string* error) {
  const std::string path = config.net_file(name);
  *present = io.fs.file_exists(path);
  if (!*present) return true;
  io.log.text(log_line);
  std::string bytes, why;
  if (!io.fs.read_file(path, &bytes, &why)) {
    *error = cannot_read(io.log, path, why);
    return false;
  }
  platform::TextShape shape;
  shape.feed(bytes);
  if (!finish_text(io.log, shape, "", path, error)) return false;
  bytes.erase(0, platform::bom_length(bytes));
  out->append(platform::crlf_line_ends(bytes));
  return true;
}

std::string date_line(const RunIo& io, const Config& config) {
  const std::string today = date_text(io.system.local_now());
  const std::string ping = config.net_file("SUB_.INF");
  platform::DateTime when;
  char buf[96];
  if (io.fs.file_exists(ping) && io.fs.file_date(ping, &when)) {
    std::snprintf(buf, sizeof buf, "Dated: %s  Ping: %2.2u/%2.2u/%2.2u  Version: %s", today.c_str(),
                  static_cast<unsigned>(when.month), static_cast<unsigned>(when.day),
                  static_cast<unsigned>(when.year % 100), kVersion);
  } else {
    std::snprintf(buf, sizeof buf, "Dated: %s  Version: %s", today.c_str(), kVersion);
  }
  return buf;
}

}  // namespace

bool header(const RunIo& io, const Config& config, ListFiles* lists, std::string* error) {
  io.screen.status("Building headers...");
  std::string text = center(config.network_name() + " Official SUBS.LST") + "\n";
  text += center(date_line(io, config)) + "\n";
  text += center("Compiled by " + config.sysop_name + " #1 @" + std::to_string(config.own_node()));
  text += "\n\n";
  std::string out = platform::to_dos_text(text);

  bool present = false;
  if (!sysop_file(io, config, "HEADER1.TXT", "Using user defined HEADER1.TXT for headers.", &out,
                  &present, error)) {
    return false;
  }

  std::string legend;
  title("\xC4", "\xB6 Flags \xC7", 1, &legend);
  legend += kFlagLegend;
  out += platform::to_dos_text(legend);

  if (!sysop_file(io, config, "HEADER2.TXT", "Using user defined HEADER2.TXT for headers.", &out,
                  &present, error)) {
    return false;
  }
  out += "\r\n";
  return lists->append_bytes(config.net_file("SUBS_.LST"), out);
}

bool footer(const RunIo& io, const Config& config, ListFiles* lists, std::string* error) {
  io.screen.status("Building footers...");
  std::string out;
  bool present = false;
  if (!sysop_file(io, config, "FOOTER.TXT", "Using user defined FOOTER.TXT for footers.", &out,
                  &present, error)) {
    return false;
  }
  return !present || lists->append_bytes(config.net_file("SUBS_.LST"), out);
}

}  // namespace qm
