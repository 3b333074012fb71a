// The file system as the program sees it: DOS-style directory strings and 8.3 names
// that ignore letter case, mapped onto the Linux tree; whole-file reads and writes,
// appends that land whole or not at all, DOS text streams, reads through a fixed buffer
// and wildcard search.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

class HeldFile;  // a file of the dry run's overlay, read (platform/overlay.h)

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
// name in the directory's case: lower case when most of its single-case file names are
// lower case (mixed-case names and subdirectories do not count), else upper case.
std::string resolve_new(const std::string& path);

// Both of the above: where a file has two case variants (SUBS.LST beside subs.lst), the
// one in the directory's case is used all run, even once deleted, and the other is left
// alone.
struct IgnoredVariant {
  std::string path;  // the variant left alone
  std::string used;  // the one used instead
};
// The pairs met since the last call, each once.
std::vector<IgnoredVariant> take_ignored_variants();
// Looks at every directory afresh, and lets go of the file an append holds open (a new
// run in the same process).
void forget_case_variants();
// A directory is read once, the first time a name in it is looked up, and then known from
// what the program itself creates, renames and deletes there. This reads `dir` again at
// its next lookup, for names other programs may have added or removed meanwhile; the
// variants chosen stay.
void reread_directory(const std::string& dir);

// All of the following resolve their paths as above.
bool file_exists(const std::string& path);  // an ordinary file (not a directory)
bool is_directory(const std::string& path);
// True when no such file is left; missing is fine. `error`, when given, gets the system's
// reason for a failure.
bool remove_file(const std::string& path, std::string* error = nullptr);
bool rename_file(const std::string& from, const std::string& to);  // fails when `to` exists
// Gives `from` the name `to` in one step, replacing a file of that name.
bool replace_file(const std::string& from, const std::string& to);
// The same with `to` named exactly as given, whatever case its directory uses: a file that
// other programs find by its name (the exported list). `error`, when given, gets the
// system's reason for a failure.
bool replace_file_as_named(const std::string& from, const std::string& to,
                           std::string* error = nullptr);
bool file_size(const std::string& path, uint64_t* size);
bool file_date(const std::string& path, DateTime* when);    // modification time, local
bool touch_file(const std::string& path, int64_t seconds);  // modification time := `seconds`

struct DirEntry {
  std::string name;  // the name as found on disk
  uint64_t size = 0;
  DateTime date;
};

// Ordinary files in `dir` (as returned by map_dir) whose names match `pattern`
// ("BBSLIST.*", "*" and "?" wildcards) ignoring case, sorted by name.
std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern);
// Whether `name` matches such a pattern.
bool name_matches(std::string_view pattern, std::string_view name);
// The numbers n from 1 to `highest`, ascending, for which `dir` holds a file named `stem`
// and n in decimal without leading zeros ("SUBS." and 7: SUBS.7), whatever its case.
std::vector<int> numbered_files(const std::string& dir, std::string_view stem, int highest);
// Creates the directory `path` (its exact name); true when it exists afterwards. `error`,
// when given, gets the system's reason for a failure.
bool make_directory(const std::string& path, std::string* error = nullptr);

// Binary whole-file access. `error`, when given, gets the system's reason for a failure.
bool read_file(const std::string& path, std::string* contents, std::string* error = nullptr);
bool write_file(const std::string& path, std::string_view data);  // create or replace
// The same for bytes gathered in pieces (a run's packets): they go out as they lie, in
// as few writes as the system takes, never joined first.
bool write_file(const std::string& path, std::span<const std::string> pieces);
// Appends `data` to the end of `path` (created when missing). On a failed or short
// write the file is cut back to its former length, so it gets all of `data` or nothing.
// The file stays open for further appends to it until the program appends to another
// file or creates, removes, renames or cuts one (a close that fails then counts as a
// failed write of it).
bool append_file(const std::string& path, std::string_view data);
bool append_file(const std::string& path, std::span<const std::string> pieces);
// Creates or replaces `to` with the bytes of `from`, a chunk at a time. Counted as one
// data write. On failure `to` may hold part of the bytes.
bool copy_file(const std::string& from, const std::string& to);
// The same with the first `length` bytes of `from` only; false when it holds fewer.
bool copy_file(const std::string& from, const std::string& to, uint64_t length);

// The buffer that every streamed read goes through: what the network sends can be of
// any size, and no file is ever held whole.
constexpr size_t kReadBuffer = 65536;

// A file read front to back through a fixed buffer.
class ChunkReader {
 public:
  explicit ChunkReader(size_t buffer_size = kReadBuffer);
  ~ChunkReader();
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // False when the file cannot be opened; `error`, when given, gets the system's reason.
  bool open(const std::string& path, std::string* error = nullptr);
  // Reads `bytes` instead, a buffer's size at a time, as if they were a file; they must
  // stay unchanged while they are read.
  void open_memory(std::string_view bytes);
  // The next bytes of the file; empty at its end and after a read error.
  std::string_view next();
  bool failed() const { return failed_; }                  // a read error
  const std::string& failure() const { return failure_; }  // its reason
  // The bytes handed out by next() so far.
  uint64_t bytes_read() const { return bytes_read_; }
  // Whether the rest of the file, from where next() goes on, holds only bytes of `set`.
  // `end` gets the offset from the file's start of the first other byte, or of the file's
  // end. Nothing is consumed: next() goes on where it was.
  bool rest_is_only(std::string_view set, uint64_t* end);
  // Copies what is left of a file on disk, up to `limit` bytes, straight to the open `fd`
  // as far as the system copies it itself, without this buffer; next() then gives whatever
  // it left, and finds any error again. The bytes copied.
  uint64_t copy_to(int fd, uint64_t limit);

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::string failure_;
  // Not zeroed: every byte handed out was read first. Made at the first open of a file,
  // since bytes read from memory need none.
  std::unique_ptr<char[]> buffer_;
  size_t buffer_size_;
  std::unique_ptr<HeldFile> held_;  // read from the dry run's overlay instead
  uint64_t bytes_read_ = 0;
  bool in_memory_ = false;
  std::string_view memory_;  // the unread part of the bytes of open_memory
};

// Creates `path` (its exact name, not a case variant, in its directory as found on disk)
// holding `data` only when no such entry exists, atomically, and never visible without
// `data`: the way to take a semaphore file. Uses `path` + ".new" as its work name.
enum class CreateResult { kCreated, kExists, kFailed };
CreateResult create_new_file(const std::string& path, std::string_view data);
// Cuts `path` back to `size` bytes.
bool truncate_file(const std::string& path, uint64_t size);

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
  FrontCut() = default;
  ~FrontCut();
  FrontCut(const FrontCut&) = delete;
  FrontCut& operator=(const FrontCut&) = delete;

  // When `path` starts with every byte of the file `head`, the bytes beyond them are written
  // to `work`, which then takes the name `path`, or `path` is removed when there are none.
  // The old file stays open for carry_over().
  Result cut(const std::string& path, const std::string& head, const std::string& work);
  // Appends to `path` (made when missing) the bytes the old file gained since the cut or
  // the last call; false when they could not be written (a failed write).
  bool carry_over();
  // The same until no program has the old file open for writing any more, for at most
  // 200 ms (where the system cannot tell, once), and lets go of the old file.
  bool finish();

 private:
  int old_fd_ = -1;
  std::string path_;
};

// DOS text mode. Writing turns "\n" into CR LF; reading takes CR LF or a lone LF as a
// line end. A Ctrl-Z ends the text only as the DOS end-of-file mark, where nothing but
// Ctrl-Z, CR and LF follows it; anywhere else it is dropped from its line (the network
// appends to files that once ended in one).
std::string to_dos_text(std::string_view text);
// Text that may already hold CR LF: only a bare LF becomes CR LF; every other byte stays.
std::string crlf_line_ends(std::string_view bytes);
struct TextLine {
  std::string text;    // without its line end
  bool ended = false;  // false only for a last line without a line end
  bool cut = false;    // longer than a TextLineReader keeps: `text` is its start
};
std::vector<TextLine> split_dos_text(std::string_view bytes);
// A line as TextLineReader hands it out without a copy: valid until its next call.
struct TextLineView {
  std::string_view text;
  bool ended = false;
  bool cut = false;
};

// Whether a file's bytes are text in a one-byte code, as far as they were looked at: not
// when they start with a UTF-16 or UTF-32 byte-order mark, or when most of their lines
// hold a NUL byte (UTF-16 without a mark, a binary file).
class TextShape {
 public:
  // The next bytes of a file read whole or in chunks rather than line by line.
  void feed(std::string_view bytes);
  // For a reader of lines: the file starts with such a mark; one more line, with or
  // without a NUL.
  void set_wide() { wide_ = true; }
  void add_line(bool has_nul);
  bool wide() const { return wide_; }
  // Empty when the bytes are text, else why they are not.
  std::string not_text_reason() const;

 private:
  bool started_ = false;
  bool wide_ = false;
  bool open_line_ = false;  // feed: bytes after the last line feed
  bool open_line_nul_ = false;
  int lines_ = 0;
  int nul_lines_ = 0;
};
// Whether `bytes` start with the byte-order mark of UTF-16 (either order) or UTF-32.
bool wide_text_mark(std::string_view bytes);

// DOS text read line by line through a fixed buffer: the lines of split_dos_text, each
// cut to its first `keep` characters. The rest of a longer line is passed over without
// being stored, so memory stays bounded whatever the file holds.
class TextLineReader {
 public:
  explicit TextLineReader(size_t keep, size_t buffer_size = kReadBuffer)
      : file_(buffer_size), keep_(keep) {}

  // False when the file cannot be opened; `error`, when given, gets the system's reason.
  bool open(const std::string& path, std::string* error = nullptr);
  void open_memory(std::string_view bytes);  // as ChunkReader::open_memory
  // The next line; false at the end of the text (and after a read error).
  bool next(TextLineView* line);
  bool next(TextLine* line);  // the same line, copied
  bool failed() const { return file_.failed(); }
  const std::string& failure() const { return file_.failure(); }

  // What the text turned out to be, once read to its end. Not text in a one-byte code:
  // it starts with a UTF-16 or UTF-32 byte-order mark (and gives no line), or most of
  // its lines hold a NUL byte. Empty when it is text.
  const TextShape& shape() const { return shape_; }
  std::string not_text_reason() const { return shape_.not_text_reason(); }
  // Ctrl-Z bytes dropped from inside the text, and the line of the first (from 1).
  int stray_ctrl_z() const { return stray_ctrl_z_; }
  int first_stray_ctrl_z_line() const { return first_stray_line_; }
  // The bytes of the file the text took, its end-of-file mark and what follows it
  // included.
  uint64_t bytes_read() const { return ended_by_mark_ ? mark_end_ : file_.bytes_read(); }

 private:
  void restart();                          // a new file: nothing of the last one counts
  bool refill();                           // false once the text has ended
  bool next_spanning(TextLineView* line);  // a line that does not end in the chunk
  // Takes the Ctrl-Z bytes out of the chunk in data_, which starts at `base` in the file,
  // or ends the text at the one that is the end-of-file mark.
  void filter_ctrl_z(uint64_t base);
  void count_line(const TextLineView& line, bool spanned);

  std::string spanning_;  // the kept part of a line that spans chunks
  std::string filtered_;  // a chunk without its stray Ctrl-Z bytes

  ChunkReader file_;
  size_t keep_;
  std::string_view data_;  // the unread part of the current chunk
  bool started_ = false;
  bool done_ = false;  // end of file or the end-of-file mark reached
  bool chunk_has_nul_ = false;
  bool ended_by_mark_ = false;
  uint64_t mark_end_ = 0;      // the file's end, behind its end-of-file mark
  uint64_t stray_before_ = 0;  // a Ctrl-Z before this offset is followed by text
  int lines_ = 0;              // handed out so far
  TextShape shape_;
  int stray_ctrl_z_ = 0;
  int first_stray_line_ = 0;
};

// Editors on other systems may start a text file with a UTF-8 byte-order mark; it is
// not part of the first line. The number of its bytes at the start of `bytes` (0 or 3).
size_t bom_length(std::string_view bytes);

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
  bool is_open() const { return fd_ >= 0 || held_; }

 private:
  int fd_ = -1;
  bool held_ = false;  // appended to the dry run's overlay instead
  std::string path_;   // as opened, for the failure seam's message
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
// The first of them: the name written to, as on disk, and the system's reason; false
// when none failed.
bool first_failed_write(std::string* path, std::string* reason);

}  // namespace qm::platform
