// The hosting report of SUBS_.LST: the grid of nodes hosting no sub, the grid of
// hosting nodes with their counts and the total; NO_HOST.NMM and the kudo SSMs.
#include "listing/hosting_report.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "listing/layout.h"
#include "listing/list_file.h"
#include "netout/ssm.h"
#include "platform/file_system.h"
#include "platform/log.h"

namespace qm {

namespace {

// "@<node>", written into `buf` without a string for each of thousands of nodes.
std::string_view at_node(char (&buf)[8], uint16_t node) {
  char* p = buf + sizeof buf;
  unsigned v = node;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  *--p = '@';
  return std::string_view(p, static_cast<size_t>(buf + sizeof buf - p));
}

// `s` right-aligned in `width` columns ("%6s").
void append_right(std::string* out, std::string_view s, size_t width) {
  if (s.size() < width) out->append(width - s.size(), ' ');
  out->append(s);
}

constexpr int kNotHostingPerLine = 11;
constexpr int kHostingPerLine = 7;

bool kudo_target(const Config& config, uint16_t node) {
  return node != config.own_node() && node != config.coordinator;
}

void send_to_subset(Messenger* m, const std::vector<uint16_t>& subset, const std::string& text,
                    SsmKind kind) {
  if (!subset.empty()) m->send_ssm_all(text, &subset, kind);
}

}  // namespace

bool report(const Options& options, const Config& config, Tables* tables, bool kudos,
            Messenger* messenger, ListFiles* lists) {
  const bool not_hosting_part = options.headers == 2 || options.headers == 3;
  const bool hosting_part = options.headers == 1 || options.headers == 3;
  const std::string& name = config.net_name;
  const std::string nmm_path = config.gfiles_file("NO_HOST.NMM");
  if (options.no_host_mail) log_it(0, "Creating %s.", nmm_path.c_str());
  if (options.headers == 0) log_text(0, "Not using status headers.");

  // Built with CR LF line ends in place, as DOS text mode would write them: none of the
  // texts holds a line feed of its own.
  std::string text;
  std::string nmm;
  std::string bar;
  const size_t nodes = static_cast<size_t>(std::max<int>(tables->node_count, 0));
  text.reserve(nodes * 10 + 512);
  if (options.no_host_mail) nmm.reserve(nodes * 11);

  if (not_hosting_part) {
    status("Creating NOT Hosting report header...");
    title("\xC4", "\xB6 BBS's NOT Hosting Subs \xC7", 0, &bar);
    text += bar;
    text += "\r\n ";
  }
  std::vector<uint16_t> subset;
  int column = 0;
  int highest = 0;
  for (int i = 0; i < tables->node_count && i < kMaxNodes; ++i) {
    const noderec& n = tables->nodes[i];
    if (n.checked != 0) {
      if (n.checked > highest) highest = n.checked;
      continue;
    }
    char buf[8];
    const std::string_view at = at_node(buf, n.node);
    if (not_hosting_part) {
      append_right(&text, at, 6);  // "%6s "
      text += ' ';
    }
    if (options.no_host_mail) {
      nmm += '1';
      nmm += at;
      nmm += "=0\r\n";
    }
    if (kudos && kudo_target(config, n.node)) {
      subset.push_back(n.node);
    }
    if (++column == kNotHostingPerLine) {
      column = 0;
      if (not_hosting_part) text += "\r\n ";
    }
  }
  send_to_subset(messenger, subset,
                 "\x03"
                 "6You should consider hosting some " +
                     name + " subs....",
                 SsmKind::kInvitation);
  if (not_hosting_part) text += "\r\n\r\n";

  if (hosting_part) {
    status("Creating Hosting report header...");
    title("\xC4", "\xB6 BBS's Hosting Subs \xC7", 0, &bar);
    text += bar;
    text += "\r\n ";
  }
  subset.clear();
  column = 0;
  const std::string congrats =
      "\x03"
      "2You host the MOST subs in " +
      name +
      ", \x03"
      "6CONGRATS\x03"
      "2!!!";
  for (int i = 0; i < tables->node_count && i < kMaxNodes; ++i) {
    const noderec& n = tables->nodes[i];
    if (n.checked == 0) continue;
    tables->counters.listed_subs = static_cast<int16_t>(tables->counters.listed_subs + n.checked);
    if (hosting_part) {
      char buf[8];
      append_right(&text, at_node(buf, n.node), 6);  // "%6s=%-2d "
      char count[8];
      char* end = std::to_chars(count, count + sizeof count, n.checked).ptr;
      if (end - count < 2) *end++ = ' ';
      *end++ = ' ';
      text += '=';
      text.append(count, static_cast<size_t>(end - count));
    }
    if (kudos && kudo_target(config, n.node)) {
      if (n.checked >= 2) {
        subset.push_back(n.node);
      }
      if (n.checked >= highest) {
        messenger->ssm(1, n.node, congrats, config.net_index, SsmKind::kCongrats);
      }
    }
    if (++column == kHostingPerLine) {
      column = 0;
      if (hosting_part) text += "\r\n ";
    }
  }
  send_to_subset(messenger, subset,
                 "\x03"
                 "4Thank you for promoting " +
                     name + " by hosting subs!",
                 SsmKind::kThanks);
  if (hosting_part) {
    title(" ", "{ Total Subs=" + std::to_string(tables->counters.listed_subs) + " }", 0, &bar);
    text += "\r\n";
    text += bar;
    text += "\r\n";
  }

  if (options.no_host_mail && !platform::write_file(nmm_path, nmm))
    log_it(0, "Cannot write %s!", nmm_path.c_str());
  return text.empty() || lists->append_bytes(config.net_file("SUBS_.LST"), text);
}

}  // namespace qm
