// The command-line switches: the run values that live only during a run, and the
// parser that fills them and the option globals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/numbers.h"

namespace qm {

struct RunValues {
  int16_t send = -2;        // -2 no /SEND, -1 all list files, else the first number
  int16_t send_end = 0;     // last number of a /SEND range, 0 when none
  int16_t extrn_netup = 0;  // bare /N: run QUILMARK.CMD instead of the built-in sending
  int16_t ssmup = 1;        // /U sets 0: no announcement
  int16_t nodelist = 0;     // /L 1, /L- 2
  int16_t nc_ssm = 1;       // 0 suppresses the usage notice
  int16_t nc_ssm_out = 0;
  int16_t changes = 0;         // /G
  int16_t misc_cat = -1;       // /C
  int16_t all_ssm_always = 0;  // /S
  int16_t all_ssm = 0;
  int16_t help = 0;
  int16_t match = 0;  // 1 update run, 0 not due, -1 already updated today
  int16_t infr_db = 0;
  int16_t badnodes = 0;
  bool net_name_given = false;  // /N:name seen (an empty name counts as none)
};

// Parses `args` (without the program name) into `rv` and the option globals, and
// builds the command-line text (every argument and a blank, at most 80 characters).
// An argument is cut at 99 characters and a network name at 24; "--help" as the
// first argument stands for "/?". "--screen" and "--no-screen" are passed over. An
// argument that looks mistyped (a number without its colon, a leading "-", a letter that
// is no switch) is read as ever, with a warning.
void parse_switches(const std::vector<std::string>& args, RunValues* rv, std::string* cmdline);

}  // namespace qm
