// The global tables, option values and counters that the steps of a run share.
// One step fills a value and later steps read it; reset_globals() restores the
// start-of-run state (the run does it first, and so do the tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/quilmark.h"
#include "include/records.h"

namespace qm {

// Switch settings and run state.
extern int16_t censor;        // /V
extern int16_t headers;       // /H: 3 both report parts, 1 hosting, 2 not hosting, 0 none
extern int16_t ind_cat;       // current group file under /I
extern int16_t individual;    // /I
extern int16_t nmmail;        // /M
extern int16_t nc;            // this BBS is the coordinator or node 1
extern int16_t mem_chk;       // /K
extern int16_t day;           // /D
extern int16_t automode;      // /A, -1 when not given
extern int16_t ssm_day;       // /SSM
extern int16_t today;         // set by the schedule
extern int16_t slst_day;      // set by the schedule
extern int32_t error_to_log;  // /R mask
extern int32_t error_ssm;     // /E mask
extern int32_t reject;        // /O mask
extern int64_t clok;          // start of the run, seconds since 1970

// Counters for the report line.
extern int16_t descr_err;
extern int16_t categ_err;
extern int16_t dupes;
extern int16_t num_subs;
extern int16_t delsub;

// Configuration (filled by get_config).
extern configrec syscfg;
extern std::vector<net_networks_rec> nn;
extern int16_t net_num_max;
extern int16_t net_num;      // selected network, -1 when none
extern int16_t alt_net_num;  // -1 when none
extern uint16_t alt_node;
extern uint16_t nc_sys;    // coordinator's node, 0 when none found
extern char net_name[25];  // /N:name as typed
extern std::string
    net_dir;  // the selected network's directory, mapped for this system, ending in '/'
extern std::string gfiles_dir;  // syscfg.gfilesdir mapped, ending in '/'

// Category table, all of it from one reading of CATEG.NET.
extern char valid_categ[256];
extern int16_t hicat;
// A section of the list: a run of CATEG.NET lines with the same number.
struct CategorySection {
  int16_t number;
  std::string name;
};
extern std::vector<CategorySection> categ_sections;  // in file order

// Node table and record table.
extern noderec nr[kMaxNodes];
extern int16_t nr_num;
extern subs_inf_rec infr[kMaxRecords];
// Changes whenever the record table is loaded anew, so a step may keep an index of it.
extern uint32_t infr_generation;

// The own node in the selected network (sysnum), 0 when no network is selected.
uint16_t own_node();

void reset_globals();

}  // namespace qm
