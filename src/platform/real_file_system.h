// The file system of the Linux tree. It keeps, as members, what it knows of each
// directory it has read (the case of its names, see directories.h), the file its last
// append keeps open, the record of failed writes and the read buffers readers are done
// with: one run's knowledge, made with the run and gone with it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chunk_reader.h"
#include "platform/directories.h"
#include "platform/file_system.h"

struct iovec;

namespace qm::platform {

class RealFileSystem : public FileSystem {
 public:
  RealFileSystem() = default;
  ~RealFileSystem() override;
  RealFileSystem(const RealFileSystem&) = delete;
  RealFileSystem& operator=(const RealFileSystem&) = delete;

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
  // A directory's case: lower case when most of its single-case file names are lower
  // case (mixed-case names and subdirectories do not count), else upper case.
  std::string resolve_new(const std::string& path) override;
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
  std::unique_ptr<AppendFile> open_append(const std::string& path, std::string* error) override;
  std::unique_ptr<FrontCut> front_cut() override;

  void reread_directory(const std::string& dir) override;
  std::vector<IgnoredVariant> take_ignored_variants() override;

  uint64_t failed_writes() const override { return failed_; }
  bool first_failed_write(std::string* path, std::string* reason) const override;

  // Looks at every directory afresh, as a new run would (for tests that change the tree
  // behind its back), and lets go of the file an append holds open.
  void forget_directories();

 private:
  class Source;
  class Appender;
  class Cut;

  bool write_pieces(const std::string& path, std::span<iovec> pieces);
  bool append_pieces(const std::string& path, std::span<iovec> pieces);
  // Closes the held append; a close that fails counts as a failed write of that file.
  void release_append();
  // The directory knowledge after `from` took the name `to`.
  bool renamed(const std::string& from, const std::string& to);  // true
  // Counts a failed write of `path` (as on disk); the first one keeps its name and the
  // system's reason. Returns `ok`.
  bool counted(bool ok, const std::string& path);
  std::unique_ptr<char[]> take_buffer(size_t size);
  void give_back(std::unique_ptr<char[]> buffer, size_t size);

  Directories directories_;
  // The file of the last append stays open for the next append to it: a list is written
  // a section at a time, and an open and a close for each cost more than the writes.
  // Nothing is buffered, so every read and stat sees what was appended. It is closed
  // before the run appends to another file and before it creates, removes, renames or
  // cuts any. Its size is counted as it grows, so asking for it takes no system call.
  std::string held_append_;  // as resolved
  int held_fd_ = -1;
  uint64_t held_size_ = 0;
  uint64_t failed_ = 0;
  std::string first_failed_path_, first_failed_reason_;
  // Read buffers of the usual size that readers are done with, for the next ones: the
  // pages of a buffer are faulted in once, not once for every file read.
  std::vector<std::unique_ptr<char[]>> spare_buffers_;
};

}  // namespace qm::platform
