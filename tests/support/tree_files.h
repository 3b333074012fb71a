// The files of a test's BBS tree with their bytes, by name relative to its root (as on
// disk), for comparing the whole tree before and after a run.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "support/bbs_tree.h"

namespace qm::testing {

using TreeFiles = std::map<std::string, std::string>;

// Directories are named with "<dir>", files the test itself cannot read with "<unreadable>".
inline TreeFiles tree_files(const BbsTree& tree) {
  namespace fs = std::filesystem;
  TreeFiles files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(tree.root(), ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), tree.root()).generic_string();
    if (it->is_directory()) {
      files[rel] = "<dir>";
      continue;
    }
    std::ifstream in(it->path(), std::ios::binary);
    files[rel] = in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<unreadable>";
  }
  return files;
}

}  // namespace qm::testing
