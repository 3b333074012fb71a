// The file system as the readers of the network's files see it: one small interface, so
// that a reader runs the same on the real tree and on files held in memory (unit tests,
// fuzzing). RealFileSystem is the tree; MemoryFileSystem (platform/memory_disk.h) is the
// double.
#pragma once

#include <cstdint>
#include <span>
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
  virtual bool is_directory(const std::string& path) = 0;
  virtual bool file_size(const std::string& path, uint64_t* size) = 0;
  virtual bool file_date(const std::string& path, DateTime* when) = 0;
  // Ordinary files in `dir` whose names match `pattern` ignoring case, sorted by name.
  virtual std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern) = 0;
  // The numbers n from 1 to `highest`, ascending, for which `dir` holds a file named
  // `stem` and n in decimal without leading zeros ("SUBS." and 7: SUBS.7), whatever its
  // case.
  std::vector<int> numbered_files(const std::string& dir, std::string_view stem, int highest);
  // The name on disk of `path`: the exact path when it exists, else the entry that
  // matches ignoring ASCII case, component by component. Unchanged when none matches.
  virtual std::string resolve_existing(const std::string& path) = 0;
  // The working directory, for messages.
  virtual std::string current_directory() = 0;

  // Create or replace, from one piece or from pieces gathered (they go out as they lie).
  virtual bool write_file(const std::string& path, std::string_view data) = 0;
  virtual bool write_file(const std::string& path, std::span<const std::string> pieces) = 0;
  // Bytes appended to `path` as they are (created when missing), whole or not at all.
  virtual bool append_file(const std::string& path, std::string_view data) = 0;
  virtual bool append_file(const std::string& path, std::span<const std::string> pieces) = 0;
  // Creates or replaces `to` with the bytes of `from`: all of them, or the first `length`
  // (false when it holds fewer).
  bool copy_file(const std::string& from, const std::string& to) {
    return copy_bytes(from, to, UINT64_MAX, false);
  }
  bool copy_file(const std::string& from, const std::string& to, uint64_t length) {
    return copy_bytes(from, to, length, true);
  }
  virtual bool copy_bytes(const std::string& from, const std::string& to, uint64_t length,
                          bool exact) = 0;
  // True when no such file is left; missing is fine.
  virtual bool remove_file(const std::string& path, std::string* error = nullptr) = 0;
  // Fails when `to` exists.
  virtual bool rename_file(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to` in one step, replacing a file of that name; as named: `to`
  // keeps its name exactly as given, whatever case its directory uses.
  virtual bool replace_file(const std::string& from, const std::string& to) = 0;
  virtual bool replace_file_as_named(const std::string& from, const std::string& to,
                                     std::string* error = nullptr) = 0;
  virtual bool touch_file(const std::string& path, int64_t seconds) = 0;  // date := `seconds`
  virtual bool truncate_file(const std::string& path, uint64_t size) = 0;
  // Creates the directory `path` (its exact name); true when it exists afterwards.
  virtual bool make_directory(const std::string& path, std::string* error = nullptr) = 0;
  // Creates `path` holding `data` only when no such entry exists, atomically: the way to
  // take a semaphore file.
  virtual CreateResult create_new_file(const std::string& path, std::string_view data) = 0;

  // Reads `dir` again at its next lookup, for names other programs may have added or
  // removed meanwhile; the case variants left alone since the last call.
  virtual void reread_directory(const std::string& dir) = 0;
  virtual std::vector<IgnoredVariant> take_ignored_variants() = 0;

  // Data writes that failed so far, and the first of them: the name written to and the
  // system's reason.
  virtual uint64_t failed_writes() const = 0;
  virtual bool first_failed_write(std::string* path, std::string* reason) const = 0;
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
  bool is_directory(const std::string& path) override;
  bool file_size(const std::string& path, uint64_t* size) override;
  bool file_date(const std::string& path, DateTime* when) override;
  std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern) override;
  std::string resolve_existing(const std::string& path) override;
  std::string current_directory() override;
  bool write_file(const std::string& path, std::string_view data) override;
  bool write_file(const std::string& path, std::span<const std::string> pieces) override;
  bool append_file(const std::string& path, std::string_view data) override;
  bool append_file(const std::string& path, std::span<const std::string> pieces) override;
  bool copy_bytes(const std::string& from, const std::string& to, uint64_t length,
                  bool exact) override;
  bool remove_file(const std::string& path, std::string* error = nullptr) override;
  bool rename_file(const std::string& from, const std::string& to) override;
  bool replace_file(const std::string& from, const std::string& to) override;
  bool replace_file_as_named(const std::string& from, const std::string& to,
                             std::string* error = nullptr) override;
  bool touch_file(const std::string& path, int64_t seconds) override;
  bool truncate_file(const std::string& path, uint64_t size) override;
  bool make_directory(const std::string& path, std::string* error = nullptr) override;
  CreateResult create_new_file(const std::string& path, std::string_view data) override;
  void reread_directory(const std::string& dir) override;
  std::vector<IgnoredVariant> take_ignored_variants() override;
  uint64_t failed_writes() const override;
  bool first_failed_write(std::string* path, std::string* reason) const override;
};

}  // namespace qm::platform
