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
#include "include/run_io.h"
#include "listing/layout.h"
#include "listing/list_files.h"
#include "netout/messenger.h"
#include "platform/file_system.h"
#include "platform/log.h"

namespace qm {

namespace {

// "@<node>" at `out`; returns the end.
char* put_node(char* out, uint16_t node) {
  *out++ = '@';
  return std::to_chars(out, out + 5, node).ptr;
}

// The same right-aligned in 6 columns ("%6s"): the digits from the last column back.
char* put_node_right(char* out, uint16_t node) {
  char* p = out + 6;
  unsigned v = node;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  *--p = '@';
  while (p != out)
    *--p = ' ';
  return out + 6;
}

// Bytes laid out on the stack and appended to a text a few hundred at a time: a string
// append for each of thousands of entries cost more than the entries.
class Batch {
 public:
  explicit Batch(std::string* text) : text_(text) {}

  // Where the next `n` bytes (at most a batch) go; advance() past them.
  char* room(size_t n) {
    if (static_cast<size_t>(buf_ + sizeof buf_ - at_) < n) flush();
    return at_;
  }
  void advance(char* to) { at_ = to; }
  // Appends what is laid out; before the text is used.
  void flush() {
    text_->append(buf_, static_cast<size_t>(at_ - buf_));
    at_ = buf_;
  }

 private:
  std::string* text_;
  char buf_[512];
  char* at_ = buf_;
};

// Room for one node's entry in either grid at its longest ("@65535=-32768 "), or in
// NO_HOST.NMM, with a line break after it.
constexpr size_t kEntryRoom = 16 + 3;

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

bool report(const RunIo& io, const Options& options, const Config& config, Tables* tables,
            bool kudos, Messenger* messenger, ListFiles* lists) {
  const bool not_hosting_part =
      options.headers == ReportParts::kNotHosting || options.headers == ReportParts::kBoth;
  const bool hosting_part =
      options.headers == ReportParts::kHosting || options.headers == ReportParts::kBoth;
  const std::string& name = config.net_name;
  const std::string nmm_path = config.gfiles_file("NO_HOST.NMM");
  if (options.no_host_mail) io.log.line("Creating %s.", nmm_path.c_str());
  if (options.headers == ReportParts::kNone) io.log.text("Not using status headers.");

  // Built with CR LF line ends in place, as DOS text mode would write them: none of the
  // texts holds a line feed of its own.
  std::string text;
  std::string nmm;
  std::string bar;
  const size_t nodes = static_cast<size_t>(std::max<int>(tables->node_count, 0));
  text.reserve(nodes * 10 + 512);
  if (options.no_host_mail) nmm.reserve(nodes * 11);

  if (not_hosting_part) {
    io.screen.status("Creating NOT Hosting report header...");
    title("\xC4", "\xB6 BBS's NOT Hosting Subs \xC7", 0, &bar);
    text += bar;
    text += "\r\n ";
  }
  std::vector<uint16_t> subset;
  int column = 0;
  int highest = 0;
  Batch grid(&text), mail(&nmm);
  for (int i = 0; i < tables->node_count && i < kMaxNodes; ++i) {
    const noderec& n = tables->nodes[i];
    if (n.checked != 0) {
      if (n.checked > highest) highest = n.checked;
      continue;
    }
    if (not_hosting_part) {
      char* p = put_node_right(grid.room(kEntryRoom), n.node);  // "%6s "
      *p++ = ' ';
      grid.advance(p);
    }
    if (options.no_host_mail) {
      char* p = mail.room(kEntryRoom);
      *p++ = '1';
      p = put_node(p, n.node);
      mail.advance(std::copy_n("=0\r\n", 4, p));
    }
    if (kudos && kudo_target(config, n.node)) {
      subset.push_back(n.node);
    }
    if (++column == kNotHostingPerLine) {
      column = 0;
      if (not_hosting_part) grid.advance(std::copy_n("\r\n ", 3, grid.room(3)));
    }
  }
  grid.flush();
  mail.flush();
  send_to_subset(messenger, subset,
                 "\x03"
                 "6You should consider hosting some " +
                     name + " subs....",
                 SsmKind::kInvitation);
  if (not_hosting_part) text += "\r\n\r\n";

  if (hosting_part) {
    io.screen.status("Creating Hosting report header...");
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
      char* p = put_node_right(grid.room(kEntryRoom), n.node);  // "%6s=%-2d "
      *p++ = '=';
      char* count = p;
      p = std::to_chars(p, p + 6, n.checked).ptr;
      if (p - count < 2) *p++ = ' ';
      *p++ = ' ';
      grid.advance(p);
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
      if (hosting_part) grid.advance(std::copy_n("\r\n ", 3, grid.room(3)));
    }
  }
  grid.flush();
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

  if (options.no_host_mail && !io.fs.write_file(nmm_path, nmm))
    io.log.line("Cannot write %s!", nmm_path.c_str());
  return text.empty() || lists->append_bytes(config.net_file("SUBS_.LST"), text);
}

}  // namespace qm
