// The record checks. Pairs of records with the same type or description are found
// through indexes of case-folded keys, visited in the order of a walk over every later
// record, so marks, counters and faults come out as that walk gives them.
#include "analysis/record_analysis.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/vulgarity.h"
#include "console/screen.h"
#include "include/ascii.h"
#include "include/key_table.h"
#include "include/quilmark.h"

namespace qm {

namespace {

void add_dupe(Tables* t) {
  t->counters.duplicates = static_cast<int16_t>(t->counters.duplicates + 1);
}

// Records grouped by a case-folded key (a type or a description), each group chained
// in ascending record order, so a record's later partners are the rest of its chain. The
// hash slots hold the last record of each group, whose own field is the group's key: no
// key is copied, and the index is small next to the record table. `KeyOf` gives a record's
// key, called directly.
template <std::string_view (*KeyOf)(const subs_inf_rec&)>
class Groups {
 public:
  // For `count` records of `records`; no record is in a group until it is added.
  Groups(const subs_inf_rec* records, int count)
      : records_(records), next_(static_cast<size_t>(count), -1) {
    size_t n = 16;
    while (2 * n < 3 * static_cast<size_t>(count))
      n *= 2;
    slots_.assign(n, Slot{0, -1});
  }

  // Records are added in ascending index order; the key is hashed as capitalised, and
  // compared ignoring case only where the hashes agree.
  void add(int k) {
    const std::string_view key = KeyOf(records_[k]);
    const auto h = static_cast<uint32_t>(key_hash_ignoring_case(key));
    const size_t mask = slots_.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (slot.last < 0) {
        slot = {h, k};
        return;
      }
      if (slot.hash == h && equal_ignoring_case(KeyOf(records_[slot.last]), key)) {
        next_[static_cast<size_t>(slot.last)] = k;
        slot.last = k;
        return;
      }
    }
  }

  // The next record after k with k's key; -1 when k is the last, or in no group.
  int next(int k) const {
    return static_cast<size_t>(k) < next_.size() ? next_[static_cast<size_t>(k)] : -1;
  }

 private:
  struct Slot {
    uint32_t hash;
    int last;  // -1: empty
  };

  const subs_inf_rec* records_;
  std::vector<int> next_;
  std::vector<Slot> slots_;
};

// Every pair is marked and counted, but a record's pairs are reported only up to this
// many for each check: n copies of one line from a hostile node would otherwise give
// n(n-1)/2 log lines and messages, millions at the table limit.
constexpr int kPairReports = 16;

// Counts the reports of one record's pairs for one check; true while one may go out.
// The first pair over the bound is noted once, in its place in the walk.
bool may_report(int k, uint32_t bit, int* reported, Faults* faults) {
  if (++*reported <= kPairReports) return true;
  if (*reported == kPairReports + 1) {
    faults->push_back({FaultKind::kUnreportedPairs, bit, k});
  }
  return false;
}

void dup_type_check(Tables* t, int k, int q, int* reported, Faults* faults) {
  if (t->records[k].node == t->records[q].node) return;
  add_dupe(t);
  t->records[q].reject |= kFaultDupType;
  if (!may_report(k, kFaultDupType, reported, faults)) return;
  faults->push_back({FaultKind::kDuplicateType, kFaultDupType, k, q});
}

void dup_desc_check(Tables* t, int k, int q, int* reported, Faults* faults) {
  add_dupe(t);
  t->records[q].reject |= kFaultDupDesc;
  if (!may_report(k, kFaultDupDesc, reported, faults)) return;
  faults->push_back({FaultKind::kDuplicateDesc, kFaultDupDesc, k, q});
}

void category_check(Tables* t, int k, Faults* faults) {
  const int16_t categ = t->records[k].categ;
  if (categ > 0 && categ <= t->categories.highest) return;
  t->counters.category_errors = static_cast<int16_t>(t->counters.category_errors + 1);
  faults->push_back(
      {categ <= 0 ? FaultKind::kMissingCategory : FaultKind::kInvalidCategory, kFaultCategory, k});
}

void description_check(Tables* t, int k, Faults* faults) {
  if (desc_of(t->records[k]).size() > 1) return;
  t->records[k].reject |= kFaultNoDesc;
  t->counters.missing_descriptions = static_cast<int16_t>(t->counters.missing_descriptions + 1);
  faults->push_back({FaultKind::kMissingDesc, kFaultNoDesc, k});
}

void show_record(Screen& screen, const subs_inf_rec& r) {
  // As "%-44.44s": the description cut or padded to 44 columns.
  char name[44];
  const std::string_view desc = desc_of(r).substr(0, sizeof name);
  std::fill(std::copy(desc.begin(), desc.end(), name), name + sizeof name, ' ');
  screen.field_text(21, 9, 65, 1, std::string_view(name, sizeof name));
  screen.field_text(28, 11, 35, 1, "@" + std::to_string(r.node));
  screen.field_text(47, 11, 55, 1, type_of(r));
}

// The faults any of the masks asks about.
uint32_t checks_of(const Options& options) {
  return static_cast<uint32_t>(options.ssm_mask) | static_cast<uint32_t>(options.log_mask) |
         static_cast<uint32_t>(options.reject_mask);
}

// A sub left out for its words is not censored as well.
bool censors(const Options& options) {
  return options.censor && (static_cast<uint32_t>(options.reject_mask) & kFaultVulgar) == 0;
}

}  // namespace

bool uses_vulgar_words(const Options& options) {
  return (checks_of(options) & kFaultVulgar) != 0 || censors(options);
}

void check_records(Screen& screen, int i, const Options& options, const VulgarWords& words,
                   Tables* tables, Faults* faults, Random* random) {
  if (i <= 0) return;
  if (i > kMaxRecords) i = kMaxRecords;
  const uint32_t checks = checks_of(options);
  const bool censor = censors(options);

  const bool types = checks & kFaultDupType;
  const bool descs = checks & kFaultDupDesc;
  const bool vulgar = uses_vulgar_words(options);

  // Descriptions are indexed as loaded: a record is censored only at the end of its own
  // turn, after every pair it is the first of, and later turns pair later records only.
  Groups<type_of> by_type(tables->records.data(), types ? i : 0);
  Groups<desc_of> by_desc(tables->records.data(), descs ? i : 0);
  for (int k = 0; k < i; ++k) {
    if (types) by_type.add(k);
    if (descs && !desc_of(tables->records[k]).empty()) by_desc.add(k);
  }

  // Plain output shows none of the record fields: they are not formatted at all.
  const bool on_screen = !screen.plain();
  for (int k = 0; k < i; ++k) {
    subs_inf_rec& r = tables->records[k];
    if (on_screen) screen.field_number(29, 7, 35, 1, 5, k + 1);
    if (r.state == RecordState::kDeleted) continue;
    if (on_screen) show_record(screen, r);

    if (types || descs) {
      // The two chains merged in ascending order; a record in only one of them cannot pass
      // the other check.
      int a = by_type.next(k), b = by_desc.next(k);
      int type_reports = 0, desc_reports = 0;
      while (a >= 0 || b >= 0) {
        const int q = a >= 0 && (b < 0 || a <= b) ? a : b;
        const bool same_type = a == q;
        const bool same_desc = b == q;
        if (same_type) a = by_type.next(a);
        if (same_desc) b = by_desc.next(b);
        if (same_type) dup_type_check(tables, k, q, &type_reports, faults);
        if (same_desc) dup_desc_check(tables, k, q, &desc_reports, faults);
      }
    }
    if (checks & kFaultCategory) category_check(tables, k, faults);
    if (checks & kFaultNoDesc) description_check(tables, k, faults);
    if (vulgar && !words.empty()) {
      const int found = check_vulgarity(&r, words, censor, random);
      if (found > 0) faults->push_back({FaultKind::kVulgar, kFaultVulgar, k, -1, found});
    }
  }
}

}  // namespace qm
