// The real program's short runs: the version query, the help letters, the failures of
// the configuration and the inputs, each with its log lines, screen, errorlevel and the
// abnormal-exit SSM; the start-up lines, the /K listing and the usage notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run/run.h"
#include "support/bbs_tree.h"

namespace qm::testing {
namespace {

const std::string kSeparator(77, '=');
const char kOpening[] = "[#] Quilmark v4.40 Opening Session: 12/20/26 @ 12:00:00";
const char kThanks[] = "\n\nThank you for using Quilmark v4.40!!\n";
// The summary of a run that made no packets, below the closing line.
std::string empty_summary(int level) {
  return "Summary: errorlevel " + std::to_string(level) +
         ", no update.\nSSMs sent: none.\nPing: none.\nList packets: none.\nPublished: nothing.\n";
}
const char kUsage[] = "Usage: QUILMARK </switch><:|+|-><parameter>";

// The tree's root as the program finds it with getcwd, without the trailing '/'.
std::string real_root(const BbsTree& tree) {
  return std::filesystem::canonical(tree.root()).string();
}

// The line without a leading free-memory figure "[digits] "; "" when it has none.
std::string without_figure(const std::string& line) {
  if (line.empty() || line[0] != '[') return "";
  size_t i = 1;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9')
    ++i;
  if (i == 1 || line.compare(i, 2, "] ") != 0) return "";
  return line.substr(i + 2);
}

// Compares log lines; an expected line that starts with "[#] " wants the free-memory
// figure in front of the rest.
void expect_log(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i].rfind("[#] ", 0) == 0) {
      EXPECT_EQ(without_figure(got[i]), want[i].substr(4)) << "log line " << i << ": " << got[i];
    } else {
      EXPECT_EQ(got[i], want[i]) << "log line " << i;
    }
  }
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The one SSM a run left in P100.NET, as user, node and text.
void expect_one_ssm(const RunResult& r, uint16_t node, const std::string& text) {
  ASSERT_EQ(r.packets.size(), 1u);
  const Packet& p = r.packets[0];
  EXPECT_EQ(p.header.main_type, 15);
  EXPECT_EQ(p.header.touser, 1);
  EXPECT_EQ(p.header.tosys, node);
  EXPECT_EQ(p.text, text);
}

TEST(RunEndToEnd, VersionQueryPrintsTwoLinesAndLogsOnlyTheExit) {
  for (const char* arg : {"/VERSION", "/version"}) {
    SCOPED_TRACE(arg);
    BbsTree tree;
    RunResult r = tree.run({arg, "/Q"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen, std::string("Quilmark v4.40\nCompiled on ") + compile_date() + ".\n" +
                            kThanks + empty_summary(0));
    expect_log(r.log_lines, {"Exiting Program (Time:  0.00 seconds): ErrorLevel 0."});
    EXPECT_TRUE(r.p100.empty());
  }
}

TEST(RunEndToEnd, NoArgumentNeedsTheNetworkName) {
  BbsTree tree;
  RunResult r = tree.run({});
  EXPECT_EQ(r.status, 3);
  expect_log(r.log_lines, {kSeparator, kOpening, "You need to use the /N:<netname> parameter.",
                           "[#] Exiting Program (Time:  0.00 seconds): ErrorLevel 3."});
  EXPECT_NE(r.screen.find(kUsage), std::string::npos);
  EXPECT_TRUE(ends_with(r.screen, std::string("\x1b[18;1H") + kThanks + empty_summary(3)))
      << r.screen;
  EXPECT_EQ(r.errors, "quilmark: no network chosen: use /N:<netname>; known: TESTNET\n");
  EXPECT_TRUE(r.p100.empty());
}

// As other Linux tools answer them, anywhere on the line: plain text, errorlevel 0, and
// no QUILMARK.LOG (nor any other file) where they were typed.
TEST(RunEndToEnd, HelpAndVersionOptionsTouchNoFile) {
  const std::string version = std::string("Quilmark v4.40\nCompiled on ") + compile_date() + ".\n";
  const struct {
    std::vector<std::string> args;
    bool screen;  // --screen added
  } cases[] = {
      {{"--version"}, false}, {{"/N:TESTNET", "/A:0", "--version"}, true},
      {{"--help"}, false},    {{"/N:TESTNET", "--help", "/A:0"}, false},
      {{"--help"}, true},     {{"--quiet", "--version"}, false},  // asked for: said
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    BbsTree tree;
    tree.full_screen = c.screen;
    tree.remove("CONFIG.DAT");  // also outside a BBS directory
    RunResult r = tree.run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(tree.find("QUILMARK.LOG"), "");
    EXPECT_TRUE(std::filesystem::is_empty(tree.path("NET")));
    if (std::find(c.args.begin(), c.args.end(), "--version") != c.args.end()) {
      EXPECT_EQ(r.screen, version);
    } else {
      // The usage text, not the help screen, on a terminal too.
      EXPECT_EQ(r.screen.rfind("Quilmark v4.40\nUsage: quilmark /N:NETWORK ", 0), 0u) << r.screen;
      EXPECT_EQ(r.screen.find(kUsage), std::string::npos);
      EXPECT_EQ(r.screen.find('\x1b'), std::string::npos);
    }
  }
}

TEST(RunEndToEnd, HelpLettersShowTheHelpScreen) {
  const struct {
    std::vector<std::string> args;
    const char* warning;  // for a letter that is no switch
  } cases[] = {{{"/N:TESTNET", "/R", "/Q"}, "/Q"}, {{"/?"}, nullptr}, {{"/x"}, "/x"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    BbsTree tree;
    RunResult r = tree.run(c.args);
    EXPECT_EQ(r.status, 5);
    // No command line, no network: the help exit comes before both, so no SSM either.
    std::vector<std::string> log{kSeparator, kOpening};
    std::string errors;
    if (c.warning != nullptr) {
      log.push_back(std::string("Warning: ") + c.warning +
                    " is no switch: it shows the help screen.");
      errors = "quilmark: warning: " + log.back().substr(9) + "\n";
    }
    log.push_back("[#] Exiting Program (Time:  0.00 seconds): ErrorLevel 5.");
    expect_log(r.log_lines, log);
    EXPECT_EQ(r.errors, errors);  // errorlevel 5 has no error line
    EXPECT_NE(r.screen.find(kUsage), std::string::npos);
    EXPECT_EQ(r.screen.find("Quilmark Status Screen"), std::string::npos);
    EXPECT_TRUE(ends_with(r.screen, kThanks + empty_summary(5))) << r.screen;
    EXPECT_TRUE(r.p100.empty());
  }
}

TEST(RunEndToEnd, ConfigurationFailuresEndWithErrorlevel3AndNoSsm) {
  const struct {
    const char* name;
    const char* net;
    const char* upper_net;  // as the command line is logged
    bool config;
    const char* message;
    const char* error;  // on standard error ("" for the missing CONFIG.DAT, which names the root)
  } cases[] = {
      {"missing CONFIG.DAT", "/N:TESTNET", "/N:TESTNET", false, "No CONFIG.DAT file found.", ""},
      {"unknown network", "/n:OtherNet", "/N:OTHERNET", true, "You do not belong to OtherNet!",
       "no network named OtherNet; known: RushNet, TESTNET"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsTree tree;
    tree.write_networks({{"RushNet", "RUSH\\", 1}, {"TESTNET", "NET\\", 1}});
    if (!c.config) tree.remove("CONFIG.DAT");
    RunResult r = tree.run({c.net, "/r"});
    EXPECT_EQ(r.status, 3);
    const std::string error = c.config ? c.error
                                       : "CONFIG.DAT (or config.json) not found in " +
                                             real_root(tree) + ": run it in the BBS main directory";
    EXPECT_EQ(r.errors, "quilmark: " + error + "\n");
    expect_log(r.log_lines,
               {kSeparator, kOpening, std::string("Command Line: Quilmark ") + c.upper_net + " /R ",
                c.message, "[#] Exiting Program (Time:  0.00 seconds): ErrorLevel 3."});
    EXPECT_NE(r.screen.find(kUsage), std::string::npos);
    EXPECT_TRUE(r.p100.empty());
    EXPECT_FALSE(tree.net_exists("P100.NET"));
  }
}

TEST(RunEndToEnd, MissingSubsInfEndsWithErrorlevel4AndTellsTheSysop) {
  BbsTree tree;
  tree.write_net("MAINHEAD.DAT", "left over");
  RunResult r = tree.run({"/N:testnet"});
  EXPECT_EQ(r.status, 4);
  ASSERT_EQ(r.log_lines.size(), 6u);
  expect_log({r.log_lines[2], r.log_lines[3], r.log_lines[5]},
             {"Command Line: Quilmark /N:TESTNET ", "Quilmark operating on: testnet",
              "[#] Exiting Program (Time:  0.00 seconds): ErrorLevel 4."});
  // The network directory "NET\\" as this system names it.
  EXPECT_EQ(r.log_lines[4], "Cannot locate NET/SUBS.INF!");
  EXPECT_EQ(r.errors, "quilmark: NET/SUBS.INF not found: no sub lines to build the list from\n");
  expect_one_ssm(r, 1, "Quilmark Exited abnormally: EL=4");
  EXPECT_NE(r.screen.find("Quilmark Status Screen"), std::string::npos);
  EXPECT_EQ(r.screen.find(kUsage), std::string::npos);
  // The screen is cleared, and the closing line and the summary stay below it.
  EXPECT_TRUE(ends_with(r.screen, "\x1b[0m\x1b[2J\x1b[1;1H" + std::string(kThanks) +
                                      "Summary: errorlevel 4, no update.\n"
                                      "SSMs sent: 1 warning to 1 host.\nPing: none.\n"
                                      "List packets: none.\nPublished: nothing.\n"))
      << r.screen;
  EXPECT_FALSE(tree.net_exists("MAINHEAD.DAT"));  // the work files never outlive a run
}

TEST(RunEndToEnd, NoNodesEndWithErrorlevel6AndTellsTheSysop) {
  BbsTree tree;
  tree.write_net("SUBS.INF", "");
  tree.write_net("BBSLIST.NET", "; no node lines at all\r\n");
  RunResult r = tree.run({"/N:TESTNET"});
  EXPECT_EQ(r.status, 6);
  ASSERT_GE(r.log_lines.size(), 3u);
  const size_t n = r.log_lines.size();
  expect_log(
      {r.log_lines[n - 2], r.log_lines[n - 1]},
      {"No nodes in BBSLIST.* files!", "[#] Exiting Program (Time:  0.00 seconds): ErrorLevel 6."});
  expect_one_ssm(r, 1, "Quilmark Exited abnormally: EL=6");
  EXPECT_EQ(r.errors, "quilmark: no nodes in the BBSLIST files of NET/\n");
}

// A full run on a node that is not the coordinator, without /A or /D: the usage notice
// goes to the coordinator and to the fixed node of WWIVnet, the list is composed and the
// report logged, and nothing is published. Run by the coordinator itself, it sends nothing.
TEST(RunEndToEnd, FullRunSendsTheUsageNoticeAndLogsTheReport) {
  BbsTree tree;
  tree.write_networks({{"TESTNET", "NET\\", 5}, {"WWIVnet", "WNET\\", 77}});
  tree.write("WNET/BBSLIST.NET", "");
  tree.write_net("SUBS.INF", "");
  tree.write_net("BBSLIST.1", "@3 &\r\n");
  // A repeated number makes no second section; leading dots and blanks are skipped; a
  // line without a name still makes its section.
  tree.write_net("CATEG.NET", "1.General\r\n1.Dup\r\n..2.  Music. Jazz\r\n3\r\n");
  RunResult r = tree.run({"/N:TESTNET"});
  EXPECT_EQ(r.status, 0);
  const std::string notice = "TESTNET: Test Sysop #1 @5 used Quilmark v4.40 on 12/20/26";
  ASSERT_EQ(r.packets.size(), 1u);
  EXPECT_EQ(r.packets[0].header.tosys, 3);
  EXPECT_EQ(r.packets[0].header.fromsys, 5);
  EXPECT_EQ(r.packets[0].text, notice);

  std::vector<Packet> alt;
  std::string error;
  ASSERT_TRUE(decode_packets(tree.read("WNET/P100.NET"), &alt, &error)) << error;
  ASSERT_EQ(alt.size(), 1u);
  EXPECT_EQ(alt[0].header.tosys, 1);
  EXPECT_EQ(alt[0].header.fromsys, 77);
  EXPECT_EQ(alt[0].text, notice);

  for (const std::string& line : r.log_lines)
    EXPECT_EQ(line.find("used Quilmark"), line.npos);
  const auto has = [&](const std::string& line) {
    return std::find(r.log_lines.begin(), r.log_lines.end(), line) != r.log_lines.end();
  };
  EXPECT_TRUE(has("Quilmark operating on: TESTNET"));
  EXPECT_TRUE(has("Report:  CATEG=0 DESCR=0 DUPES=0 BADSY=0 DELET=0 SUBST=0 SYSTM=1"));
  ASSERT_FALSE(r.log_lines.empty());
  EXPECT_EQ(r.log_lines.back(), "Exiting Program (Time:  0.00 seconds): ErrorLevel 0.");
  ASSERT_NE(tree.find("NET/SUBS_.LST"), "");
  EXPECT_EQ(tree.find("NET/SUBS.LST"), "");
  const std::string list = tree.read(tree.find("NET/SUBS_.LST"));
  const size_t general = list.find(" [1] \"General\" ");
  const size_t music = list.find(" [2] \"Music. Jazz\" ");
  const size_t unnamed = list.find(" [3] \"\" ");
  EXPECT_NE(general, std::string::npos);
  EXPECT_NE(music, std::string::npos);
  EXPECT_NE(unnamed, std::string::npos);
  EXPECT_TRUE(general < music && music < unnamed);
  EXPECT_EQ(list.find("Dup"), std::string::npos);

  // The coordinator's own BBS tells nobody, on neither network.
  BbsTree own;
  own.write_networks({{"TESTNET", "NET\\", 3}, {"WWIVnet", "WNET\\", 77}});
  own.write("WNET/BBSLIST.NET", "");
  own.write_net("SUBS.INF", "");
  own.write_net("BBSLIST.1", "@3 &\r\n");
  r = own.run({"/N:TESTNET"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.packets.empty()) << r.packets[0].text;
  EXPECT_EQ(own.find("WNET/P100.NET"), "");
}

TEST(RunEndToEnd, EarlierWorkListsAreDeletedButNothingElse) {
  BbsTree tree;
  tree.write_net("SUBS.INF", "");
  tree.write_net("BBSLIST.NET", "@1\r\n");
  tree.write_net("CATEG.NET", "1. General\r\n");
  // SUBS_.LST and SUBS_.1 to SUBS_.99 go, whatever their case; other names stay.
  for (const char* name : {"SUBS_.1", "subs_.42", "SUBS_.99"})
    tree.write_net(name, "old");
  for (const char* name : {"SUBS_.100", "SUBS_.07", "SUBS_.0", "SUBS_.TMP", "SUBS.1"})
    tree.write_net(name, "keep");
  tree.write_net("SUBS_.LST", "old list");
  RunResult r = tree.run({"/N:TESTNET"});
  EXPECT_EQ(r.status, 0);
  for (const char* name : {"SUBS_.1", "subs_.42", "SUBS_.99"})
    EXPECT_FALSE(tree.net_exists(name)) << name;
  for (const char* name : {"SUBS_.100", "SUBS_.07", "SUBS_.0", "SUBS_.TMP", "SUBS.1"})
    EXPECT_EQ(tree.read_net(name), "keep") << name;
  EXPECT_NE(tree.read_net("SUBS_.LST"), "old list");

  // A split run writes its sections straight into their files; the work file that
  // earlier versions left when killed goes.
  r = tree.run({"/N:TESTNET", "/I"});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(tree.net_exists("SUBS_.TMP"));
}

TEST(RunEndToEnd, WwivDetection) {
  const struct {
    std::vector<std::string> env;
    const char* line;  // "" for none
  } cases[] = {
      {{"BBS=WWIV"}, "Running under WWIV."},
      {{"BBS=WWIV v4.24", "WWIV_INSTANCE=3"}, "Running under WWIV."},
      {{"BBS=wwiv", "WWIV_INSTANCE=3"}, ""},
      {{"WWIV_INSTANCE=3"}, "Running under WWIV (Inst=3)."},
      {{"WWIV_INSTANCE=999"}, "Running under WWIV (Inst=999)."},
      {{"WWIV_INSTANCE=0"}, ""},
      {{"WWIV_INSTANCE=1000"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.back());
    BbsTree tree;
    RunResult r = tree.run({"/?"}, c.env);
    EXPECT_EQ(r.status, 5);
    std::vector<std::string> want = {kSeparator, kOpening};
    if (*c.line) want.push_back(std::string("[#] ") + c.line);
    want.push_back("[#] Exiting Program (Time:  0.00 seconds): ErrorLevel 5.");
    expect_log(r.log_lines, want);
  }
}

TEST(RunEndToEnd, MemoryReportingListsTheEnvironmentWithoutSecrets) {
  BbsTree tree;
  tree.remove("CONFIG.DAT");
  RunResult r = tree.run({"/K", "/N:TESTNET"}, {"API_TOKEN=hunter2", "HOME_DIR=/bbs"});
  EXPECT_EQ(r.status, 3);
  expect_log(r.log_lines,
             {kSeparator, kOpening, "[#] Command Line: Quilmark /K /N:TESTNET ",
              "DOS Enviroment Values:",  // A long PATH is cut like every log line.
              ("\t\tPATH=" + std::string(std::getenv("PATH"))).substr(0, 160), "\t\tTZ=UTC",
              "\t\tLANG=C", "\t\tQUILMARK_CLOCK=1797768000", "\t\tAPI_TOKEN=*****",
              "\t\tHOME_DIR=/bbs", "[#] No CONFIG.DAT file found.",
              "[#] Exiting Program (Time:  0.00 seconds): ErrorLevel 3."});
}

TEST(RunEndToEnd, UnopenableLogEndsAtOnce) {
  BbsTree tree;
  tree.write("QUILMARK.LOG/x", "");  // a directory where the log belongs
  RunResult r = tree.run({"/N:TESTNET"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.errors,
            "quilmark: cannot open " + real_root(tree) + "/QUILMARK.LOG: Is a directory\n");
  EXPECT_TRUE(r.screen.empty());
  EXPECT_TRUE(r.p100.empty());
}

}  // namespace
}  // namespace qm::testing
