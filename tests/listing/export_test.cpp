// The exported list: what gather_export makes of the record table under /C, /G and /O,
// the escaping of network text for JSON and HTML, the echo list's lines and the JSON's
// shape where values are missing.
#include "listing/export_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/run_io.h"
#include "inputs/categories.h"
#include "listing/echo_list.h"
#include "listing/export_html.h"
#include "listing/export_json.h"
#include "listing/list_sections.h"
#include "listing/listing_fixture.h"
#include "platform/memory_file_system.h"

namespace qm {
namespace {

// Builds one small record table and checks what the export makes of it. SetUp loads the
// categories, seven records and the node table; gather() turns them into an ExportedList, which
// the tests inspect directly or hand on to echo_list or export_html. Between them the records are
// listed, added, deleted, rejected or without a valid category. A test changes run_ or writes the
// sysop's files before it gathers, because the list is built from the state at that call. The text
// escaping and JSON layout tests need no fixture and build their own input.
class ExportTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    // Category 2 twice: CATEG.NET may list a number in two places.
    ASSERT_NO_FATAL_FAILURE(
        load_categories_of("1.General\r\n2.Games\r\n3.Three\r\n2.Games again\r\n"));
    add_record(0, "GENCHAT", 1, "R", "General chat", 1);
    add_record(1, "GAMES", 2, "RT", "Fun games", 2);
    add_record(2, "NEWONE", 3, "", "New since the last list", 3, RecordState::kAdded);
    add_record(3, "GONE", 3, "", "Gone since", 1, RecordState::kDeleted);
    // add_record hands back the record, so the fault can be set on it here. The reject mask set
    // below covers that fault, which keeps DUPE out of the sections.
    add_record(4, "DUPE", 4, "R", "Same type elsewhere", 1).reject = kFaultDupType;
    add_record(5, "BADCAT", 2, "", "Unknown category", 12);
    add_record(6, "NOCAT", 2, "", "No category", 0);
    // Node 2 stands twice with the same count, to show that the export names it once. Node 4 hosts
    // nothing and must end up in not_hosting.
    const uint16_t nodes[] = {1, 2, 3, 4, 2};
    const int16_t hosted[] = {1, 3, 1, 0, 3};
    for (int i = 0; i < 5; ++i)
      run_.tables.nodes[i] = noderec{nodes[i], hosted[i]};
    run_.tables.node_count = 5;
    run_.config.coordinator = 2;
    run_.config.sysop_name = "Test Sysop";
    run_.options.reject_mask = 63;
  }
  // The 7 is the number of records SetUp adds, so a test that adds more has to call gather_export
  // itself with its own count. Node 3 hosts a sub but gets no name here, for the lookup that finds
  // none.
  ExportedList gather(bool update = false) {
    return gather_export(run_.io, run_.options, run_.config, run_.tables, 7, update,
                         NodeNames{{1, "Own BBS"}, {2, "Two & Co"}});
  }
};

std::vector<std::string> types(const ExportedList& list) {
  std::vector<std::string> out;
  for (const ExportSub& s : list.subs)
    out.push_back(s.type);
  return out;
}

TEST_F(ExportTest, EveryRecordOnceWhereItFirstShowsThenTheOthers) {
  const ExportedList list = gather(true);
  // Subs follow the sections that first show them, not the table: the two without a valid
  // category, the added one, the deleted one, then categories 1 and 2. DUPE is in no section and
  // comes last.
  EXPECT_EQ(types(list), (std::vector<std::string>{"BADCAT", "NOCAT", "NEWONE", "GONE", "GENCHAT",
                                                   "GAMES", "DUPE"}));
  const std::vector<SubState> states{SubState::kListed,  SubState::kListed, SubState::kAdded,
                                     SubState::kDeleted, SubState::kListed, SubState::kListed,
                                     SubState::kOmitted};
  for (size_t i = 0; i < states.size(); ++i)
    EXPECT_EQ(list.subs[i].state, states[i]) << list.subs[i].type;
  // The category is the record's own, whatever section shows it: NEWONE stands among the added
  // subs but keeps 3. BADCAT's 12 and NOCAT's 0 are not in the category list, and both become -1.
  const std::vector<int> categories{-1, -1, 3, 1, 1, 2, 1};
  for (size_t i = 0; i < categories.size(); ++i)
    EXPECT_EQ(list.subs[i].category, categories[i]) << list.subs[i].type;
  EXPECT_EQ(list.subs[6].faults, kFaultDupType);
  EXPECT_EQ(list.subs[0].faults, 0u);

  // The sections as the list has them; GAMES stands in both sections of category 2.
  std::vector<std::pair<int, std::vector<int>>> sections;
  for (const ExportSection& s : list.sections)
    sections.emplace_back(s.cat, s.subs);
  // The inner numbers are positions in list.subs, not in the record table: GENCHAT is record 0 but
  // sub 4. Category 3 stays as an empty section, since its one sub that is not deleted or unlisted
  // is shown as added.
  EXPECT_EQ(sections, (std::vector<std::pair<int, std::vector<int>>>{
                          {kInvalidSection, {0, 1}},
                          {kAddedSection, {2}},
                          {kDeletedSection, {3}},
                          {1, {4}},
                          {2, {5}},
                          {3, {}},
                          {2, {5}},
                      }));
  EXPECT_EQ(list.sections[6].name, "Games again");

  // The node list once per node, as the hosting report counted them.
  std::vector<std::pair<int, int>> hosts;
  for (const ExportHost& h : list.hosts)
    hosts.emplace_back(h.node, h.subs);
  // The second table entry of node 2 adds no host and leaves its count at 3 rather than 6.
  EXPECT_EQ(hosts, (std::vector<std::pair<int, int>>{{1, 1}, {2, 3}, {3, 1}}));
  EXPECT_EQ(list.not_hosting, (std::vector<uint16_t>{4}));
  EXPECT_EQ(list.name_of(2), "Two & Co");
  EXPECT_EQ(list.name_of(3), "");
  EXPECT_EQ(list.iso_date(), "1995-05-14");
  EXPECT_TRUE(list.update);
}

// /G leaves the added and deleted sections out: an added sub stands in its category, a
// deleted one nowhere. /C:3 takes the subs of no valid category into category 3.
TEST_F(ExportTest, GAndCMoveSubsBetweenSections) {
  run_.options.changes = ChangeSections::kNeither;
  run_.options.misc_cat = 3;
  const ExportedList list = gather();
  // GONE has no section under this setting, so it joins DUPE behind the shown subs, yet it keeps
  // its deleted state.
  EXPECT_EQ(types(list), (std::vector<std::string>{"GENCHAT", "GAMES", "NEWONE", "BADCAT", "NOCAT",
                                                   "GONE", "DUPE"}));
  EXPECT_EQ(list.subs[2].state, SubState::kAdded);
  EXPECT_EQ(list.subs[3].category, 3);
  EXPECT_EQ(list.subs[5].state, SubState::kDeleted);
  // These are categories 1, 2, 3 and the second 2. The invalid section is gone as well, because
  // its subs went to category 3.
  ASSERT_EQ(list.sections.size(), 4u);
  EXPECT_EQ(list.sections[2].subs, (std::vector<int>{2, 3, 4}));
}

TEST_F(ExportTest, SysopTextsWithLfLineEndsAndNoCtrlZ) {
  // The byte-order mark and both Ctrl-Z bytes go, but the line that held only a Ctrl-Z stays as an
  // empty line, hence the two line ends at the end of the result.
  write("HEADER1.TXT", "\xEF\xBB\xBFWelcome\r\nto the\x1a list\r\n\x1a\r\n");
  write("FOOTER.TXT", "Bye\n");
  const ExportedList list = gather();
  EXPECT_EQ(list.header1, "Welcome\nto the list\n\n");
  EXPECT_EQ(list.header2, "");
  EXPECT_EQ(list.footer, "Bye\n");
}

TEST(ExportText, JsonStringsAreUtf8WithEveryControlEscaped) {
  struct Case {
    const char* cp437;
    const char* json;
  } const cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ me", "\"say \\\"hi\\\" \\\\ me\""},
      {"\x1b[1m\t\x7f", "\"\\u001b[1m\\u0009\\u007f\""},
      {"caf\x82 \xe1 \xb0\xdb \xff", "\"caf\xc3\xa9 \xc3\x9f \xe2\x96\x91\xe2\x96\x88 \xc2\xa0\""},
      {"<script>&", "\"<script>&\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(json_string(c.cp437), c.json) << c.cp437;
}

// Control bytes turn into the visible Unicode control pictures, so ESC (0x1B) becomes U+241B. The
// lines flag decides only about line feed and tab in these cases: true keeps them, false shows
// them as pictures too.
TEST(ExportText, HtmlTextCannotBecomeMarkup) {
  struct Case {
    const char* cp437;
    bool lines;
    const char* html;
  } const cases[] = {
      {"<script>alert('x')</script>", false, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"a & \"b\"", false, "a &amp; &quot;b&quot;"},
      {"\x1b[5m\x03"
       "1",
       false,
       "\xe2\x90\x9b[5m\xe2\x90\x83"
       "1"},
      {"one\ntwo\tthree\x7f", false, "one\xe2\x90\x8atwo\xe2\x90\x89three\xe2\x90\xa1"},
      {"one\ntwo\tthree", true, "one\ntwo\tthree"},
      {"\x82t\x82", false, "\xc3\xa9t\xc3\xa9"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_html_text(&out, c.cp437, c.lines);
    EXPECT_EQ(out, c.html) << c.cp437;
  }
}

TEST_F(ExportTest, EchoListHasTheShownSubsOnceAndNoControlBytes) {
  add_record(7, "ESCAPED", 1, "", "Beep\x07 \x1b[1m\xb0", 1);
  add_record(8, "NODESC", 1, "", "", 1);
  // Nine records now, so gather() with its fixed 7 would miss the two added above. GONE and DUPE
  // must be absent from the result, and NODESC must have no padding after its name.
  const ExportedList list =
      gather_export(run_.io, run_.options, run_.config, run_.tables, 9, false, {});
  EXPECT_EQ(echo_list(list),
            "BADCAT   Unknown category\r\n"
            "NOCAT    No category\r\n"
            "NEWONE   New since the last list\r\n"
            "GENCHAT  General chat\r\n"
            "ESCAPED  Beep? ?[1m\xb0\r\n"
            "NODESC\r\n"
            "GAMES    Fun games\r\n");
}

// Missing values are null and empty lists are [], in the fixed layout.
TEST(ExportJson, NullsAndEmptyLists) {
  // Filled by hand, so that the fields not set here, such as the coordinator and the sub's
  // category, show how their defaults are written. Node 9 has no name and gives null in both
  // places.
  ExportedList list;
  list.network = "Tiny";
  list.date = {2026, 12, 20};
  ExportSub sub;
  sub.type = "ALONE";
  sub.host = 9;
  sub.description = "Nobody's";
  list.subs.push_back(sub);
  list.not_hosting.push_back(9);
  EXPECT_EQ(export_json(list),
            "{\n"
            "  \"network\": \"Tiny\",\n"
            "  \"coordinator\": null,\n"
            "  \"date\": \"2026-12-20\",\n"
            "  \"update\": false,\n"
            "  \"categories\": [],\n"
            "  \"subs\": [\n"
            "    {\"type\": \"ALONE\", \"host\": 9, \"host_name\": null, \"options\": \"\", "
            "\"description\": \"Nobody's\", \"category\": null, \"state\": \"listed\", "
            "\"faults\": 0}\n"
            "  ],\n"
            "  \"hosts\": [],\n"
            "  \"not_hosting\": [\n"
            "    {\"node\": 9, \"name\": null}\n"
            "  ]\n"
            "}\n");
}

// A category listed twice gets two anchors, each with its line in the contents.
TEST_F(ExportTest, PageAnchorsEverySectionOnce) {
  const std::string page = export_html(gather());
  for (const char* id :
       {"invalid", "added", "deleted", "cat-1", "cat-2", "cat-3", "cat-2-2", "hosting"}) {
    const std::string anchor = std::string("id=\"") + id + "\"";
    EXPECT_NE(page.find(anchor), std::string::npos) << id;
    // The same position from the front and from the back means that the id occurs exactly once; a
    // repeated id would make its link ambiguous.
    EXPECT_EQ(page.find(anchor), page.rfind(anchor)) << id;
    EXPECT_NE(page.find(std::string("href=\"#") + id + "\""), std::string::npos) << id;
  }
  EXPECT_NE(page.find("<title>TESTNET sub list, 1995-05-14</title>"), std::string::npos);
  EXPECT_NE(page.find("Two &amp; Co"), std::string::npos);
}

}  // namespace
}  // namespace qm
