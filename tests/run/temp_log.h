// A QUILMARK.LOG of its own for a test: the test runs in a fresh temporary directory
// with the log open, and reads back the lines it wrote.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/globals.h"
#include "run/log.h"

namespace qm {

class TempLog {
 public:
  TempLog() {
    reset_globals();
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "qm-run-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    std::filesystem::current_path(dir_);
    std::string error;
    EXPECT_TRUE(open_log(&error)) << error;
  }
  ~TempLog() {
    close_log();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  // The raw bytes of the log so far.
  std::string bytes() const {
    std::ifstream in(std::filesystem::path(dir_) / "QUILMARK.LOG", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Its lines, without their CR LF.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::string all = bytes();
    size_t start = 0;
    for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
      out.push_back(all.substr(start, end - start));
    }
    return out;
  }

 private:
  std::filesystem::path old_;
  std::string dir_;
};

}  // namespace qm
