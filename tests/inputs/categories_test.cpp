// The category numbers of CATEG.NET, `hicat`, the list's sections, and a missing CATEG.NET.
#include "inputs/categories.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/memory_file_system.h"
#include "support/test_run.h"

namespace qm {
namespace {

// CATEG.NET and the log are held in memory.
class CategoriesTest : public ::testing::Test {
 protected:
  // Loads the run's table from a CATEG.NET that holds `bytes`.
  void load(const std::string& bytes) {
    disk_.put(kPath, bytes);
    EXPECT_TRUE(load_categories(run_.io, kPath, &run_.tables.categories, &why_));
  }
  std::string read(const std::string& name) {
    const std::string* bytes = disk_.contents(name);
    return bytes == nullptr ? "" : *bytes;
  }
  std::string why_;  // the cause a refused load gives

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(run_.log.open(run_.io.fs, &error)) << error;
  }

  static constexpr char kPath[] = "NET/CATEG.NET";
  platform::MemoryFileSystem disk_;
  TestRun run_{disk_};
};

TEST_F(CategoriesTest, NumbersOfTheFile) {
  load(
      "\r\n"  // number 0 at the start: skipped
      "0. Zero first\r\n"
      "1. General\r\n"
      "1. General again\r\n"  // repeated: defines 1 once
      "2. Games\r\n"
      "  7. Leading blanks\r\n"
      "..5.Leading dots\r\n"
      "-3. Negative\r\n"
      "9\r\n"             // no ".": the whole line is the number
      "300. Too big\r\n"  // does not fit the table, raises nothing
      "70001. Wraps to 4465\r\n"
      "0. Zero after others\r\n"
      "12x. Junk after digits");  // last line without a line end
  struct Case {
    int cat;
    int valid;
  } const cases[] = {{1, 1},  {2, 1},  {5, 1},   {7, 1},   {9, 1},    {12, 1},
                     {0, 0},  {-3, 0}, {3, 0},   {4, 0},   {6, 0},    {8, 0},
                     {10, 0}, {13, 0}, {255, 0}, {300, 0}, {4465, 0}, {-1, 0}};
  for (const auto& c : cases)
    EXPECT_EQ((run_.tables.categories.valid(c.cat) ? 1 : 0), c.valid) << c.cat;
  EXPECT_EQ(run_.tables.categories.highest, 12);
}

// The numbers and the sections come from one reading, but each keeps what it always saw
// of a line: the numbers its first 1024 bytes, the sections its first 99.
TEST_F(CategoriesTest, NumbersAndSectionsOfOneReading) {
  using Sections = std::vector<std::pair<int, std::string>>;
  struct Case {
    const char* what;
    std::string file;
    int highest;
    std::vector<int> defined;  // every number marked, 0 and 255 included
    Sections sections;
  } const cases[] = {
      {"a number past the 99 bytes the sections see",
       "0. Zero first\r\n" + std::string(97, '.') + "123. Cut\r\n" + "12. Twelve\r\n" +
           std::string(100, ' ') + "9. Blanks\r\n" + std::string(1100, '.') + "7. Far\r\n" +
           "  8. Blank\r\n",
       123,
       {0, 8, 9, 12, 123},
       {{12, ""}, {0, ""}, {8, "Blank"}}},
      {"runs of one number, lines without a name",
       "1. A\r\n1. B\r\n2. C\r\n1. D\r\n5\r\n6.\r\n7.   \r\n3.. Dotted\r\n4.\tTab\r\n",
       7,
       {1, 2, 3, 4, 5, 6, 7},
       {{1, "A"}, {2, "C"}, {1, "D"}, {5, ""}, {6, ""}, {7, ""}, {3, ". Dotted"}, {4, "\tTab"}}},
      {"numbers outside 0 to 255",
       "300. Big\r\n-2. Neg\r\n0. Zero\r\n70001. Wraps\r\n255. Top\r\n",
       255,
       {0, 255},
       {{300, "Big"}, {-2, "Neg"}, {0, "Zero"}, {4465, "Wraps"}, {255, "Top"}}},
      {"a byte-order mark, long lines, no last line end",
       "\xEF\xBB\xBF"
       "3. Bom\r\n4. " +
           std::string(2000, 'x') + "\r\n5. " + std::string(96, 'y') + "\r\n6. " +
           std::string(97, 'z') + "\r\n" + std::string(1022, '.') + "9\r\n" +
           std::string(1023, '.') + "10\r\n8. last",
       9,
       {1, 3, 4, 5, 6, 8, 9},
       {{3, "Bom"},
        {4, std::string(96, 'x')},
        {5, std::string(96, 'y')},
        {6, std::string(96, 'z')},
        {0, ""},
        {8, "last"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.file);
    EXPECT_EQ(run_.tables.categories.highest, c.highest);
    std::vector<int> defined;
    for (int n = 0; n < 256; ++n)
      if (run_.tables.categories.defined[n]) defined.push_back(n);
    EXPECT_EQ(defined, c.defined);
    Sections sections;
    for (const CategoryTable::Section& s : run_.tables.categories.sections)
      sections.emplace_back(s.number, s.name);
    EXPECT_EQ(sections, c.sections);
  }
  EXPECT_EQ(read("QUILMARK.LOG"), "");
}

TEST_F(CategoriesTest, AnswersComeFromTheTableNotTheFile) {
  load("1. A\r\n4. D\r\n");
  EXPECT_EQ((run_.tables.categories.valid(0) ? 1 : 0), 0);
  EXPECT_EQ(run_.tables.categories.highest, 4);
  disk_.put(kPath, "1. A\r\n4. D\r\n6. F\r\n");
  EXPECT_EQ((run_.tables.categories.valid(6) ? 1 : 0), 0);
  EXPECT_EQ((run_.tables.categories.valid(4) ? 1 : 0), 1);
  EXPECT_EQ(run_.tables.categories.sections.size(), 2u);
}

TEST_F(CategoriesTest, MissingFileLoggedOnceAndNoCategories) {
  EXPECT_TRUE(load_categories(run_.io, kPath, &run_.tables.categories, &why_));
  EXPECT_EQ((run_.tables.categories.valid(0) ? 1 : 0), 0);
  EXPECT_EQ((run_.tables.categories.valid(1) ? 1 : 0), 0);
  EXPECT_EQ(run_.tables.categories.highest, 0);
  EXPECT_TRUE(run_.tables.categories.sections.empty());
  EXPECT_EQ(read("QUILMARK.LOG"), "Cannot locate NET/CATEG.NET!\r\n");
}

}  // namespace
}  // namespace qm
