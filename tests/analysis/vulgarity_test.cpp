// The vulgarity censor: reading VULGAR.TXT, censoring a text, and the check inside the
// record analysis with its marks, messages and stored descriptions.
#include "analysis/vulgarity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include "analysis/fixture.h"
#include "analysis/record_analysis.h"
#include "include/ascii.h"
#include "platform/file_system.h"

namespace qm::analysis_test {
namespace {

const std::string kSymbols = "#@$%&*?_+~";

// `pattern` is `original` with '*' wherever a symbol drawn by std::rand() after
// srand(seed) must stand, drawn left to right.
std::string censored(const std::string& pattern, const std::string& original, unsigned seed) {
  std::srand(seed);
  std::string out = original;
  for (size_t j = 0; j < pattern.size(); ++j) {
    out[j] = pattern[j] == '*' ? kSymbols[std::rand() % 10] : original[j];
  }
  return out;
}

TEST(VulgarWords, ParsesLinesOfTheFile) {
  struct Case {
    std::string file;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"ram\r\nbit\r\n", {"ram", "bit"}},
      {"a\nb\n", {"a", "b"}},
      {"\" ram \"\r\n", {" ram "}},
      {"bit \r\n", {"bit "}},
      {"\"half\r\n", {"\"half"}},
      {"word\x82\xff\r\n", {"word"}},
      {"\x80lead\r\n", {"\x80lead"}},
      {"\r\n\x01\x02\r\n\r\n", {}},
      {"\"\"\r\n\"\r\nok\r\n", {"ok"}},
      {"first\r\nlast", {"first", "last"}},
      {"x\r\n\x1a", {"x"}},
      {"ab" + std::string(1, '\0') + "cd\r\n", {"ab"}},
      {std::string(79, 'a') + "\r\n", {std::string(79, 'a')}},
      {std::string(100, 'a') + "\r\nb\r\n", {std::string(79, 'a'), std::string(21, 'a'), "b"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    EXPECT_EQ(parse_vulgar_words(c.file), c.words);
  }
}

// VULGAR.TXT is read a chunk at a time: a piece cut by a chunk's end gives the words of
// the whole file all the same.
TEST_F(AnalysisTest, VulgarWordsReadInChunksAsFromTheWholeFile) {
  for (size_t lead = platform::kReadBuffer - 170; lead <= platform::kReadBuffer; lead += 17) {
    std::string file(lead % 3, 'q');
    while (file.size() < lead)
      file += "ab\n";
    file += std::string(150, 'a') + "\r\n\"quoted\"\nlast";
    vulgar(file);
    EXPECT_EQ(test_vulgar_words().words, index_vulgar_words(parse_vulgar_words(file)).words)
        << lead;
  }
}

// Words that begin with many different bytes, high ones included, several sharing their
// first or their first two bytes, and longer words, spliced into descriptions in either
// case and cut or changed at a byte: a description is found to hold exactly the words a
// plain search for each of them finds.
TEST(VulgarWords, FoundAsAPlainSearchFindsThem) {
  const std::string alphabet = "AZaz09 #\x7f\x80\xe9\xff";
  std::mt19937 rng(5);
  auto pick = [&](size_t n) {
    std::string s;
    for (size_t j = 0; j < n; ++j)
      s.push_back(alphabet[rng() % alphabet.size()]);
    return s;
  };
  std::vector<std::string> list;
  for (int k = 0; k < 120; ++k)
    list.push_back(pick(1 + rng() % 3));
  std::vector<std::string> long_words;
  for (int k = 0; k < 30; ++k)
    long_words.push_back("Az" + pick(5 + rng() % 6));
  list.insert(list.end(), long_words.begin(), long_words.end());
  const VulgarWords words = index_vulgar_words(list);
  for (int t = 0; t < 600; ++t) {
    subs_inf_rec r;
    std::string desc = pick(rng() % 40);
    if (t % 2 == 1) {
      std::string w = long_words[rng() % long_words.size()];
      for (char& c : w)
        c = rng() % 2 ? ascii_lower(c) : ascii_upper(c);
      if (rng() % 3 == 0) w[rng() % w.size()] = '#';
      if (rng() % 3 == 0) w.pop_back();
      desc = pick(rng() % 20) + w + pick(rng() % 20);
    }
    std::strcpy(r.desc, desc.c_str());
    std::string upper = desc;
    to_capitals(&upper);
    std::set<std::string> plain;
    for (const std::string& w : words.words) {
      if (upper.find(w) != std::string::npos) plain.insert(w);
    }
    // Words listed twice count once each time they are listed.
    size_t listed = 0;
    for (const std::string& w : words.words)
      listed += plain.count(w);
    Random random(1);
    EXPECT_EQ(check_vulgarity(&r, words, false, &random), static_cast<int>(listed)) << desc;
  }
}

TEST(ReplaceVulgarity, CensorsEveryOccurrenceFirstOfOverlapping) {
  struct Case {
    std::string text, word, pattern;
  };
  const std::vector<Case> cases = {
      {"PROGRAMMING TIPS", "RAM", "PROG***MING TIPS"},
      {"AAA", "AA", "**A"},
      {"ram and RAM", "RAM", "*** and ***"},
      {"RAM", "ram", "***"},
      {"ab", "abc", "ab"},
      {"abc", "", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.word);
    std::string s = c.text;
    Random random(42);
    replace_vulgarity(&s, c.word, &random);
    EXPECT_EQ(s, censored(c.pattern, c.text, 42));
  }
}

struct Setting {
  int16_t censor;                    // /V
  int32_t to_log, to_ssm, left_out;  // /R, /E, /O
};
struct VulgarCase {
  const char* name;
  const char* file;  // nullptr: no VULGAR.TXT
  std::vector<Rec> recs;
  Setting set;
  std::vector<std::string> descs;  // '*' where a symbol stands
  std::vector<uint32_t> marks;
  int log_lines;
  std::vector<Sent> ssms;
};

class VulgarityCheck : public AnalysisTest {};

TEST_F(VulgarityCheck, MarksReportsAndCensors) {
  const std::string msg = "Vulgarity was detected in type T hosted by @3.";
  const std::string note = "         This sub was omitted from the current SUBS.LST";
  // clang-format off
  const std::vector<VulgarCase> cases = {
      {"a substring match; the stored description is all capitals",
       "ram\r\n", {{3, "T", "Programming Tips"}}, {1, 0, 0, 0},
       {"PROG***MING TIPS"}, {16}, 0, {}},
      {"several words in one description: one mark, one message each",
       "ram\r\n bit \r\nzzz\r\n", {{3, "T", "Ram bits and a bit of ram"}}, {0, 16, 0, 0},
       {"Ram bits and a bit of ram"}, {16}, 2, {}},
      {"later words see the description as censored so far",
       "ram\r\ngram\r\n", {{3, "T", "Programming grammar"}}, {1, 16, 0, 0},
       {"PROG***MING G***MAR"}, {16}, 1, {}},
      {"without censoring every word is looked for in the loaded description",
       "ram\r\ngram\r\n", {{3, "T", "Programming grammar"}}, {0, 16, 0, 0},
       {"Programming grammar"}, {16}, 2, {}},
      {"a quoted word with blanks matches only between blanks",
       "\" ram \"\r\n", {{3, "T", "Ram it, ram and programs"}, {4, "U", "Programs"}}, {1, 0, 0, 0},
       {"RAM IT,*****AND PROGRAMS", "Programs"}, {16, 0}, 0, {}},
      {"/O with bit 16: marked but not censored",
       "ram\r\n", {{3, "T", "Programming"}}, {1, 16, 0, 16},
       {"Programming"}, {16}, 1, {}},
      {"SSMs per word, each with its note",
       "ram\r\nbit\r\n", {{3, "T", "Ram bit"}}, {0, 0, 16, 16},
       {"Ram bit"}, {16}, 0,
       {{3, "TESTNET: " + msg}, {3, note}, {3, "TESTNET: " + msg}, {3, note}}},
      {"deleted records and empty descriptions are never vulgar",
       "ram\r\n", {{.node = 3, .type = "T", .desc = "ram", .categ = 1, .state = RecordState::kDeleted}, {4, "U", ""}}, {1, 16, 0, 0},
       {"ram", ""}, {0, 0}, 0, {}},
      {"no VULGAR.TXT: nothing is examined",
       nullptr, {{3, "T", "ram"}}, {1, 16, 16, 0},
       {"ram"}, {0}, 0, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(fresh_run());
    if (c.file) vulgar(c.file);
    records(c.recs);
    run_->options.censor = c.set.censor;
    run_->options.log_mask = c.set.to_log;
    run_->options.ssm_mask = c.set.to_ssm;
    run_->options.reject_mask = c.set.left_out;
    run_->random = Random(9);
    analyze_and_report(count_);
    // Only the censored records draw numbers, in table order.
    std::srand(9);
    for (int k = 0; k < count_; ++k) {
      std::string want = c.descs[k];
      std::string drawn = want;
      for (char& ch : drawn) {
        if (ch == '*') ch = kSymbols[std::rand() % 10];
      }
      EXPECT_EQ(std::string(run_->tables.records[k].desc), drawn) << "record " << k;
    }
    EXPECT_EQ(marks(), c.marks);
    EXPECT_EQ(new_log_lines(), std::vector<std::string>(c.log_lines, msg));
    EXPECT_EQ(new_ssms(), c.ssms);
  }
}

}  // namespace
}  // namespace qm::analysis_test
