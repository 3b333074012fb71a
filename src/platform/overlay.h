// The dry run's file system: once started, every change a run makes (writes, appends,
// the log, renames, deletes, dates, semaphore files, cuts, copies) is kept in memory,
// while reads, sizes, dates and directory searches see the real tree with those changes
// applied; programs are recorded instead of started. The file system's operations ask
// it first, so nothing above this layer knows whether a run is a dry one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace qm::platform {

// A held file opened for reading: the first bytes of a real file, then bytes in memory.
class HeldFile {
 public:
  HeldFile(int fd, uint64_t base_left, std::string tail);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // The next bytes, at most the buffer's size; empty at the end and after a read error.
  std::string_view next(std::span<char> buffer, bool* failed);
  // ChunkReader::rest_is_only for the bytes after the first `offset`, which were read.
  bool rest_is_only(std::string_view set, uint64_t offset, uint64_t* end) const;

 private:
  int fd_;
  uint64_t base_left_;
  std::string tail_;
  size_t pos_ = 0;
};

// What a held run changed in the tree, file by file, against the real tree.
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

class Overlay {
 public:
  void start();  // from now on the run changes nothing on disk
  void stop();   // the real file system again; what was held is kept for changes()
  bool on() const { return on_ && !suspended_; }

  // Reads. std::nullopt when `path` is not held and the real tree answers.
  std::optional<bool> file_exists(const std::string& path) const;
  std::optional<bool> is_directory(const std::string& path) const;
  std::optional<bool> file_size(const std::string& path, uint64_t* size) const;
  std::optional<bool> file_date(const std::string& path, DateTime* when) const;
  std::optional<bool> read_file(const std::string& path, std::string* contents, std::string* error);
  // True when the overlay answers for `path`: `reader` is then the held file, or
  // nullptr when there is none. Always resets `reader`.
  bool open(const std::string& path, std::unique_ptr<HeldFile>* reader);
  std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern);

  // Changes, while on().
  bool write_file(const std::string& path, std::string_view data);
  bool append_file(const std::string& path, std::string_view data);
  // The first `length` bytes of `from`; with `exact`, false when it holds fewer.
  bool copy_file(const std::string& from, const std::string& to, uint64_t length, bool exact);
  bool remove_file(const std::string& path);
  // With `as_named`, `to` keeps its name exactly as given.
  bool rename_file(const std::string& from, const std::string& to, bool replace,
                   bool as_named = false);
  bool touch_file(const std::string& path, int64_t seconds);
  bool truncate_file(const std::string& path, uint64_t size);
  CreateResult create_new_file(const std::string& path, std::string_view data);
  // A directory made: held until the run ends, and seen as one meanwhile.
  bool make_directory(const std::string& path, std::string* error);
  // Records the command line instead of starting it; 0, as for a program that succeeded.
  int run_program(const std::vector<std::string>& argv);

  // Every file whose state differs from the real tree, by name.
  std::vector<HeldChange> changes() const;
  // The command lines of run_program, words joined by one blank, in order.
  const std::vector<std::string>& commands() const { return commands_; }

 private:
  struct Entry {
    std::string name;  // as the run would find it on disk
    bool present = true;
    std::string base;  // a real file whose first base_size bytes come first; "" none
    uint64_t base_size = 0;
    std::string tail;
    int64_t mtime = 0;
    uint64_t size() const { return base_size + tail.size(); }
  };
  const Entry* held(const std::string& path) const;
  // The held entry of `path`, taken from the real file when it is not held yet;
  // nullptr when there is no such file.
  Entry* current(const std::string& path);
  // The entry that `path` is written to, under the name the run would give it.
  Entry& target(const std::string& path);

  struct Suspended;                       // a scope that asks the real file system
  std::map<std::string, Entry> entries_;  // by path with ASCII letters in lower case
  std::vector<std::string> folders_;      // directories made, their exact names, in order
  std::vector<std::string> commands_;
  bool on_ = false;
  bool suspended_ = false;  // asking the real file system itself
};

// The process's overlay; platform state, like the case variants and the write seam.
Overlay& overlay();

}  // namespace qm::platform
