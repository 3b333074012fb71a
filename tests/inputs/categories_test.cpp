// The category numbers of CATEG.NET, `hicat`, and a missing CATEG.NET.
#include "inputs/categories.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/temp_log.h"

#include "include/globals.h"
#include "run/log.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class CategoriesTest : public ::testing::Test {
 protected:
  void SetUp() override { net_dir = log_.dir(); }
  void write(const std::string& name, const std::string& bytes) { log_.write(name, bytes); }
  std::string read(const std::string& name) { return log_.read(name); }

  TempLog log_;
};

TEST_F(CategoriesTest, NumbersOfTheFile) {
  write("CATEG.NET",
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
    EXPECT_EQ(valid_cat(c.cat), c.valid) << c.cat;
  EXPECT_EQ(hicat, 12);
  EXPECT_EQ(valid_categ[255], '\0');
}

TEST_F(CategoriesTest, LoadedOnceFromTheFirstCall) {
  write("CATEG.NET", "1. A\r\n4. D\r\n");
  EXPECT_EQ(valid_cat(0), 0);
  EXPECT_EQ(hicat, 4);
  write("CATEG.NET", "1. A\r\n4. D\r\n6. F\r\n");
  EXPECT_EQ(valid_cat(6), 0);
  EXPECT_EQ(valid_cat(4), 1);
}

TEST_F(CategoriesTest, MissingFileLoggedOnceAndNoCategories) {
  EXPECT_EQ(valid_cat(0), 0);
  EXPECT_EQ(valid_cat(1), 0);
  EXPECT_EQ(hicat, 0);
  EXPECT_EQ(read("QUILMARK.LOG"), "Cannot locate " + net_dir + "CATEG.NET!\r\n");
}

}  // namespace
}  // namespace qm
