// DOS text: CR LF line ends, the end-of-file mark, the shape of a file that is no text in
// a one-byte code, and the line reader every network file is read through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chunk_reader.h"

namespace qm::platform {

class FileSystem;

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

  // Starts on `path` of `fs` (as FileSystem::open_lines does); false when the file cannot
  // be opened, and `error`, when given, gets the reason.
  bool open(FileSystem& fs, const std::string& path, std::string* error = nullptr);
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

}  // namespace qm::platform
