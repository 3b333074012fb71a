// The dry run's file system, a decorator of the real one: every change a run makes
// (writes, appends, the log, renames, deletes, dates, semaphore files, cuts, copies,
// folders) is kept in memory, while reads, sizes, dates and directory searches see the
// real tree with those changes applied. A file taken from the real tree keeps only its
// name and size; its bytes are read from the tree when needed, so holding a copy of a
// huge SUBS.INF costs no memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chunk_reader.h"
#include "platform/file_system.h"

namespace qm::platform {

// What a dry run changed in the tree, file by file, against the real tree.
struct HeldChange {
  enum class Kind {
    kWritten,   // new contents: `bytes`
    kAppended,  // `bytes` added to the end (after a cut to `kept` bytes when cut)
    kCopied,    // now holds the bytes of the real file `from`
    kDeleted,
    kDated,       // only its date changed
    kMadeFolder,  // a directory made
  };
  Kind kind = Kind::kWritten;
  std::string name;  // as the run names it on disk
  std::string bytes;
  std::string from;
  bool cut = false;
  uint64_t kept = 0;
};

class DryRunFileSystem : public FileSystem {
 public:
  // `real` is only read, and must outlive this one.
  explicit DryRunFileSystem(FileSystem& real) : real_(real) {}

  bool read_file(const std::string& path, std::string* contents,
                 std::string* error = nullptr) override;
  bool open_chunks(const std::string& path, ChunkReader* reader,
                   std::string* error = nullptr) override;
  bool file_exists(const std::string& path) override;
  bool is_directory(const std::string& path) override;
  bool file_size(const std::string& path, uint64_t* size) override;
  bool file_date(const std::string& path, DateTime* when) override;
  std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern) override;
  std::string resolve_existing(const std::string& path) override;
  std::string resolve_new(const std::string& path) override;
  std::string current_directory() override { return real_.current_directory(); }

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
  // A directory made: held until the run ends, and seen as one meanwhile.
  bool make_directory(const std::string& path, std::string* error = nullptr) override;
  CreateResult create_new_file(const std::string& path, std::string_view data) override;
  // Appends in memory; the lock is never taken (a dry run changes nothing to keep apart).
  std::unique_ptr<AppendFile> open_append(const std::string& path, std::string* error) override;
  std::unique_ptr<FrontCut> front_cut() override;

  void reread_directory(const std::string& dir) override { real_.reread_directory(dir); }
  std::vector<IgnoredVariant> take_ignored_variants() override {
    return real_.take_ignored_variants();
  }
  uint64_t failed_writes() const override { return real_.failed_writes(); }
  bool first_failed_write(std::string* path, std::string* reason) const override {
    return real_.first_failed_write(path, reason);
  }

  // Every file whose state differs from the real tree, by name; the folders made first.
  std::vector<HeldChange> changes();

 private:
  struct Entry {
    std::string name;  // as the run would find it on disk
    bool present = true;
    std::string base;  // a real file whose first base_size bytes come first; "" none
    uint64_t base_size = 0;
    std::string tail;
    DateTime date;
    uint64_t size() const { return base_size + tail.size(); }
  };
  class Source;
  class Appender;
  class Cut;

  const Entry* held(const std::string& path) const;
  // The held entry of `path`, taken from the real file when it is not held yet;
  // nullptr when there is no such file.
  Entry* current(const std::string& path);
  // The entry that `path` is written to, under the name the run would give it.
  Entry& target(const std::string& path);
  bool rename(const std::string& from, const std::string& to, bool replace, bool as_named);
  FrontCut::Result cut(const std::string& path, const std::string& head);

  FileSystem& real_;
  std::map<std::string, Entry> entries_;  // by path with ASCII letters in lower case
  std::vector<std::string> folders_;      // directories made, their exact names, in order
};

}  // namespace qm::platform
