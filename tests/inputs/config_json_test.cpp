// config.json and networks.json: the real files of a WWIV 5 system against their .dat
// twins, which file of a pair wins, strings cut to the record fields, and bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "inputs/config.h"
#include "inputs/config_fixture.h"
#include "inputs/config_json.h"
#include "platform/file_system.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Checks the JSON configuration files at two levels. The WwivFiveConfig tests copy files of a real
// system into a fresh directory and run the whole load through ConfigRun, comparing the resulting
// configuration, the log lines and the cause of a failure. The ParseJson tests hand text straight
// to parse_config_json and parse_networks_json and compare the records or the exact error text.
// The .dat twins serve as the reference: a JSON file has to give the values its twin gives, and it
// wins when both are present.
const fs::path kFixtures = fs::path(QUILMARK_SOURCE_DIR) / "tests/fixtures/wwiv5";

// Binary mode keeps the .dat records byte for byte. The stream state is not checked: a file that
// cannot be opened comes back as an empty string, and the expectations of the calling test then
// fail.
std::string fixture(const std::string& name) {
  std::ifstream in(kFixtures / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WwivFiveConfig, JsonAndDatFilesOfTheRealSystemGiveTheSameValues) {
  struct Case {
    // The third case mixes the formats, which shows that each file of the pair is chosen on its
    // own. Only a JSON file leaves a line in the log, so the all-.dat case expects none.
    std::vector<std::string> files;
    std::vector<std::string> log;
  } const cases[] = {
      {{"config.json", "data/networks.json"},
       {"Configuration read from config.json.", "Networks read from data/networks.json."}},
      {{"config.dat", "data/networks.dat"}, {}},
      {{"config.json", "data/networks.dat"}, {"Configuration read from config.json."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files[0] + " " + c.files[1]);
    // Both names are asked for in another case than the files store, "rushnet" for RushNet and
    // "WWIVNET" for WWIVnet, so the choice must ignore case. The first element names its type,
    // which lets the braced second one convert to it.
    for (const auto& [wanted, number, node] : {std::tuple{"rushnet", 1, 1}, {"WWIVNET", 0, 42}}) {
      ConfigRun run;
      for (const std::string& f : c.files)
        run.put(f, fixture(f));
      run.set_net_name(wanted);
      ASSERT_EQ(run.read_config(), 0);
      EXPECT_EQ(run.log_lines(), c.log);
      EXPECT_EQ(run.config().networks.size(), 2u);
      // The index is the position in the networks file, counted from 0: WWIVnet is 0 and RushNet
      // is 1.
      EXPECT_EQ(run.config().net_index, number);
      EXPECT_EQ(run.config().own_node(), node);
      EXPECT_EQ(run.config().networks[0].name, "WWIVnet");
      EXPECT_EQ(run.config().networks[1].name, "RushNet");
      EXPECT_EQ(run.config().net_dir, number == 1 ? "/srv/wwiv/net/" : "/srv/wwiv/wwivnet/");
      EXPECT_EQ(run.config().alt_net_index, 0);  // WWIVnet's fixed contact
      EXPECT_EQ(run.config().gfiles_dir, "gfiles/");
      EXPECT_EQ(run.config().sysop_name, "Odalys Wrenfield");
    }
  }
}

TEST(WwivFiveConfig, JsonFileWinsOverItsDatTwin) {
  ConfigRun run;
  // All four files start out with matching values; the two .dat files are then overwritten, so a
  // value taken from either of them would show.
  for (const char* f : {"config.json", "config.dat", "data/networks.json", "data/networks.dat"})
    run.put(f, fixture(f));
  // The .dat files now disagree: a stale copy left by the setup program.
  run.put("config.dat", std::string(configrec::kSize, 'x'));
  // One whole record of zero bytes holds no network called RushNet. If this file were read in
  // place of networks.json, the load would fail at the ASSERT below.
  run.put("data/networks.dat", std::string(net_networks_rec::kSize, '\0'));
  run.set_net_name("RushNet");
  ASSERT_EQ(run.read_config(), 0);
  EXPECT_EQ(run.config().sysop_name, "Odalys Wrenfield");
  EXPECT_EQ(run.config().own_node(), 1);
}

TEST(ParseJson, StringsAreCutAsTheRecordFieldsHoldThem) {
  const std::string long_dir(80, 'd');
  const std::string long_sysop(60, 's');
  configrec config;
  std::string error;
  ASSERT_TRUE(parse_config_json(R"({"config": {"gfilesdir": ")" + long_dir + R"(", "datadir":
      "da\u0000ta", "sysopname": ")" +
                                    long_sysop + R"("}})",
                                &config, &error))
      << error;
  EXPECT_EQ(config.gfilesdir(), long_dir.substr(0, configrec::kGfilesdirSize));
  // A record field ends at its first zero byte, so "da", zero, "ta" reads back as "da".
  EXPECT_EQ(config.datadir(), "da");
  EXPECT_EQ(config.sysopname(), long_sysop.substr(0, configrec::kSysopnameSize));

  std::vector<net_networks_rec> nets;
  // 65535 is the highest node number accepted and 0 the lowest. The extra "type" key must not make
  // the record fail.
  ASSERT_TRUE(parse_networks_json(R"({"networks": [
      {"name": "RushNetRushNetRushNet", "dir": ")" +
                                      long_dir + R"(", "sysnum": 65535},
      {"name": "A\u0000B", "dir": "", "sysnum": 0, "type": 7}]})",
                                  &nets, &error))
      << error;
  ASSERT_EQ(nets.size(), 2u);
  // The name has 21 characters and the field holds 16: 7 + 7 + 2 leaves "RushNetRushNetRu".
  EXPECT_EQ(nets[0].name, "RushNetRushNetRu");
  EXPECT_EQ(nets[0].dir, long_dir.substr(0, net_networks_rec::kDirSize));
  EXPECT_EQ(nets[0].sysnum, 65535);
  EXPECT_EQ(nets[1].name, "A");
  EXPECT_EQ(nets[1].sysnum, 0);
}

// A repeated key replaces the earlier value whole, type included. In the first case the number 1
// gives way to "g"; in the third the empty second "config" is not merged with the full first one,
// so gfilesdir is missing. Keys nested deeper, such as "datadir" inside "x", do not count, but a
// syntax error after a complete "config" still rejects the text.
TEST(ParseJson, LastOfEqualKeysWinsAndOtherValuesAreOnlyChecked) {
  struct Case {
    std::string text, error;  // an empty error: accepted
  } const config_cases[] = {
      {R"({"config": {"gfilesdir": 1, "gfilesdir": "g", "datadir": "d", "sysopname": "s",
          "x": {"datadir": 3}}, "other": [[{"config": 1}]]})",
       ""},
      {R"({"config": 1, "config": {"gfilesdir": "g", "datadir": "d", "sysopname": "s"}})", ""},
      {R"({"config": {"gfilesdir": "g", "datadir": "d", "sysopname": "s"}, "config": {}})",
       "config.gfilesdir is missing"},
      {R"({"config": {"gfilesdir": {"a": [1, 2]}, "datadir": "d", "sysopname": "s"}})",
       "config.gfilesdir is not a string"},
      {R"({"config": {"gfilesdir": "g", "datadir": "d", "sysopname": "s"}, "x": [1,]})",
       "not JSON"},
  };
  for (const Case& c : config_cases) {
    SCOPED_TRACE(c.text);
    configrec config;
    std::string error;
    EXPECT_EQ(parse_config_json(c.text, &config, &error), c.error.empty());
    // Compared for accepted texts too: a successful parse has to leave the error empty.
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(config.gfilesdir(), "g");
    }
  }
  // The same rules inside the array: the second "name" wins and is a number, so that entry fails,
  // and "networks2" is not taken for "networks". Errors give the position of the entry, counted
  // from 0.
  const Case network_cases[] = {
      {R"({"networks": 1, "networks": [{"name": "A", "dir": "d", "sysnum": 1,
          "more": {"sysnum": "x"}}, {"name": "B", "dir": "e", "sysnum": 2}], "networks2": 3})",
       ""},
      {R"({"networks": [{"name": "A", "dir": "d", "sysnum": 1, "name": 2}]})",
       "networks[0].name is not a string"},
      {R"({"networks": [{"name": "A", "dir": "d", "sysnum": 1}, [{"name": "B"}]]})",
       "networks[1] is not an object"},
  };
  for (const Case& c : network_cases) {
    SCOPED_TRACE(c.text);
    std::vector<net_networks_rec> nets;
    std::string error;
    EXPECT_EQ(parse_networks_json(c.text, &nets, &error), c.error.empty());
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      ASSERT_EQ(nets.size(), 2u);
      EXPECT_EQ(nets[1].name, "B");
      EXPECT_EQ(nets[1].sysnum, 2);
    }
  }
}

TEST(ParseJson, BadInputSaysWhatIsWrong) {
  // Valid JSON nested 400000 levels deep. The expected error is the missing object or array, not
  // "not JSON", so the parser has to reach the end without exhausting the stack.
  const std::string deep = std::string(400000, '[') + std::string(400000, ']');
  struct Case {
    std::string config, networks, error;  // an empty networks text: test config.json
  } const cases[] = {
      {"{\"config\": ", "", "not JSON"},
      {"\xff", "", "not JSON"},
      {deep, "", "no \"config\" object"},
      {"[]", "", "no \"config\" object"},
      {R"({"config": "x"})", "", "no \"config\" object"},
      {R"({"config": {"gfilesdir": "g", "datadir": "d"}})", "", "config.sysopname is missing"},
      {R"({"config": {"gfilesdir": "g", "datadir": 5, "sysopname": "s"}})", "",
       "config.datadir is not a string"},
      {"", R"({"networks": {}})", "no \"networks\" array"},
      {"", deep, "no \"networks\" array"},
      {"", R"({"networks": [7]})", "networks[0] is not an object"},
      {"", R"({"networks": [{"name": "A", "dir": "d", "sysnum": 1}, {"name": "B", "sysnum": 1}]})",
       "networks[1].dir is missing"},
      {"", R"({"networks": [{"name": null, "dir": "d", "sysnum": 1}]})",
       "networks[0].name is not a string"},
      {"", R"({"networks": [{"name": "A", "dir": "d"}]})", "networks[0].sysnum is missing"},
  };
  for (const Case& c : cases) {
    // The texts are shortened for the trace because the deep one is 800000 characters long.
    SCOPED_TRACE(c.config.substr(0, 60) + c.networks.substr(0, 80));
    std::string error;
    if (c.networks.empty()) {
      configrec config;
      EXPECT_FALSE(parse_config_json(c.config, &config, &error));
    } else {
      std::vector<net_networks_rec> nets;
      EXPECT_FALSE(parse_networks_json(c.networks, &nets, &error));
    }
    EXPECT_EQ(error, c.error);
  }
  // Just below the range, just above it, a fraction, a quoted number and a boolean all get one
  // message. An absent sysnum is reported as missing instead.
  for (const char* sysnum : {"-1", "65536", "1.5", "\"1\"", "true"}) {
    std::vector<net_networks_rec> nets;
    std::string error;
    EXPECT_FALSE(parse_networks_json(
        std::string(R"({"networks": [{"name": "A", "dir": "d", "sysnum": )") + sysnum + "}]}",
        &nets, &error));
    EXPECT_EQ(error, "networks[0].sysnum is not a number from 0 to 65535") << sysnum;
  }
}

TEST(WwivFiveConfig, UnusableJsonFileEndsTheLoadWithOneLogLine) {
  struct Case {
    std::string file, bytes, line;
  } const cases[] = {
      {"config.json", "{", "Cannot read config.json: not JSON"},
      {"config.json", std::string(kMaxJsonFile + 1, ' '),
       "Cannot read config.json: larger than 1 MiB"},
      {"data/networks.json", R"({"networks": [{"name": "RushNet", "dir": 1, "sysnum": 1}]})",
       "Cannot read data/networks.json: networks[0].dir is not a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ConfigRun run;
    // Good copies of both files go in first and the bad one then replaces its own, so each case
    // has a single fault.
    run.put("config.json", fixture("config.json"));
    run.put("data/networks.json", fixture("data/networks.json"));
    run.put(c.file, c.bytes);
    run.set_net_name("RushNet");
    std::string cause;
    EXPECT_EQ(run.read_config(&cause), 1);
    // The cause for the run's end names the file and the same fault as the log line.
    EXPECT_EQ(cause.rfind("cannot read ", 0), 0u) << cause;
    // The part from the first ": " on must match. For "Cannot read config.json: not JSON" that is
    // ": not JSON".
    EXPECT_TRUE(cause.ends_with(c.line.substr(c.line.find(": ")))) << cause;
    std::vector<std::string> want;
    // config.json is read before networks.json, so a fault in the second file comes after the line
    // that reports the first as read.
    if (c.file != "config.json") want.push_back("Configuration read from config.json.");
    want.push_back(c.line);
    EXPECT_EQ(run.log_lines(), want);
    // A failed load leaves no network chosen.
    EXPECT_EQ(run.config().net_index, -1);
  }
  // A file of exactly the limit is parsed.
  ConfigRun run;
  run.put("data/networks.json", fixture("data/networks.json"));
  // The data directory is given without a trailing slash here, and data/networks.json must still
  // be found.
  std::string at_limit = R"({"config": {"gfilesdir": "g", "datadir": "data", "sysopname": "s"}})";
  // Trailing spaces are JSON white space, so the padding changes the size but not the meaning. One
  // byte more is the "larger than 1 MiB" case above.
  at_limit.resize(kMaxJsonFile, ' ');
  run.put("config.json", at_limit);
  run.set_net_name("RushNet");
  EXPECT_EQ(run.read_config(), 0);
}

}  // namespace
}  // namespace qm
