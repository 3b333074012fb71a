// The SUBS.INF line format, the same-sub test, and the record table that SUBS.INF,
// VSUBS.INF and their previous copies give in each /G mode.
#include "inputs/subs_info.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/log.h"
#include "support/temp_tree.h"
#include "support/test_run.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(ParseInfrData, LineShapes) {
  const std::string long_desc(75, 'd');
  // 6 + 91 characters, then "~3": the "~" is the 98th character and the 3 is cut off.
  const std::string past_98 = "T 1 R " + std::string(91, 'e') + "~3";
  struct Case {
    std::string line, opt, desc, type, scat, snode;
  } const cases[] = {
      {"GAMES 321 RT Fun games~3", "RT", "Fun games", "GAMES", "3", "321"},
      {"GAMES 321 TR Fun", "RT", "Fun", "GAMES", "", "321"},
      {"GAMES 321 GANTR x", "RTNAG", "x", "GAMES", "", "321"},
      {"GAMES 321 RR Fun", "", "Fun", "GAMES", "", "321"},
      {"GAMES 321 rt Fun", "", "Fun", "GAMES", "", "321"},
      {"GAMES 321 Adult games", "A", "games", "GAMES", "", "321"},
      {"GAMES 321 Fun games", "", "games", "GAMES", "", "321"},
      {"GAMES 321   Adult games", "A", "games", "GAMES", "", "321"},
      // Four blanks: three after the one that ends the host, still an option word.
      {"GAMES 321    Adult games", "A", "games", "GAMES", "", "321"},
      {"GAMES 321     Adult games", "", "Adult games", "GAMES", "", "321"},
      {"GAMES\t321\tRT\tFun\tgames\t~3", "RT", "Fun\tgames\t", "GAMES", "3", "321"},
      {"GAMES 321\t\t\t\tAdult", "A", "", "GAMES", "", "321"},
      {"GAMES 321\t\t\t\t\tAdult", "", "Adult", "GAMES", "", "321"},
      {"GAMES 1 R desc  ", "R", "desc  ", "GAMES", "", "1"},
      {"GAMES", "", "", "GAMES", "", ""},
      {"GAMES 12", "", "", "GAMES", "", "12"},
      {"  GAMES   12 R x", "R", "x", "GAMES", "", "12"},
      {"", "", "", "", "", ""},
      {"GAMES 1 R x~", "R", "x", "GAMES", "", "1"},
      {"GAMES 1 R x~ 7", "R", "x", "GAMES", " 7", "1"},
      // The category follows the last "~"; a description may hold "~".
      {"~~GAMES 1 R x~3~4", "R", "x~3", "GAMES", "4", "1"},
      {"GAMES 1 R x~~5", "R", "x~", "GAMES", "5", "1"},
      {"GAMES 1 R a~b c~2", "R", "a~b c", "GAMES", "2", "1"},
      {"STTNG   2 R     Star Trek ~ TNG~3", "R", "Star Trek ~ TNG", "STTNG", "3", "2"},
      {"TWO 2 R Two tildes~2~3", "R", "Two tildes~2", "TWO", "3", "2"},
      {"~~~GAMES 1 R x", "R", "x", "GAMES", "", "1"},
      {"~~~", "", "", "", "", ""},
      {"GAMES 1 R " + long_desc, "R", long_desc.substr(0, 60), "GAMES", "", "1"},
      {"LONGTYPENAME x1 N y", "N", "y", "LONGTYPENAME", "", "x1"},
      {past_98, "R", std::string(60, 'e'), "T", "", "1"},
  };
  for (const auto& c : cases) {
    SubLineFields f = parse_sub_line(c.line);
    EXPECT_EQ(f.opt, c.opt) << c.line;
    EXPECT_EQ(f.desc, c.desc) << c.line;
    EXPECT_EQ(f.type, c.type) << c.line;
    EXPECT_EQ(f.scat, c.scat) << c.line;
    EXPECT_EQ(f.snode, c.snode) << c.line;
  }
}

TEST(SameSub, FirstThirteenCharacters) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } const cases[] = {
      {"GAMES 1 RT Fu", "GAMES 1 RT Fu", true},
      {"GAMES 1 RT Fun games~3", "GAMES 1 RT Fun stuff~9", true},  // change after column 13
      {"GAMES 1 RT Fun", "GAMES 1 RX Fun", false},
      {"GAMES 1 RT Fu", "GAMES 1 RT F", false},  // 13 against 12
      {"GAMES 1", "GAMES 1", true},
      {"GAMES 1", "GAMES 1 R", false},  // a short line matches only itself
      {"GAMES 1 R", "GAMES 1", false},
      {"", "", true},
      {"", "X", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(same_sub(c.a, c.b), c.same) << c.a << " | " << c.b;
}

class FillInfrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_run();
    // The passes write the status screen; keep it for the tests that look at it.
    platform::set_console_utf8(false);
    ::testing::internal::CaptureStdout();
  }
  void TearDown() override { screen(); }
  void write(const std::string& name, const std::string& bytes) { tree_.put(name, bytes); }
  // What went to the screen since the last call; stops capturing.
  static std::string screen() {
    platform::console_flush();
    return ::testing::internal::GetCapturedStdout();
  }
  // A run of its own, with the log open: the status screen is drawn, for the tests that
  // look at it.
  void fresh_run() {
    run_.reset();
    run_.emplace(tree_.disk(), OutputMode::kScreen);
    std::string error;
    ASSERT_TRUE(run_->log.open(run_->io.fs, &error)) << error;
    run_->config.net_dir = tree_.dir();
  }
  // "TYPE:newline" of every record, in table order.
  std::vector<std::string> table(int n) const {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
      out.push_back(std::string(run_->tables.records[i].type) + ":" +
                    std::to_string(static_cast<int>(run_->tables.records[i].state)));
    return out;
  }

  // The records loaded, or -1 when the load failed.
  int load(ChangeSections changes) {
    const InputStatus status =
        load_records(run_->io, run_->config, changes, &run_->tables, &loaded_, &why_);
    return status == InputStatus::kRead ? loaded_.count : -1;
  }

  TempTree tree_;
  std::optional<TestRun> run_;
  RecordsLoaded loaded_;
  std::string why_;  // what a failed load gives as the cause
};

// The fields the run writes to the screen, in order: status texts as "S:text", the line
// counter as "L:text", each as drawn. A field is the text between its last cursor move and
// the reset.
std::vector<std::string> screen_fields(const std::string& out) {
  std::vector<std::string> fields;
  const std::string reset = "\x1b[0m";
  for (size_t end = out.find(reset); end != std::string::npos; end = out.find(reset, end + 1)) {
    size_t esc = out.rfind('\x1b', end - 1);
    if (esc == std::string::npos) continue;
    const std::string move = out.substr(esc, out.find('H', esc) + 1 - esc);
    const std::string text = out.substr(esc + move.size(), end - esc - move.size());
    if (move == "\x1b[13;23H") fields.push_back("S:" + text);
    if (move == "\x1b[7;29H") fields.push_back("L:" + text);
  }
  return fields;
}

TEST_F(FillInfrTest, MarksAndOrderInEveryMode) {
  // AAA changed only after column 13; BBB new; CCC new and without a line end; SHORT 6
  // is a short line that matches only itself. DDD and the unended EEE are gone.
  const std::string subs = "AAA 1 R Alpha~1\r\nBBB 2 Beta desc~2\r\nSHORT 6\r\nCCC 3 T Gamma~3";
  const std::string sub_ =
      "AAA 1 R Alpha, now longer~1\r\nDDD 4 Delta~4\r\nSHORT 6 R\r\nEEE 5 Eps~5";
  write("SUBS.INF", subs);
  write("SUB_.INF", sub_);
  write("VSUBS.INF", "VVV 9 G Vee~2\r\nWWW 8 Dbl~3\r\n");
  write("VSUB_.INF", "WWW 8 Dbl~3\r\nXXX 7 Gone~1\r\n");

  const std::vector<std::string> with_deleted = {"AAA:0",   "BBB:1", "SHORT:1", "CCC:1", "DDD:2",
                                                 "SHORT:2", "EEE:2", "VVV:1",   "WWW:0", "XXX:2"};
  const std::vector<std::string> without = {"AAA:0", "BBB:1", "SHORT:1", "CCC:1", "VVV:1", "WWW:0"};
  struct Case {
    ChangeSections changes;
    const std::vector<std::string>* records;
    int delsub;
  } const cases[] = {{ChangeSections::kBoth, &with_deleted, 4},
                     {ChangeSections::kNeither, &without, 0},
                     {ChangeSections::kDeletedOnly, &with_deleted, 4},
                     {ChangeSections::kAddedOnly, &without, 0}};
  for (const auto& c : cases) {
    fresh_run();
    run_->tables.counters.deleted_subs = 99;
    int n = load(c.changes);
    EXPECT_EQ(table(n), *c.records) << "/G " << static_cast<int>(c.changes);
    EXPECT_EQ(run_->tables.counters.deleted_subs, c.delsub) << "/G " << static_cast<int>(c.changes);
  }
}

TEST_F(FillInfrTest, RecordFieldsAndScreen) {
  write("SUBS.INF", "LONGTYPENAME 70001 TR Fun games~ 12\r\n\r\nX -1 N y~-3");
  write("SUB_.INF", "GONE 5 R Old~4\r\n");
  int n = load(ChangeSections::kBoth);
  const std::string out = screen();
  ::testing::internal::CaptureStdout();

  ASSERT_EQ(n, 4);
  const subs_inf_rec& r = run_->tables.records[0];
  EXPECT_EQ(r.node, 4465);
  EXPECT_STREQ(r.type, "LONGTYP");
  EXPECT_STREQ(r.options, "RT");
  EXPECT_STREQ(r.desc, "Fun games");
  EXPECT_EQ(r.categ, 12);
  EXPECT_EQ(r.state, RecordState::kAdded);
  EXPECT_EQ(r.reject, 0u);
  // A blank line is a record of its own, with nothing in it.
  EXPECT_EQ(run_->tables.records[1].node, 0);
  EXPECT_STREQ(run_->tables.records[1].type, "");
  EXPECT_STREQ(run_->tables.records[1].desc, "");
  EXPECT_EQ(run_->tables.records[1].categ, 0);
  EXPECT_EQ(run_->tables.records[2].node, 65535);
  EXPECT_EQ(run_->tables.records[2].categ, -3);
  EXPECT_STREQ(run_->tables.records[3].type, "GONE");
  EXPECT_EQ(run_->tables.records[3].state, RecordState::kDeleted);
  EXPECT_EQ(run_->tables.counters.deleted_subs, 1);

  // Each counter ends one past its file's lines (earlier values of the field are replaced
  // before the screen is flushed); VSUBS.INF is absent, so no more passes.
  const std::vector<std::string> want = {"S:Loading SUBS.INF info...", "L:    4",
                                         "S:Comparing SUB_.INF info...", "L:    2"};
  EXPECT_EQ(screen_fields(out), want);
}

// network2 appends every reply as it comes: a host that answered the ping twice sent each
// of its lines twice. A line equal byte for byte to an earlier one of its file counts once;
// one that differs at all, a cut one, or one of the other file, is a record as ever.
TEST_F(FillInfrTest, LinesSentAgainCountOnce) {
  const std::string longer = "LONG 1 R " + std::string(120, 'x') + "~1";
  // A cut line's key comes before the keys of the lines after it.
  write("SUBS.INF", longer + "\r\nAAA 1 R A~1\r\nBBB 2 R B~1\r\nAAA 1 R A~1\r\nAAA 1 R A~1 \r\n" +
                        longer + "\r\nBBB 2 R B~1\n");
  write("VSUBS.INF", "AAA 1 R A~1\r\nVVV 3 R V~1\r\nVVV 3 R V~1\r\n");
  const int n = load(ChangeSections::kBoth);
  EXPECT_EQ(table(n), (std::vector<std::string>{"LONG:0", "AAA:0", "BBB:0", "AAA:0", "LONG:0",
                                                "AAA:0", "VVV:0"}));
  EXPECT_EQ(loaded_.current, 7);
  EXPECT_EQ(tree_.log_lines(),
            (std::vector<std::string>{
                "Passed over 2 lines of " + run_->config.net_dir + "SUBS.INF sent again.",
                "Passed over 1 line of " + run_->config.net_dir + "VSUBS.INF sent again."}));
}

TEST_F(FillInfrTest, MissingPreviousCopies) {
  // No SUB_.INF: nothing added or deleted there, yet VSUBS.INF is still compared.
  // A VSUB_.INF without VSUBS.INF is never read.
  write("SUBS.INF", "AAA 1 R A~1\r\nBBB 2 R B~1\r\n");
  write("VSUBS.INF", "VVV 3 R V~1\r\n");
  write("VSUB_.INF", "OLD 4 R O~1\r\n");
  int n = load(ChangeSections::kBoth);
  EXPECT_EQ(table(n), (std::vector<std::string>{"AAA:0", "BBB:0", "VVV:1", "OLD:2"}));
  EXPECT_EQ(run_->tables.counters.deleted_subs, 1);

  fs::remove(tree_.path("VSUBS.INF"));
  n = load(ChangeSections::kBoth);
  EXPECT_EQ(table(n), (std::vector<std::string>{"AAA:0", "BBB:0"}));
  EXPECT_EQ(run_->tables.counters.deleted_subs, 0);
}

}  // namespace
}  // namespace qm
