// The switch settings of one run, as parse_switches returns them. The run adjusts a few
// before the steps that read them (the schedule's overrides, /V without VULGAR.TXT).
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// /H: which parts of the hosting report the list holds.
enum class ReportParts : int16_t { kNone, kHosting, kNotHosting, kBoth };
// /G: which of the sections of recently added and deleted subs the list holds.
enum class ChangeSections : int16_t { kBoth, kNeither, kDeletedOnly, kAddedOnly };
// /L: the node list NODELIST.TXT.
enum class NodeList : int16_t { kNone, kWrite, kWriteAndStop };
// /S: the kudo SSMs to every host.
enum class Kudos : int16_t { kNone, kEveryRun, kUpdateRuns };

inline bool lists_added(ChangeSections c) {
  return c == ChangeSections::kBoth || c == ChangeSections::kAddedOnly;
}
inline bool lists_deleted(ChangeSections c) {
  return c == ChangeSections::kBoth || c == ChangeSections::kDeletedOnly;
}

// /SEND: not given; every list file. Any other value is the first (or only) list number.
inline constexpr int16_t kNoSend = -2;
inline constexpr int16_t kSendAll = -1;

struct Options {
  // What each fault kind does, by its fault bit: logged (/R), sent to the host (/E),
  // left out of the list (/O).
  int32_t log_mask = 0;
  int32_t ssm_mask = 0;
  int32_t reject_mask = 0;

  bool censor = false;                       // /V: censor vulgar words in the list
  ReportParts headers = ReportParts::kBoth;  // /H none, /H+ hosting, /H- not hosting
  int16_t individual = 0;      // /I: 0 one list, 1 a file per category, n >= 2 n categories a
                               // file, negative (/I+) files of bounded size
  bool no_host_mail = false;   // /M: write NO_HOST.NMM
  bool memory_report = false;  // /K: free-memory figures on every log line, environment listing
  int16_t update_day = 0;      // /D: update on this day of the month, 0 when not given
  int16_t update_age = -1;     // /A: update when SUBS.LST is this many days old, -1 not given
  int16_t ssm_day = 0;         // /SSM: error SSMs only on this day, 0 every day
  int16_t send = kNoSend;      // /SEND: kNoSend, kSendAll, else the first number
  int16_t send_end = 0;        // last number of a /SEND range, 0 when none
  bool external_send = false;  // bare /N: run QUILMARK.CMD instead of the built-in sending
  bool announce = true;        // /U: no announcement SSM
  NodeList nodelist = NodeList::kNone;             // /L write it, /L- and stop after it
  bool usage_notice = true;                        // /B: no usage notice to the coordinator
  ChangeSections changes = ChangeSections::kBoth;  // /G neither, /G+ deleted, /G- added
  int16_t misc_cat = -1;       // /C: where subs of no valid category go (-1 own section)
  Kudos kudos = Kudos::kNone;  // /S: every run, /S- on update runs only
  bool help = false;           // an unknown switch or /?

  bool accept_drop = false;  // --accept-drop: publish an update the collapse check holds

  std::string net_name;         // /N:name as typed, at most 24 characters
  bool net_name_given = false;  // an empty name counts as none
  std::string command_line;     // every argument and a blank, at most 80 characters

  bool operator==(const Options&) const = default;
};

}  // namespace qm
