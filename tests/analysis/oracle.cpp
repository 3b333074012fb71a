// The reference walk. It shares only the senders, the log and the two word-level
// helpers (parse_vulgar_words, replace_vulgarity) with the code under test.
#include "analysis/oracle.h"

#include <cstring>
#include <string>

#include "analysis/vulgarity.h"
#include "inputs/config.h"
#include "netout/messenger.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "support/test_run.h"

namespace qm::analysis_test {

namespace {

// Works out the marks, counters, messages and node counts by brute force, comparing each live
// record with those after it and looking through the whole node table for each host. One bit
// stands for one fault in all three masks: log_mask decides the log lines, ssm_mask together with
// ssm_today the messages, and reject_mask the omission notes and what the count leaves out. The
// three entry points share the marks in the records: oracle_invalid_nodes sets them afresh,
// oracle_analyze_infr adds bits, and oracle_count_subs_per_node reads them, so they must run in
// that order.
bool has(int32_t mask, uint32_t bit) {
  return (static_cast<uint32_t>(mask) & bit) != 0;
}
// A check runs if one of the three masks asks for it, so a fault that is only logged still leaves
// its mark.
bool any(const Options& options, uint32_t bit) {
  return has(options.ssm_mask, bit) || has(options.log_mask, bit) || has(options.reject_mask, bit);
}

// Only a to z change; other bytes, such as accented DOS letters, stay as they are and match only
// themselves.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

bool iequal(const char* a, const char* b) {
  return upper(a) == upper(b);
}

std::string note(const Config& config) {
  return std::string(config.net_name.size() + 2, ' ') +
         "This sub was omitted from the current SUBS.LST";
}

void vulgarity_check(TestRun& run, subs_inf_rec* r, bool ssm_today) {
  const Options& options = run.options;
  std::string bytes;
  if (!run.io.fs.file_exists(run.config.gfiles_file("VULGAR.TXT"))) return;
  run.io.fs.read_file(run.config.gfiles_file("VULGAR.TXT"), &bytes);
  for (const std::string& listed : parse_vulgar_words(bytes)) {
    // Taken again from the record for each word, so once a word has been censored the next one is
    // looked for in the censored text.
    std::string copy = r->desc;
    if (copy.empty()) continue;
    std::string word = upper(listed);
    copy = upper(copy);
    if (copy.find(word) == std::string::npos) continue;
    if (options.censor == 1) {
      // The upper-case copy is what gets censored and stored: "Foo bar" goes in as "FOO BAR".
      replace_vulgarity(&copy, word, &run.random);
      std::strcpy(r->desc, copy.c_str());
    }
    std::string msg = std::string("Vulgarity was detected in type ") + r->type + " hosted by @" +
                      std::to_string(r->node) + ".";
    r->reject |= 16;
    if (has(options.log_mask, 16)) run.log.text(msg);
    if (has(options.ssm_mask, 16) && ssm_today) {
      run.messenger.tell_host(1, r->node, msg);
      if (has(options.reject_mask, 16))
        run.messenger.ssm(1, r->node, note(run.config), run.config.net_index);
    }
  }
}

}  // namespace

int oracle_invalid_nodes(TestRun& run, int i) {
  const Options& options = run.options;
  Tables& tables = run.tables;
  int count = 0;
  // Starting at 0 means that host 0 gets no line until another host has had one: 0, 0, 998, 0 logs
  // 998 and then 0.
  uint16_t last = 0;
  for (int k = 0; k < i; ++k) {
    subs_inf_rec& r = tables.records[k];
    bool found = false;
    for (int j = 0; j < tables.node_count; ++j)
      found = found || tables.nodes[j].node == r.node;
    // A known host leaves `last` alone, so it does not break a run of one unknown host.
    if (r.state == RecordState::kDeleted || found) {
      r.reject = 0;
      continue;
    }
    r.reject = 1;
    ++count;
    if (has(options.log_mask, 1) && r.node != last) {
      run.log.text("@" + std::to_string(r.node) + " is not a valid " + run.config.net_name +
                   " node!");
      last = r.node;
    }
  }
  return count;
}

void oracle_analyze_infr(TestRun& run, int i, bool ssm_today) {
  Options& options = run.options;
  Tables& tables = run.tables;
  if (i == 0) return;
  // Rejecting vulgar subs turns censoring off. The change stays in the run's options after the
  // return, so a caller that runs the checks again must set it anew.
  if (has(options.reject_mask, 16)) options.censor = 0;
  for (int k = 0; k < i; ++k) {
    subs_inf_rec& r = tables.records[k];
    if (r.state == RecordState::kDeleted) continue;
    if (any(options, 2) || any(options, 4)) {
      // Each check reports at most 16 of a record's pairs; a log line tells of the rest.
      int type_pairs = 0, desc_pairs = 0;
      // Counts the pair as it answers, so it must be called once per pair. Of 20 pairs the first
      // 16 are reported, the 17th logs the closing line and the last three are silent; marks and
      // counters are set before the call and have no such limit.
      auto reportable = [&](int* pairs, uint32_t bit) {
        if (++*pairs <= 16) return true;
        if (*pairs == 17 && has(options.log_mask, bit)) {
          run.log.text(std::string("Further duplicates of type ") + r.type + " are not reported.");
        }
        return false;
      };
      for (int n = k + 1; n < i; ++n) {
        subs_inf_rec& q = tables.records[n];
        // The same type twice at one host is no fault here; the description check below has no
        // such exception.
        if (any(options, 2) && iequal(r.type, q.type) && r.node != q.node) {
          ++tables.counters.duplicates;
          std::string msg = std::string("Duplicate SubType ") + r.type + " found with @" +
                            std::to_string(r.node) + " & @" + std::to_string(q.node) + ".";
          // Only the later record is marked, so the first of a group stays listed. One type at
          // three hosts makes three pairs, and marks the second and third record.
          q.reject |= 2;
          if (reportable(&type_pairs, 2)) {
            if (has(options.log_mask, 2)) run.log.text(msg);
            if (has(options.ssm_mask, 2) && ssm_today) {
              run.messenger.tell_host(1, q.node, msg);
              run.messenger.tell_host(1, r.node, msg);
              if (has(options.reject_mask, 2)) {
                run.messenger.ssm(1, q.node, note(run.config), run.config.net_index);
                run.messenger.ssm(1, r.node, note(run.config), run.config.net_index);
              }
            }
          }
        }
        if (any(options, 4) && r.desc[0] && q.desc[0] && iequal(r.desc, q.desc)) {
          ++tables.counters.duplicates;
          std::string msg =
              iequal(r.type, q.type)
                  ? std::string("Sub type ") + r.type + " has a duplicate description."
                  : std::string("Sub type ") + r.type + " has the same description as type " +
                        q.type + ".";
          q.reject |= 4;
          if (!reportable(&desc_pairs, 4)) continue;
          if (has(options.log_mask, 4)) run.log.text(msg);
          if (has(options.ssm_mask, 4) && ssm_today) {
            run.messenger.tell_host(1, r.node, msg);
            if (has(options.reject_mask, 4))
              run.messenger.ssm(1, r.node, note(run.config), run.config.net_index);
          }
        }
      }
    }
    // Valid categories run from 1 to the highest: with 5 as the highest, 0 is missing and 6 is
    // invalid. No mark is set, so this fault never takes a sub out of the count.
    if (any(options, 32) && (r.categ <= 0 || r.categ > tables.categories.highest)) {
      std::string msg = std::string("Auto-Info(#) ") + (r.categ <= 0 ? "missing" : "invalid") +
                        " for SubType " + r.type + "!!";
      if (has(options.log_mask, 32)) run.log.text(msg);
      ++tables.counters.category_errors;
      if (has(options.ssm_mask, 32) && ssm_today) {
        run.messenger.tell_host(1, r.node, msg);
        if (has(options.reject_mask, 32))
          run.messenger.ssm(1, r.node, note(run.config), run.config.net_index);
      }
    }
    // A single character counts as missing too, although the pair check above does compare it.
    if (any(options, 8) && std::strlen(r.desc) <= 1) {
      std::string msg = std::string("Description missing (Opt O) for SubType ") + r.type + "!!";
      r.reject |= 8;
      if (has(options.log_mask, 8)) run.log.text(msg);
      ++tables.counters.missing_descriptions;
      if (has(options.ssm_mask, 8) && ssm_today) {
        run.messenger.tell_host(1, r.node, msg);
        if (has(options.reject_mask, 8))
          run.messenger.ssm(1, r.node, note(run.config), run.config.net_index);
      }
    }
    // Censoring comes last for each record, so the pair checks see the descriptions as they were
    // before it. With `censor` set it runs even when no mask has the bit.
    if (any(options, 16) || options.censor) vulgarity_check(run, &r, ssm_today);
  }
}

void oracle_count_subs_per_node(TestRun& run, int infr_db) {
  const Options& options = run.options;
  Tables& tables = run.tables;
  for (int k = 0; k < infr_db; ++k) {
    for (int j = 0; j < tables.node_count; ++j) {
      // A node listed twice gets the full count in both entries. The counts are added to what is
      // there, so the caller clears them first.
      if (tables.nodes[j].node == tables.records[k].node &&
          tables.records[k].state != RecordState::kDeleted &&
          (tables.records[k].reject & static_cast<uint32_t>(options.reject_mask)) == 0) {
        ++tables.nodes[j].checked;
      }
    }
  }
}

}  // namespace qm::analysis_test
