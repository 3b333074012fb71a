// The file system as the program sees it: DOS-style directory strings and 8.3 names
// that ignore letter case, mapped onto the Linux tree; whole-file reads and writes,
// appends that land whole or not at all, DOS text streams and wildcard search.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

struct DateTime {
  int year = 0;    // full year, 1995
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
};

// Maps a directory string from CONFIG.DAT or NETWORKS.DAT ("C:\WWIV\NET\", "NET\",
// "/srv/bbs/net/", "data") to a host directory that ends in '/'. Backslashes become '/',
// a drive "X:" becomes $QUILMARK_DRIVE_X or is dropped. An empty string stays empty
// (the current directory).
std::string map_dir(std::string_view dos_dir);

// Maps a whole path the same way, without adding a trailing separator.
std::string map_path(std::string_view dos_path);

// The name on disk for `path`: the exact path when it exists, else the entry that
// matches ignoring ASCII case, component by component. Unchanged when none matches.
std::string resolve_existing(const std::string& path);

// The name to create `path` under: an existing case variant if there is one; else the
// lower-case name when the directory's lettered file names are all lower case; else
// the path as spelled.
std::string resolve_new(const std::string& path);

// All of the following resolve their paths as above.
bool file_exists(const std::string& path);  // an ordinary file (not a directory)
bool is_directory(const std::string& path);
bool remove_file(const std::string& path);  // true when no such file is left; missing is fine
bool rename_file(const std::string& from, const std::string& to);  // fails when `to` exists
bool file_size(const std::string& path, uint64_t* size);
bool file_date(const std::string& path, DateTime* when);  // modification time, local
bool touch_file(const std::string& path);  // modification time := the program clock's now

struct DirEntry {
  std::string name;  // the name as found on disk
  uint64_t size = 0;
  DateTime date;
};

// Ordinary files in `dir` (as returned by map_dir) whose names match `pattern`
// ("BBSLIST.*", "*" and "?" wildcards) ignoring case, sorted by name.
std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern);

// Binary whole-file access.
bool read_file(const std::string& path, std::string* contents);
bool write_file(const std::string& path, std::string_view data);  // create or replace
// Appends `data` to the end of `path` (created when missing). On a failed or short
// write the file is cut back to its former length, so it gets all of `data` or nothing.
bool append_file(const std::string& path, std::string_view data);
// Creates `path` (its exact name, not a case variant) holding `data` only when no such
// entry exists, atomically (O_EXCL): the way to take a semaphore file.
enum class CreateResult { kCreated, kExists, kFailed };
CreateResult create_new_file(const std::string& path, std::string_view data);
// Cuts `path` back to `size` bytes.
bool truncate_file(const std::string& path, uint64_t size);

// DOS text mode. Writing turns "\n" into CR LF; reading takes CR LF or a lone LF as a
// line end and stops at a Ctrl-Z byte.
std::string to_dos_text(std::string_view text);
struct TextLine {
  std::string text;    // without its line end
  bool ended = false;  // false only for a last line without a line end
};
std::vector<TextLine> split_dos_text(std::string_view bytes);
bool read_text_lines(const std::string& path, std::vector<TextLine>* lines);
bool append_text(const std::string& path, std::string_view text);  // to_dos_text + append_file

// A file kept open for appending, each write going straight to disk (the log).
class AppendStream {
 public:
  AppendStream() = default;
  ~AppendStream();
  AppendStream(const AppendStream&) = delete;
  AppendStream& operator=(const AppendStream&) = delete;

  bool open(const std::string& path, std::string* error);
  bool write(std::string_view data);
  // An exclusive lock on the open file that goes with the process (flock): kBusy when
  // another process holds it, kFailed when the file system has no locks.
  enum class Lock { kTaken, kBusy, kFailed };
  Lock try_lock();
  void close();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;  // as opened, for the failure seam's message
};

// Test seam for write failures. With QUILMARK_FAIL_WRITE=N in the environment the Nth
// data write of the process (write_file, append_file, AppendStream::write and touch_file,
// counted together from 1) fails as on a full disk: part of the data reaches the file,
// then ENOSPC, and the usual clean-up runs (an append is cut back to its old length).
// One line on standard error names it: "quilmark: injected write failure 7: append
// NET/P100.NET". set_fail_write does the same inside a process (0 turns it off); both
// restart the count.
void set_fail_write(uint64_t n);
void clear_fail_write();  // back to QUILMARK_FAIL_WRITE, counting from 1 again

// Data writes that failed so far in this process, injected or real.
uint64_t failed_writes();

}  // namespace qm::platform
