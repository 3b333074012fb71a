// The exit line's time and unit, and the credential masking of the /K environment
// listing.
#include "run/run_exit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/system.h"
#include "run/run.h"

namespace qm {
namespace {

// Both tests compare whole strings, so padding and punctuation count as much as the figures. In
// the first, 45 seconds stay seconds while 60 already count as minutes, with hundredths: 75 / 60
// gives 1.25. The number is padded to five characters, hence the second blank before 1.00, and
// 100.00 simply takes six. The second passes NAME=value entries through mask_env_entry.
TEST(ExitLine, TimeAndUnit) {
  const struct {
    int64_t seconds;
    int val;
    const char* line;
  } cases[] = {
      {45, 0, "Exiting Program (Time: 45.00 seconds): ErrorLevel 0."},
      {60, 3, "Exiting Program (Time:  1.00 minutes): ErrorLevel 3."},
      {75, 0, "Exiting Program (Time:  1.25 minutes): ErrorLevel 0."},
      {30, 6, "Exiting Program (Time: 30.00 seconds): ErrorLevel 6."},
      {0, 5, "Exiting Program (Time:  0.00 seconds): ErrorLevel 5."},
      {6000, 0, "Exiting Program (Time: 100.00 minutes): ErrorLevel 0."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(exit_line(c.seconds, c.val), c.line);
}

// A credential word counts anywhere in the name and in either case, as github_token and MySecret
// show. The mask is five asterisks whatever the value, even for API_KEY= with nothing after it. A
// URL further along the value is found too; the MIRROR row stays because its colon comes after the
// host.
TEST(MaskEnvEntry, HidesValuesOfCredentialNames) {
  const struct {
    const char* entry;
    const char* shown;
  } cases[] = {
      {"PATH=/usr/bin:/bin", "PATH=/usr/bin:/bin"},
      {"BBS=WWIV", "BBS=WWIV"},
      {"DB_PASSWORD=hunter2", "DB_PASSWORD=*****"},
      {"github_token=abc", "github_token=*****"},
      {"MySecret=x=y", "MySecret=*****"},
      {"SSH_AUTH_SOCK=/tmp/agent", "SSH_AUTH_SOCK=*****"},
      {"API_KEY=", "API_KEY=*****"},
      {"AWS_CREDENTIALS_FILE=/x", "AWS_CREDENTIALS_FILE=*****"},
      {"KEYLESS", "KEYLESS"},                      // no value to hide
      {"PATHNAME=PASSWORD", "PATHNAME=PASSWORD"},  // only the name counts
      {"SESSION_COOKIE=abc", "SESSION_COOKIE=*****"},
      // ... or a password in a URL, which sits between "://" and "@".
      {"https_proxy=http://bob:pw@proxy:3128/", "https_proxy=*****"},
      {"DB=ftp://x/ postgres://u:p@db", "DB=*****"},
      {"MIRROR=ftp://anonymous@ftp.example.org/a:b@c",
       "MIRROR=ftp://anonymous@ftp.example.org/a:b@c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mask_env_entry(c.entry), c.shown);
}

}  // namespace
}  // namespace qm
