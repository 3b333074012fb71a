// The run summary: counts noted by the steps as they send and publish, told back as
// a few plain lines.
#include "include/run_summary.h"

#include <algorithm>

namespace qm {

namespace {

// Indexed by the value of SsmKind, so the names must stand in the order of the enumerators; a kind
// without a name here would leave a null pointer for ssm_text.
constexpr const char* kKindNames[kSsmKinds] = {
    "fault",  "congratulation", "thank-you",    "hosting invitation",
    "report", "usage notice",   "announcement", "warning",
};

std::string count_of(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void RunSummary::ssm_to(SsmKind kind, uint16_t node, const std::string& dir) {
  // The first SSM for a directory creates its entry, and the counts wait there until a handover or
  // a drop removes it.
  Sent& s = made_[dir].ssms[static_cast<size_t>(kind)];
  ++s.messages;
  s.nodes.push_back(node);
}

void RunSummary::ssm_to_list(SsmKind kind, size_t nodes) {
  Sent& s = made_[""].ssms[static_cast<size_t>(kind)];
  ++s.messages;
  // A list gives only its size, so nodes can't be matched between lists: two lists of 5 nodes
  // count as 10 hosts, even if they are the same ones.
  s.list_nodes += nodes;
}

void RunSummary::ping(size_t nodes) {
  Packets& made = made_[""];
  ++made.pings;
  // The widest ping counts, not the sum: pings to 40 and then 38 nodes are told as 2 packets to 40
  // nodes.
  made.ping_nodes = std::max(made.ping_nodes, nodes);
}

void RunSummary::list_file(size_t nodes) {
  Packets& made = made_[""];
  ++made.list_files;
  made.list_nodes = std::max(made.list_nodes, nodes);
}

void RunSummary::packets_handed_over(const std::string& dir) {
  auto it = made_.find(dir);
  if (it == made_.end()) return;
  const Packets& from = it->second;
  for (size_t k = 0; k < kSsmKinds; ++k) {
    Sent& to = sent_.ssms[k];
    to.messages += from.ssms[k].messages;
    // Repeats are kept, as ssm_text removes them over all handovers together: a node written to in
    // two of them is one host.
    to.nodes.insert(to.nodes.end(), from.ssms[k].nodes.begin(), from.ssms[k].nodes.end());
    to.list_nodes += from.ssms[k].list_nodes;
  }
  sent_.pings += from.pings;
  sent_.ping_nodes = std::max(sent_.ping_nodes, from.ping_nodes);
  sent_.list_files += from.list_files;
  sent_.list_nodes = std::max(sent_.list_nodes, from.list_nodes);
  // This comes last because `from` refers into the entry. With it gone, a second call for the same
  // directory adds nothing.
  made_.erase(it);
}

void RunSummary::packets_dropped() {
  // Empties every directory's counts and, unlike the overload for one directory, leaves no "Not
  // sent to" line.
  made_.clear();
}

void RunSummary::packets_dropped(const std::string& dir) {
  auto it = made_.find(dir);
  if (it == made_.end()) return;
  dropped_elsewhere_.emplace_back(dir, it->second);
  made_.erase(it);
}

void RunSummary::published(std::string_view name) {
  published_.emplace_back(name);
}

void RunSummary::set_cause(std::string_view text) {
  if (cause_.empty()) cause_ = text;
}

std::string RunSummary::ssm_text(const Packets& p) {
  std::string ssms;
  for (size_t k = 0; k < kSsmKinds; ++k) {
    const Sent& s = p.ssms[k];
    if (s.messages == 0) continue;
    std::vector<uint16_t> nodes = s.nodes;
    // std::unique only drops neighbours that are equal, hence the sort, done on a copy because `p`
    // is const. Fault SSMs to nodes 7, 3 and 7 give "3 fault to 2 hosts".
    std::sort(nodes.begin(), nodes.end());
    const size_t hosts =
        static_cast<size_t>(std::unique(nodes.begin(), nodes.end()) - nodes.begin()) + s.list_nodes;
    if (!ssms.empty()) ssms += ", ";
    ssms += std::to_string(s.messages) + " " + kKindNames[k] + " to " +
            count_of(hosts, "host", "hosts");
  }
  return ssms;
}

std::vector<std::string> RunSummary::lines(int errorlevel) const {
  std::vector<std::string> out;
  out.push_back("Summary: errorlevel " + std::to_string(errorlevel) +
                (update_ ? ", an update run." : ", no update."));

  // Only what was handed over is told here; counts still in made_ don't show up in any line.
  const std::string ssms = ssm_text(sent_);
  out.push_back("SSMs sent: " + (ssms.empty() ? std::string("none") : ssms) + ".");
  for (const auto& [dir, packets] : dropped_elsewhere_)
    out.push_back("Not sent to " + dir + ": " + ssm_text(packets) + ".");

  out.push_back(sent_.pings == 0
                    ? std::string("Ping: none.")
                    : "Ping: " + count_of(static_cast<size_t>(sent_.pings), "packet", "packets") +
                          " to " + count_of(sent_.ping_nodes, "node", "nodes") + ".");
  out.push_back(
      sent_.list_files == 0
          ? std::string("List packets: none.")
          : "List packets: " + count_of(static_cast<size_t>(sent_.list_files), "file", "files") +
                " to " + count_of(sent_.list_nodes, "node", "nodes") + ".");

  std::string files;
  for (const std::string& name : published_)
    files += (files.empty() ? "" : ", ") + name;
  out.push_back("Published: " + (files.empty() ? std::string("nothing") : files) + ".");
  if (!exported_.empty())
    out.push_back("Exported: " + exported_ + " (subs.json, subs.html, subs.na).");
  return out;
}

}  // namespace qm
