// A QUILMARK.LOG of its own for a test: the test runs in a fresh temporary directory
// with the log open, keeps its fixture files there, and reads back the lines it wrote.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/globals.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "support/test_post.h"

namespace qm {

class TempLog {
 public:
  TempLog() {
    reset_globals();
    reset_test_post();
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "qm-run-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    std::filesystem::current_path(dir_);
    std::string error;
    EXPECT_TRUE(log_.open(&error)) << error;
    use_log(&log_);
  }
  ~TempLog() {
    use_log(nullptr);
    log_.close();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  // The directory, ending in '/', and files in it, byte for byte.
  std::string dir() const { return dir_ + "/"; }
  std::string path(const std::string& name) const { return dir() + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    platform::forget_case_variants();  // made behind the program's back: look again
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The raw bytes of the log so far.
  std::string bytes() const { return read("QUILMARK.LOG"); }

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
  Log log_;
  std::filesystem::path old_;
  std::string dir_;
};

}  // namespace qm
