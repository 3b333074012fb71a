// The one interface every file operation of a run goes through: DOS-style directory
// strings and 8.3 names that ignore letter case, whole-file and streamed reads, writes of
// pieces, appends that land whole or not at all, renames, deletes, dates, copies, the
// create-or-fail of a semaphore file, the front cut of a file others append to, and
// directory reads. RealFileSystem (real_file_system.h) is the tree, MemoryFileSystem
// (memory_file_system.h) the double for tests and fuzzing, and DryRunFileSystem
// (dry_run_file_system.h) the dry run's decorator of another one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chunk_reader.h"
#include "platform/dos_text.h"

namespace qm::platform {

class ChunkReader;
class TextLineReader;

struct DateTime {
  int year = 0;    // full year, 1995
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  bool operator==(const DateTime&) const = default;
};

struct DirEntry {
  std::string name;  // the name as found on disk
  uint64_t size = 0;
  DateTime date;
};

// Where a file has two case variants (SUBS.LST beside subs.lst), the one in the
// directory's case is used all run, even once deleted, and the other is left alone.
struct IgnoredVariant {
  std::string path;  // the variant left alone
  std::string used;  // the one used instead
};

enum class CreateResult { kCreated, kExists, kFailed };

// A file kept open for appending, each write going straight to disk (the log).
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  // The whole of `data`, or nothing of it (a failed write, counted).
  virtual bool write(std::string_view data) = 0;
  // An exclusive lock on the open file that goes with the process: kBusy when another
  // process holds it, kFailed when the file system has no locks.
  enum class Lock { kTaken, kBusy, kFailed };
  virtual Lock try_lock() = 0;
};

// Takes the first bytes off a file that others may be appending to (SUBS.INF, once an
// update's SUB_.INF holds them): what follows them becomes the file, and what a writer
// that still had the old file open appends to it afterwards is carried over.
class FrontCut {
 public:
  enum class Result {
    kCut,        // `path` holds what followed the bytes of `head`, and only that
    kRemoved,    // nothing followed them: `path` is gone
    kUnchanged,  // `path` is missing or does not start with `head`'s bytes, or `head` is
                 // empty and `path` is not: nothing to take off
    kFailed,     // a read, the write of `work` or the rename failed (counted as a failed
                 // write); `path` is as it was
  };
  virtual ~FrontCut() = default;
  // When `path` starts with every byte of the file `head`, the bytes beyond them are
  // written to `work`, which then takes the name `path`, or `path` is removed when there
  // are none. The old file stays open for carry_over().
  virtual Result cut(const std::string& path, const std::string& head, const std::string& work) = 0;
  // Appends to `path` (made when missing) the bytes the old file gained since the cut or
  // the last call; false when they could not be written (a failed write).
  virtual bool carry_over() = 0;
  // The same until no program has the old file open for writing any more, for at most
  // 200 ms (where the system cannot tell, once), and lets go of the old file.
  virtual bool finish() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // --- Reads. Every path is resolved as the directory knowledge below says.

  // The whole file; `error`, when given, gets the system's reason for a failure.
  virtual bool read_file(const std::string& path, std::string* contents,
                         std::string* error = nullptr) = 0;
  // Starts `reader` on `path`, to be read chunk by chunk through the reader's own buffer;
  // false when the file cannot be opened (`error`, when given, gets the reason).
  virtual bool open_chunks(const std::string& path, ChunkReader* reader,
                           std::string* error = nullptr) = 0;
  // The same for a reader of DOS text lines.
  bool open_lines(const std::string& path, TextLineReader* lines, std::string* error = nullptr);
  virtual bool file_exists(const std::string& path) = 0;  // an ordinary file
  virtual bool is_directory(const std::string& path) = 0;
  virtual bool file_size(const std::string& path, uint64_t* size) = 0;
  virtual bool file_date(const std::string& path, DateTime* when) = 0;  // modification, local
  // Ordinary files in `dir` whose names match `pattern` ("BBSLIST.*", "*" and "?"
  // wildcards) ignoring case, sorted by name.
  virtual std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern) = 0;
  // The numbers n from 1 to `highest`, ascending, for which `dir` holds a file named
  // `stem` and n in decimal without leading zeros ("SUBS." and 7: SUBS.7), whatever its
  // case.
  std::vector<int> numbered_files(const std::string& dir, std::string_view stem, int highest);
  // The name on disk of `path`: the exact path when it exists, else the entry that
  // matches ignoring ASCII case, component by component. Unchanged when none matches.
  virtual std::string resolve_existing(const std::string& path) = 0;
  // The name a file made at `path` gets: an existing case variant if there is one; else
  // the name in the case of its directory.
  virtual std::string resolve_new(const std::string& path) = 0;
  // The working directory, for messages; "." when it cannot be found.
  virtual std::string current_directory() = 0;

  // --- Changes. A failed data write is counted (see failed_writes).

  virtual bool write_file(const std::string& path, std::string_view data) = 0;  // create or replace
  // The same for bytes gathered in pieces (a run's packets): they go out as they lie, in
  // as few writes as the system takes, never joined first.
  virtual bool write_file(const std::string& path, std::span<const std::string> pieces) = 0;
  // Appends to the end of `path` (created when missing). On a failed or short write the
  // file is cut back to its former length, so it gets all of the bytes or nothing.
  virtual bool append_file(const std::string& path, std::string_view data) = 0;
  virtual bool append_file(const std::string& path, std::span<const std::string> pieces) = 0;
  // Creates or replaces `to` with the bytes of `from`, a chunk at a time: all of them, or
  // the first `length` (false when it holds fewer). Counted as one data write. On failure
  // `to` may hold part of the bytes.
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
  virtual bool rename_file(const std::string& from,
                           const std::string& to) = 0;  // `to` must not exist
  // Gives `from` the name `to` in one step, replacing a file of that name.
  virtual bool replace_file(const std::string& from, const std::string& to) = 0;
  // The same with `to` named exactly as given, whatever case its directory uses: a file
  // that other programs find by its name (the exported list).
  virtual bool replace_file_as_named(const std::string& from, const std::string& to,
                                     std::string* error = nullptr) = 0;
  virtual bool touch_file(const std::string& path, int64_t seconds) = 0;  // its date := `seconds`
  virtual bool truncate_file(const std::string& path, uint64_t size) = 0;
  // Creates the directory `path` (its exact name); true when it exists afterwards.
  virtual bool make_directory(const std::string& path, std::string* error = nullptr) = 0;
  // Creates `path` (its exact name, in its directory as found on disk) holding `data`
  // only when no such entry exists, atomically, and never visible without `data`: the
  // way to take a semaphore file.
  virtual CreateResult create_new_file(const std::string& path, std::string_view data) = 0;
  // `path` kept open for appending (the log); nullptr when it cannot be opened.
  virtual std::unique_ptr<AppendFile> open_append(const std::string& path, std::string* error) = 0;
  virtual std::unique_ptr<FrontCut> front_cut() = 0;

  // --- What the run knows of directories.

  // A directory is read once, the first time a name in it is looked up, and then known
  // from what the run itself creates, renames and deletes there. This reads `dir` again
  // at its next lookup, for names other programs may have added or removed meanwhile;
  // the case variants chosen stay.
  virtual void reread_directory(const std::string& dir) = 0;
  // The case variants left alone since the last call, each once.
  virtual std::vector<IgnoredVariant> take_ignored_variants() = 0;

  // --- Data writes that failed so far, and the first of them: the name written to, as
  // on disk, and the system's reason.
  virtual uint64_t failed_writes() const = 0;
  virtual bool first_failed_write(std::string* path, std::string* reason) const = 0;
};

}  // namespace qm::platform
