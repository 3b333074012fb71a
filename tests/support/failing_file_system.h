// A decorator of a file system whose Nth data write fails, for the tests of what a run does
// then. As on a full disk: a whole-file write or a copy leaves the first half of its bytes,
// an append or a line of the log leaves nothing (the file system cuts back a short append),
// a semaphore file is not made, a date is not set, and a front cut leaves the file as it
// was. Or as a kill there: an append leaves its first half too, and the write throws
// Killed, which ends the run where it stands. Every other call goes to the file system
// below as it is.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace qm::testing {

class FailingFileSystem : public platform::FileSystem {
 public:
  enum class Failure { kFullDisk, kKill };
  struct Killed {};  // what a kill throws

  // `fail_at` 0: nothing fails. The data writes are counted from 1.
  FailingFileSystem(platform::FileSystem& below, uint64_t fail_at,
                    Failure failure = Failure::kFullDisk)
      : below_(below), fail_at_(fail_at), failure_(failure) {}
  // From now on, the next data write to `path` (as the run names it) fails instead.
  void fail_next_write_to(const std::string& path) {
    fail_at_ = 0;
    fail_path_ = path;
  }

  // The data writes made so far, and the one that failed: "append NET/P100.NET" (its kind
  // and the path as the run gave it), "" while none has.
  uint64_t writes() const { return writes_; }
  const std::string& injected() const { return injected_; }

  bool read_file(const std::string& path, std::string* contents, std::string* error) override {
    return below_.read_file(path, contents, error);
  }
  bool open_chunks(const std::string& path, platform::ChunkReader* reader,
                   std::string* error) override {
    return below_.open_chunks(path, reader, error);
  }
  bool file_exists(const std::string& path) override { return below_.file_exists(path); }
  bool is_directory(const std::string& path) override { return below_.is_directory(path); }
  bool file_size(const std::string& path, uint64_t* size) override {
    return below_.file_size(path, size);
  }
  bool file_date(const std::string& path, platform::DateTime* when) override {
    return below_.file_date(path, when);
  }
  std::vector<platform::DirEntry> find_files(const std::string& dir,
                                             std::string_view pattern) override {
    return below_.find_files(dir, pattern);
  }
  std::string resolve_existing(const std::string& path) override {
    return below_.resolve_existing(path);
  }
  std::string resolve_new(const std::string& path) override { return below_.resolve_new(path); }
  std::string current_directory() override { return below_.current_directory(); }

  bool write_file(const std::string& path, std::string_view data) override {
    if (!fails("write", path)) return below_.write_file(path, data);
    below_.write_file(path, data.substr(0, data.size() / 2));
    return failed(path);
  }
  bool write_file(const std::string& path, std::span<const std::string> pieces) override {
    return write_file(path, joined(pieces));
  }
  bool append_file(const std::string& path, std::string_view data) override {
    if (!fails("append", path)) return below_.append_file(path, data);
    if (failure_ == Failure::kKill) below_.append_file(path, data.substr(0, data.size() / 2));
    return failed(path);
  }
  bool append_file(const std::string& path, std::span<const std::string> pieces) override {
    if (!fails("append", path)) return below_.append_file(path, pieces);
    if (failure_ == Failure::kKill) {
      const std::string bytes = joined(pieces);
      below_.append_file(path, std::string_view(bytes).substr(0, bytes.size() / 2));
    }
    return failed(path);
  }
  bool copy_bytes(const std::string& from, const std::string& to, uint64_t length,
                  bool exact) override {
    // A copy from no file writes nothing.
    if (!below_.file_exists(from) || !fails("write", to))
      return below_.copy_bytes(from, to, length, exact);
    std::string bytes;
    if (!below_.read_file(from, &bytes)) return false;
    bytes.resize(std::min<uint64_t>(bytes.size(), length));
    below_.write_file(to, std::string_view(bytes).substr(0, bytes.size() / 2));
    return failed(to);
  }
  bool remove_file(const std::string& path, std::string* error) override {
    return below_.remove_file(path, error);
  }
  bool rename_file(const std::string& from, const std::string& to) override {
    return below_.rename_file(from, to);
  }
  bool replace_file(const std::string& from, const std::string& to) override {
    return below_.replace_file(from, to);
  }
  bool replace_file_as_named(const std::string& from, const std::string& to,
                             std::string* error) override {
    return below_.replace_file_as_named(from, to, error);
  }
  bool touch_file(const std::string& path, int64_t seconds) override {
    if (!fails("touch", path)) return below_.touch_file(path, seconds);
    return failed(path);
  }
  bool truncate_file(const std::string& path, uint64_t size) override {
    return below_.truncate_file(path, size);
  }
  bool make_directory(const std::string& path, std::string* error) override {
    return below_.make_directory(path, error);
  }
  platform::CreateResult create_new_file(const std::string& path, std::string_view data) override {
    if (below_.file_exists(path)) return platform::CreateResult::kExists;
    if (!fails("write", path)) return below_.create_new_file(path, data);
    failed(path);
    return platform::CreateResult::kFailed;
  }
  std::unique_ptr<platform::AppendFile> open_append(const std::string& path,
                                                    std::string* error) override {
    std::unique_ptr<platform::AppendFile> file = below_.open_append(path, error);
    if (file == nullptr) return nullptr;
    return std::make_unique<Appender>(this, std::move(file), path);
  }
  std::unique_ptr<platform::FrontCut> front_cut() override {
    return std::make_unique<Cut>(this, below_.front_cut());
  }
  void reread_directory(const std::string& dir) override { below_.reread_directory(dir); }
  std::vector<platform::IgnoredVariant> take_ignored_variants() override {
    return below_.take_ignored_variants();
  }
  uint64_t failed_writes() const override { return below_.failed_writes() + (failed_ ? 1 : 0); }
  bool first_failed_write(std::string* path, std::string* reason) const override {
    // The injected failure is the first when nothing below failed before it.
    if (failed_ && below_failed_before_ == 0) {
      *path = failed_path_;
      *reason = "No space left on device";
      return true;
    }
    return below_.first_failed_write(path, reason);
  }

 private:
  class Appender : public platform::AppendFile {
   public:
    Appender(FailingFileSystem* fs, std::unique_ptr<platform::AppendFile> below, std::string path)
        : fs_(fs), below_(std::move(below)), path_(std::move(path)) {}
    bool write(std::string_view data) override {
      if (!fs_->fails("append", path_)) return below_->write(data);
      if (fs_->failure_ == Failure::kKill) below_->write(data.substr(0, data.size() / 2));
      return fs_->failed(path_);
    }
    Lock try_lock() override { return below_->try_lock(); }

   private:
    FailingFileSystem* fs_;
    std::unique_ptr<platform::AppendFile> below_;
    std::string path_;
  };

  // The cut writes what follows the head under the work name: that is its data write,
  // made only when there is something to cut.
  class Cut : public platform::FrontCut {
   public:
    Cut(FailingFileSystem* fs, std::unique_ptr<platform::FrontCut> below)
        : fs_(fs), below_(std::move(below)) {}
    Result cut(const std::string& path, const std::string& head, const std::string& work) override {
      std::string file, front;
      if (fs_->below_.read_file(path, &file) && fs_->below_.read_file(head, &front) &&
          !front.empty() && file.size() > front.size() &&
          file.compare(0, front.size(), front) == 0 && fs_->fails("write", work)) {
        fs_->failed(work);
        return Result::kFailed;
      }
      return below_->cut(path, head, work);
    }
    bool carry_over() override { return below_->carry_over(); }
    bool finish() override { return below_->finish(); }

   private:
    FailingFileSystem* fs_;
    std::unique_ptr<platform::FrontCut> below_;
  };

  static std::string joined(std::span<const std::string> pieces) {
    std::string bytes;
    for (const std::string& piece : pieces)
      bytes += piece;
    return bytes;
  }

  // Counts one data write; true when it is the one to fail.
  bool fails(const char* kind, const std::string& path) {
    ++writes_;
    if (writes_ != fail_at_ && (fail_path_.empty() || path != fail_path_)) return false;
    fail_path_.clear();
    injected_ = std::string(kind) + " " + path;
    return true;
  }
  bool failed(const std::string& path) {
    if (failure_ == Failure::kKill) throw Killed{};
    failed_ = true;
    failed_path_ = below_.resolve_new(path);
    below_failed_before_ = below_.failed_writes();
    errno = ENOSPC;
    return false;
  }

  platform::FileSystem& below_;
  uint64_t fail_at_;
  Failure failure_;
  std::string fail_path_;  // the next write to it fails; "" none
  uint64_t writes_ = 0;
  std::string injected_;
  bool failed_ = false;
  std::string failed_path_;
  uint64_t below_failed_before_ = 0;
};

}  // namespace qm::testing
