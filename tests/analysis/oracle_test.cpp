// The indexed checks against the plain walk on random tables whose types and
// descriptions collide often: the same marks, counters, descriptions, log bytes and
// packet bytes, for random masks, schedules, node tables and word lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "analysis/fault_report.h"
#include "analysis/fixture.h"
#include "analysis/node_validation.h"
#include "analysis/oracle.h"
#include "analysis/record_analysis.h"
#include "platform/file_system.h"
#include "run/schedule.h"

namespace qm::analysis_test {
namespace {

// Plays 400 random tables through the indexed checks and then through the plain walk, and compares
// everything the two leave behind. For each seed the test draws the masks, schedule, nodes, word
// list and records once; run() then loads the records, resets what the checks change, calls the
// given checks and gathers an Outcome. Both passes use the same run object, so whatever run()
// failed to reset or take away would show up as a false difference in the second pass.
struct Outcome {
  int bad = 0;
  int16_t dupes = 0, categ = 0, descr = 0;
  std::vector<std::string> recs;  // node, type, desc and marks of each record
  std::vector<int16_t> checked;
  std::string log, p100;
};

class IndexVersusWalk : public AnalysisTest {
 protected:
  template <typename Run>
  Outcome run(const std::vector<subs_inf_rec>& table, int16_t censor_on, unsigned seed, Run f) {
    Tables& tables = run_->tables;
    // Loaded afresh for each pass, since the checks mark the records and may censor their
    // descriptions.
    for (size_t k = 0; k < table.size(); ++k)
      tables.records[k] = table[k];
    for (int j = 0; j < tables.node_count; ++j)
      tables.nodes[j].checked = 0;
    tables.counters.duplicates = tables.counters.category_errors =
        tables.counters.missing_descriptions = 0;
    // The walk sets this to 0 when vulgar subs are rejected, so it has to be put back before each
    // pass.
    run_->options.censor = censor_on;
    // The same seed for both passes: censoring draws from this generator, so the descriptions
    // match only if both censor the same words in the same order.
    run_->random = Random(seed);
    Outcome o;
    o.bad = f(static_cast<int>(table.size()));
    o.dupes = tables.counters.duplicates;
    o.categ = tables.counters.category_errors;
    o.descr = tables.counters.missing_descriptions;
    for (size_t k = 0; k < table.size(); ++k) {
      o.recs.push_back(std::to_string(tables.records[k].node) + " " + tables.records[k].type +
                       " [" + tables.records[k].desc + "] " +
                       std::to_string(tables.records[k].reject));
    }
    for (int j = 0; j < tables.node_count; ++j)
      o.checked.push_back(tables.nodes[j].checked);
    // Reading the log and the packets also moves past them, so the next pass sees only its own
    // bytes.
    o.log = new_log_bytes();
    o.p100 = new_p100_bytes();
    return o;
  }
};

TEST_F(IndexVersusWalk, RandomTablesGiveTheSameResults) {
  // Types and descriptions that differ only in case must collide, and "ram" must also be found
  // inside "Programming" and "grammar".
  const char* types[] = {"GEN", "gen", "Gen", "CHAT", "Tech", "X", ""};
  const char* descs[] = {"",    "a",           "A",          "foo",     "FOO", "Foo bar",
                         "ram", "Programming", "bit of ram", "grammar", "x y"};
  // 0, 998 and 999 are in neither node table, so they are unknown hosts in every seed.
  const uint16_t hosts[] = {0, 1, 2, 3, 5, 998, 999};
  // The highest category is 3 or 5, so 5 is valid in some seeds only, while -1, 0 and 6 are always
  // faults.
  const int16_t categs[] = {-1, 0, 1, 3, 5, 6};
  const RecordState states[] = {RecordState::kUnchanged, RecordState::kUnchanged,
                                RecordState::kUnchanged, RecordState::kAdded,
                                RecordState::kDeleted};
  size_t with_messages = 0;

  for (unsigned seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // Uses the generator's raw output, whose sequence the standard fixes, so a failing seed gives
    // the same table with any library.
    auto pick = [&](const auto& arr) { return arr[rng() % std::size(arr)]; };

    if (rng() % 4 == 0) {
      nodes({});
    } else {
      nodes({1, 2, 3, 5, 2});
    }
    // The directory is kept from seed to seed, so the old list must go; one seed in four then runs
    // without the file.
    run_->io.fs.remove_file(dir_ + "VULGAR.TXT");
    // The second list has words that the symbols of an earlier censoring can make.
    if (rng() % 4 != 0) {
      vulgar(rng() % 2 ? "ram\r\n\" bit \"\r\nGRAM\r\nfoo"
                       : "ram\r\n#\r\n@\r\nAM\r\n$\r\n%\r\nfoo\r\n&\r\n*\r\n?\r\n_\r\n+\r\n~");
    }
    // Six fault bits give masks from 0 to 63, so a check may be off, only logged, only sent or
    // only used for rejecting.
    run_->options.log_mask = static_cast<int32_t>(rng() % 64);
    run_->options.ssm_mask = static_cast<int32_t>(rng() % 64);
    run_->options.reject_mask = static_cast<int32_t>(rng() % 64);
    run_->options.ssm_day = static_cast<int16_t>(rng() % 3 == 0 ? 5 : 0);
    Schedule schedule;
    schedule.today = static_cast<int16_t>(5 + rng() % 2);
    run_->options.update_day = static_cast<int16_t>(rng() % 2 ? 5 : 0);
    schedule.list_age = static_cast<int16_t>(5 + rng() % 3);
    run_->options.update_age = static_cast<int16_t>(rng() % 2 ? 0 : -1);
    const bool ssm_today = error_ssm_today(run_->options, schedule);
    run_->tables.categories.highest = static_cast<int16_t>(rng() % 2 ? 3 : 5);
    const auto censor_on = static_cast<int16_t>(rng() % 2);

    // Eight of the seeds get 300 records. With so few types, many records then have far more than
    // 16 duplicates, which brings the report limit into play; the other tables hold 0 to 59.
    const size_t n = seed % 50 == 0 ? 300 : rng() % 60;
    std::vector<subs_inf_rec> table(n);
    for (auto& r : table) {
      r.node = pick(hosts);
      std::strcpy(r.type, pick(types));
      std::strcpy(r.desc, pick(descs));
      r.categ = pick(categs);
      r.state = pick(states);
    }

    Outcome got = run(table, censor_on, seed, [this, ssm_today](int i) {
      Faults faults;
      int bad = invalid_nodes(i, &run_->tables, &faults);
      check_records(run_->screen, i, run_->options, test_vulgar_words(), &run_->tables, &faults,
                    &run_->random);
      count_subs_per_node(i, run_->options, &run_->tables);
      // Here the faults are collected first and told at the end, while the walk tells each one as
      // it finds it. Equal bytes therefore also prove that the reporter keeps the walk's order.
      report_faults(run_->log, faults, run_->options, run_->config, run_->tables, &run_->messenger,
                    ssm_today);
      return bad;
    });
    Outcome want = run(table, censor_on, seed, [this, ssm_today](int i) {
      int bad = oracle_invalid_nodes(*run_, i);
      oracle_analyze_infr(*run_, i, ssm_today);
      oracle_count_subs_per_node(*run_, i);
      return bad;
    });
    EXPECT_EQ(got.bad, want.bad);
    EXPECT_EQ(got.dupes, want.dupes);
    EXPECT_EQ(got.categ, want.categ);
    EXPECT_EQ(got.descr, want.descr);
    EXPECT_EQ(got.recs, want.recs);
    EXPECT_EQ(got.checked, want.checked);
    EXPECT_EQ(got.log, want.log);
    ASSERT_EQ(got.p100, want.p100);
    if (!want.log.empty() && !want.p100.empty()) ++with_messages;
  }
  // The tables must exercise the messages, not only the marks.
  EXPECT_GT(with_messages, 100u);
}

}  // namespace
}  // namespace qm::analysis_test
