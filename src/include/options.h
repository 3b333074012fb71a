// The switch settings of one run, as parse_switches returns them. The run adjusts a few
// before the steps that read them (the schedule's overrides, /V without VULGAR.TXT).
#pragma once

#include <cstdint>
#include <string>

namespace qm {

struct Options {
  // What each fault kind does, by its fault bit: logged (/R), sent to the host (/E),
  // left out of the list (/O).
  int32_t log_mask = 0;
  int32_t ssm_mask = 0;
  int32_t reject_mask = 0;

  int16_t censor = 0;         // /V: censor vulgar words in the list
  int16_t headers = 3;        // /H: 3 both report parts, 1 hosting, 2 not hosting, 0 none
  int16_t individual = 0;     // /I: 0 one list, 1 a file per category, n >= 2 n categories a
                              // file, negative (/I+) files of bounded size
  int16_t no_host_mail = 0;   // /M: write NO_HOST.NMM
  int16_t memory_report = 0;  // /K: free-memory figures on every log line, environment listing
  int16_t update_day = 0;     // /D: update on this day of the month, 0 when not given
  int16_t update_age = -1;    // /A: update when SUBS.LST is this many days old, -1 not given
  int16_t ssm_day = 0;        // /SSM: error SSMs only on this day, 0 every day
  int16_t send = -2;          // /SEND: -2 not given, -1 all list files, else the first number
  int16_t send_end = 0;       // last number of a /SEND range, 0 when none
  int16_t external_send = 0;  // bare /N: run QUILMARK.CMD instead of the built-in sending
  int16_t announce = 1;       // /U sets 0: no announcement SSM
  int16_t nodelist = 0;       // /L 1 (write NODELIST.TXT), /L- 2 (stop after the node list)
  int16_t usage_notice = 1;   // /B sets 0: no usage notice to the coordinator
  int16_t changes = 0;        // /G: 1 no added/deleted sections, 2 only deleted, 3 only added
  int16_t misc_cat = -1;      // /C: where subs of no valid category go (-1 own section)
  int16_t kudos = 0;          // /S: 1 kudo SSMs every run, 2 on update runs only
  int16_t help = 0;           // an unknown switch or /?

  bool accept_drop = false;  // --accept-drop: publish an update the collapse check holds

  std::string net_name;         // /N:name as typed, at most 24 characters
  bool net_name_given = false;  // an empty name counts as none
  std::string command_line;     // every argument and a blank, at most 80 characters

  bool operator==(const Options&) const = default;
};

}  // namespace qm
