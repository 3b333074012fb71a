// The analysis tests' world: a fresh directory per run, with the run's log and its
// network in it.
#include "analysis/fixture.h"

#include <cstring>
#include <fstream>

#include "analysis/fault_report.h"
#include "analysis/node_validation.h"
#include "analysis/record_analysis.h"
#include "netout/outbox.h"
#include "netout/packets.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"

namespace qm::analysis_test {

namespace {

// The bytes after the first *seen. The log only grows within a run, and a test may read
// it after each of hundreds of steps, so only what was added is read.
std::string since(const std::string& path, size_t* seen) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  in.seekg(0, std::ios::end);
  const auto size = static_cast<size_t>(in.tellg());
  if (size < *seen) *seen = 0;
  in.seekg(static_cast<std::streamoff>(*seen));
  std::string added(size - *seen, '\0');
  in.read(added.data(), static_cast<std::streamsize>(added.size()));
  *seen = size;
  return added;
}

}  // namespace

// GoogleTest finds this overload by argument lookup and prints a failed comparison as host and
// text instead of raw bytes.
void PrintTo(const Sent& s, std::ostream* os) {
  *os << "@" << s.host << " \"" << s.text << "\"";
}

void AnalysisTest::fresh_run() {
  // The old run closes its log before its directory goes.
  run_.reset();
  tree_.reset();
  tree_.emplace();
  run_.emplace(tree_->disk());
  dir_ = tree_->dir();
  count_ = 0;
  log_seen_ = 0;
  std::string error;
  ASSERT_TRUE(run_->log.open(run_->io.fs, &error)) << error;
  run_->system.set_fixed_clock(1797768000);
  run_->select_network("TESTNET", dir_, 1);
  run_->tables.categories.highest = 5;
}

VulgarWords AnalysisTest::test_vulgar_words() {
  VulgarWords words;
  std::string why;
  EXPECT_TRUE(read_vulgar_words(run_->io, run_->config.gfiles_file("VULGAR.TXT"), &words, &why))
      << why;
  return words;
}

int AnalysisTest::validate_and_report(int i) {
  Faults faults;
  const int count = invalid_nodes(i, &run_->tables, &faults);
  report_faults(run_->log, faults, run_->options, run_->config, run_->tables, &run_->messenger,
                true);
  return count;
}

void AnalysisTest::analyze_and_report(int i, bool ssm_today) {
  Faults faults;
  check_records(run_->screen, i, run_->options, test_vulgar_words(), &run_->tables, &faults,
                &run_->random);
  report_faults(run_->log, faults, run_->options, run_->config, run_->tables, &run_->messenger,
                ssm_today);
}

void AnalysisTest::records(const std::vector<Rec>& recs) {
  count_ = static_cast<int>(recs.size());
  for (int k = 0; k < count_; ++k) {
    subs_inf_rec& r = run_->tables.records[k];
    r = subs_inf_rec{};
    r.node = recs[k].node;
    std::strncpy(r.type, recs[k].type, sizeof r.type - 1);
    std::strncpy(r.desc, recs[k].desc, sizeof r.desc - 1);
    r.categ = recs[k].categ;
    r.state = recs[k].state;
  }
}

void AnalysisTest::nodes(std::initializer_list<uint16_t> list) {
  Tables& tables = run_->tables;
  tables.node_count = 0;
  for (uint16_t n : list)
    tables.nodes[tables.node_count++] = noderec{n, 0};
}

void AnalysisTest::vulgar(std::string_view bytes) const {
  ASSERT_TRUE(run_->io.fs.write_file(dir_ + "VULGAR.TXT", bytes));
}

std::string AnalysisTest::new_log_bytes() {
  return since(tree_->path("QUILMARK.LOG"), &log_seen_);
}
std::string AnalysisTest::new_p100_bytes() {
  run_->outbox.hand_over();
  // Taken away as the network software would: every hand-over first checks the whole
  // file, so one that grew over hundreds of runs would make the comparisons quadratic.
  std::string bytes;
  run_->io.fs.read_file(dir_ + "P100.NET", &bytes);
  run_->io.fs.remove_file(dir_ + "P100.NET");
  return bytes;
}

std::vector<std::string> AnalysisTest::new_log_lines() {
  std::vector<std::string> lines;
  for (const auto& l : platform::split_dos_text(new_log_bytes()))
    lines.push_back(l.text);
  return lines;
}

// Takes the packets away through new_p100_bytes(), so a second call returns only what was sent in
// between. Every packet must be type 15, to user 1 and from system 1, the sysnum given in SetUp; a
// mismatch fails the test but the walk goes on.
std::vector<Sent> AnalysisTest::new_ssms() {
  std::vector<Packet> packets;
  std::string error;
  EXPECT_TRUE(decode_packets(new_p100_bytes(), &packets, &error)) << error;
  std::vector<Sent> sent;
  for (const auto& p : packets) {
    EXPECT_EQ(p.header.main_type, 15);
    EXPECT_EQ(p.header.touser, 1);
    EXPECT_EQ(p.header.fromsys, 1);
    sent.push_back({p.header.tosys, p.text});
  }
  return sent;
}

std::vector<uint32_t> AnalysisTest::marks() const {
  std::vector<uint32_t> m;
  for (int k = 0; k < count_; ++k)
    m.push_back(run_->tables.records[k].reject);
  return m;
}

}  // namespace qm::analysis_test
