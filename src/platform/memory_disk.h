// A file system held in memory, for unit tests and fuzzing: a map of paths to bytes,
// with no directories of its own and no system call. A name is found whatever its ASCII
// case, component by component as the real tree finds it, so "net/subs.inf" is the file
// put as "NET/SUBS.INF". Paths are otherwise taken as given ("./NET/X" is not "NET/X").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"

namespace qm::platform {

class MemoryFileSystem : public FileSystem {
 public:
  explicit MemoryFileSystem(std::string current_directory = "/memory")
      : current_directory_(std::move(current_directory)) {}

  // Creates or replaces a file. A file that exists under another case keeps its name,
  // as a write through the real tree keeps the variant on disk.
  void put(const std::string& path, std::string_view bytes, DateTime date = {});
  void remove(const std::string& path);
  // The file stays, but opening it fails as for a file of another user.
  void make_unreadable(const std::string& path);
  void clear() { files_.clear(); }
  // The bytes of `path`, or nullptr when there is no such file.
  const std::string* contents(const std::string& path) const;

  bool read_file(const std::string& path, std::string* contents,
                 std::string* error = nullptr) override;
  bool open_lines(const std::string& path, TextLineReader* lines,
                  std::string* error = nullptr) override;
  bool file_exists(const std::string& path) override;
  bool file_size(const std::string& path, uint64_t* size) override;
  bool file_date(const std::string& path, DateTime* when) override;
  std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern) override;
  std::string current_directory() override { return current_directory_; }
  bool append_bytes(const std::string& path, std::string_view bytes) override;

 private:
  struct File {
    std::string path;  // as first put
    std::string bytes;
    DateTime date;
    bool readable = true;
  };
  // Orders the keys, which are in lower case, and finds a path in any case without
  // making a lowered copy of it.
  struct LowerLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  const File* find(const std::string& path) const;

  std::map<std::string, File, LowerLess> files_;  // by path with ASCII letters in lower case
  std::string current_directory_;
};

}  // namespace qm::platform
