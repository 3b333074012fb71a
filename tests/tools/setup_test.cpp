// The README's two commands on a machine that lacks a package: tools/setup.sh installs
// what is missing as root and names the apt-get line otherwise; a clone without
// GoogleTest still runs the sample and installs; one without nlohmann/json says which
// package it needs; and CI runs the README's test command as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/command.h"
#include "support/temp_dir.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSource = QUILMARK_SOURCE_DIR;

void write_script(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Stand-ins for the package tools, first on the PATH: dpkg-query calls the packages of
// STUB_MISSING not installed, id -u says STUB_UID, and apt-get writes its arguments to
// STUB_LOG (and fails with STUB_APT_STATUS).
class Stubs {
 public:
  explicit Stubs(const fs::path& dir) : dir_(dir / "stubs"), log_(dir / "apt.log") {
    fs::create_directories(dir_);
    write_script(dir_ / "dpkg-query",
                 "for p in $STUB_MISSING; do\n"
                 "  if [ \"$p\" = \"$3\" ]; then echo 'unknown ok not-installed'; exit 1; fi\n"
                 "done\n"
                 "echo 'install ok installed'\n");
    write_script(dir_ / "id", "echo \"$STUB_UID\"\n");
    write_script(dir_ / "apt-get",
                 "echo \"$*\" >> \"$STUB_LOG\"\nexit \"${STUB_APT_STATUS:-0}\"\n");
  }
  std::vector<std::string> env(const std::string& missing, int uid, int apt_status = 0) const {
    const char* path = std::getenv("PATH");
    return environment_with(
        {"PATH=" + dir_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
         "STUB_MISSING=" + missing, "STUB_UID=" + std::to_string(uid), "STUB_LOG=" + log_.string(),
         "STUB_APT_STATUS=" + std::to_string(apt_status)});
  }
  // What apt-get was asked to do, one call a line; "" when it was not called.
  std::string apt_calls() const { return fs::exists(log_) ? read_text(log_) : ""; }

 private:
  fs::path dir_, log_;
};

class SetupTest : public TempDir {};

TEST_F(SetupTest, InstallsWhatIsMissingAsRootAndNamesTheLineOtherwise) {
  const struct {
    const char* what;
    const char* purpose;
    const char* missing;
    int uid;
    int apt_status;
    int status;
    std::string apt_calls;
    std::string err;  // a part of standard error
  } cases[] = {
      {"tests as root", "tests", "nlohmann-json3-dev libgtest-dev", 0, 0, 0,
       "update -q\ninstall -y -q libgtest-dev nlohmann-json3-dev\n",
       "Installing libgtest-dev nlohmann-json3-dev..."},
      {"the sample needs no GoogleTest", "sample", "nlohmann-json3-dev libgtest-dev", 0, 0, 0,
       "update -q\ninstall -y -q nlohmann-json3-dev\n", ""},
      {"not root", "tests", "nlohmann-json3-dev", 1000, 0, 1, "",
       "Install them as root, then run this again:\n  apt-get install nlohmann-json3-dev\n"},
      {"nothing missing", "tests", "", 0, 0, 0, "", ""},
      {"only what is not needed missing", "sample", "clang libclang-rt-14-dev libgtest-dev", 0, 0,
       0, "", ""},
      {"apt-get fails", "sample", "cmake", 0, 100, 100, "update -q\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = fs::path(root_) / c.what;
    fs::create_directories(dir);
    Stubs stubs(dir);
    CommandResult r = run_command({kSource + "/tools/setup.sh", c.purpose},
                                  stubs.env(c.missing, c.uid, c.apt_status));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(stubs.apt_calls(), c.apt_calls);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.apt_calls.empty()) {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  }
}

// The source tree as a new clone has it: no build directories, no repository.
void copy_source(const fs::path& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& e : fs::directory_iterator(kSource)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("build", 0) == 0 || name == ".git") continue;
    fs::copy(e.path(), to / name, fs::copy_options::recursive);
  }
}

// A machine where CMake finds no GoogleTest and dpkg calls nlohmann/json missing: the
// sample run installs the one package it needs (apt-get stands in), builds without the
// tests and says so, runs the sample; cmake --install then installs the programs, the
// man pages and the scheduling examples.
TEST_F(SetupTest, FreshCloneWithoutGoogleTestRunsTheSampleAndInstalls) {
  const fs::path clone = fs::path(root_) / "quilmark";
  copy_source(clone);
  // GoogleTest hidden from CMake, as on a machine without libgtest-dev.
  CommandResult configure =
      run_command({"cmake", "-S", clone.string(), "-B", (clone / "build").string(),
                   "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"},
                  environment_with({}));
  ASSERT_EQ(configure.status, 0) << configure.err;

  Stubs stubs(root_);
  CommandResult sample = run_command({(clone / "tools/run_sample.sh").string()},
                                     stubs.env("nlohmann-json3-dev libgtest-dev", 0), clone);
  ASSERT_EQ(sample.status, 0) << sample.out << sample.err;
  EXPECT_EQ(stubs.apt_calls(), "update -q\ninstall -y -q nlohmann-json3-dev\n");
  EXPECT_NE(sample.err.find("GoogleTest not found: the tests are left out"), std::string::npos)
      << sample.err;
  EXPECT_NE(sample.out.find("Errorlevel:     0\nPublished list: /"), std::string::npos)
      << sample.out;
  EXPECT_NE(sample.out.find(" 9/0 sublist from @1 #1 list "), std::string::npos) << sample.out;
  EXPECT_FALSE(fs::exists(clone / "build/tests")) << "the tests were configured after all";

  const fs::path prefix = fs::path(root_) / "prefix";
  CommandResult install =
      run_command({"cmake", "--install", (clone / "build").string(), "--prefix", prefix.string()},
                  environment_with({}));
  ASSERT_EQ(install.status, 0) << install.err;
  for (const std::string& file : kInstalledFiles)
    EXPECT_TRUE(fs::exists(prefix / file)) << file;
  CommandResult version = run_command({(prefix / "bin/quilmark").string(), "--version"}, {});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("Quilmark v4.40\n", 0), 0u) << version.out;
}

TEST_F(SetupTest, WithoutTheJsonLibraryConfigureNamesThePackage) {
  CommandResult r = run_command({"cmake", "-S", kSource, "-B", root_ + "/build",
                                 "-DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON"},
                                environment_with({}));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("apt-get install nlohmann-json3-dev"), std::string::npos) << r.err;
}

// The README's two commands are the ones a sysop types first, and CI runs the second
// exactly as the README shows it.
TEST(ReadmeCommands, CiRunsTheTestCommandAsWritten) {
  std::istringstream readme(read_text(kSource + "/README.md"));
  std::vector<std::string> commands;  // the indented lines that run something
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("    ", 0) == 0 && line.find("ctest --test-dir build") != std::string::npos)
      commands.push_back(line.substr(4));
    if (line == "    tools/run_sample.sh") commands.insert(commands.begin(), line.substr(4));
  }
  ASSERT_EQ(commands.size(), 2u) << "the sample run, then one test command";
  EXPECT_EQ(commands[1].rfind("tools/setup.sh tests && ", 0), 0u) << commands[1];
  EXPECT_EQ(commands[1].find("--no-tests=error"), commands[1].find("--no-tests")) << commands[1];
  std::istringstream ci(read_text(kSource + "/.ci/run"));
  bool found = false;
  for (std::string line; std::getline(ci, line);)
    found = found || line == commands[1];
  EXPECT_TRUE(found) << "not in .ci/run: " << commands[1];
}

}  // namespace
}  // namespace qm::testing
