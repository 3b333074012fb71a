// CONFIG.DAT, NETWORKS.DAT, the choice of network and the coordinator scan, on small
// files in a temporary BBS directory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "inputs/config.h"
#include "inputs/config_fixture.h"

namespace qm {
namespace {

// Runs the configuration load on .DAT files built byte by byte in a temporary directory. The two
// helpers make the records: config_dat fills the fields of CONFIG.DAT, and network makes one entry
// of NETWORKS.DAT, several of which are simply joined. CoordinatorMark tests the rules for a
// single node line; the GetConfig tests go through ConfigRun, which loads the configuration and,
// when that succeeds, scans the node lists for the coordinator. Results are read from the
// configuration and from the log.
std::string config_dat(const std::string& gfiles, const std::string& data,
                       const std::string& sysop) {
  std::string raw(configrec::kSize, '\0');
  // Each replace overwrites exactly as many bytes as it writes, so the record keeps its size and
  // later fields stay at their offsets. The text must be shorter than its field, or it runs into
  // what follows and loses its closing zero.
  raw.replace(configrec::kGfilesdirOffset, gfiles.size(), gfiles);
  raw.replace(configrec::kDatadirOffset, data.size(), data);
  raw.replace(configrec::kSysopnameOffset, sysop.size(), sysop);
  return raw;
}

// Builds one record with the name at byte 1, the directory at byte 17 and the node number in bytes
// 86 and 87, low byte first: 300 is stored as 44, then 1. The other bytes stay zero and end the
// strings.
std::string network(const std::string& name, const std::string& dir = "NET\\",
                    uint16_t sysnum = 1) {
  std::string rec(net_networks_rec::kSize, '\0');
  rec.replace(1, name.size(), name);
  rec.replace(17, dir.size(), dir);
  rec[86] = static_cast<char>(sysnum & 0xff);
  rec[87] = static_cast<char>(sysnum >> 8);
  return rec;
}

// The marker field starts after the first space, skips the "*" characters there and runs to the
// next "*" or the end of the line. The node counts only when that field holds "&": in "@7
// *555-1234*&" the field is "555-1234", so the result is 0.
TEST(CoordinatorMark, MarkerFieldRules) {
  struct Case {
    const char* line;
    bool is_node;
    unsigned node;
  } cases[] = {
      {"@5 &", true, 5},
      {"@5&", true, 0},                      // the "&" is part of the node field
      {"@5& Some BBS", true, 0},             //
      {"@7 *555-1234 Some BBS &", true, 7},  // the "*" right after the space is skipped
      {"@7 ***&", true, 7},
      {"@7  *555-1234 &", true, 0},  // two spaces: the marker field is one blank
      {"@7 *555-1234*&", true, 0},   // the marker field ends at the next "*"
      {"@7 *&*", true, 7},
      {"@7 ***", true, 0},    // only "*" characters
      {"@7", true, 0},        // no space, no marker field
      {"@7 ", true, 0},       //
      {"@12ab &", true, 12},  // digits up to the first other character
      {"@65537 &", true, 1},  // the low 16 bits
      {"@ &", true, 0},       // no number: node 0 is nobody
      {" @5 &", false, 0},    //
      {"", false, 0},         //
      {"5 &", false, 0},      //
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so the check fails if coordinator_mark does
    // not set it.
    bool is_node = !c.is_node;
    EXPECT_EQ(coordinator_mark(c.line, &is_node), c.node) << '"' << c.line << '"';
    EXPECT_EQ(is_node, c.is_node) << '"' << c.line << '"';
  }
}

// In the second case both "TestNet" and "TESTNET" match "testnet" and index 1 is expected: the
// last match wins. The alternate network is found by name, WWIVnet or WWIVlink, and is set even
// when the wanted network is not there, as the last case shows.
TEST(GetConfig, SelectsTheNetwork) {
  struct Case {
    std::vector<std::string> names;
    // Bytes that do not fill a whole record must not count as a network.
    size_t extra_bytes;  // beyond the whole records
    const char* wanted;
    int result;
    int net_index, networks, alt_net_index;
    const char* log_line;  // nullptr: none
  } cases[] = {
      {{"Other", "WWIVnet"}, 0, "wwivnet", 0, 1, 2, 1, nullptr},
      {{"TestNet", "TESTNET", "x"}, 0, "testnet", 0, 1, 3, -1, nullptr},
      {{"WWIVlink", "Other", "WWIVnet"}, 0, "OTHER", 0, 1, 3, 2, nullptr},
      {{"iceNET", "WWIVlink"}, 0, "icenet", 0, 0, 2, 1, nullptr},
      {{"A", "B"}, 50, "b", 0, 1, 2, -1, nullptr},
      {{}, 0, "TESTNET", 4, -1, 0, -1, "You do not belong to TESTNET!"},
      {{}, 99, "", 4, -1, 0, -1, "You need to use the /N:<netname> parameter."},
      {{"A", "WWIVnet"}, 0, "Zed", 4, -1, 2, 1, "You do not belong to Zed!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    ConfigRun run;
    run.put("CONFIG.DAT", config_dat("GFILES\\", "DATA\\", "The Sysop"));
    std::string dat;
    for (size_t i = 0; i < c.names.size(); ++i) {
      // Directory and node number follow the position: entry 1 gets "NET1\" and node 11. The
      // checks below can thus tell which record the values came from.
      dat += network(c.names[i], "NET" + std::to_string(i) + "\\", static_cast<uint16_t>(i + 10));
    }
    dat += std::string(c.extra_bytes, 'q');
    run.put("DATA/NETWORKS.DAT", dat);
    run.set_net_name(c.wanted);

    // read_config gives only 0 or 1 while the table has 4 for a failure, so just success or
    // failure is compared.
    EXPECT_EQ(run.read_config() == 0, c.result == 0);
    EXPECT_EQ(run.config().net_index, c.net_index);
    EXPECT_EQ(run.config().networks.size(), static_cast<size_t>(c.networks));
    EXPECT_EQ(run.config().alt_net_index, c.alt_net_index);
    EXPECT_EQ(run.config().alt_node, c.alt_net_index >= 0 ? 1u : 0u);
    // Checked in the failing cases too: the values of CONFIG.DAT are kept although no network was
    // chosen.
    EXPECT_EQ(run.config().sysop_name, "The Sysop");
    if (c.log_line != nullptr) {
      EXPECT_EQ(run.log_lines(), std::vector<std::string>{c.log_line});
    } else {
      EXPECT_TRUE(run.log_lines().empty());
      EXPECT_EQ(run.config().net_dir, "NET" + std::to_string(c.net_index) + "/");
      EXPECT_EQ(run.config().own_node(), c.net_index + 10);
      // The backslash stored in the record comes out as "/".
      EXPECT_EQ(run.config().gfiles_dir, "GFILES/");
      EXPECT_EQ(run.config().net_file("SUBS.INF"), run.config().net_dir + "SUBS.INF");
    }
  }
}

TEST(GetConfig, MissingFilesAndShortConfig) {
  {
    ConfigRun run;
    EXPECT_EQ(run.read_config(), 1);
    EXPECT_EQ(run.log_lines(), std::vector<std::string>{"No CONFIG.DAT file found."});
  }
  {
    ConfigRun run;
    // The data directory named here is never created, so the load gets past CONFIG.DAT and stops
    // at the networks file.
    run.put("CONFIG.DAT", config_dat("G\\", "NODATA\\", "Sysop"));
    run.set_net_name("TESTNET");
    EXPECT_EQ(run.read_config(), 1);
    EXPECT_EQ(run.log_lines(),
              std::vector<std::string>{"Cannot locate NETWORKS.DAT in the data dir!"});
    EXPECT_EQ(run.config().sysop_name, "Sysop");
    EXPECT_EQ(run.config().net_index, -1);
  }
  {
    // A short CONFIG.DAT leaves the rest of the record zero; a long one is cut at 5660 bytes.
    ConfigRun run;
    std::string short_config(300, 'Z');
    // The explicit length of 6 keeps the zero byte after "DATA\". Without it the directory name
    // would run on into the Z bytes.
    short_config.replace(configrec::kDatadirOffset, 6, std::string("DATA\\\0", 6));
    run.put("CONFIG.DAT", short_config);
    run.put("DATA/NETWORKS.DAT", network("TESTNET"));
    run.set_net_name("TESTNET");
    EXPECT_EQ(run.read_config(), 0);
    EXPECT_EQ(run.config().gfiles_dir,
              "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ/");
    // The sysop name lies beyond the 300 bytes of the file, so it reads as empty.
    EXPECT_EQ(run.config().sysop_name, "");
    std::string long_config = config_dat("G\\", "DATA\\", "Sysop");
    // A last byte other than zero shows that the record is full up to its end; the four bytes
    // appended after it must change nothing. This second load also replaces the empty sysop name
    // left by the first.
    long_config.back() = 'Y';
    run.put("CONFIG.DAT", long_config + "ZZZZ");
    EXPECT_EQ(run.read_config(), 0);
    EXPECT_EQ(run.config().sysop_name, "Sysop");
  }
}

TEST(GetConfig, FirstCoordinatorInScanOrderIsLoggedOnce) {
  ConfigRun run;
  run.put("CONFIG.DAT", config_dat("G\\", "DATA\\", "Sysop"));
  run.put("DATA/NETWORKS.DAT", network("TESTNET", "NET\\"));
  run.set_net_name("TESTNET");
  // A marker beyond column 179 of a long line still counts: lines are read whole.
  const std::string long_line = "@20 Long BBS " + std::string(200, '.') + " &";
  // Node 1 has no mark, and the two spaces after "@2" make its marker field blank, so node 20 is
  // the first to count and node 21 comes too late.
  run.put("NET/BBSLIST.0", "@1 Plain BBS\r\n@2  *555 &\r\n" + long_line + "\r\n@21 &\r\n");
  run.put("NET/BBSLIST.1", "@22 &");
  // This line carries a valid mark for node 10. Expecting 20 shows that BBSLIST.0 is scanned
  // before BBSLIST.NET.
  run.put("NET/BBSLIST.NET", "@10 *555-1234 &\r\n");
  run.put("NET/SUBS.INF", "@30 &\r\n");
  std::filesystem::create_directories("NET/BBSLIST.DIR");

  EXPECT_EQ(run.read_config(), 0);
  EXPECT_EQ(run.config().coordinator, 20);
  EXPECT_EQ(run.log_lines(), std::vector<std::string>{"NC Node number is: @20"});
}

TEST(GetConfig, NoCoordinatorMarkLeavesNodeZero) {
  ConfigRun run;
  run.put("CONFIG.DAT", config_dat("G\\", "DATA\\", "Sysop"));
  run.put("DATA/NETWORKS.DAT", network("TESTNET", "NET\\"));
  run.set_net_name("TESTNET");
  // Near misses only: an "&" inside the node field, a field of nothing but "*", a blank field
  // after two spaces, and a mark without a node number. None may be logged as the coordinator.
  run.put("NET/BBSLIST.NET", "@1&\r\n@2 ***\r\n");
  run.put("NET/BBSLIST.2", "@3  *x&\r\n@ &\r\n");

  EXPECT_EQ(run.read_config(), 0);
  EXPECT_EQ(run.config().coordinator, 0);
  EXPECT_TRUE(run.log_lines().empty());
}

}  // namespace
}  // namespace qm
