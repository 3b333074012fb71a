// Stand-ins for the programs of QUILMARK.CMD: a script that appends its arguments to
// ARGV.TXT in the tree, one run a line ("NAME|arg|arg"), found along PATH, and says so on
// its standard output and error ("NAME: 2 arguments", "NAME: done").
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/bbs_tree.h"

namespace qm::testing {

inline void write_recorder(BbsTree& tree, const std::string& name) {
  const std::string log = tree.path("ARGV.TXT");
  tree.write("bin/" + name, "#!/bin/sh\n{ printf '%s' '" + name +
                                "'; for a in \"$@\"; do printf '|%s' \"$a\"; done; echo; } >> '" +
                                log + "'\necho \"" + name + ": $# arguments\"\necho \"" + name +
                                ": done\" >&2\n");
  ::chmod(tree.path("bin/" + name).c_str(), 0755);
}

// The programs of QUILMARK.CMD are looked up along PATH; the runner hands ours over.
class PathPrefix {
 public:
  explicit PathPrefix(const std::string& dir) {
    const char* p = std::getenv("PATH");
    old_ = p != nullptr ? p : "/usr/bin:/bin";
    ::setenv("PATH", (dir + ":" + old_).c_str(), 1);
  }
  ~PathPrefix() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

}  // namespace qm::testing
