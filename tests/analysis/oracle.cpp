// The reference walk. It shares only the senders, the log and the two word-level
// helpers (parse_vulgar_words, replace_vulgarity) with the code under test.
#include "analysis/oracle.h"

#include <cstring>
#include <string>

#include "analysis/vulgarity.h"
#include "include/globals.h"
#include "inputs/config.h"
#include "netout/ssm.h"
#include "platform/file_system.h"
#include "run/log.h"

namespace qm::analysis_test {

namespace {

bool has(int32_t mask, uint32_t bit) {
  return (static_cast<uint32_t>(mask) & bit) != 0;
}
bool any(uint32_t bit) {
  return has(error_ssm, bit) || has(error_to_log, bit) || has(reject, bit);
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

bool iequal(const char* a, const char* b) {
  return upper(a) == upper(b);
}

bool day_ok() {
  return ssm_day == 0 || (ssm_day == today && day != 0) || (ssm_day == slst_day && automode >= 0);
}

std::string note() {
  return std::string(std::strlen(net_name) + 2, ' ') +
         "This sub was omitted from the current SUBS.LST";
}

void vulgarity_check(subs_inf_rec* r) {
  std::string bytes;
  if (!platform::file_exists(gfiles_file("VULGAR.TXT"))) return;
  platform::read_file(gfiles_file("VULGAR.TXT"), &bytes);
  for (const std::string& listed : parse_vulgar_words(bytes)) {
    std::string copy = r->desc;
    if (copy.empty()) continue;
    std::string word = upper(listed);
    copy = upper(copy);
    if (copy.find(word) == std::string::npos) continue;
    if (censor == 1) {
      replace_vulgarity(&copy, word);
      std::strcpy(r->desc, copy.c_str());
    }
    std::string msg = std::string("Vulgarity was detected in type ") + r->type + " hosted by @" +
                      std::to_string(r->node) + ".";
    r->reject |= 16;
    if (has(error_to_log, 16)) log_text(0, msg);
    if (has(error_ssm, 16) && day_ok()) {
      ssm1(1, r->node, msg);
      if (has(reject, 16)) ssm(1, r->node, note(), net_num);
    }
  }
}

}  // namespace

int oracle_invalid_nodes(int i) {
  int count = 0;
  uint16_t last = 0;
  for (int k = 0; k < i; ++k) {
    subs_inf_rec& r = infr[k];
    bool found = false;
    for (int j = 0; j < nr_num; ++j)
      found = found || nr[j].node == r.node;
    if (r.newline == 2 || found) {
      r.reject = 0;
      continue;
    }
    r.reject = 1;
    ++count;
    if (has(error_to_log, 1) && r.node != last) {
      log_text(0, "@" + std::to_string(r.node) + " is not a valid " + net_name + " node!");
      last = r.node;
    }
  }
  return count;
}

void oracle_analyze_infr(int i) {
  if (i == 0) return;
  if (has(reject, 16)) censor = 0;
  for (int k = 0; k < i; ++k) {
    subs_inf_rec& r = infr[k];
    if (r.newline == 2) continue;
    if (any(2) || any(4)) {
      // Each check reports at most 16 of a record's pairs; a log line tells of the rest.
      int type_pairs = 0, desc_pairs = 0;
      auto reportable = [&](int* pairs, uint32_t bit) {
        if (++*pairs <= 16) return true;
        if (*pairs == 17 && has(error_to_log, bit)) {
          log_text(0, std::string("Further duplicates of type ") + r.type + " are not reported.");
        }
        return false;
      };
      for (int n = k + 1; n < i; ++n) {
        subs_inf_rec& q = infr[n];
        if (any(2) && iequal(r.type, q.type) && r.node != q.node) {
          ++dupes;
          std::string msg = std::string("Duplicate SubType ") + r.type + " found with @" +
                            std::to_string(r.node) + " & @" + std::to_string(q.node) + ".";
          q.reject |= 2;
          if (reportable(&type_pairs, 2)) {
            if (has(error_to_log, 2)) log_text(0, msg);
            if (has(error_ssm, 2) && day_ok()) {
              ssm1(1, q.node, msg);
              ssm1(1, r.node, msg);
              if (has(reject, 2)) {
                ssm(1, q.node, note(), net_num);
                ssm(1, r.node, note(), net_num);
              }
            }
          }
        }
        if (any(4) && r.desc[0] && q.desc[0] && iequal(r.desc, q.desc)) {
          ++dupes;
          std::string msg =
              iequal(r.type, q.type)
                  ? std::string("Sub type ") + r.type + " has a duplicate description."
                  : std::string("Sub type ") + r.type + " has the same description as type " +
                        q.type + ".";
          q.reject |= 4;
          if (!reportable(&desc_pairs, 4)) continue;
          if (has(error_to_log, 4)) log_text(0, msg);
          if (has(error_ssm, 4) && day_ok()) {
            ssm1(1, r.node, msg);
            if (has(reject, 4)) ssm(1, r.node, note(), net_num);
          }
        }
      }
    }
    if (any(32) && (r.categ <= 0 || r.categ > hicat)) {
      std::string msg = std::string("Auto-Info(#) ") + (r.categ <= 0 ? "missing" : "invalid") +
                        " for SubType " + r.type + "!!";
      if (has(error_to_log, 32)) log_text(0, msg);
      ++categ_err;
      if (has(error_ssm, 32) && day_ok()) {
        ssm1(1, r.node, msg);
        if (has(reject, 32)) ssm(1, r.node, note(), net_num);
      }
    }
    if (any(8) && std::strlen(r.desc) <= 1) {
      std::string msg = std::string("Description missing (Opt O) for SubType ") + r.type + "!!";
      r.reject |= 8;
      if (has(error_to_log, 8)) log_text(0, msg);
      ++descr_err;
      if (has(error_ssm, 8) && day_ok()) {
        ssm1(1, r.node, msg);
        if (has(reject, 8)) ssm(1, r.node, note(), net_num);
      }
    }
    if (any(16) || censor) vulgarity_check(&r);
  }
}

void oracle_count_subs_per_node(int infr_db) {
  for (int k = 0; k < infr_db; ++k) {
    for (int j = 0; j < nr_num; ++j) {
      if (nr[j].node == infr[k].node && infr[k].newline != 2 &&
          (infr[k].reject & static_cast<uint32_t>(reject)) == 0) {
        ++nr[j].checked;
      }
    }
  }
}

}  // namespace qm::analysis_test
