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

// "@<node>" at `out`; returns the end.
char* put_node(char* out, uint16_t node) {
  *out++ = '@';
  return std::to_chars(out, out + 5, node).ptr;
}

// The same right-aligned in 6 columns ("%6s").
char* put_node_right(char* out, uint16_t node) {
  char buf[6];
  char* end = put_node(buf, node);
  out = std::fill_n(out, 6 - (end - buf), ' ');
  return std::copy(buf, end, out);
}

// Room for one node's entry in either grid at its longest ("@65535=-32768 "), with its
// share of the line breaks.
constexpr size_t kEntryRoom = 16;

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

  if (not_hosting_part) {
    status("Creating NOT Hosting report header...");
    title("\xC4", "\xB6 BBS's NOT Hosting Subs \xC7", 0, &bar);
    text += bar;
    text += "\r\n ";
  }
  std::vector<uint16_t> subset;
  int column = 0;
  int highest = 0;
  // Both grids and NO_HOST.NMM are laid out in place, in room for their longest entries,
  // and cut to what they hold.
  size_t used = text.size();
  text.resize(used + nodes * kEntryRoom + 8);
  char* out = text.data() + used;
  nmm.resize(options.no_host_mail ? nodes * sizeof "1@65535=0\r\n" : 0);
  char* mail = nmm.data();
  for (int i = 0; i < tables->node_count && i < kMaxNodes; ++i) {
    const noderec& n = tables->nodes[i];
    if (n.checked != 0) {
      if (n.checked > highest) highest = n.checked;
      continue;
    }
    if (not_hosting_part) {
      out = put_node_right(out, n.node);  // "%6s "
      *out++ = ' ';
    }
    if (options.no_host_mail) {
      *mail++ = '1';
      mail = put_node(mail, n.node);
      mail = std::copy_n("=0\r\n", 4, mail);
    }
    if (kudos && kudo_target(config, n.node)) {
      subset.push_back(n.node);
    }
    if (++column == kNotHostingPerLine) {
      column = 0;
      if (not_hosting_part) out = std::copy_n("\r\n ", 3, out);
    }
  }
  text.resize(static_cast<size_t>(out - text.data()));
  nmm.resize(static_cast<size_t>(mail - nmm.data()));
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
  used = text.size();
  text.resize(used + nodes * kEntryRoom + 8);
  out = text.data() + used;
  for (int i = 0; i < tables->node_count && i < kMaxNodes; ++i) {
    const noderec& n = tables->nodes[i];
    if (n.checked == 0) continue;
    tables->counters.listed_subs = static_cast<int16_t>(tables->counters.listed_subs + n.checked);
    if (hosting_part) {
      out = put_node_right(out, n.node);  // "%6s=%-2d "
      *out++ = '=';
      char* count = out;
      out = std::to_chars(out, out + 6, n.checked).ptr;
      if (out - count < 2) *out++ = ' ';
      *out++ = ' ';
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
      if (hosting_part) out = std::copy_n("\r\n ", 3, out);
    }
  }
  text.resize(static_cast<size_t>(out - text.data()));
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
