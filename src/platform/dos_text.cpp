// DOS text: line ends, the end-of-file mark and the streamed line reader.
#include "platform/dos_text.h"

#include <algorithm>
#include <cstring>

#include "platform/file_system.h"

namespace qm::platform {

std::string to_dos_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  size_t pos = 0;
  for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', pos)) {
    out.append(text.data() + pos, lf - pos);
    out.append("\r\n", 2);
    pos = lf + 1;
  }
  out.append(text.data() + pos, text.size() - pos);
  return out;
}

std::string crlf_line_ends(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out.push_back('\r');
    out.push_back(bytes[i]);
  }
  return out;
}

namespace {

constexpr char kCtrlZ = '\x1a';
// The bytes that may follow a DOS end-of-file mark.
constexpr std::string_view kEndMarkBytes = "\x1a\r\n";

// The first of `bytes` from which on only end-mark bytes follow, at a Ctrl-Z; the size of
// `bytes` when there is no such mark.
size_t end_mark(std::string_view bytes) {
  const size_t last_text = bytes.find_last_not_of(kEndMarkBytes);
  const size_t tail = last_text == std::string_view::npos ? 0 : last_text + 1;
  const size_t z = bytes.find(kCtrlZ, tail);
  return z == std::string_view::npos ? bytes.size() : z;
}

}  // namespace

std::vector<TextLine> split_dos_text(std::string_view whole) {
  std::vector<TextLine> lines;
  std::string kept;
  std::string_view bytes = whole.substr(0, end_mark(whole));
  if (bytes.find(kCtrlZ) != std::string_view::npos) {
    kept.assign(bytes);
    std::erase(kept, kCtrlZ);
    bytes = kept;
  }
  lines.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    TextLine line;
    if (lf == std::string_view::npos) {
      line.text.assign(bytes.substr(pos));
      lines.push_back(std::move(line));
      break;
    }
    size_t stop = (lf > pos && bytes[lf - 1] == '\r') ? lf - 1 : lf;
    line.text.assign(bytes.substr(pos, stop - pos));
    line.ended = true;
    lines.push_back(std::move(line));
    pos = lf + 1;
  }
  return lines;
}

size_t bom_length(std::string_view bytes) {
  return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

bool wide_text_mark(std::string_view bytes) {
  // UTF-32 little-endian starts as UTF-16 little-endian does.
  const std::string_view two = bytes.substr(0, 2);
  return two == "\xFF\xFE" || two == "\xFE\xFF" ||
         bytes.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4);
}

void TextShape::feed(std::string_view bytes) {
  if (!started_ && !bytes.empty()) {
    started_ = true;
    if (wide_text_mark(bytes)) wide_ = true;
  }
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    const std::string_view line = bytes.substr(0, lf);
    open_line_nul_ = open_line_nul_ || line.find('\0') != std::string_view::npos;
    if (lf == std::string_view::npos) {
      open_line_ = true;
      return;
    }
    add_line(open_line_nul_);
    open_line_ = false;
    open_line_nul_ = false;
    bytes.remove_prefix(lf + 1);
  }
}

void TextShape::add_line(bool has_nul) {
  ++lines_;
  if (has_nul) ++nul_lines_;
}

std::string TextShape::not_text_reason() const {
  if (wide_) return "it starts with a UTF-16 or UTF-32 byte-order mark";
  const int lines = lines_ + (open_line_ ? 1 : 0);
  const int nul_lines = nul_lines_ + (open_line_ && open_line_nul_ ? 1 : 0);
  if (nul_lines * 2 <= lines) return "";
  return std::to_string(nul_lines) + " of its " + std::to_string(lines) + " lines hold NUL bytes";
}

bool TextLineReader::open(FileSystem& fs, const std::string& path, std::string* error) {
  restart();
  return fs.open_chunks(path, &file_, error);
}

void TextLineReader::open_memory(std::string_view bytes) {
  restart();
  file_.open_memory(bytes);
}

void TextLineReader::restart() {
  data_ = {};
  started_ = false;
  done_ = false;
  chunk_has_nul_ = false;
  ended_by_mark_ = false;
  mark_end_ = 0;
  stray_before_ = 0;
  lines_ = 0;
  shape_ = TextShape();
  stray_ctrl_z_ = 0;
  first_stray_line_ = 0;
}

bool TextLineReader::refill() {
  while (!done_) {
    data_ = file_.next();
    if (data_.empty()) {
      done_ = true;
      break;
    }
    uint64_t base = file_.bytes_read() - data_.size();
    if (!started_) {
      started_ = true;
      // The start of the text: whatever only a file's first bytes may hold is met here.
      if (wide_text_mark(data_)) {
        shape_.set_wide();
        done_ = true;
        break;
      }
      const size_t bom = bom_length(data_);
      data_.remove_prefix(bom);
      base += bom;
    }
    chunk_has_nul_ = std::memchr(data_.data(), '\0', data_.size()) != nullptr;
    if (std::memchr(data_.data(), kCtrlZ, data_.size()) != nullptr) filter_ctrl_z(base);
    if (!data_.empty()) return true;
  }
  data_ = {};
  return false;
}

void TextLineReader::filter_ctrl_z(uint64_t base) {
  const std::string_view chunk = data_;
  // A Ctrl-Z before the chunk's last text byte is followed by text. One in the chunk's
  // tail of end-mark bytes is the mark when the rest of the file holds only such bytes;
  // what the look ahead finds holds for the Ctrl-Z bytes of later chunks too.
  size_t cut = chunk.size();
  const size_t mark = end_mark(chunk);
  if (mark < chunk.size() && base + mark >= stray_before_) {
    uint64_t end = 0;
    if (file_.rest_is_only(kEndMarkBytes, &end)) {
      cut = mark;
      ended_by_mark_ = true;
      mark_end_ = end;
      done_ = true;
    } else {
      stray_before_ = end;
    }
  }
  filtered_.clear();
  for (size_t pos = 0; pos < cut;) {
    const size_t z = std::min(chunk.find(kCtrlZ, pos), cut);
    filtered_.append(chunk.substr(pos, z - pos));
    if (z < cut && stray_ctrl_z_++ == 0) {
      // The line the Ctrl-Z is in: the one after those handed out, which a line spanning
      // chunks is still part of, plus the line ends before it in this chunk.
      const std::string_view before = chunk.substr(0, z);
      first_stray_line_ =
          lines_ + 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    }
    pos = z + 1;
  }
  data_ = filtered_;
}

void TextLineReader::count_line(const TextLineView& line, bool spanned) {
  ++lines_;
  shape_.add_line((chunk_has_nul_ || spanned) &&
                  std::memchr(line.text.data(), '\0', line.text.size()) != nullptr);
}

bool TextLineReader::next(TextLineView* line) {
  if (data_.empty() && !refill()) {
    if (!next_spanning(line)) return false;
    count_line(*line, true);
    return true;
  }
  // Most lines end in the chunk they start in: they are handed out where they lie.
  const char* begin = data_.data();
  const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', data_.size()));
  if (lf == nullptr) {
    if (!next_spanning(line)) return false;
    count_line(*line, true);
    return true;
  }
  data_ = std::string_view(lf + 1, static_cast<size_t>(data_.data() + data_.size() - lf - 1));
  size_t length = static_cast<size_t>(lf - begin);
  if (length > 0 && begin[length - 1] == '\r') --length;
  line->ended = true;
  line->cut = length > keep_;
  line->text = std::string_view(begin, std::min(length, keep_));
  count_line(*line, false);
  return true;
}

bool TextLineReader::next_spanning(TextLineView* line) {
  std::string& text = spanning_;
  text.clear();
  line->ended = false;
  line->cut = false;
  uint64_t length = 0;  // of the whole line so far, a CR that may end it included
  bool last_cr = false;
  while (!data_.empty() || refill()) {
    const size_t lf = data_.find('\n');
    const std::string_view piece = data_.substr(0, lf);
    if (text.size() < keep_) text.append(piece.substr(0, keep_ - text.size()));
    length += piece.size();
    if (!piece.empty()) last_cr = piece.back() == '\r';
    if (lf == std::string_view::npos) {
      data_ = {};
      continue;
    }
    data_.remove_prefix(lf + 1);
    // The CR of a CR LF may lie in the previous chunk, or in the part passed over.
    if (last_cr) {
      --length;
      if (text.size() > length) text.pop_back();
    }
    line->text = text;
    line->ended = true;
    line->cut = length > keep_;
    return true;
  }
  line->text = text;
  line->cut = length > keep_;
  return length > 0;
}

bool TextLineReader::next(TextLine* line) {
  TextLineView view;
  const bool more = next(&view);
  line->text.assign(view.text);
  line->ended = view.ended;
  line->cut = view.cut;
  return more;
}

}  // namespace qm::platform
