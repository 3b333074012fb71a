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
#include "platform/log.h"
#include "support/test_post.h"

namespace qm::analysis_test {

namespace {

bool has(int32_t mask, uint32_t bit) {
  return (static_cast<uint32_t>(mask) & bit) != 0;
}
// True when a fault of this kind would be sent, logged or lead to omission; with none of the three
// the check is skipped, so it neither marks nor counts.
bool any(uint32_t bit) {
  return has(g_options.ssm_mask, bit) || has(g_options.log_mask, bit) ||
         has(g_options.reject_mask, bit);
}

// Folds the letters a to z only, whatever the locale; bytes above 127 stay as they are.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

bool iequal(const char* a, const char* b) {
  return upper(a) == upper(b);
}

// The indent is as wide as the network name with its colon and blank, so the note lines up under
// the message before it: 7 + 2 = 9 blanks for TESTNET.
std::string note() {
  return std::string(g_config.net_name.size() + 2, ' ') +
         "This sub was omitted from the current SUBS.LST";
}

void vulgarity_check(subs_inf_rec* r, bool ssm_today) {
  std::string bytes;
  // Without a word list there is nothing to detect, and no mark or message arises.
  if (!platform::file_exists(gfiles_file("VULGAR.TXT"))) return;
  platform::read_file(gfiles_file("VULGAR.TXT"), &bytes);
  for (const std::string& listed : parse_vulgar_words(bytes)) {
    // Copied anew for each word, so a word is looked for in the text as earlier words left it.
    // Symbols put in for one word can therefore match a later one.
    std::string copy = r->desc;
    if (copy.empty()) continue;
    std::string word = upper(listed);
    copy = upper(copy);
    // A match inside a longer word counts too: "ram" is found in "Programming".
    if (copy.find(word) == std::string::npos) continue;
    if (g_options.censor == 1) {
      replace_vulgarity(&copy, word);
      // The copy was folded to upper case before the search, so a censored description is stored
      // wholly in upper case, not just at the censored word.
      std::strcpy(r->desc, copy.c_str());
    }
    std::string msg = std::string("Vulgarity was detected in type ") + r->type + " hosted by @" +
                      std::to_string(r->node) + ".";
    // Done once per listed word found: two words in one description give two messages but the same
    // single bit.
    r->reject |= 16;
    if (has(g_options.log_mask, 16)) log_text(0, msg);
    if (has(g_options.ssm_mask, 16) && ssm_today) {
      test_messenger().ssm1(1, r->node, msg);
      if (has(g_options.reject_mask, 16))
        test_messenger().ssm(1, r->node, note(), g_config.net_index);
    }
  }
}

}  // namespace

int oracle_invalid_nodes(int i) {
  int count = 0;
  uint16_t last = 0;
  for (int k = 0; k < i; ++k) {
    subs_inf_rec& r = g_tables.records[k];
    bool found = false;
    for (int j = 0; j < g_tables.node_count; ++j)
      found = found || g_tables.nodes[j].node == r.node;
    if (r.newline == 2 || found) {
      r.reject = 0;
      continue;
    }
    // Assigned, not or-ed: this check clears the marks of all others and so must run before
    // oracle_analyze_infr.
    r.reject = 1;
    ++count;
    // `last` starts at 0 and changes only when a line is written. Host 0 is thus not logged until
    // another host was, and valid hosts in between do not end a run: 998, 1, 998 gives one line.
    if (has(g_options.log_mask, 1) && r.node != last) {
      log_text(0, "@" + std::to_string(r.node) + " is not a valid " + g_config.net_name + " node!");
      last = r.node;
    }
  }
  return count;
}

void oracle_analyze_infr(int i, bool ssm_today) {
  if (i == 0) return;
  // With bit 16 in /O the option itself is switched off, and it stays off after the call. A caller
  // that runs the walk twice must set it again.
  if (has(g_options.reject_mask, 16)) g_options.censor = 0;
  for (int k = 0; k < i; ++k) {
    subs_inf_rec& r = g_tables.records[k];
    // A deleted record gets no turn of its own, but the inner loop does not pass it over: as the
    // later one of a pair it is still marked and named.
    if (r.newline == 2) continue;
    if (any(2) || any(4)) {
      // Each check reports at most 16 of a record's pairs; a log line tells of the rest.
      int type_pairs = 0, desc_pairs = 0;
      // Returns true for pairs 1 to 16 of one record. The 17th returns false and writes the
      // closing line if the log mask has the bit; later ones return false silently. Types and
      // descriptions have separate counts.
      auto reportable = [&](int* pairs, uint32_t bit) {
        if (++*pairs <= 16) return true;
        if (*pairs == 17 && has(g_options.log_mask, bit)) {
          log_text(0, std::string("Further duplicates of type ") + r.type + " are not reported.");
        }
        return false;
      };
      // Starting after k visits each pair once and makes the record later in the table the one
      // that is marked.
      for (int n = k + 1; n < i; ++n) {
        subs_inf_rec& q = g_tables.records[n];
        // The same type twice at one host is no duplicate. Descriptions below have no such
        // exception, but there both must be non-empty.
        if (any(2) && iequal(r.type, q.type) && r.node != q.node) {
          // Counts pairs, not records, and comes before the limit, as does the mark: three hosts
          // with one type give 3 duplicates and 2 marked records.
          ++g_tables.counters.duplicates;
          std::string msg = std::string("Duplicate SubType ") + r.type + " found with @" +
                            std::to_string(r.node) + " & @" + std::to_string(q.node) + ".";
          q.reject |= 2;
          if (reportable(&type_pairs, 2)) {
            if (has(g_options.log_mask, 2)) log_text(0, msg);
            if (has(g_options.ssm_mask, 2) && ssm_today) {
              // The later host is told first, then the earlier; the notes follow in the same
              // order. The packet bytes are compared, so this order is part of the result.
              test_messenger().ssm1(1, q.node, msg);
              test_messenger().ssm1(1, r.node, msg);
              if (has(g_options.reject_mask, 2)) {
                test_messenger().ssm(1, q.node, note(), g_config.net_index);
                test_messenger().ssm(1, r.node, note(), g_config.net_index);
              }
            }
          }
        }
        if (any(4) && r.desc[0] && q.desc[0] && iequal(r.desc, q.desc)) {
          ++g_tables.counters.duplicates;
          std::string msg =
              iequal(r.type, q.type)
                  ? std::string("Sub type ") + r.type + " has a duplicate description."
                  : std::string("Sub type ") + r.type + " has the same description as type " +
                        q.type + ".";
          q.reject |= 4;
          if (!reportable(&desc_pairs, 4)) continue;
          if (has(g_options.log_mask, 4)) log_text(0, msg);
          // Only the host of the earlier record is told here, although it is the later record that
          // carries the mark.
          if (has(g_options.ssm_mask, 4) && ssm_today) {
            test_messenger().ssm1(1, r.node, msg);
            if (has(g_options.reject_mask, 4))
              test_messenger().ssm(1, r.node, note(), g_config.net_index);
          }
        }
      }
    }
    // This check sets no bit in `reject`, so a category fault alone does not keep a sub from being
    // counted.
    if (any(32) && (r.categ <= 0 || r.categ > g_tables.categories.highest)) {
      std::string msg = std::string("Auto-Info(#) ") + (r.categ <= 0 ? "missing" : "invalid") +
                        " for SubType " + r.type + "!!";
      if (has(g_options.log_mask, 32)) log_text(0, msg);
      ++g_tables.counters.category_errors;
      if (has(g_options.ssm_mask, 32) && ssm_today) {
        test_messenger().ssm1(1, r.node, msg);
        if (has(g_options.reject_mask, 32))
          test_messenger().ssm(1, r.node, note(), g_config.net_index);
      }
    }
    // A single character counts as missing too, so "x" is both a possible duplicate description
    // and a missing one.
    if (any(8) && std::strlen(r.desc) <= 1) {
      std::string msg = std::string("Description missing (Opt O) for SubType ") + r.type + "!!";
      r.reject |= 8;
      if (has(g_options.log_mask, 8)) log_text(0, msg);
      ++g_tables.counters.missing_descriptions;
      if (has(g_options.ssm_mask, 8) && ssm_today) {
        test_messenger().ssm1(1, r.node, msg);
        if (has(g_options.reject_mask, 8))
          test_messenger().ssm(1, r.node, note(), g_config.net_index);
      }
    }
    // Censoring runs even with all masks at 0. It comes last in the record's turn, when its pairs
    // have been compared; later turns look only forward, so a censored text never enters a
    // comparison.
    if (any(16) || g_options.censor) vulgarity_check(&r, ssm_today);
  }
}

void oracle_count_subs_per_node(int infr_db) {
  for (int k = 0; k < infr_db; ++k) {
    for (int j = 0; j < g_tables.node_count; ++j) {
      // The node walk does not stop at the first hit: a node listed twice gets the full count in
      // both entries.
      if (g_tables.nodes[j].node == g_tables.records[k].node && g_tables.records[k].newline != 2 &&
          (g_tables.records[k].reject & static_cast<uint32_t>(g_options.reject_mask)) == 0) {
        ++g_tables.nodes[j].checked;
      }
    }
  }
}

}  // namespace qm::analysis_test
