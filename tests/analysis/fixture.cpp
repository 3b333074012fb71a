// The analysis tests' world: one log per test process in a temporary working directory,
// and one network directory per test.
#include "analysis/fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "analysis/fault_report.h"
#include "analysis/node_validation.h"
#include "analysis/record_analysis.h"
#include "netout/outbox.h"
#include "netout/packets.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"
#include "support/shared_state.h"
#include "support/test_post.h"

namespace qm::analysis_test {

namespace fs = std::filesystem;

namespace {

std::string make_temp_dir(const char* what) {
  static std::atomic<int> serial{0};
  fs::path p =
      fs::temp_directory_path() / ("qm-" + std::string(what) + "-" + std::to_string(::getpid()) +
                                   "-" + std::to_string(serial++));
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string() + "/";
}

// QUILMARK.LOG stays open for the whole process, as in a run.
class LogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = make_temp_dir("log");
    fs::current_path(dir_);
    std::string error;
    ASSERT_TRUE(log_.open(&error)) << error;
    use_log(&log_);
  }
  void TearDown() override {
    use_log(nullptr);
    log_.close();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir_);
  }

 private:
  Log log_;
  std::string dir_;
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// The bytes after the first *seen; the log grows through a whole test process.
std::string since(const std::string& path, size_t* seen) {
  std::ifstream in(platform::resolve_existing(path), std::ios::binary);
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

void PrintTo(const Sent& s, std::ostream* os) {
  *os << "@" << s.host << " \"" << s.text << "\"";
}

void quietly(const std::function<void()>& f) {
  fflush(stdout);
  int saved = ::dup(1);
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::close(null);
  f();
  ::dup2(saved, 1);
  ::close(saved);
}

int validate_and_report(int i) {
  Faults faults;
  const int count = invalid_nodes(i, &g_tables, &faults);
  report_faults(faults, g_options, g_config, g_tables, &test_messenger(), true);
  return count;
}

void analyze_and_report(int i, bool ssm_today) {
  Faults faults;
  analyze_infr(i, g_options, test_vulgar_words(), &g_tables, &faults);
  report_faults(faults, g_options, g_config, g_tables, &test_messenger(), ssm_today);
}

void AnalysisTest::SetUp() {
  reset_shared_state();
  reset_test_post();
  dir_ = make_temp_dir("analysis");
  net_networks_rec net;
  net.name = "TESTNET";
  net.dir = dir_;
  net.sysnum = 1;
  g_config.networks = {net};
  g_config.net_index = 0;
  g_config.net_name = "TESTNET";
  g_config.net_dir = dir_;
  g_config.gfiles_dir = dir_;
  g_tables.categories.highest = 5;
  platform::set_fixed_clock(1797768000);
  log_seen_ = 0;
  since("QUILMARK.LOG", &log_seen_);
}

void AnalysisTest::TearDown() {
  platform::clear_fixed_clock();
  fs::remove_all(dir_);
}

void AnalysisTest::records(const std::vector<Rec>& recs) {
  count_ = static_cast<int>(recs.size());
  for (int k = 0; k < count_; ++k) {
    subs_inf_rec& r = g_tables.records[k];
    r = subs_inf_rec{};
    r.node = recs[k].node;
    std::strncpy(r.type, recs[k].type, sizeof r.type - 1);
    std::strncpy(r.desc, recs[k].desc, sizeof r.desc - 1);
    r.categ = recs[k].categ;
    r.newline = recs[k].newline;
  }
}

void AnalysisTest::nodes(std::initializer_list<uint16_t> list) {
  g_tables.node_count = 0;
  for (uint16_t n : list)
    g_tables.nodes[g_tables.node_count++] = noderec{n, 0};
}

VulgarWords test_vulgar_words() {
  VulgarWords words;
  std::string why;
  EXPECT_TRUE(read_vulgar_words(g_config.gfiles_file("VULGAR.TXT"), &words, &why)) << why;
  return words;
}

void AnalysisTest::vulgar(std::string_view bytes) const {
  ASSERT_TRUE(platform::write_file(dir_ + "VULGAR.TXT", bytes));
}

std::string AnalysisTest::new_log_bytes() {
  return since("QUILMARK.LOG", &log_seen_);
}
std::string AnalysisTest::new_p100_bytes() {
  test_outbox().hand_over();
  // Taken away as the network software would: every hand-over first checks the whole
  // file, so one that grew over hundreds of runs would make the comparisons quadratic.
  std::string bytes;
  platform::read_file(dir_ + "P100.NET", &bytes);
  platform::remove_file(dir_ + "P100.NET");
  return bytes;
}

std::vector<std::string> AnalysisTest::new_log_lines() {
  std::vector<std::string> lines;
  for (const auto& l : platform::split_dos_text(new_log_bytes()))
    lines.push_back(l.text);
  return lines;
}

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
    m.push_back(g_tables.records[k].reject);
  return m;
}

}  // namespace qm::analysis_test
