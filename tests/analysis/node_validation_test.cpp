// Unknown hosts before the checks and the counts of listed subs per node after them.
#include "analysis/node_validation.h"

#include <gtest/gtest.h>

#include "analysis/fixture.h"
#include "analysis/oracle.h"
#include "analysis/record_analysis.h"
#include "include/quilmark.h"

namespace qm::analysis_test {
namespace {

// Checks the marks, log lines and per-node counts on small hand-made tables with known answers,
// then the counts of a full node table against the plain walk. The tests fill the tables of the
// fixture's run, call the code on them and read the results back. Where marks decide the counts,
// the order is fixed: the host check comes first because it rewrites the marks, the record checks
// then add theirs, and the count comes last because it leaves records out by those marks.
class NodeValidation : public AnalysisTest {};

TEST_F(NodeValidation, InvalidHostsMarkedCountedAndLoggedOncePerRun) {
  struct Case {
    const char* name;
    std::vector<Rec> recs;
    // The log mask of the case. With 62, which is the six fault bits without bit 1, the unknown
    // host is still marked and counted but gets no line.
    int32_t to_log;
    int count;
    std::vector<uint32_t> marks;
    std::vector<uint16_t> logged;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"alternating hosts: a line each",
       {{998}, {999}, {998}}, 1, 3, {1, 1, 1}, {998, 999, 998}},
      {"a run of one host: one line",
       {{999}, {999}, {999}}, 1, 3, {1, 1, 1}, {999}},
      {"valid hosts between do not break the run",
       {{998}, {1}, {998}}, 1, 2, {1, 0, 1}, {998}},
      {"host 0 is logged only after another host was",
       {{0}, {0}, {998}, {0}}, 1, 4, {1, 1, 1, 1}, {998, 0}},
      {"a deleted record of a gone host: not counted, not marked",
       {{998}, {.node = 997, .type = "", .desc = "", .categ = 1, .state = RecordState::kDeleted}, {997}}, 1, 2, {1, 0, 1}, {998, 997}},
      {"counted without /R bit 1",
       {{998}, {2}}, 62, 1, {1, 0}, {}},
      {"no records",
       {}, 1, 0, {}, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed ASSERT inside fresh_run() only leaves that function, so this wrapper is what stops
    // the test from going on without a usable run.
    ASSERT_NO_FATAL_FAILURE(fresh_run());
    nodes({1, 2});
    // This clears the marks and sets count_, so it must come before the loop that sets them to
    // 0x40. A known host must then end at 0 and an unknown one at exactly 1.
    records(c.recs);
    // Every record's field is rewritten, not only or-ed.
    for (int k = 0; k < count_; ++k)
      run_->tables.records[k].reject = 0x40;
    run_->options.log_mask = c.to_log;
    EXPECT_EQ(validate_and_report(count_), c.count);
    EXPECT_EQ(marks(), c.marks);
    std::vector<std::string> want;
    for (uint16_t h : c.logged) {
      want.push_back("@" + std::to_string(h) + " is not a valid TESTNET node!");
    }
    EXPECT_EQ(new_log_lines(), want);
  }
}

// No call to nodes() here: the test relies on the node table of the fresh run from SetUp().
TEST_F(NodeValidation, EmptyNodeTableMakesEveryLiveRecordInvalid) {
  records(
      {{1}, {.node = 2, .type = "", .desc = "", .categ = 1, .state = RecordState::kDeleted}, {3}});
  EXPECT_EQ(validate_and_report(count_), 2);
  EXPECT_EQ(marks(), (std::vector<uint32_t>{1, 0, 1}));
}

TEST_F(NodeValidation, CheckedCountsListedSubsOnly) {
  // @3 hosts five subs, one a duplicate type; @3 is listed twice; @4 has one sub with a
  // category fault (never marked), one without a description, and a deleted one.
  nodes({3, 4, 3, 6});
  records({{3, "A", "a one"},
           {3, "B", "b one"},
           {2, "B", "b two"},
           {3, "C", "c one"},
           {3, "D", "d one"},
           {4, "F", "f one", 0},
           {4, "G", ""},
           {.node = 4, .type = "H", .desc = "h one", .categ = 1, .state = RecordState::kDeleted},
           {3, "B", "b three"}});
  struct Case {
    int32_t left_out;
    std::vector<int16_t> checked;
  };
  // With 63, @3 has four subs because its last "B" is marked as a duplicate of the one at @2, and
  // @4 keeps only "F". With 2, "G" without a description counts again, and with 0 the marked "B"
  // does too. Both entries of @3 get the full count.
  for (const Case& c : {Case{63, {4, 1, 4, 0}}, Case{2, {4, 2, 4, 0}}, Case{0, {5, 2, 5, 0}}}) {
    SCOPED_TRACE(c.left_out);
    for (int k = 0; k < count_; ++k)
      run_->tables.records[k].reject = 0;
    for (int j = 0; j < run_->tables.node_count; ++j)
      run_->tables.nodes[j].checked = 0;
    run_->options.reject_mask = c.left_out;
    // All checks stay on through the log mask, so the marks are the same in the three cases and
    // only reject_mask changes the counts.
    run_->options.log_mask = 63;
    EXPECT_EQ(validate_and_report(count_), 1);  // @2
    analyze_and_report(count_);
    count_subs_per_node(count_, run_->options, &run_->tables);
    std::vector<int16_t> checked;
    for (int j = 0; j < run_->tables.node_count; ++j)
      checked.push_back(run_->tables.nodes[j].checked);
    EXPECT_EQ(checked, c.checked);
  }
}

TEST_F(NodeValidation, CheckedCountsMatchAPlainCountInAFullNodeTable) {
  // Numbers that share their low bits, both ends of the range, and every tenth node
  // listed twice; records hosted by listed nodes and by numbers next to them.
  Tables& tables = run_->tables;
  tables.node_count = 0;
  for (int j = 0; tables.node_count < kMaxNodes; ++j) {
    const auto node = static_cast<uint16_t>(j % 3 == 0 ? j * 16 : 65535 - j);
    tables.nodes[tables.node_count++] = noderec{node, 0};
    // The second entry needs its own limit check, as the first may have taken the last free slot.
    if (j % 10 == 0 && tables.node_count < kMaxNodes)
      tables.nodes[tables.node_count++] = noderec{node, 0};
  }
  for (int k = 0; k < kMaxRecords; ++k) {
    tables.records[k] = subs_inf_rec{};
    // Two records in three are moved one or two numbers past a listed node: k = 1 takes entry 7,
    // which is @96, and becomes @97. The cast lets 65534 + 2 wrap round to 0.
    tables.records[k].node = static_cast<uint16_t>(tables.nodes[(k * 7) % kMaxNodes].node + k % 3);
    tables.records[k].state = k % 11 == 0 ? RecordState::kDeleted : RecordState::kUnchanged;
    tables.records[k].reject = k % 13 == 0 ? 4 : 0;
  }
  run_->options.reject_mask = 4;
  count_subs_per_node(kMaxRecords, run_->options, &tables);
  std::vector<int16_t> got;
  for (int j = 0; j < tables.node_count; ++j) {
    got.push_back(tables.nodes[j].checked);
    // The walk below adds to the same field, so the counts are saved and cleared first.
    tables.nodes[j].checked = 0;
  }
  oracle_count_subs_per_node(*run_, kMaxRecords);
  for (int j = 0; j < tables.node_count; ++j)
    ASSERT_EQ(got[j], tables.nodes[j].checked) << "node @" << tables.nodes[j].node;
}

}  // namespace
}  // namespace qm::analysis_test
