// The file system as the readers of the network's files see it: one small interface, so
// that a reader runs the same on the real tree and on files held in memory (unit tests,
// fuzzing). RealFileSystem is the tree; MemoryFileSystem (platform/memory_disk.h) is the
// double.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace qm::platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole file; `error`, when given, gets the reason for a failure.
  virtual bool read_file(const std::string& path, std::string* contents,
                         std::string* error = nullptr) = 0;
  // Starts `lines` on `path`, to be read with lines->next(); false when the file cannot be
  // opened (`error`, when given, gets the reason). The reader's own buffer and line limit
  // apply, whichever file system it is.
  virtual bool open_lines(const std::string& path, TextLineReader* lines,
                          std::string* error = nullptr) = 0;
  virtual bool file_exists(const std::string& path) = 0;  // an ordinary file
  virtual bool file_size(const std::string& path, uint64_t* size) = 0;
  virtual bool file_date(const std::string& path, DateTime* when) = 0;
  // Ordinary files in `dir` whose names match `pattern` ignoring case, sorted by name.
  virtual std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern) = 0;
  // The working directory, for messages.
  virtual std::string current_directory() = 0;
  // Bytes appended to `path` as they are (created when missing), whole or not at all.
  virtual bool append_bytes(const std::string& path, std::string_view bytes) = 0;
};

// The real tree, through the functions of platform/file_system.h: case-blind names, the
// dry run's overlay and the write-failure counters all apply as they do everywhere else.
class RealFileSystem : public FileSystem {
 public:
  bool read_file(const std::string& path, std::string* contents,
                 std::string* error = nullptr) override;
  bool open_lines(const std::string& path, TextLineReader* lines,
                  std::string* error = nullptr) override;
  bool file_exists(const std::string& path) override;
  bool file_size(const std::string& path, uint64_t* size) override;
  bool file_date(const std::string& path, DateTime* when) override;
  std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern) override;
  std::string current_directory() override;
  bool append_bytes(const std::string& path, std::string_view bytes) override;
};

}  // namespace qm::platform
