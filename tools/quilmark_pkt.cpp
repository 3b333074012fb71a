// quilmark-pkt: lists the packets of P100.NET-style files, one line each, so that a sysop
// can see what a run will send before the network software carries it away.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "include/ascii.h"
#include "include/coding.h"
#include "include/records.h"
#include "netout/packets.h"
#include "platform/console.h"
#include "platform/real_file_system.h"
#include "run/dry_run.h"

namespace {

constexpr int kExitUsage = 64;
constexpr size_t kBriefNodes = 5;  // nodes shown of a list without -v

const char kUsage[] =
    "usage: quilmark-pkt [-v|--full] FILE...\n"
    "Lists the WWIV network packets in each FILE (such as NET/P100.NET), one per line.\n"
    "  -v, --full  show every node of each list and the whole text of every packet\n";

// Bytes from the packet or the command line never reach the terminal raw: control
// bytes (colour codes included) are shown as \xNN, and so are CP437 letters and box
// characters unless the locale takes UTF-8, which shows them as what they are.
void append_escaped(std::string* out, std::string_view s, bool quoted) {
  const bool utf8 = qm::platform::console_utf8();
  char hex[5];
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\' || (quoted && c == '"')) {
      out->push_back('\\');
      out->push_back(ch);
    } else if (c >= 0x20 && c < 0x7f) {
      out->push_back(ch);
    } else if (c >= 0x80 && utf8) {
      out->append(qm::platform::console_encode(std::string_view(&ch, 1)));
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out->append(hex);
    }
  }
}

std::string escaped(std::string_view s) {
  std::string out;
  append_escaped(&out, s, false);
  return out;
}

const char* type_name(uint16_t main_type) {
  switch (main_type) {
    case 9:
      return "sublist";
    case 15:
      return "ssm";
    case 20:
      return "ping";
    default:
      return nullptr;
  }
}

// "YYYY-MM-DD HH:MM:SS" of seconds since 1970, UTC (the civil date of a day count).
std::string utc_text(uint32_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  days += 719468;
  int64_t era = days / 146097;
  int64_t doe = days - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buf[32];
  std::snprintf(buf, sizeof buf,
                "%04" PRId64 "-%02" PRId64 "-%02" PRId64 " %02" PRId64 ":%02" PRId64 ":%02" PRId64,
                year, month, day, rest / 3600, rest / 60 % 60, rest % 60);
  return buf;
}

std::string describe(const qm::Packet& p, bool full) {
  const qm::net_header_rec& h = p.header;
  char buf[128];
  std::string line;
  std::snprintf(buf, sizeof buf, "%zu: %u/%u ", p.offset, h.main_type, h.minor_type);
  line += buf;
  if (const char* name = type_name(h.main_type)) {
    line += name;
  } else {
    std::snprintf(buf, sizeof buf, "type %u", h.main_type);
    line += buf;
  }
  std::snprintf(buf, sizeof buf, " from @%u #%u ", h.fromsys, h.fromuser);
  line += buf;
  if (h.list_len == 0) {
    std::snprintf(buf, sizeof buf, "to @%u #%u", h.tosys, h.touser);
    line += buf;
  } else {
    std::snprintf(buf, sizeof buf, "list %u:", h.list_len);
    line += buf;
    size_t shown = full ? p.nodes.size() : std::min(p.nodes.size(), kBriefNodes);
    for (size_t i = 0; i < shown; ++i) {
      std::snprintf(buf, sizeof buf, " @%u", p.nodes[i]);
      line += buf;
    }
    if (shown < p.nodes.size()) line += " ...";
  }
  // Every sub list carries the same date, whenever it was made: it says nothing of the run.
  const bool fixed = h.main_type == 9 && h.daten == qm::kSubListDaten;
  std::snprintf(buf, sizeof buf, ", %s%s, %" PRIu32 " bytes", utc_text(h.daten).c_str(),
                fixed ? " (fixed for sub lists)" : "", h.length);
  line += buf;
  if (!full) {
    if (h.main_type == 15) {
      line += ": \"";
      append_escaped(&line, p.text, true);
      line += '"';
    }
    line += '\n';
    return line;
  }
  // The whole text below the line, one text line per line (CR LF ends a line; any other
  // control byte, a lone LF included, stays visible as \xNN).
  line += '\n';
  std::string_view text = p.text;
  while (!text.empty()) {
    size_t end = text.find("\r\n");
    line += "    | ";
    append_escaped(&line, text.substr(0, end), false);
    line += '\n';
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
  }
  return line;
}

// WWIV's main types are small numbers, so a real header has a zero high byte there; a
// text file (a SUBS.LST given by mistake) has two letters. Only the first header is
// judged: after one whole packet the file is a packet file that was cut.
bool first_header_impossible(std::string_view bytes) {
  constexpr size_t kMainType = 8;  // its offset in the header
  if (bytes.size() < kMainType + 2) return false;
  const uint16_t main_type = qm::decode_fixed16(bytes.data() + kMainType);
  return main_type == 0 || main_type > 255;
}

// A preview of a dry run that would send nothing holds no P100.NET.
bool in_dry_run_preview(qm::platform::FileSystem& fs, const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (!qm::equal_ignoring_case(name, "P100.NET")) return false;
  const std::string dir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  return qm::is_preview_folder(fs, dir);
}

// Lists one file: 0, 1 when it cannot be read, 2 when it holds no whole packets.
int list_file(qm::platform::FileSystem& fs, const char* file, bool full) {
  const std::string name = escaped(file);
  std::string bytes;
  if (!fs.read_file(file, &bytes)) {
    if (!fs.file_exists(file) && in_dry_run_preview(fs, file)) {
      std::printf("%s holds no packets: the dry run sends nothing.\n", name.c_str());
      return 0;
    }
    std::fprintf(stderr, "quilmark-pkt: %s: %s\n", name.c_str(),
                 fs.file_exists(file) ? "cannot read the file" : "no such file");
    return 1;
  }
  if (first_header_impossible(bytes)) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "quilmark-pkt: %s: not a packet file (its first bytes are no packet header)\n",
                 name.c_str());
    return 2;
  }

  // The packets in front of a damaged one are still shown: they are whole and would
  // be carried away as they are.
  std::vector<qm::Packet> packets;
  std::string error;
  bool ok = qm::decode_packets(bytes, &packets, &error);
  for (const qm::Packet& p : packets)
    std::fputs(describe(p, full).c_str(), stdout);
  if (ok && packets.empty()) std::printf("%s holds no packets.\n", name.c_str());
  std::fflush(stdout);
  if (!ok) {
    std::fprintf(stderr, "quilmark-pkt: %s: %s\n", name.c_str(), escaped(error).c_str());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool full = false;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-v" || a == "--full") {
      full = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "quilmark-pkt: unknown option %s\n%s", escaped(a).c_str(), kUsage);
      return kExitUsage;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }

  // Of several files, each gets a heading, and the worst outcome is the exit status.
  qm::platform::RealFileSystem disk;
  int status = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files.size() > 1) {
      std::printf("%s==> %s <==\n", i == 0 ? "" : "\n", escaped(files[i]).c_str());
      std::fflush(stdout);
    }
    status = std::max(status, list_file(disk, files[i], full));
  }
  return status;
}
