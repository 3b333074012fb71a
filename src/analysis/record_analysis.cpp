// The record checks. Pairs of records with the same type or description are found
// through indexes of case-folded keys, visited in the order of a walk over every later
// record, so marks, counters, log lines and SSMs come out as that walk gives them.
#include "analysis/record_analysis.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/vulgarity.h"
#include "console/screen.h"
#include "include/globals.h"
#include "include/quilmark.h"
#include "netout/ssm.h"
#include "run/log.h"

namespace qm {

namespace {

std::string folded(std::string_view s) {
  std::string out(s);
  to_capitals(&out);
  return out;
}

void add_dupe() {
  dupes = static_cast<int16_t>(dupes + 1);
}

// Records grouped by a key: each group is the ascending list of its indices, and each
// record knows its group and its place in it, so its later partners are the rest.
struct Groups {
  std::vector<std::vector<int>> lists;
  std::vector<int> group;  // -1: in no group
  std::vector<size_t> place;

  explicit Groups(int n) : group(n, -1), place(n, 0) {}

  void add(std::unordered_map<std::string, int>* ids, std::string key, int k) {
    auto [it, fresh] = ids->emplace(std::move(key), static_cast<int>(lists.size()));
    if (fresh) lists.emplace_back();
    group[k] = it->second;
    place[k] = lists[it->second].size();
    lists[it->second].push_back(k);
  }

  // The partners of record k that come after it.
  std::span<const int> later(int k) const {
    if (group[k] < 0) return {};
    return std::span<const int>(lists[group[k]]).subspan(place[k] + 1);
  }
};

void dup_type_check(const subs_inf_rec& r, subs_inf_rec* q) {
  if (r.node == q->node) return;
  add_dupe();
  std::string message = "Duplicate SubType " + std::string(type_of(r)) + " found with @" +
                        std::to_string(r.node) + " & @" + std::to_string(q->node) + ".";
  q->reject |= kFaultDupType;
  report_fault(kFaultDupType, message, {q->node, r.node});
}

void dup_desc_check(const subs_inf_rec& r, subs_inf_rec* q) {
  add_dupe();
  std::string message;
  if (folded(type_of(r)) == folded(type_of(*q))) {
    message = "Sub type " + std::string(type_of(r)) + " has a duplicate description.";
  } else {
    message = "Sub type " + std::string(type_of(r)) + " has the same description as type " +
              std::string(type_of(*q)) + ".";
  }
  q->reject |= kFaultDupDesc;
  report_fault(kFaultDupDesc, message, {r.node});
}

void category_check(const subs_inf_rec& r) {
  const char* word;
  if (r.categ <= 0) {
    word = "missing";
  } else if (r.categ > hicat) {
    word = "invalid";
  } else {
    return;
  }
  std::string message =
      std::string("Auto-Info(#) ") + word + " for SubType " + std::string(type_of(r)) + "!!";
  categ_err = static_cast<int16_t>(categ_err + 1);
  report_fault(kFaultCategory, message, {r.node});
}

void description_check(subs_inf_rec* r) {
  if (desc_of(*r).size() > 1) return;
  std::string message =
      "Description missing (Opt O) for SubType " + std::string(type_of(*r)) + "!!";
  r->reject |= kFaultNoDesc;
  descr_err = static_cast<int16_t>(descr_err + 1);
  report_fault(kFaultNoDesc, message, {r->node});
}

void show_record(const subs_inf_rec& r) {
  // As "%-44.44s": the description cut or padded to 44 columns.
  std::string name(desc_of(r).substr(0, 44));
  name.resize(44, ' ');
  prt_text(21, 9, 65, 1, name);
  prt_text(28, 11, 35, 1, "@" + std::to_string(r.node));
  prt_text(47, 11, 55, 1, type_of(r));
}

}  // namespace

std::string_view type_of(const subs_inf_rec& r) {
  return std::string_view(r.type, std::find(r.type, r.type + sizeof r.type - 1, '\0') - r.type);
}

std::string_view desc_of(const subs_inf_rec& r) {
  return std::string_view(r.desc, std::find(r.desc, r.desc + sizeof r.desc - 1, '\0') - r.desc);
}

bool ssm_day_test() {
  return ssm_day == 0 || (ssm_day == today && day != 0) || (ssm_day == slst_day && automode >= 0);
}

std::string omission_note() {
  return std::string(std::strlen(net_name) + 2, ' ') +
         "This sub was omitted from the current SUBS.LST";
}

void report_fault(uint32_t bit, std::string_view message, std::initializer_list<uint16_t> hosts) {
  if (static_cast<uint32_t>(error_to_log) & bit) log_text(0, message);
  if (!(static_cast<uint32_t>(error_ssm) & bit) || !ssm_day_test()) return;
  for (uint16_t host : hosts)
    ssm1(1, host, message);
  if (!(static_cast<uint32_t>(reject) & bit)) return;
  const std::string note = omission_note();
  for (uint16_t host : hosts)
    ssm(1, host, note, net_num);
}

void analyze_infr(int i) {
  if (i <= 0) return;
  if (i > kMaxRecords) i = kMaxRecords;
  const uint32_t checks = static_cast<uint32_t>(error_ssm) | static_cast<uint32_t>(error_to_log) |
                          static_cast<uint32_t>(reject);
  if (static_cast<uint32_t>(reject) & kFaultVulgar) censor = 0;

  const bool types = checks & kFaultDupType;
  const bool descs = checks & kFaultDupDesc;
  const bool vulgar = (checks & kFaultVulgar) || censor;

  // Descriptions are indexed as loaded: a record is censored only at the end of its own
  // turn, after every pair it is the first of, and later turns pair later records only.
  Groups by_type(i), by_desc(i);
  {
    std::unordered_map<std::string, int> type_ids, desc_ids;
    for (int k = 0; k < i; ++k) {
      if (types) by_type.add(&type_ids, folded(type_of(infr[k])), k);
      if (descs && !desc_of(infr[k]).empty()) by_desc.add(&desc_ids, folded(desc_of(infr[k])), k);
    }
  }
  VulgarWords words;
  if (vulgar) words = read_vulgar_words();

  for (int k = 0; k < i; ++k) {
    subs_inf_rec& r = infr[k];
    prt_number(29, 7, 35, 1, 5, k + 1);
    if (r.newline == 2) continue;
    show_record(r);

    if (types || descs) {
      const std::span<const int> t = by_type.later(k), d = by_desc.later(k);
      // Merged in ascending order; a record in only one list cannot pass the other check.
      size_t a = 0, b = 0;
      while (a < t.size() || b < d.size()) {
        const int q = a < t.size() && (b == d.size() || t[a] <= d[b]) ? t[a] : d[b];
        const bool same_type = a < t.size() && t[a] == q;
        const bool same_desc = b < d.size() && d[b] == q;
        a += same_type;
        b += same_desc;
        if (same_type) dup_type_check(r, &infr[q]);
        if (same_desc) dup_desc_check(r, &infr[q]);
      }
    }
    if (checks & kFaultCategory) category_check(r);
    if (checks & kFaultNoDesc) description_check(&r);
    if (vulgar && !words.empty()) check_vulgarity(&r, words);
  }
}

}  // namespace qm
