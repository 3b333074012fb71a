// A file system held in memory, for unit tests and fuzzing: a map of paths to bytes,
// with no directories of its own and no system call. A name is found whatever its ASCII
// case, component by component as the real tree finds it, so "net/subs.inf" is the file
// put as "NET/SUBS.INF". Paths are otherwise taken as given ("./NET/X" is not "NET/X").
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chunk_reader.h"
#include "platform/file_system.h"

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
  // The reader gets a copy of the bytes: what the run changes meanwhile does not reach it.
  bool open_chunks(const std::string& path, ChunkReader* reader,
                   std::string* error = nullptr) override;
  bool file_exists(const std::string& path) override;
  // A directory made, or one that holds a file.
  bool is_directory(const std::string& path) override;
  bool file_size(const std::string& path, uint64_t* size) override;
  bool file_date(const std::string& path, DateTime* when) override;
  std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern) override;
  std::string resolve_existing(const std::string& path) override;
  std::string resolve_new(const std::string& path) override { return resolve_existing(path); }
  std::string current_directory() override { return current_directory_; }

  // Every change lands whole and at once; a write never fails here (a failing decorator
  // makes it fail). A file written keeps no date of its own unless touched.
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
  // The log's lock is always had: there is no other process.
  std::unique_ptr<AppendFile> open_append(const std::string& path, std::string* error) override;
  std::unique_ptr<FrontCut> front_cut() override;
  void reread_directory(const std::string&) override {}
  std::vector<IgnoredVariant> take_ignored_variants() override { return {}; }
  uint64_t failed_writes() const override { return 0; }
  bool first_failed_write(std::string*, std::string*) const override { return false; }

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
  class Appender;
  class Cut;
  const File* find(const std::string& path) const;
  File* find(const std::string& path);
  // The file `path` names, made empty when there is none.
  File& made(const std::string& path);
  bool move(const std::string& from, const std::string& to, bool replace, bool as_named);

  std::map<std::string, File, LowerLess> files_;  // by path with ASCII letters in lower case
  std::vector<std::string> directories_;          // made, in lower case, without a trailing '/'
  std::string current_directory_;
};

}  // namespace qm::platform
