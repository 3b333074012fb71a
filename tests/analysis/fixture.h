// A small world for the analysis tests: network TESTNET (this BBS @1) in a fresh
// directory that is also the gfiles directory and holds the run's log, a record table
// filled by the test, and readers for the log lines and SSMs a step adds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/vulgarity.h"
#include "support/temp_tree.h"
#include "support/test_run.h"

namespace qm::analysis_test {

struct Sent {
  uint16_t host = 0;
  std::string text;
  bool operator==(const Sent&) const = default;
};
void PrintTo(const Sent& s, std::ostream* os);

struct Rec {
  uint16_t node = 0;
  const char* type = "";
  const char* desc = "";
  int16_t categ = 1;
  RecordState state = RecordState::kUnchanged;
};

class AnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_run(); }

  // Starts over with a new directory and a new run in it, for a test that goes through
  // cases which must not see each other's records, marks, log or packets.
  void fresh_run();

  // The words of the test tree's VULGAR.TXT, as the run reads them for the checks.
  VulgarWords test_vulgar_words();

  // The checks of the first `i` records as the run calls them, with what they found told
  // by the fault reporter at once (on an error-SSM day unless `ssm_today` is false).
  int validate_and_report(int i);
  void analyze_and_report(int i, bool ssm_today = true);

  void records(const std::vector<Rec>& recs);
  void nodes(std::initializer_list<uint16_t> list);
  void vulgar(std::string_view bytes) const;  // writes VULGAR.TXT

  // What was logged or sent since the last call (or since the run began).
  std::vector<std::string> new_log_lines();
  std::vector<Sent> new_ssms();
  // The raw bytes the same way, for comparisons.
  std::string new_log_bytes();
  std::string new_p100_bytes();

  std::vector<uint32_t> marks() const;

  // The tree before the run, so that the directory outlives the log.
  std::optional<TempTree> tree_;
  std::optional<TestRun> run_;
  std::string dir_;  // the tree's directory, ending in '/'
  int count_ = 0;    // records in infr

 private:
  size_t log_seen_ = 0;
};

}  // namespace qm::analysis_test
