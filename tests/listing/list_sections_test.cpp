// The sections of the list: headings, record lines, which records each section lists,
// the long-section warning and the way of sections into the split files.
#include "listing/list_sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "include/run_io.h"
#include "inputs/categories.h"
#include "listing/listing_fixture.h"
#include "platform/memory_file_system.h"

namespace qm {
namespace {

const char kWarning[] = "               = Wrong CATEG.NET file OR BAD //BOARDEDIT info =\n";

// The blank line and heading of a section whose heading text is `text`.
std::string head(const std::string& text) {
  return "\n" + text + std::string(77 - text.size(), '\xCD') + "\n";
}

class CategoryBodyTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        load_categories_of("1.General\r\n2.Games\r\n3.Empty\r\n4.Four\r\n5.Misc\r\n6.Six\r\n"));
  }
  int log_count(const std::string& line) const {
    auto lines = log_lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  // One section written on its own, as if it were the last.
  bool body(int cat, const std::string& desc, int count, int misc_cat, ChangeSections changes) {
    return sections_.write(cat, desc, count, misc_cat, changes) && sections_.finish();
  }
  FormattedSection format_section(int cat, const std::string& desc, int count, int misc_cat,
                                  ChangeSections changes) {
    return sections_.format(cat, desc, count, misc_cat, changes);
  }

  ListSections sections_{run_.io, run_.options, run_.config, run_.tables, &run_.messenger, &lists_};
};

TEST_F(CategoryBodyTest, EmptyCategoryIsNoneInOneListAndDroppedWhenSplit) {
  body(7, "Programming", 0, -1, ChangeSections::kBoth);
  EXPECT_EQ(read("SUBS_.LST"),
            dos("\n [7] \"Programming\" " + std::string(58, '\xCD') + "\n\n    <none>\n"));
  EXPECT_EQ(log_count("No subs hosted for category 7."), 1);

  run_.io.fs.remove_file(path("SUBS_.LST"));
  run_.options.individual = 1;
  body(7, "Programming", 0, -1, ChangeSections::kBoth);
  EXPECT_FALSE(exists("SUBS_.7"));
  EXPECT_FALSE(exists("SUBS_.LST"));
  EXPECT_FALSE(exists("SUBS_.TMP"));
  EXPECT_EQ(log_count("No subs hosted for category 7."), 2);
}

// The formatter leaves where a section goes, and the log line of an empty one, to body:
// called alone it writes no list or group file, opens no group and logs nothing.
TEST_F(CategoryBodyTest, FormattingAloneWritesNothing) {
  add_record(0, "GENCHAT", 1, "R", "General chat", 1);
  run_.options.individual = -1;
  const auto before = log_lines();
  const FormattedSection filled = format_section(1, "General", 1, -1, ChangeSections::kBoth);
  const FormattedSection empty = format_section(7, "Programming", 1, -1, ChangeSections::kBoth);
  EXPECT_EQ(filled.lines, 1);
  EXPECT_EQ(filled.bytes, dos(head(" [1] \"General\" ") + "\nGENCHAT     1 R     General chat\n"));
  EXPECT_EQ(empty.lines, 0);
  EXPECT_EQ(empty.bytes, dos(head(" [7] \"Programming\" ") + "\n    <none>\n"));
  EXPECT_FALSE(exists("SUBS_.LST"));
  EXPECT_FALSE(exists("SUBS_.1"));
  EXPECT_FALSE(exists("SUBS_.2"));
  EXPECT_EQ(sections_.group_number(), 1);
  EXPECT_EQ(log_lines(), before);
}

TEST_F(CategoryBodyTest, RecordLinesAndTheInvalidSection) {
  add_record(0, "GENCHAT", 1, "R", "General chat", 1);
  add_record(1, "ZERO", 2, "", "Zero cat", 0);
  add_record(2, "TWELVE", 65535, "RTNAG", "100% \xB0%s\xFE", 12);
  add_record(3, "GAMES", 4, "A", "Games", 2);
  body(1, "General", 4, -1, ChangeSections::kBoth);
  body(-1, "Invalid CATEGory Number", 4, -1, ChangeSections::kBoth);
  EXPECT_EQ(read("SUBS_.LST"),
            dos(head(" [1] \"General\" ") + "\nGENCHAT     1 R     General chat\n" +
                head(" [NONE] \"Invalid CATEGory Number\" ") + kWarning + "\n" +
                "ZERO        2       Zero cat\n"
                "TWELVE  65535 RTNAG 100% \xB0%s\xFE (12)\n"));

  // With /C:5 the records of invalid categories join category 5, without a number.
  run_.io.fs.remove_file(path("SUBS_.LST"));
  body(5, "Misc", 4, 5, ChangeSections::kBoth);
  body(2, "Games", 4, 5, ChangeSections::kBoth);
  EXPECT_EQ(read("SUBS_.LST"),
            dos(head(" [5] \"Misc\" ") +
                "\nZERO        2       Zero cat\nTWELVE  65535 RTNAG 100% \xB0%s\xFE\n" +
                head(" [2] \"Games\" ") + "\nGAMES       4 A     Games\n"));

  // A /C number that CATEG.NET does not list leaves them out of every section.
  run_.io.fs.remove_file(path("SUBS_.LST"));
  body(5, "Misc", 4, 9, ChangeSections::kBoth);
  EXPECT_EQ(read("SUBS_.LST"), dos(head(" [5] \"Misc\" ") + "\n    <none>\n"));
}

TEST_F(CategoryBodyTest, AddedDeletedAndRejected) {
  add_record(0, "PLAIN", 1, "", "Plain", 1);
  add_record(1, "NEWONE", 2, "", "Added", 1, RecordState::kAdded);
  add_record(2, "GONE", 3, "", "Deleted", 1, RecordState::kDeleted);
  const std::string plain = "PLAIN       1       Plain\n";
  const std::string added = "NEWONE      2       Added\n";
  const std::string deleted = "\xFFGONE        3       Deleted\n";

  body(-2, "Recently Added Subs ;8-}", 3, -2, ChangeSections::kBoth);
  body(-3, "Recently Deleted Subs :(", 3, -3, ChangeSections::kBoth);
  body(1, "General", 3, -1, ChangeSections::kBoth);
  EXPECT_EQ(read("SUBS_.LST"), dos(head(" [ADDED] \"Recently Added Subs ;8-}\" ") + "\n" + added +
                                   head(" [DELETED] \"Recently Deleted Subs :(\" ") + "\n" +
                                   deleted + head(" [1] \"General\" ") + "\n" + plain));

  // Mode 1 lists an added record in its category, in table order.
  run_.io.fs.remove_file(path("SUBS_.LST"));
  body(1, "General", 3, -1, ChangeSections::kNeither);
  EXPECT_EQ(read("SUBS_.LST"), dos(head(" [1] \"General\" ") + "\n" + plain + added));

  // The reject mask leaves marked records out of every section, the deleted one too.
  run_.io.fs.remove_file(path("SUBS_.LST"));
  run_.options.reject_mask = static_cast<int32_t>(kFaultDupType);
  run_.tables.records[0].reject = kFaultDupType | kFaultVulgar;
  run_.tables.records[2].reject = kFaultDupType;
  run_.tables.records[1].reject = kFaultVulgar;
  body(-3, "Recently Deleted Subs :(", 3, -3, ChangeSections::kBoth);
  body(1, "General", 3, -1, ChangeSections::kDeletedOnly);
  EXPECT_EQ(read("SUBS_.LST"), dos(head(" [DELETED] \"Recently Deleted Subs :(\" ") +
                                   "\n    <none>\n" + head(" [1] \"General\" ") + "\n" + added));
  EXPECT_EQ(log_count("No subs hosted for category 1."), 0);
}

TEST_F(CategoryBodyTest, LongNameKeepsWholeText) {
  const std::string name(90, 'n');
  body(1, name, 0, -1, ChangeSections::kBoth);
  EXPECT_EQ(read("SUBS_.LST"), dos("\n [1] \"" + name + "\" \n\n    <none>\n"));
}

TEST_F(CategoryBodyTest, WarnsFrom650Lines) {
  const std::string warning = "Possibly too many subs in cat #1, manual editing required!";
  for (int i = 0; i < 650; ++i)
    add_record(i, "SUB", 7, "", "Sub", 1);
  body(1, "General", 649, -1, ChangeSections::kBoth);
  EXPECT_EQ(log_count(warning), 0);
  EXPECT_FALSE(exists("P100.NET"));

  body(1, "General", 650, -1, ChangeSections::kBoth);
  EXPECT_EQ(log_count(warning), 1);
  auto sent = packets();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header.tosys, 1);
  EXPECT_EQ(sent[0].header.touser, 1);
  EXPECT_EQ(sent[0].text, warning);
}

TEST_F(CategoryBodyTest, GroupsBySize) {
  add_record(0, "GENCHAT", 1, "R", "General chat", 1);
  // The section is 117 bytes: blank line 2, heading 79, blank line 2, one record 34.
  const std::string section =
      dos(head(" [1] \"General\" ") + "\nGENCHAT     1 R     General chat\n");
  ASSERT_EQ(section.size(), 117u);
  run_.options.individual = -1;

  // A group file that stays below the limit takes the section; one that would reach it
  // starts the next group, whose stale file is replaced.
  write("SUBS_.1", std::string(35841 - 117 - 1, 'a'));
  write("SUBS_.2", "stale");
  body(1, "General", 1, -1, ChangeSections::kBoth);
  EXPECT_EQ(sections_.group_number(), 1);
  EXPECT_EQ(read("SUBS_.1"), std::string(35723, 'a') + section);
  body(1, "General", 1, -1, ChangeSections::kBoth);
  EXPECT_EQ(sections_.group_number(), 2);
  EXPECT_EQ(read("SUBS_.1").size(), 35840u);
  EXPECT_EQ(read("SUBS_.2"), section);

  // Exactly at the limit.
  write("SUBS_.1", std::string(35841 - 117, 'a'));
  ListSections fresh(run_.io, run_.options, run_.config, run_.tables, &run_.messenger, &lists_);
  EXPECT_TRUE(fresh.write(1, "General", 1, -1, ChangeSections::kBoth) && fresh.finish());
  EXPECT_EQ(fresh.group_number(), 2);
  EXPECT_EQ(read("SUBS_.1").size(), 35724u);
  EXPECT_EQ(read("SUBS_.2"), section);
  EXPECT_FALSE(exists("SUBS_.TMP"));
  EXPECT_FALSE(exists("SUBS_.LST"));
}

TEST_F(CategoryBodyTest, GroupsByNumberSkipEmptyCategories) {
  int slot = 0;
  for (int c : {1, 2, 4, 5, 6})
    add_record(slot++, "SUB", 9, "", ("Sub " + std::to_string(c)).c_str(), c);
  const char* names[] = {"", "General", "Games", "Empty", "Four", "Misc", "Six"};
  auto section = [&](int c) {
    return dos(head(" [" + std::to_string(c) + "] \"" + names[c] + "\" ") +
               "\nSUB         9       Sub " + std::to_string(c) + "\n");
  };
  run_.options.individual = 3;
  body(-1, "Invalid CATEGory Number", slot, -1, ChangeSections::kBoth);
  for (int c = 1; c <= 6; ++c)
    body(c, names[c], slot, -1, ChangeSections::kBoth);
  EXPECT_EQ(read("SUBS_.1"), section(1) + section(2) + section(4) + section(5));
  EXPECT_EQ(read("SUBS_.2"), section(6));
  EXPECT_FALSE(exists("SUBS_.3"));
  EXPECT_EQ(sections_.group_number(), 2);
  EXPECT_EQ(read("SUBS_.LST"),
            dos(head(" [NONE] \"Invalid CATEGory Number\" ") + kWarning + "\n    <none>\n"));
  EXPECT_EQ(log_count("No subs hosted for category 3."), 1);

  // One file per category replaces an old file of that number.
  run_.options.individual = 1;
  write("SUBS_.4", "stale");
  body(4, "Four", slot, -1, ChangeSections::kBoth);
  EXPECT_EQ(read("SUBS_.4"), section(4));
}

// Sections for one file go out together: when the next goes elsewhere, before a line is
// logged, and at the end; a group is still closed by the size it has with those gathered.
TEST_F(CategoryBodyTest, GatheredSectionsKeepTheirOrderAndTheGroupSizes) {
  int slot = 0;
  for (int c : {1, 2, 4, 5})
    add_record(slot++, "SUB", 9, "", ("Sub " + std::to_string(c)).c_str(), c);
  const char* names[] = {"", "General", "Games", "Empty", "Four", "Misc"};
  auto section = [&](int c) {
    return dos(head(" [" + std::to_string(c) + "] \"" + names[c] + "\" ") +
               "\nSUB         9       Sub " + std::to_string(c) + "\n");
  };
  const std::string none = dos(head(" [3] \"Empty\" ") + "\n    <none>\n");

  // One list: nothing is written until a line is to be logged.
  EXPECT_TRUE(sections_.write(1, names[1], slot, -1, ChangeSections::kBoth));
  EXPECT_TRUE(sections_.write(2, names[2], slot, -1, ChangeSections::kBoth));
  EXPECT_FALSE(exists("SUBS_.LST"));
  EXPECT_TRUE(sections_.write(3, names[3], slot, -1, ChangeSections::kBoth));
  EXPECT_EQ(read("SUBS_.LST"), section(1) + section(2));
  EXPECT_EQ(log_count("No subs hosted for category 3."), 1);
  EXPECT_TRUE(sections_.finish());
  EXPECT_EQ(read("SUBS_.LST"), section(1) + section(2) + none);

  // By size: the third section would pass the limit only with the two gathered before it.
  run_.options.individual = -1;
  const std::string before(35841 - 1 - section(1).size() - section(2).size(), 'a');
  write("SUBS_.1", before);
  for (int c : {1, 2, 4})
    EXPECT_TRUE(sections_.write(c, names[c], slot, -1, ChangeSections::kBoth));
  EXPECT_EQ(read("SUBS_.1"), before + section(1) + section(2));
  EXPECT_FALSE(exists("SUBS_.2"));
  EXPECT_TRUE(sections_.finish());
  EXPECT_EQ(read("SUBS_.2"), section(4));
  EXPECT_EQ(sections_.group_number(), 2);
}

// The order of the sections under /C and /G, as the list is written.
TEST_F(CategoryBodyTest, SectionOrderFollowsCAndG) {
  struct Case {
    int misc_cat;
    ChangeSections changes;
    std::vector<int> cats;
  } const cases[] = {
      {.misc_cat = -1, .changes = ChangeSections::kBoth, .cats = {-1, -2, -3, 1, 2, 3, 4, 5, 6}},
      {.misc_cat = 0, .changes = ChangeSections::kBoth, .cats = {-2, -3, 1, 2, 3, 4, 5, 6, -1}},
      {.misc_cat = 5, .changes = ChangeSections::kNeither, .cats = {1, 2, 3, 4, 5, 6}},
      {.misc_cat = -1, .changes = ChangeSections::kDeletedOnly, .cats = {-1, -3, 1, 2, 3, 4, 5, 6}},
      {.misc_cat = -1, .changes = ChangeSections::kAddedOnly, .cats = {-1, -2, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    std::vector<int> cats;
    for (const ListSection& s : list_sections(c.misc_cat, c.changes, run_.tables.categories))
      cats.push_back(s.cat);
    EXPECT_EQ(cats, c.cats) << "/C:" << c.misc_cat << " /G " << static_cast<int>(c.changes);
  }
  EXPECT_EQ(list_sections(-1, ChangeSections::kBoth, run_.tables.categories)[1].name,
            "Recently Added Subs ;8-}");
}

// listed() names exactly the records whose lines format() writes, section by section,
// whatever /C, /G and /O say.
TEST_F(CategoryBodyTest, ListedRecordsAreTheFormattedLines) {
  add_record(0, "GENCHAT", 1, "R", "General chat", 1);
  add_record(1, "NOCAT", 2, "", "No category", 0);
  add_record(2, "BADCAT", 2, "", "Bad category", 12);
  add_record(3, "NEWONE", 3, "", "Added", 2, RecordState::kAdded);
  add_record(4, "GONE", 3, "", "Deleted", 4, RecordState::kDeleted);
  add_record(5, "DUPE", 4, "", "Rejected", 4).reject = kFaultDupType;
  add_record(6, "NEWBAD", 4, "", "Added, bad category", 99, RecordState::kAdded);
  for (int reject : {0, 2}) {
    run_.options.reject_mask = reject;
    for (int misc : {-1, 0, 5}) {
      for (ChangeSections mode : {ChangeSections::kBoth, ChangeSections::kNeither,
                                  ChangeSections::kDeletedOnly, ChangeSections::kAddedOnly}) {
        for (const ListSection& s : list_sections(misc, mode, run_.tables.categories)) {
          const std::string text = sections_.format(s.cat, s.name, 7, s.misc_cat, mode).bytes;
          std::string lines;
          for (int i : sections_.listed(s.cat, 7, s.misc_cat, mode)) {
            const size_t at = text.find(run_.tables.records[i].desc);
            ASSERT_NE(at, std::string::npos) << run_.tables.records[i].type;
            lines += run_.tables.records[i].type;
          }
          std::string written;
          for (int i = 0; i < 7; ++i) {
            if (text.find(std::string(run_.tables.records[i].type) + " ") != std::string::npos)
              written += run_.tables.records[i].type;
          }
          EXPECT_EQ(lines, written) << "section " << s.cat << " /C:" << misc << " /G "
                                    << static_cast<int>(mode) << " /O:" << reject;
        }
      }
    }
  }
}

TEST_F(CategoryBodyTest, UnwritableListIsReported) {
  std::filesystem::create_directory(path("SUBS_.LST"));
  EXPECT_FALSE(body(7, "Programming", 0, -1, ChangeSections::kBoth));
  auto lines = log_lines();
  const std::string expected = "Cannot write " + run_.config.net_dir + "SUBS_.LST!";
  EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
}

}  // namespace
}  // namespace qm
