// The record checks: which record of a pair is marked, the counters, the log lines and
// the SSMs with their order, the SSM day and the omission note.
#include "analysis/record_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <tuple>

#include "analysis/fault_report.h"
#include "analysis/fixture.h"
#include "analysis/node_validation.h"

namespace qm::analysis_test {
namespace {

// The nine blanks are as wide as "TESTNET: ", so the note lines up under the text of the message
// sent before it. A network name of another length needs another indent, which the last test
// checks.
const std::string kNote = "         This sub was omitted from the current SUBS.LST";

// Each mask is a sum of fault bits: 1 unknown host, 2 duplicate type, 4 duplicate description, 8
// missing description, 16 vulgarity, 32 category missing or invalid. So 12 asks for both
// description checks and 63 for all six kinds.
struct Masks {
  int32_t to_log, to_ssm, left_out;  // /R, /E, /O
};
// dupes counts pairs, not records, so one type at three hosts gives 3. categ takes missing and
// invalid categories together.
struct Counts {
  int dupes, categ, descr;
};
// marks holds one sum of fault bits per record, in table order. log and ssms are compared whole,
// so a changed order fails just as a changed text does.
struct Case {
  const char* name;
  std::vector<Rec> recs;
  Masks masks;
  std::vector<uint32_t> marks;
  Counts counts;
  std::vector<std::string> log;
  std::vector<Sent> ssms;
};

class RecordChecks : public AnalysisTest {};

// The later record of a pair gets the mark, while the text names the earlier one first. Worked
// through for the empty and one-character descriptions under mask 12: E1 and E2 are both empty yet
// form no pair, so each gets 8 alone. E3 "x" and E5 "X" match ignoring case and also count as
// missing, so E5 ends with 4 + 8 while E3 has 8, and the counters show 1 pair and 4 missing. E3's
// pair is logged before its missing description because pairs come first in a record's turn.
TEST_F(RecordChecks, MarksCountersLogAndSsms) {
  // clang-format off
  const std::vector<Case> cases = {
      {"one type at three hosts: three pairs, the later two marked",
       {{1, "GENCHAT", "One"}, {2, "GENCHAT", "Two"}, {3, "GENCHAT", "Three"}},
       {2, 0, 0}, {0, 2, 2}, {3, 0, 0},
       {"Duplicate SubType GENCHAT found with @1 & @2.",
        "Duplicate SubType GENCHAT found with @1 & @3.",
        "Duplicate SubType GENCHAT found with @2 & @3."},
       {}},
      {"types compare ignoring case; one host twice is no duplicate",
       {{1, "Gen", "A"}, {2, "GEN", "B"}, {4, "Tech", "C"}, {4, "TECH", "D"}},
       {2, 0, 0}, {0, 2, 0, 0}, {1, 0, 0},
       {"Duplicate SubType Gen found with @1 & @2."},
       {}},
      {"a moved sub: the deleted record later in the table carries the mark",
       {{.node = 7, .type = "MOVED", .desc = "Moved sub", .categ = 1, .state = RecordState::kAdded}, {3, "OTHER", "Other sub"}, {.node = 5, .type = "MOVED", .desc = "", .categ = 0, .state = RecordState::kDeleted}},
       {63, 0, 0}, {0, 0, 2}, {1, 0, 0},
       {"Duplicate SubType MOVED found with @7 & @5."},
       {}},
      {"duplicate descriptions: same type, then different types; only r's host told",
       {{4, "SAME", "Same words"}, {4, "SAME", "SAME WORDS"}, {1, "ONE", "Shared"},
        {2, "TWO", "shared"}},
       {4, 4, 0}, {0, 4, 0, 4}, {2, 0, 0},
       {"Sub type SAME has a duplicate description.",
        "Sub type ONE has the same description as type TWO."},
       {{4, "TESTNET: Sub type SAME has a duplicate description."},
        {1, "TESTNET: Sub type ONE has the same description as type TWO."}}},
      {"duplicate type SSMs: later host first, then the notes in the same order",
       {{1, "A", "d1"}, {2, "A", "d2"}},
       {0, 2, 2}, {0, 2}, {1, 0, 0},
       {},
       {{2, "TESTNET: Duplicate SubType A found with @1 & @2."},
        {1, "TESTNET: Duplicate SubType A found with @1 & @2."},
        {2, kNote},
        {1, kNote}}},
      {"empty and one-character descriptions",
       {{1, "E1", ""}, {2, "E2", ""}, {3, "E3", "x"}, {4, "E4", "xy"}, {5, "E5", "X"}},
       {12, 0, 0}, {8, 8, 8, 0, 4 | 8}, {1, 0, 4},
       {"Description missing (Opt O) for SubType E1!!",
        "Description missing (Opt O) for SubType E2!!",
        "Sub type E3 has the same description as type E5.",
        "Description missing (Opt O) for SubType E3!!",
        "Description missing (Opt O) for SubType E5!!"},
       {}},
      {"categories: 0 and below missing, above hicat invalid, a gap is no fault, no marks",
       {{1, "C0", "c zero", 0}, {2, "C9", "c nine", 9}, {3, "C3", "c three", 3},
        {4, "CN", "c minus", -2}, {5, "C5", "c five", 5}},
       {32, 32, 32}, {0, 0, 0, 0, 0}, {0, 3, 0},
       {"Auto-Info(#) missing for SubType C0!!",
        "Auto-Info(#) invalid for SubType C9!!",
        "Auto-Info(#) missing for SubType CN!!"},
       {{1, "TESTNET: Auto-Info(#) missing for SubType C0!!"}, {1, kNote},
        {2, "TESTNET: Auto-Info(#) invalid for SubType C9!!"}, {2, kNote},
        {4, "TESTNET: Auto-Info(#) missing for SubType CN!!"}, {4, kNote}}},
      {"one record's turn: pairs, category, description; a deleted record has none",
       {{1, "X", "", 0}, {2, "X", "", 1}, {.node = 3, .type = "Y", .desc = "", .categ = 0, .state = RecordState::kDeleted}},
       {63, 0, 0}, {8, 2 | 8, 0}, {1, 1, 2},
       {"Duplicate SubType X found with @1 & @2.",
        "Auto-Info(#) missing for SubType X!!",
        "Description missing (Opt O) for SubType X!!",
        "Description missing (Opt O) for SubType X!!"},
       {}},
      {"the omission note only for kinds /O holds",
       {{1, "T", "d", 3}},
       {0, 63, 32}, {8}, {0, 0, 1},
       {},
       {{1, "TESTNET: Description missing (Opt O) for SubType T!!"}}},
      {"no mask: nothing is checked",
       {{1, "A", ""}, {2, "A", "", 0}},
       {0, 0, 0}, {0, 0}, {0, 0, 0},
       {},
       {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counters below are compared with absolute values, so a case must not inherit those of
    // the case before. A fatal failure inside a helper ends just that helper; the macro is what
    // ends the test as well.
    ASSERT_NO_FATAL_FAILURE(fresh_run());
    records(c.recs);
    // The masks have to be in place before the analysis, since they also decide what is looked
    // for: with all three at 0 the last case expects not even a counter to move, although its
    // records share a type and lack descriptions.
    run_->options.log_mask = c.masks.to_log;
    run_->options.ssm_mask = c.masks.to_ssm;
    run_->options.reject_mask = c.masks.left_out;
    analyze_and_report(count_);
    EXPECT_EQ(marks(), c.marks);
    EXPECT_EQ(run_->tables.counters.duplicates, c.counts.dupes);
    EXPECT_EQ(run_->tables.counters.category_errors, c.counts.categ);
    EXPECT_EQ(run_->tables.counters.missing_descriptions, c.counts.descr);
    EXPECT_EQ(new_log_lines(), c.log);
    EXPECT_EQ(new_ssms(), c.ssms);
  }
}

TEST_F(RecordChecks, ManyCopiesOfOneLineAreMarkedButReportedBoundedly) {
  // 40 copies from a hostile node: all 780 pairs are counted and every later copy is
  // marked, but each record reports at most 16 of its pairs, and says so once.
  std::vector<Rec> copies(40, Rec{.node = 9,
                                  .type = "FLOOD",
                                  .desc = "Same words",
                                  .categ = 1,
                                  .state = RecordState::kUnchanged});
  records(copies);
  nodes({9});
  run_->options.log_mask = 4;
  run_->options.ssm_mask = 4;
  analyze_and_report(count_);
  // 39 + 38 + ... + 1 = 40 * 39 / 2 = 780, so the limit on reports must not shorten the counting.
  EXPECT_EQ(run_->tables.counters.duplicates, 780);
  const std::vector<uint32_t> got = marks();
  // Record 0 is the earlier one in each of its pairs and so stays unmarked.
  EXPECT_EQ(got[0], 0u);
  for (size_t k = 1; k < got.size(); ++k)
    EXPECT_EQ(got[k], 4u) << k;
  const std::vector<std::string> lines = new_log_lines();
  const auto count = [&](const std::string& text) {
    return std::count(lines.begin(), lines.end(), text);
  };
  // Records 0 to 23 have 16 or more later partners, 24 to 38 have 15 down to 1.
  EXPECT_EQ(count("Sub type FLOOD has a duplicate description."), 24 * 16 + 120);
  // Record k has 39 - k later partners. Records 0 to 22 have 39 down to 17, more than the 16
  // reported; record 23 has exactly 16, so nothing is held back and it adds no such line.
  EXPECT_EQ(count("Further duplicates of type FLOOD are not reported."), 23);
  // 384 + 120 = 504, the same as the number of duplicate lines: the line about further duplicates
  // goes to the log but not out as an SSM.
  EXPECT_EQ(new_ssms().size(), 24u * 16 + 120);
}

// Finding and telling are separate steps: invalid_nodes and check_records add to one fault list,
// and report_faults turns that list into log lines and SSMs. The order of the list is therefore
// the order of the log.
TEST_F(RecordChecks, ChecksReturnTheirFaultsInWalkOrderAndTellNothing) {
  nodes({1, 2});
  vulgar("ram\r\nbit\r\n");
  records(
      {{1, "GEN", "Alpha"}, {2, "gen", "alpha"}, {9, "ODD", "x", 0}, {2, "RUDE", "ram bit", 7}});
  // 63 holds all six fault bits. Having them in reject_mask too makes the omission note follow,
  // which doubles the number of SSMs expected at the end.
  run_->options.log_mask = run_->options.ssm_mask = run_->options.reject_mask = 63;
  Faults faults;
  EXPECT_EQ(invalid_nodes(count_, &run_->tables, &faults), 1);
  check_records(run_->screen, count_, run_->options, test_vulgar_words(), &run_->tables, &faults,
                &run_->random);
  EXPECT_TRUE(new_log_lines().empty());
  EXPECT_TRUE(new_ssms().empty());

  using K = FaultKind;
  // The fields are kind, bit, record, partner and times, with partner -1 where no second record is
  // involved. A pair is filed under its earlier record, here 0 with partner 1, although the mark
  // goes to the later one. The unknown host leads because its check ran over the table first.
  const std::vector<std::tuple<K, uint32_t, int, int, int>> want = {
      {K::kInvalidNode, 1, 2, -1, 1},  {K::kDuplicateType, 2, 0, 1, 1},
      {K::kDuplicateDesc, 4, 0, 1, 1}, {K::kMissingCategory, 32, 2, -1, 1},
      {K::kMissingDesc, 8, 2, -1, 1},  {K::kInvalidCategory, 32, 3, -1, 1},
      {K::kVulgar, 16, 3, -1, 2},
  };
  std::vector<std::tuple<K, uint32_t, int, int, int>> got;
  for (const Fault& f : faults)
    got.emplace_back(f.kind, f.bit, f.record, f.partner, f.times);
  EXPECT_EQ(got, want);

  report_faults(run_->log, faults, run_->options, run_->config, run_->tables, &run_->messenger,
                true);
  // The two listed words found in "ram bit" make one fault with times 2, which the report spells
  // out as two equal lines.
  const std::string vulgar_line = "Vulgarity was detected in type RUDE hosted by @2.";
  EXPECT_EQ(new_log_lines(), (std::vector<std::string>{
                                 "@9 is not a valid TESTNET node!",
                                 "Duplicate SubType GEN found with @1 & @2.",
                                 "Sub type GEN has a duplicate description.",
                                 "Auto-Info(#) missing for SubType ODD!!",
                                 "Description missing (Opt O) for SubType ODD!!",
                                 "Auto-Info(#) invalid for SubType RUDE!!",
                                 vulgar_line,
                                 vulgar_line,
                             }));
  // Each fault but the unknown host: its message to each host, then the note to each.
  EXPECT_EQ(new_ssms().size(), 2u * (2 + 1 + 1 + 1 + 1 + 2));
}

// Bit 16 and censoring are switched on so that the vulgarity check is asked for as well; with a
// count of 0 there is still nothing to log.
TEST_F(RecordChecks, EmptyTableDoesNothing) {
  run_->options.reject_mask = 16;
  run_->options.censor = 1;
  analyze_and_report(0);
  EXPECT_TRUE(new_log_lines().empty());
}

TEST_F(RecordChecks, FaultSsmsOnlyOnAnSsmDay) {
  records({{1, "A", "d1"}, {2, "A", "d2"}});
  run_->options.ssm_mask = 2;
  // The same records are analysed twice. The second round expects 0 after 2 were sent, which works
  // because new_ssms() yields just those added since it was last called.
  for (const bool ssm_today : {true, false}) {
    SCOPED_TRACE(ssm_today);
    analyze_and_report(count_, ssm_today);
    EXPECT_EQ(new_ssms().size(), ssm_today ? 2u : 0u);
  }
}

// The name has 24 letters, so with ": " the prefix is 26 wide. The whole message is 26 + 58 = 84
// characters and loses its last four, "LMN.", at the limit of 80. The note is 26 + 46 = 72 and
// fits uncut.
TEST_F(RecordChecks, LongNetworkNameCutsSsmAndWidensNote) {
  run_->config.net_name = "ABCDEFGHIJKLMNOPQRSTUVWX";
  records({{1, "ABCDEFG", "Same"}, {2, "HIJKLMN", "same"}});
  run_->options.ssm_mask = 4;
  run_->options.reject_mask = 4;
  analyze_and_report(count_);
  const std::string full =
      "ABCDEFGHIJKLMNOPQRSTUVWX: Sub type ABCDEFG has the same description as type HIJKLMN.";
  EXPECT_EQ(new_ssms(),
            (std::vector<Sent>{
                {1, full.substr(0, 80)},
                {1, std::string(26, ' ') + "This sub was omitted from the current SUBS.LST"}}));
}

}  // namespace
}  // namespace qm::analysis_test
