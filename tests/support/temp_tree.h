// A fresh temporary directory that is the current directory while it lives, with the
// real file system on it and helpers that put and read files there behind the program's
// back; QUILMARK.LOG, once a run opens it, lands there too.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/real_file_system.h"

namespace qm {

class TempTree {
 public:
  TempTree() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qm-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
    dir_ = tmpl + "/";
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~TempTree() {
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  platform::RealFileSystem& disk() { return disk_; }

  // The directory, ending in '/', and a name in it.
  const std::string& dir() const { return dir_; }
  std::string path(std::string_view rel) const { return dir_ + std::string(rel); }

  // Writes a file relative to the directory, making its directories; the program looks
  // at the directory afresh, as a new run would.
  void put(std::string_view rel, std::string_view bytes = "x") {
    write(rel, bytes);
    disk_.forget_directories();
  }
  // The same unseen: what the program knows of the directory stays as it was.
  void write(std::string_view rel, std::string_view bytes) const {
    const std::filesystem::path p = path(rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A file's bytes; "" when it is not there.
  std::string get(std::string_view rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(std::string_view rel) const { return std::filesystem::exists(path(rel)); }

  // The bytes of QUILMARK.LOG so far, and its lines without their CR LF.
  std::string log_bytes() const { return get("QUILMARK.LOG"); }
  std::vector<std::string> log_lines() const {
    std::vector<std::string> out;
    const std::string all = log_bytes();
    size_t start = 0;
    for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
      out.push_back(all.substr(start, end - start));
    return out;
  }

 private:
  std::string dir_;
  std::filesystem::path old_cwd_;
  platform::RealFileSystem disk_;
};

}  // namespace qm
