// Storage and start values of the shared globals.
#include "include/globals.h"

#include <cstring>

#include "platform/file_system.h"

namespace qm {

int16_t censor, headers, ind_cat, individual, nmmail, nc, mem_chk, day, automode, ssm_day, today,
    slst_day;
int32_t error_to_log, error_ssm, reject;
int64_t clok;
int16_t descr_err, categ_err, dupes, num_subs, delsub;
configrec syscfg;
std::vector<net_networks_rec> nn;
int16_t net_num_max, net_num, alt_net_num;
uint16_t alt_node, nc_sys;
char net_name[25];
std::string net_dir, gfiles_dir;
char valid_categ[256];
int16_t hicat;
std::vector<CategorySection> categ_sections;
noderec nr[kMaxNodes];
int16_t nr_num;
subs_inf_rec infr[kMaxRecords];
uint32_t infr_generation;

uint16_t own_node() {
  if (net_num < 0 || static_cast<size_t>(net_num) >= nn.size()) return 0;
  return nn[net_num].sysnum;
}

void reset_globals() {
  // A run decides afresh which of two case variants of a file it uses.
  platform::forget_case_variants();
  censor = 0;
  headers = 3;
  ind_cat = 1;
  individual = 0;
  nmmail = 0;
  nc = 0;
  mem_chk = 0;
  day = 0;
  automode = -1;
  ssm_day = 0;
  today = 0;
  slst_day = 0;
  error_to_log = error_ssm = reject = 0;
  clok = 0;
  descr_err = categ_err = dupes = num_subs = delsub = 0;
  syscfg = configrec{};
  nn.clear();
  net_num_max = 0;
  net_num = -1;
  alt_net_num = -1;
  alt_node = 0;
  nc_sys = 0;
  std::memset(net_name, 0, sizeof net_name);
  net_dir.clear();
  gfiles_dir.clear();
  std::memset(valid_categ, 0, sizeof valid_categ);
  hicat = 0;
  categ_sections.clear();
  // Static storage starts out as the tables are reset to. Clearing them at the first reset
  // would fault in all of their 440 KB for a run that may use a few pages of it.
  static bool tables_written = false;
  if (tables_written) {
    for (auto& n : nr)
      n = noderec{};
    for (auto& r : infr)
      r = subs_inf_rec{};
  }
  tables_written = true;
  nr_num = 0;
  ++infr_generation;
}

}  // namespace qm
