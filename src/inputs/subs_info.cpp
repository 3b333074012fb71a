// The sub information records: every line of SUBS.INF and VSUBS.INF becomes a record of
// the record table, marked added against the previous copy, and every sub gone since that copy
// gets a record of its own marked deleted.
#include "inputs/subs_info.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "console/screen.h"
#include "include/key_table.h"
#include "include/numbers.h"
#include "include/quilmark.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"
#include "platform/text_input.h"

namespace qm {

namespace {

constexpr size_t kMaxLine = 98;    // characters of a line that count
constexpr size_t kMaxDesc = 60;    // characters of a description
constexpr size_t kSubKey = 13;     // characters that name a sub
constexpr size_t kShortLine = 24;  // bytes of a line, its end included, seldom fewer
static_assert(kSubKey <= KeyTable::kMaxKey);
constexpr uint32_t kRecordsMemory = 31784;

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

const char* skip_blanks(const char* p, const char* end) {
  while (p != end && is_blank(*p))
    ++p;
  return p;
}

// Bytes above the blank are never blanks: most bytes of a word take one test.
const char* skip_word(const char* p, const char* end) {
  while (p != end && (static_cast<unsigned char>(*p) > ' ' || !is_blank(*p)))
    ++p;
  return p;
}

// The place of an option letter in "RTNAG"; -1 for any other byte.
int option_letter(char c) {
  switch (c) {
    case 'R':
      return 0;
    case 'T':
      return 1;
    case 'N':
      return 2;
    case 'A':
      return 3;
    case 'G':
      return 4;
    default:
      return -1;
  }
}

// The part of a line that decides whether two lines are the same sub: equal keys
// exactly when same_sub() holds, since a short line is its own, shorter key.
std::string_view sub_key(std::string_view line) {
  return line.substr(0, kSubKey);
}

void copy_field(char* dst, size_t cap, std::string_view src) {
  size_t n = std::min(src.size(), cap - 1);
  std::copy_n(src.data(), n, dst);  // an empty field may be a view of nothing
  dst[n] = '\0';
}

// Shows the walked file's line counter; called once more than there are lines, as the
// counter is raised before every read, the one that finds the end included. Plain
// output has no such field.
void show_line(Screen& screen, int* counter, bool on_screen) {
  ++*counter;
  if (on_screen) screen.field_number(29, 7, 35, 1, 5, *counter);
}

// What one load fills and where it reads from.
struct Load {
  const RunIo& io;
  const Config& config;
  Tables* tables;
  RecordsLoaded* loaded;
  std::string* error;
  bool on_screen;
  InputStatus failure = InputStatus::kRead;  // why the load stopped, when it did
};

bool add_record(Load& load, std::string_view line, RecordState state, int* n) {
  if (*n >= kMaxRecords) {
    load.failure = InputStatus::kNoRoom;
    load.io.log.line("Too many records in SUBS/VSUBS.INF (limit 5000).");
    *load.error =
        "too many records in SUBS.INF and VSUBS.INF of " + load.config.net_dir + " (limit 5000)";
    return false;
  }
  SubLineFields f = parse_sub_line(line);
  // Every field is set below, each string ended by its NUL: the record is not cleared
  // first (a string instruction costs more to start than the fields take to write).
  subs_inf_rec& r = load.tables->records[*n];
  r.node = static_cast<uint16_t>(read_number(f.snode));
  copy_field(r.type, sizeof r.type, f.type);
  copy_field(r.desc, sizeof r.desc, f.desc);
  copy_field(r.options, sizeof r.options, f.opt);
  r.state = state;
  r.categ = read_number(f.scat);
  r.reject = 0;
  ++*n;
  return true;
}

// The lines of one file so far, by the number of their sub key, to tell a line sent again
// byte for byte (network2 appends every reply as it comes, so a host that answered the ping
// twice sent each of its lines twice) from a new one. A cut line is never taken for a
// repeat: what was passed over of it may differ.
class SeenLines {
 public:
  explicit SeenLines(size_t expected) {
    texts_.reserve(expected * kShortLine);
    starts_.reserve(expected);
    earlier_.reserve(expected);
    latest_.reserve(expected);
  }

  // Whether `line`, whose key has the number `key`, equals an earlier line; remembered
  // when it does not.
  bool repeat(int key, std::string_view line) {
    // Keys are numbered from 0 as they come, cut lines' keys too, which are never here.
    const auto k = static_cast<size_t>(key);
    if (k >= latest_.size()) latest_.resize(k + 1, -1);
    for (int j = latest_[k]; j >= 0; j = earlier_[static_cast<size_t>(j)]) {
      if (text(static_cast<size_t>(j)) == line) return true;
    }
    earlier_.push_back(latest_[k]);
    latest_[k] = static_cast<int>(starts_.size());
    starts_.push_back(texts_.size());
    texts_.append(line);
    return false;
  }

 private:
  std::string_view text(size_t j) const {
    const size_t end = j + 1 < starts_.size() ? starts_[j + 1] : texts_.size();
    return std::string_view(texts_).substr(starts_[j], end - starts_[j]);
  }

  std::string texts_;           // every line remembered, one after the other
  std::vector<size_t> starts_;  // of each in texts_
  std::vector<int> earlier_;    // by line: the one before it with its key, -1 none
  std::vector<int> latest_;     // by key number: its last line, -1 none
};

// One file and its previous copy: the loading pass, then the deleted pass. Both files are
// streamed, since what the network sends can be of any size: the current file's keys are
// kept (its records are bounded by the table), the previous copy is walked once, and the
// added marks are set afterwards.
bool load_pair(Load& load, const char* cur_name, const char* prev_name, const char* load_text,
               const char* compare_text, ChangeSections changes, int* n,
               std::optional<uint64_t>* read) {
  const RunIo& io = load.io;
  platform::TextLineReader reader(kMaxLine);
  platform::TextLineView line;
  io.screen.status(load_text);
  int counter = 0;
  const int first = *n;
  const std::string cur_path = load.config.net_file(cur_name);
  // The key table and the record numbers get room for the file's lines at once, so they
  // do not grow through copies of themselves; never more than the table's records.
  uint64_t size = 0;
  const size_t expected =
      io.fs.file_size(cur_path, &size)
          ? static_cast<size_t>(std::min<uint64_t>(size / kShortLine + 1, kMaxRecords - first))
          : 0;
  KeyTable keys(expected);  // the current file's, numbered
  std::vector<int> key_of;  // of the records from `first` on
  key_of.reserve(expected);
  std::vector<bool> in_prev;  // by key number: the previous copy has it
  // The run saw that the file is there: one it cannot read is no empty file.
  std::string why;
  if (!io.fs.open_lines(cur_path, &reader, &why)) {
    load.failure = InputStatus::kUnreadable;
    *load.error = cannot_read(io.log, cur_path, why);
    return false;
  }
  SeenLines seen(expected);
  int repeats = 0;
  while (true) {
    show_line(io.screen, &counter, load.on_screen);
    if (!reader.next(&line)) break;
    const int key = keys.add(sub_key(line.text));
    if (!line.cut && seen.repeat(key, line.text)) {
      ++repeats;
      continue;
    }
    if (!add_record(load, line.text, RecordState::kUnchanged, n)) return false;
    key_of.push_back(key);
  }
  if (!finish_text(io.log, reader, cur_path, load.error)) {
    load.failure = InputStatus::kUnreadable;
    return false;
  }
  *read = reader.bytes_read();
  if (repeats > 0) {
    io.log.line("Passed over %d line%s of %s sent again.", repeats, repeats == 1 ? "" : "s",
                cur_path.c_str());
  }
  load.loaded->current += static_cast<int>(key_of.size());

  const std::string prev_path = load.config.net_file(prev_name);
  if (!io.fs.file_exists(prev_path)) return true;
  load.loaded->has_previous = true;
  in_prev.assign(keys.size(), false);
  const bool walk_deleted = lists_deleted(changes);
  if (walk_deleted) io.screen.status(compare_text);
  counter = 0;
  if (!io.fs.open_lines(prev_path, &reader, &why)) {
    load.failure = InputStatus::kUnreadable;
    *load.error = cannot_read(io.log, prev_path, why);
    return false;
  }
  while (true) {
    if (walk_deleted) show_line(io.screen, &counter, load.on_screen);
    if (!reader.next(&line)) break;
    ++load.loaded->previous;
    if (const int key = keys.find(sub_key(line.text)); key >= 0) {
      in_prev[static_cast<size_t>(key)] = true;
      continue;
    }
    ++load.loaded->previous_gone;
    if (walk_deleted) {
      ++load.tables->counters.deleted_subs;
      if (!add_record(load, line.text, RecordState::kDeleted, n)) return false;
    }
  }
  if (!finish_text(io.log, reader, prev_path, load.error)) {
    load.failure = InputStatus::kUnreadable;
    return false;
  }
  for (size_t i = 0; i < key_of.size(); ++i) {
    if (!in_prev[static_cast<size_t>(key_of[i])])
      load.tables->records[first + static_cast<int>(i)].state = RecordState::kAdded;
  }
  return true;
}

}  // namespace

SubLineFields parse_sub_line(std::string_view s) {
  SubLineFields f;
  const char* p = s.data();
  const char* end = p + std::min(s.size(), kMaxLine);

  // The category part follows the last "~" after any leading ones: a node builds the
  // line as description, "~", category, and a description may hold "~" itself.
  while (p != end && *p == '~')
    ++p;
  if (const void* tilde = memrchr(p, '~', static_cast<size_t>(end - p))) {
    const char* at = static_cast<const char*>(tilde);
    f.scat = std::string_view(at + 1, static_cast<size_t>(end - at - 1));
    end = at;
  }

  auto token = [&]() {
    p = skip_blanks(p, end);
    const char* b = p;
    p = skip_word(p, end);
    return std::string_view(b, static_cast<size_t>(p - b));
  };
  f.type = token();
  f.snode = token();
  if (f.snode.empty() || p == end) return f;

  // What follows the blank that ends the host: up to three blanks and then the option
  // word, or four and more blanks and then the description alone.
  const char* rest = p + 1;
  p = skip_blanks(rest, end);
  constexpr std::string_view kLetters = "RTNAG";
  if (p - rest < 4) {
    bool on[kLetters.size()] = {};
    for (; p != end && !is_blank(*p); ++p) {
      // A letter given twice cancels itself.
      if (const int j = option_letter(*p); j >= 0) on[j] = !on[j];
    }
    p = skip_blanks(p, end);
    char letters[kLetters.size()];
    size_t n = 0;
    for (size_t j = 0; j < kLetters.size(); ++j) {
      if (on[j]) letters[n++] = kLetters[j];
    }
    f.opt.assign(letters, n);
  }
  f.desc = std::string_view(p, std::min(static_cast<size_t>(end - p), kMaxDesc));
  return f;
}

bool same_sub(std::string_view a, std::string_view b) {
  return sub_key(a) == sub_key(b);
}

InputStatus load_records(const RunIo& io, const Config& config, ChangeSections changes,
                         Tables* tables, RecordsLoaded* loaded, std::string* error) {
  tables->counters.deleted_subs = 0;
  *loaded = RecordsLoaded{};
  if (io.system.free_memory() < kRecordsMemory) {
    io.log.line(Log::Memory::kShown, "Not enough memory for your SUBS/VSUBS.INF.");
    *error = "not enough memory for the records of SUBS.INF and VSUBS.INF";
    return InputStatus::kNoRoom;
  }
  Load load{io, config, tables, loaded, error, !io.screen.plain()};
  int n = 0;
  ++tables->records_generation;
  tables->subs_inf_bytes = {};
  const bool read =
      load_pair(load, "SUBS.INF", "SUB_.INF", "Loading SUBS.INF info...",
                "Comparing SUB_.INF info...", changes, &n, &tables->subs_inf_bytes.subs_inf) &&
      (!io.fs.file_exists(config.net_file("VSUBS.INF")) ||
       load_pair(load, "VSUBS.INF", "VSUB_.INF", "Loading VSUBS.INF info...",
                 "Comparing VSUB_.INF info...", changes, &n, &tables->subs_inf_bytes.vsubs_inf));
  loaded->count = n;
  return read ? InputStatus::kRead : load.failure;
}

}  // namespace qm
