// The Debian package as cpack builds it from this build: both programs, both man pages
// and the scheduling examples in their places, no dependency beyond the C library, and
// programs that run from the unpacked tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/command.h"
#include "support/temp_dir.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

// Packs the build into a temporary directory, then checks the result from the outside in: file
// name, control fields, unpacked files and finally the programs themselves. Each stage uses what
// the one before left on disk, so a failed cpack or dpkg-deb call ends the test through ASSERT,
// while a wrong detail is noted by EXPECT and the checks go on.
class PackageTest : public TempDir {};

TEST_F(PackageTest, DebHoldsTheProgramsManPagesAndExamplesAndNeedsOnlyTheCLibrary) {
#ifdef QUILMARK_SANITIZED
  GTEST_SKIP() << "a sanitizer build's programs need the sanitizers' runtime";
#endif
  if (!on_path("cpack") || !on_path("dpkg-deb")) GTEST_SKIP() << "no cpack or dpkg-deb here";
  // CPackConfig.cmake is looked for beside the binary, so quilmark must be built at the top of the
  // build tree.
  const fs::path build = fs::path(QUILMARK_BINARY).parent_path();
  const std::vector<std::string> env = environment_with({});
  CommandResult pack = run_command({"cpack", "--config", (build / "CPackConfig.cmake").string(),
                                    "-G", "DEB", "-B", root_ + "/package"},
                                   env);
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  std::vector<fs::path> debs;
  // cpack also leaves its staging directory under -B, hence the filter on the extension.
  for (const fs::directory_entry& e : fs::directory_iterator(root_ + "/package"))
    if (e.path().extension() == ".deb") debs.push_back(e.path());
  // Exactly one, or debs[0] below could be missing or ambiguous.
  ASSERT_EQ(debs.size(), 1u);
  const std::string deb = debs[0].string();
  // Only the prefix is compared, leaving the architecture open: quilmark_4.40-1_amd64.deb passes.
  EXPECT_EQ(debs[0].filename().string().rfind("quilmark_4.40-1_", 0), 0u) << deb;

  CommandResult fields = run_command({"dpkg-deb", "--field", deb, "Package", "Depends"}, env);
  ASSERT_EQ(fields.status, 0) << fields.err;
#ifndef QUILMARK_SHARED_RUNTIME  // -DQUILMARK_STATIC_RUNTIME=OFF needs libstdc++ too
  // The line must end after libc6: "libc6 (>= 2.34)" matches, "libc6 (>= 2.34), libstdc++6" does
  // not.
  EXPECT_TRUE(std::regex_search(fields.out, std::regex("^Package: quilmark\nDepends: libc6( "
                                                       "\\(>= [0-9.]+\\))?\n$")))
      << fields.out;
#endif

  const fs::path unpacked = fs::path(root_) / "root";
  CommandResult extract = run_command({"dpkg-deb", "-x", deb, unpacked.string()}, env);
  ASSERT_EQ(extract.status, 0) << extract.err;
  // The listed paths are relative to the install prefix, which is usr in the package.
  for (const std::string& file : kInstalledFiles)
    EXPECT_TRUE(fs::is_regular_file(unpacked / "usr" / file)) << file;
  CommandResult version = run_command({(unpacked / "usr/bin/quilmark").string(), "--version"}, {});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("Quilmark v4.40\nCompiled on ", 0), 0u) << version.out;
  CommandResult pkt = run_command({(unpacked / "usr/bin/quilmark-pkt").string(), "--help"}, {});
  EXPECT_EQ(pkt.status, 0);
  EXPECT_EQ(pkt.out.rfind("usage: quilmark-pkt ", 0), 0u) << pkt.out;
}

}  // namespace
}  // namespace qm::testing
