// The exported list from real runs of the bundled sample, with hostile texts from the
// network: subs.json against its schema and against the list the run wrote, subs.html
// through an HTML parser (and once through headless Chromium), subs.na line by line; the
// dry run's preview, the failures, and the list, log and packets left as a run without
// the export writes them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "include/cp437.h"
#include "support/bbs_tree.h"
#include "support/command.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the program on the bundled sample with hostile lines mixed in, then checks the exported
// files against the list text of the same run. The list text is the reference: read_list turns it
// back into sections, subs and hosting figures, and the JSON and the echo list must agree with
// those. Schema, HTML and picture checks go through a Python helper whose exit status and output
// the tests read. Each tree has to be built and, for the failure cases, spoiled before the program
// runs on it. The later tests cover the logged command line, the dry run, export folders that
// cannot be used, and Chromium's view of the page.
const std::string kSource = QUILMARK_SOURCE_DIR;
const std::string kHelper = kSource + "/tests/support/check_export.py";
const std::string kSchema = kSource + "/doc/subs.schema.json";
const std::vector<Network> kSampleNetworks{{"RushNet", "NET\\", 1}};

// What hosts may send: markup, an ampersand, quotes, ESC and code page 437 letters and
// blocks, in descriptions and in a BBS name; a sub of a category above CATEG.NET's highest,
// listed since the last list, so not among the added ones. (No '&' in the name: in a line
// with nothing between its number and its '*', that would mark the coordinator.)
const char kHostileSubs[] =
    "EVILTAG  1001 R     <script>alert(\"x\")</script> & 'q'~2\r\n"
    "BLINKER  1002 RT    \x1b[5mBlink \x82t\x82 \xb0\xb1\xb2~3\r\n"
    "ODDCAT   1003 R     Odd & <i>category</i>~150\r\n"
    "EVILBBS  7777       Hosted by a name with markup~4\r\n";
// The same bytes as the ODDCAT line of kHostileSubs. The two must stay alike, or the run would no
// longer find the sub in its previous list and would take it for an added one.
const char kOldSub[] = "ODDCAT   1003 R     Odd & <i>category</i>~150\r\n";
const char kHostileNode[] =
    "@7777 *000-000-0000 #33600 !   [     ]  \"<b>Evil</b> \"Co\" 'n' \xe1\"\r\n";

// The list file is in code page 437 and the JSON in UTF-8, so names and descriptions read from the
// list pass through here before they are compared.
std::string utf8(std::string_view cp437) {
  std::string out;
  append_cp437_as_utf8(&out, cp437);
  return out;
}

// A check of tests/support/check_export.py, run in the tree's root.
CommandResult check(const std::vector<std::string>& args, const std::string& root) {
  // The first of `args` picks the check: the tests use "schema", "html" and "png". The paths that
  // follow are the ones that check reads.
  std::vector<std::string> argv{"python3", kHelper};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, environment_with({}), root);
}

// --- SUBS.LST as a reader sees it ---------------------------------------------------------

struct ListLine {
  std::string type, options, description;  // CP437
  int host = 0;
  // Leaves the options out, so a std::set holds two lines that differ in nothing else as one sub.
  // list_types_and_descriptions relies on this to name a sub once.
  bool operator<(const ListLine& o) const {
    return std::tie(type, host, description) < std::tie(o.type, o.host, o.description);
  }
  bool operator==(const ListLine& o) const = default;
};

struct ListSection {
  std::string mark;  // "NONE", "ADDED", "DELETED" or the category number
  std::string name;
  std::vector<ListLine> lines;
};

// Both hosting vectors keep the order of the report, because the test compares them in order with
// the JSON arrays.
struct ReadList {
  std::vector<ListSection> sections;
  std::vector<std::pair<int, int>> hosting;  // node, subs
  std::vector<int> not_hosting;
};

// Blank lines are kept as empty strings, and a last line without a line end still counts. A line
// that ends in a bare line feed is taken as it is.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The sections by their headings (" [4] "name" ═══"), each record line
// "TYPE    HOST OPTS  description" under them, and the two grids of the hosting report.
ReadList read_list(const std::string& text) {
  ReadList list;
  // Which grid of the hosting report the current line belongs to. It holds from a grid's title
  // until the other title or a section heading, so lines in between are read as node words and not
  // as record lines.
  enum { kNone, kNotHosting, kHosting } grid = kNone;
  for (std::string line : crlf_lines(text)) {
    if (line.find("BBS's NOT Hosting Subs") != std::string::npos) {
      grid = kNotHosting;
      continue;
    }
    if (line.find("BBS's Hosting Subs") != std::string::npos) {
      grid = kHosting;
      continue;
    }
    // Both marks are required, so a line of the sysop's own text that merely starts with " ["
    // opens no section. In ` [4] "name"` the bracket closes at 3, which gives the mark "4". The
    // name runs from the first quote to the last, so quotes inside it survive.
    if (line.compare(0, 2, " [") == 0 && line.find("\xCD") != std::string::npos) {
      grid = kNone;
      const size_t close = line.find(']'), q1 = line.find('"'), q2 = line.rfind('"');
      list.sections.push_back({line.substr(2, close - 2), line.substr(q1 + 1, q2 - q1 - 1), {}});
      continue;
    }
    if (grid != kNone) {
      std::istringstream words(line);
      for (std::string w; words >> w;) {
        if (w[0] != '@') continue;
        const size_t eq = w.find('=');
        // For "@1001=3" eq is 5 and the substring is "1001=", where stoi stops at the sign and
        // gives 1001. Without a sign eq is npos and the rest of the word is taken.
        const int node = std::stoi(w.substr(1, eq));
        if (grid == kHosting && eq != std::string::npos) {
          list.hosting.emplace_back(node, std::stoi(w.substr(eq + 1)));
        } else if (grid == kNotHosting) {
          list.not_hosting.push_back(node);
        }
      }
      continue;
    }
    // Text above the first heading, such as the sysop's header, cannot be a record.
    if (list.sections.empty()) continue;
    // Taking the mark off moves the line back by one, so the fixed columns below fit deleted subs
    // too.
    if (!line.empty() && line[0] == '\xFF') line.erase(0, 1);  // a deleted sub's mark
    // A record has its type in columns 0 to 6, the host in 8 to 12, the options in 14 to 18 and
    // the description from 20, with blanks at 7, 13 and 19. The length test also keeps substr(20)
    // within the line: at exactly 20 characters the description is empty.
    if (line.size() < 20 || line[7] != ' ' || line[13] != ' ' || line[19] != ' ') continue;
    const std::string host = line.substr(8, 5);
    // The host field needs a digit and may hold nothing but digits and blanks. Column titles and
    // running text fail this, and stoi would throw on a field of blanks.
    if (host.find_first_not_of(' ') == std::string::npos ||
        host.find_first_not_of(" 0123456789") != std::string::npos) {
      continue;
    }
    ListLine l;
    // Cuts the padding: in "CHESS  " the last character that is not blank is at 4, so five are
    // kept. A blank field gives npos, and npos + 1 is 0, so the type becomes empty.
    l.type = line.substr(0, line.find_last_not_of(' ', 6) + 1);
    l.host = std::stoi(host);
    l.options = line.substr(14, 5);
    l.options.erase(l.options.find_last_not_of(' ') + 1);
    l.description = line.substr(20);
    if (list.sections.back().mark == "NONE") {  // " (77)": the category sent
      // "Odd & <i>category</i> (150)" becomes "Odd & <i>category</i>", the form the JSON
      // description has. Searching from the end leaves earlier parentheses alone, and testing
      // `open` first keeps back() from being called on an empty description.
      const size_t open = l.description.rfind(" (");
      if (open != std::string::npos && l.description.back() == ')') l.description.erase(open);
    }
    list.sections.back().lines.push_back(l);
  }
  return list;
}

// --- The runs ------------------------------------------------------------------------------

struct Night {
  std::string name;
  std::vector<std::string> args;
  bool update;
  std::string list;  // the list file the run leaves, in NET
  // One bit for each kind of fault: 63 has the six lowest bits set, 8 a single one. An omitted sub
  // may carry no fault outside this mask.
  int reject_mask;   // /O
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages in place
// of the raw bytes of the struct.
void PrintTo(const Night& n, std::ostream* os) {
  *os << n.name;
}

// Adds to the sample's files instead of replacing them, so the hostile lines meet a full list. The
// three files belong together: the new subs, the one sub already in the previous list, and the
// name of node 7777, which hosts EVILBBS. Call it before the run.
void build_hostile_sample(BbsTree& tree) {
  tree.copy_from(kSource + "/examples/sample-bbs", kSampleNetworks);
  tree.write_net("subs.inf", tree.read_net("subs.inf") + kHostileSubs);
  tree.write_net("sub_.inf", tree.read_net("sub_.inf") + kOldSub);
  tree.write_net("bbslist.1", tree.read_net("bbslist.1") + kHostileNode);
}

// Puts `extra` second, behind the /N: switch, so `args` must not be empty. It works on a copy: the
// caller's arguments stay fit for the run to compare with.
std::vector<std::string> with(std::vector<std::string> args, const std::string& extra) {
  args.insert(args.begin() + 1, extra);
  return args;
}

// Builds the expected echo list from the list text alone, still in code page 437. Deleted subs are
// left out, and a sub shown in two sections keeps the place where it came first.
std::string list_types_and_descriptions(const ReadList& list) {
  std::string out;
  std::set<ListLine> seen;
  for (const ListSection& s : list.sections) {
    if (s.mark == "DELETED") continue;
    for (const ListLine& l : s.lines) {
      if (!seen.insert(l).second) continue;
      std::string type = l.type;
      // Types are padded to 8 and one more blank follows, so "BLINKER" is followed by two blanks.
      // The max keeps resize from cutting a longer type.
      type.resize(std::max<size_t>(type.size(), 8), ' ');
      out += type + " " + l.description + "\r\n";
    }
  }
  return out;
}

class ExportNight : public ::testing::TestWithParam<Night> {};

TEST_P(ExportNight, WritesTheListAsDataPageAndEchoListLeavingTheRestAsItWas) {
  const Night& night = GetParam();
  // Two trees with the same contents: `plain` runs without the export and is what the other tree's
  // list, packets and log are measured against.
  BbsTree plain, tree;
  build_hostile_sample(plain);
  build_hostile_sample(tree);
  // An export of an earlier night is replaced, not added to.
  tree.write("web/list/subs.json", "{\"an earlier\": \"export\"}");
  const RunResult without = plain.run(night.args);
  const RunResult r = tree.run(with(night.args, "--export=web/list"));
  ASSERT_EQ(without.status, 0) << without.errors;
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");  // no warning for the switch

  // Nothing else differs: the list, the packets, and the log but for its export line.
  const std::string list_text = tree.read(tree.find("NET/" + night.list));
  EXPECT_EQ(list_text, plain.read(plain.find("NET/" + night.list)));
  EXPECT_EQ(r.p100, without.p100);
  std::vector<std::string> log = r.log_lines;
  const auto exported = std::find(log.begin(), log.end(),
                                  "Exported the list to web/list/: subs.json, subs.html, subs.na.");
  // Stops the test here if the line is absent, since erasing end() is undefined. One line is taken
  // out, so a second line added by the export would still make the logs differ.
  ASSERT_NE(exported, log.end());
  log.erase(exported);
  EXPECT_EQ(log, without.log_lines);

  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(tree.path("web/list")))
    names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"subs.html", "subs.json", "subs.na"}));

  // subs.json: valid against the schema, and the same list as the text.
  const std::string json_path = tree.path("web/list/subs.json");
  const CommandResult schema = check({"schema", json_path, kSchema}, tree.root());
  EXPECT_EQ(schema.status, 0) << schema.err;
  const json doc = json::parse(read_text(json_path));
  EXPECT_EQ(doc["network"], "RushNet");
  EXPECT_EQ(doc["coordinator"], json({{"node", 1}, {"name", "Mystic Rhythms BBS"}}));
  EXPECT_EQ(doc["date"], "2026-12-20");
  EXPECT_EQ(doc["update"], night.update);

  const ReadList list = read_list(list_text);
  std::vector<json> categories;
  std::multiset<std::tuple<std::string, int, std::string, std::string>> shown, deleted;
  // A sub the list shows twice (added, and in a category under /G) is one sub.
  for (const ListSection& s : list.sections) {
    // The three named sections have no number, and stoi would throw on them. The JSON has to give
    // the categories in list order with exactly these three keys, and its sub count has to equal
    // the record lines read under the heading.
    if (s.mark != "NONE" && s.mark != "ADDED" && s.mark != "DELETED") {
      categories.push_back(
          {{"number", std::stoi(s.mark)}, {"name", utf8(s.name)}, {"subs", s.lines.size()}});
    }
    for (const ListLine& l : s.lines) {
      auto key = std::make_tuple(utf8(l.type), l.host, l.options, utf8(l.description));
      if (s.mark == "DELETED") {
        deleted.insert(key);
      } else {
        shown.insert(key);
      }
    }
  }
  EXPECT_EQ(doc["categories"], json(categories));
  // Multisets leave the order of the subs out of the comparison but still count repeats, so a sub
  // given once too often is noticed.
  std::multiset<std::tuple<std::string, int, std::string, std::string>> json_shown, json_deleted;
  int added = 0, omitted = 0;
  for (const json& s : doc["subs"]) {
    auto key =
        std::make_tuple(s["type"].get<std::string>(), s["host"].get<int>(),
                        s["options"].get<std::string>(), s["description"].get<std::string>());
    const std::string state = s["state"];
    if (state == "listed" || state == "added") json_shown.insert(key);
    if (state == "deleted") json_deleted.insert(key);
    added += state == "added";
    // Omitted subs are not in the list text, so they are checked by their faults instead. With a
    // mask of 8, faults of 8 leave 0 and pass, while faults of 9 leave 1 and fail.
    if (state == "omitted") {
      ++omitted;
      EXPECT_EQ(s["faults"].get<int>() & ~night.reject_mask, 0) << s;
    }
  }
  EXPECT_EQ(json_shown, shown);
  EXPECT_EQ(json_deleted, deleted);
  // Comparing empty sets would prove nothing: the sample must yield added, omitted and deleted
  // subs for the checks above to mean something.
  EXPECT_GT(added, 0);
  EXPECT_GT(omitted, 0);
  EXPECT_FALSE(deleted.empty());

  std::vector<std::pair<int, int>> hosts;
  for (const json& h : doc["hosts"])
    hosts.emplace_back(h["node"].get<int>(), h["subs"].get<int>());
  EXPECT_EQ(hosts, list.hosting);
  std::vector<int> not_hosting;
  for (const json& h : doc["not_hosting"])
    not_hosting.push_back(h["node"].get<int>());
  EXPECT_EQ(not_hosting, list.not_hosting);

  // The hostile texts arrive as text, decoded.
  std::map<std::string, json> by_type;
  // The last sub of a type wins. A type that is absent gives a null value below, so the comparison
  // fails without an exception.
  for (const json& s : doc["subs"])
    by_type[s["type"]] = s;
  EXPECT_EQ(by_type["EVILTAG"]["description"], "<script>alert(\"x\")</script> & 'q'");
  EXPECT_EQ(by_type["BLINKER"]["description"],
            "\x1b[5mBlink \xc3\xa9t\xc3\xa9 \xe2\x96\x91\xe2\x96\x92\xe2\x96\x93");
  // No category has the number 150, so the field is null. The state is "listed" and not "added"
  // because the previous list already had this line.
  EXPECT_EQ(by_type["ODDCAT"]["category"], nullptr);
  EXPECT_EQ(by_type["ODDCAT"]["state"], "listed");
  EXPECT_EQ(by_type["EVILBBS"]["host_name"], "<b>Evil</b> \"Co\" 'n' \xc3\x9f");
  EXPECT_NE(read_text(json_path).find("\\u001b[5mBlink"), std::string::npos);

  // subs.html: well formed, nothing loaded or run, every text escaped.
  const std::string page = read_text(tree.path("web/list/subs.html"));
  // The helper's output holds the page's text with the escapes resolved, so the hostile strings
  // are looked for there in their plain form. Later checks read that output, hence the ASSERT on
  // its status.
  const CommandResult html =
      check({"html", tree.path("web/list/subs.html"), "RushNet", "2026-12-20"}, tree.root());
  ASSERT_EQ(html.status, 0) << html.err;
  // Unlike the JSON, the page shows ESC as the visible symbol U+241B, whose UTF-8 bytes are E2 90
  // 9B.
  for (const char* text :
       {"<script>alert(\"x\")</script> & 'q'",
        "\xe2\x90\x9b[5mBlink \xc3\xa9t\xc3\xa9 \xe2\x96\x91\xe2\x96\x92\xe2\x96\x93",
        "<b>Evil</b> \"Co\" 'n' \xc3\x9f", "Odd & <i>category</i> (150)"}) {
    EXPECT_NE(html.out.find(std::string(text) + "\n"), std::string::npos) << text;
  }
  // This searches the raw file, not the helper's text: a hostile tag that went through unescaped
  // would appear here as markup.
  for (const char* markup : {"<script", "<i>", "<b>", "\x1b"})
    EXPECT_EQ(page.find(markup), std::string::npos) << markup;
  // The sysop's header and footer, the contents and the report are on it.
  for (const char* text : {"Welcome to the RushNet list of subs.", "That is the whole list.",
                           "Contents", "Hosting", "Not hosting"}) {
    EXPECT_NE(html.out.find(text), std::string::npos) << text;
  }

  // subs.na: the shown subs, each once, in list order.
  std::string echo;
  // The echo list keeps the code page 437 bytes, and ESC is the one character replaced, by a
  // question mark.
  for (char c : list_types_and_descriptions(list))
    echo += c == '\x1b' ? '?' : c;
  EXPECT_EQ(read_text(tree.path("web/list/subs.na")), echo);
  EXPECT_NE(echo.find("BLINKER  ?[5mBlink \x82t\x82 \xb0\xb1\xb2\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ExportNight,
    ::testing::Values(Night{"update",
                            {"/N:RUSHNET", "/A:0", "/R", "/E", "/O", "/S", "/M", "/L"},
                            true,
                            "SUBS.LST",
                            63},
                      Night{"normal", {"/N:RUSHNET", "/R", "/E", "/O:8"}, false, "SUBS_.LST", 8}),
    [](const ::testing::TestParamInfo<Night>& info) { return info.param.name; });

TEST(ExportE2e, NotPartOfTheLoggedCommandLine) {
  BbsTree tree;
  build_hostile_sample(tree);
  const RunResult r = tree.run({"/N:RUSHNET", "--export=web", "/R"});
  EXPECT_EQ(r.status, 0) << r.errors;
  // std::find compares whole lines, so the blank after /R is part of what is expected.
  EXPECT_NE(
      std::find(r.log_lines.begin(), r.log_lines.end(), "Command Line: Quilmark /N:RUSHNET /R "),
      r.log_lines.end());
}

TEST(ExportE2e, DryRunPreviewsTheFilesAndMakesNoFolder) {
  BbsTree tree;
  build_hostile_sample(tree);
  const std::vector<std::string> args{"/N:RUSHNET", "/A:0", "/R", "/E", "/O", "--export=web"};
  // The dry run has to come first: it must find no web folder, so that its preview reports making
  // one. Its preview folder is still there after the real run and is compared with the files that
  // run writes.
  const RunResult dry = tree.run(with(args, "--dry-run"));
  EXPECT_EQ(dry.status, 0) << dry.errors;
  EXPECT_FALSE(fs::exists(tree.path("web")));
  EXPECT_NE(dry.screen.find("\nExported: web/ (subs.json, subs.html, subs.na).\n"),
            std::string::npos)
      << dry.screen;
  const std::string changes = read_text(tree.path("quilmark-dry-run/CHANGES.TXT"));
  EXPECT_NE(changes.find("web: folder made\r\n"), std::string::npos) << changes;
  EXPECT_NE(changes.find("web/subs.json: written, "), std::string::npos) << changes;
  // A temporary name used while writing must not show up as a change of its own.
  EXPECT_EQ(changes.find(".tmp"), std::string::npos) << changes;

  const RunResult real = tree.run(args);
  EXPECT_EQ(real.status, 0) << real.errors;
  for (const char* name : {"subs.json", "subs.html", "subs.na"}) {
    // The preview holds the files under upper-case names, so subs.json is compared with SUBS.JSON.
    std::string upper = name;
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(read_text(tree.path("quilmark-dry-run/" + upper)),
              read_text(tree.path(std::string("web/") + name)))
        << name;
  }
}

// One way to make the export fail. `spoil` changes the finished tree just before the run, and
// `stderr_line` is given without the "quilmark: " that the test puts in front. The message on
// stderr and the one in the log are worded differently, so both are listed.
struct Failure {
  std::string name;
  std::string export_arg;
  std::function<void(BbsTree&)> spoil;
  std::string stderr_line;
  std::string log_line;
  std::vector<std::string> written;  // what the export still wrote
};

void PrintTo(const Failure& f, std::ostream* os) {
  *os << f.name;
}

class ExportFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(ExportFailure, EndsWithErrorlevel3AfterTheListWasPublished) {
  const Failure& f = GetParam();
  BbsTree tree;
  build_hostile_sample(tree);
  f.spoil(tree);
  const RunResult r = tree.run({"/N:RUSHNET", "/A:0", "/R", f.export_arg});
  EXPECT_EQ(r.status, 3);
  // Looks for the message within stderr, so other warnings of the run do not matter.
  EXPECT_NE(r.errors.find("quilmark: " + f.stderr_line + "\n"), std::string::npos) << r.errors;
  EXPECT_NE(std::find(r.log_lines.begin(), r.log_lines.end(), f.log_line), r.log_lines.end());
  EXPECT_NE(r.log_lines.back().find("Exiting Program (Time:  0.00 seconds): ErrorLevel 3."),
            std::string::npos);
  // The list went out all the same.
  EXPECT_NE(tree.find("NET/SUBS.LST"), "");
  EXPECT_FALSE(r.packets.empty());
  for (const std::string& name : f.written)
    EXPECT_TRUE(fs::is_regular_file(tree.path("web/" + name))) << name;
  // In one case web is a plain file and in another it does not exist; a directory_iterator would
  // throw on either.
  if (fs::is_directory(tree.path("web"))) {
    for (const auto& e : fs::directory_iterator(tree.path("web")))
      EXPECT_NE(e.path().extension(), ".tmp") << e.path();  // no file left aside
  }
}

// The second case puts a folder where subs.html belongs, which a file cannot replace. The other
// two files are still expected, so one failed file must not end the export of the rest.
INSTANTIATE_TEST_SUITE_P(
    Folders, ExportFailure,
    ::testing::Values(Failure{"file_in_its_place",
                              "--export=web",
                              [](BbsTree& t) { t.write("web", "a file"); },
                              "cannot make the export folder web: File exists",
                              "Cannot make the export folder web!",
                              {}},
                      Failure{"page_is_a_folder",
                              "--export=web",
                              [](BbsTree& t) { fs::create_directories(t.path("web/subs.html/x")); },
                              "cannot write the export web/subs.html: Is a directory",
                              "Cannot write web/subs.html!",
                              {"subs.json", "subs.na"}},
                      Failure{"no_folder_named",
                              "--export=",
                              [](BbsTree&) {},
                              "--export= names no folder: the list was not exported",
                              "--export= names no folder: the list was not exported.",
                              {}}),
    [](const ::testing::TestParamInfo<Failure>& info) { return info.param.name; });

// Chromium's own view of the page: it renders to a picture that is not blank, and its DOM
// holds every sub type the echo list names. CI installs chromium; elsewhere it may be absent.
TEST(ExportE2e, ChromiumRendersThePage) {
  if (!on_path("chromium")) GTEST_SKIP() << "chromium is not on PATH (.ci/run installs it)";

  BbsTree tree;
  build_hostile_sample(tree);
  ASSERT_EQ(tree.run({"/N:RUSHNET", "/A:0", "/R", "/E", "/O", "--export=web"}).status, 0);
  const std::string page = "file://" + tree.path("web/subs.html");
  // Starts Chromium on the page with the given switches. The profile lies in the test's tree, so
  // the run neither reads nor changes the profile of the user who runs the tests.
  auto chromium = [&](std::vector<std::string> args) {
    std::vector<std::string> argv{"chromium",
                                  "--headless",
                                  "--disable-gpu",
                                  "--disable-quic",
                                  "--no-first-run",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--user-data-dir=" + tree.path("chromium-profile")};
    if (::geteuid() == 0) argv.push_back("--no-sandbox");  // it refuses to sandbox root
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(page);
    return run_command(argv, environment_with({}), tree.root());
  };

  const std::string shot = tree.path("page.png");
  const CommandResult picture = chromium({"--window-size=800,1200", "--screenshot=" + shot});
  ASSERT_EQ(picture.status, 0) << picture.err;
  const CommandResult blank = check({"png", shot}, tree.root());
  EXPECT_EQ(blank.status, 0) << blank.err;

  // Prints the document as Chromium holds it after parsing, written out again as HTML. Escaped
  // text stays escaped in it, so "<script" could only come from a real element.
  const CommandResult dom = chromium({"--dump-dom"});
  ASSERT_EQ(dom.status, 0) << dom.err;
  int types = 0;
  for (const std::string& line : crlf_lines(read_text(tree.path("web/subs.na")))) {
    // The type ends at the first blank of the echo line. Each one must fill a table cell of its
    // own.
    const std::string type = line.substr(0, line.find(' '));
    EXPECT_NE(dom.out.find("<td class=\"type\">" + type + "</td>"), std::string::npos) << type;
    ++types;
  }
  // An empty or cut-off echo list would pass the loop without a single failure, so a minimum count
  // is required.
  EXPECT_GT(types, 50);
  EXPECT_EQ(dom.out.find("<script"), std::string::npos);
}

}  // namespace
}  // namespace qm::testing
