// The header of SUBS_.LST (title, dates, compiler, the sysop's HEADER1.TXT, the flag
// legend, HEADER2.TXT) and its footer, the sysop's FOOTER.TXT.
#include "listing/header_footer.h"

#include <cstdio>
#include <string>

#include "console/screen.h"
#include "include/quilmark.h"
#include "listing/layout.h"
#include "listing/list_file.h"
#include "platform/file_system.h"
#include "platform/log.h"

namespace qm {

namespace {

// A sysop file goes into the list as stored, but with the list's CR LF line ends (a file
// written on Linux has bare LFs) and without a byte-order mark. False when it is not there.
bool sysop_file(const Config& config, const char* name, const char* log_line, std::string* out) {
  const std::string path = config.net_file(name);
  if (!platform::file_exists(path)) return false;
  log_text(0, log_line);
  std::string bytes;
  if (!platform::read_text_file(path, &bytes)) {
    log_it(0, "Cannot read %s!", path.c_str());
    return false;
  }
  out->append(platform::crlf_line_ends(bytes));
  return true;
}

std::string date_line(const Config& config) {
  const std::string ping = config.net_file("SUB_.INF");
  platform::DateTime when;
  char buf[96];
  if (platform::file_exists(ping) && platform::file_date(ping, &when)) {
    std::snprintf(buf, sizeof buf, "Dated: %s  Ping: %2.2u/%2.2u/%2.2u  Version: %s",
                  date().c_str(), static_cast<unsigned>(when.month),
                  static_cast<unsigned>(when.day), static_cast<unsigned>(when.year % 100),
                  kVersion);
  } else {
    std::snprintf(buf, sizeof buf, "Dated: %s  Version: %s", date().c_str(), kVersion);
  }
  return buf;
}

}  // namespace

bool header(const Config& config, ListFiles* lists) {
  status("Building headers...");
  std::string text = center(config.network_name() + " Official SUBS.LST") + "\n";
  text += center(date_line(config)) + "\n";
  text += center("Compiled by " + config.sysop_name + " #1 @" + std::to_string(config.own_node()));
  text += "\n\n";
  std::string out = platform::to_dos_text(text);

  sysop_file(config, "HEADER1.TXT", "Using user defined HEADER1.TXT for headers.", &out);

  std::string legend;
  title("\xC4", "\xB6 Flags \xC7", 1, &legend);
  legend +=
      " A -  ASK..contact the host, certain restrictions may apply.\n"
      " R -  Means that the sub is Auto-Requestable ( > NET29.EXE).\n"
      " N -  Means the sub is set by the host for NETWORK VALIDATION\n"
      " G -  Means the sub is GATED from/to another network.\n"
      " T -  Means this sub does NOT allow TAGLINES\n";
  out += platform::to_dos_text(legend);

  sysop_file(config, "HEADER2.TXT", "Using user defined HEADER2.TXT for headers.", &out);
  out += "\r\n";
  return lists->append_bytes(config.net_file("SUBS_.LST"), out);
}

bool footer(const Config& config, ListFiles* lists) {
  status("Building footers...");
  std::string out;
  if (!sysop_file(config, "FOOTER.TXT", "Using user defined FOOTER.TXT for footers.", &out))
    return true;
  return lists->append_bytes(config.net_file("SUBS_.LST"), out);
}

}  // namespace qm
