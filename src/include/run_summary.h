// What a run did, gathered where each step already knows it, for the closing lines of the
// plain output, and the cause that a failed run names on standard error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

// The SSMs a run sends, by why they are sent.
enum class SsmKind {
  kFault,         // a record's fault, to its host
  kCongrats,      // to the node that hosts the most subs
  kThanks,        // to the nodes that host subs
  kInvitation,    // to the nodes that host none
  kReport,        // the run's counters, to the coordinator
  kNotice,        // the usage notice
  kAnnouncement,  // a new list went out, to every node
  kWarning,       // to the own sysop
};
inline constexpr size_t kSsmKinds = 8;

class RunSummary {
 public:
  // One SSM made for one node, and one made for a list of `nodes` nodes. Packets count
  // as sent only once they are handed over to P100.NET. `dir` names the network directory
  // of a packet for another network than the run's own (the usage notice's copy).
  void ssm_to(SsmKind kind, uint16_t node, const std::string& dir = "");
  void ssm_to_list(SsmKind kind, size_t nodes);
  void ping(size_t nodes);
  void list_file(size_t nodes);
  // What was made so far for `dir` ("" the run's own network) went to its P100.NET, or
  // was thrown away: all of it, or only what another network's directory was to get.
  void packets_handed_over(const std::string& dir = "");
  void packets_dropped();
  void packets_dropped(const std::string& dir);
  void published(std::string_view name);
  void exported(std::string_view folder) { exported_ = folder; }  // --export wrote its files
  void set_update(bool update) { update_ = update; }
  // The first cause set is the one reported.
  void set_cause(std::string_view text);
  const std::string& cause() const { return cause_; }

  // "Summary: errorlevel 0, an update run." and one line each for the SSMs, the ping,
  // the list packets and the published files; one more for the export, when there was one.
  std::vector<std::string> lines(int errorlevel) const;

 private:
  struct Sent {
    int messages = 0;
    std::vector<uint16_t> nodes;  // of one-node SSMs, with repeats
    size_t list_nodes = 0;        // of SSMs to a list
  };
  struct Packets {
    std::array<Sent, kSsmKinds> ssms{};
    int pings = 0;
    size_t ping_nodes = 0;
    int list_files = 0;
    size_t list_nodes = 0;
  };
  // "3 fault to 2 hosts, 1 usage notice to 1 host", or "" for none.
  static std::string ssm_text(const Packets& p);

  std::map<std::string, Packets> made_;  // not handed over yet, by directory ("" own)
  Packets sent_;
  std::vector<std::pair<std::string, Packets>> dropped_elsewhere_;  // by directory
  std::vector<std::string> published_;
  std::string exported_;
  bool update_ = false;
  std::string cause_;
};

}  // namespace qm
