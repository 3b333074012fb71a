// The temporary tree as a fixture, for the tests whose every case works in one fresh
// directory: `root_` (without a trailing '/'), the real file system on it, and files put
// and read there behind the program's back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/real_file_system.h"
#include "support/temp_tree.h"

namespace qm {

class TempDir : public ::testing::Test {
 protected:
  // Writes a file relative to the root, making its directories, behind the program's back:
  // what it knows of the directory stays as it was.
  void put(const std::string& rel, const std::string& bytes = "x") { tree_.write(rel, bytes); }
  std::string get(const std::string& rel) { return tree_.get(rel); }

  TempTree tree_;
  platform::RealFileSystem& disk_ = tree_.disk();
  const std::string root_ = tree_.dir().substr(0, tree_.dir().size() - 1);
};

}  // namespace qm
