// One section of the list: a category of CATEG.NET, or the subs with an invalid
// category, the added subs or the deleted subs; its text, and its way into SUBS_.LST or
// the split files.
#include "listing/list_sections.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "include/run_io.h"
#include "listing/layout.h"
#include "listing/list_files.h"
#include "netout/messenger.h"
#include "platform/file_system.h"
#include "platform/log.h"

namespace qm {

namespace {

// A group file that would reach this size starts a new one under /I+.
constexpr uint64_t kGroupLimit = 35841;
// A section this long is more than a sysop can check by hand.
constexpr int kLongSection = 650;
// A record's line at its longest: the deleted mark, the fields and blanks, the invalid
// category's note and the line end.
constexpr size_t kLongestLine = 1 + 7 + 1 + 5 + 1 + 5 + 1 + 60 + sizeof " (-32768)" + 2;

std::string heading(int cat, std::string_view desc) {
  std::string text;
  switch (cat) {
    case kInvalidSection:
      text = " [NONE] \"";
      break;
    case kAddedSection:
      text = " [ADDED] \"";
      break;
    case kDeletedSection:
      text = " [DELETED] \"";
      break;
    default:
      text = " [" + std::to_string(cat) + "] \"";
      break;
  }
  text.append(desc).append("\" ");
  // Fill to column 77; a name too long for that keeps its whole text.
  append_rule(78 - static_cast<int>(text.size()), "\xCD", 0, &text);
  return text;
}

// Puts `field` (up to its NUL) cut and padded to `Width` at `out`, as "%-W.Ws"; returns
// the end. The fields are a few bytes, at least `Width` of them: each column is taken
// or blanked in one fixed loop, without a library call to find the end or to copy.
template <size_t Width, size_t Size>
char* put_fixed(char* out, const char (&field)[Size]) {
  static_assert(Width <= Size);
  bool ended = false;
  for (size_t i = 0; i < Width; ++i) {
    ended = ended || field[i] == '\0';
    out[i] = ended ? ' ' : field[i];
  }
  return out + Width;
}

// "%-7.7s %5u %-5.5s %s" (type, host, options, description) after `mark`, then `suffix`
// and CR LF: the whole line composed on the stack and appended in one piece.
void append_record_line(std::string* out, const subs_inf_rec& r, std::string_view mark,
                        std::string_view suffix) {
  char line[kLongestLine + 8];
  char* p = std::copy(mark.begin(), mark.end(), line);
  p = put_fixed<7>(p, r.type);
  char* digits = p + 6;  // "%5u" plus the blank after the type: 6 columns for 65535
  unsigned v = r.node;
  do {
    *--digits = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  std::fill(p, digits, ' ');
  p += 6;
  *p++ = ' ';
  p = put_fixed<5>(p, r.options);
  *p++ = ' ';
  p = std::copy_n(r.desc, strnlen(r.desc, sizeof r.desc), p);
  p = std::copy(suffix.begin(), suffix.end(), p);
  *p++ = '\r';
  *p++ = '\n';
  out->append(line, static_cast<size_t>(p - line));
}

// Whether record `r` stands in the section `cat`, and the text after its line. Inlined
// into the loops of both callers, as it was when it had one: called, it cost the sections
// a fifth more instructions.
[[gnu::always_inline]] inline bool listed_in(const CategoryTable& categories, const subs_inf_rec& r,
                                             int cat, int misc_cat, ChangeSections changes,
                                             std::string* suffix) {
  if (cat == kAddedSection) return r.state == RecordState::kAdded;
  if (cat == kDeletedSection) return r.state == RecordState::kDeleted;
  // A sub just added stands in its category when the list has no section for those.
  if (!(r.state == RecordState::kUnchanged ||
        (r.state == RecordState::kAdded && !lists_added(changes))))
    return false;
  // A category's candidates include the invalid ones when it takes them: rule out the
  // other categories before the lookup.
  if (cat >= 1 && r.categ != cat && cat != misc_cat) return false;
  const bool valid = categories.valid(r.categ);
  if (cat >= 1) return (valid && r.categ == cat) || (!valid && cat == misc_cat);
  if (cat == kInvalidSection) {
    if (r.categ == 0) return true;
    if (valid) return false;
    *suffix = " (" + std::to_string(r.categ) + ")";
    return true;
  }
  return false;  // a section 0 lists nothing: 0 is never a valid category
}

// Whether section `cat` lists record `r`: /O does not leave it out, and it stands there.
[[gnu::always_inline]] inline bool lists(uint32_t reject_mask, const CategoryTable& categories,
                                         const subs_inf_rec& r, int cat, int misc_cat,
                                         ChangeSections changes, std::string* suffix) {
  return (r.reject & reject_mask) == 0 && listed_in(categories, r, cat, misc_cat, changes, suffix);
}

}  // namespace

std::vector<ListSection> list_sections(int misc_cat, ChangeSections changes,
                                       const CategoryTable& categories) {
  constexpr std::string_view kInvalid = "Invalid CATEGory Number";
  std::vector<ListSection> out;
  out.reserve(categories.sections.size() + 4);
  if (misc_cat == -1) out.push_back({kInvalidSection, kInvalid, -1});
  if (lists_added(changes)) out.push_back({kAddedSection, "Recently Added Subs ;8-}", -2});
  if (lists_deleted(changes)) out.push_back({kDeletedSection, "Recently Deleted Subs :(", -3});
  for (const CategoryTable::Section& section : categories.sections)
    out.push_back({section.number, section.name, misc_cat});
  if (misc_cat == 0) out.push_back({kInvalidSection, kInvalid, 0});
  return out;
}

ListSections::ListSections(const RunIo& io, const Options& options, const Config& config,
                           const Tables& tables, Messenger* messenger, ListFiles* lists)
    : io_(io),
      options_(options),
      config_(config),
      tables_(tables),
      messenger_(messenger),
      lists_(lists) {}

// Built once per table, so that each of the sections does not walk the whole table. The
// records of the valid categories are laid out by a counting sort, which keeps table
// order within each category.
const ListSections::CategoryIndex& ListSections::category_index(int count) {
  CategoryIndex& index = index_;
  if (index.generation != tables_.records_generation || index.count != count) {
    index = CategoryIndex{};
    index.generation = tables_.records_generation;
    index.count = count;
    const int n = std::min(count, kMaxRecords);
    std::vector<uint8_t> categ(static_cast<size_t>(std::max(n, 0)), 0);  // 0: invalid
    for (int i = 0; i < n; ++i) {
      const subs_inf_rec& r = tables_.records[i];
      if (tables_.categories.valid(r.categ)) {
        categ[static_cast<size_t>(i)] = static_cast<uint8_t>(r.categ);
        ++index.start[static_cast<size_t>(r.categ) + 1];
      } else {
        index.invalid.push_back(i);
      }
      if (r.state == RecordState::kAdded) index.added.push_back(i);
      if (r.state == RecordState::kDeleted) index.deleted.push_back(i);
    }
    for (size_t c = 1; c < index.start.size(); ++c)
      index.start[c] += index.start[c - 1];
    index.by_categ.resize(static_cast<size_t>(index.start.back()));
    std::array<int, CategoryIndex::kCategories> next;
    std::copy(index.start.begin(), index.start.end() - 1, next.begin());
    for (int i = 0; i < n; ++i) {
      if (const uint8_t c = categ[static_cast<size_t>(i)]; c != 0) index.by_categ[next[c]++] = i;
    }
  }
  return index;
}

// The records that section `cat` may list, in table order: a part of the index, not a
// copy, or for the category that takes the invalid ones, both merged.
std::span<const int> ListSections::candidates(int cat, int count, int misc_cat) {
  const CategoryIndex& index = category_index(count);
  if (cat == kInvalidSection) return index.invalid;
  if (cat == kAddedSection) return index.added;
  if (cat == kDeletedSection) return index.deleted;
  // Below 1 a section lists nothing; above the table no category is valid.
  if (cat < 1 || cat >= CategoryIndex::kCategories) return {};
  const auto first = index.by_categ.begin() + index.start[static_cast<size_t>(cat)];
  const auto last = index.by_categ.begin() + index.start[static_cast<size_t>(cat) + 1];
  if (cat != misc_cat) return std::span<const int>(first, last);
  merged_.clear();
  merged_.reserve(static_cast<size_t>(last - first) + index.invalid.size());
  std::merge(first, last, index.invalid.begin(), index.invalid.end(), std::back_inserter(merged_));
  return merged_;
}

std::string ListSections::group_file(int n) const {
  return config_.net_file("SUBS_." + std::to_string(n));
}

// The file that receives a kept section in the split modes; starts a new group file
// when the section opens one.
std::string ListSections::destination(int cat, uint64_t section_size) {
  if (cat < 0 && cat >= kDeletedSection) return config_.net_file("SUBS_.LST");
  if (options_.individual == 1) {
    std::string path = group_file(cat);
    io_.fs.remove_file(path);
    return path;
  }
  if (options_.individual >= 2) {
    if (cat % options_.individual != 0) return group_file(group_number_);
    group_number_ = static_cast<int16_t>(group_number_ + 1);
    std::string path = group_file(group_number_);
    io_.fs.remove_file(path);
    return path;
  }
  // Every negative value groups by size, as /I+ does. The group file's size is asked
  // once; after that it grows by what this list puts in it, written or still gathered.
  if (group_path_.empty()) {
    group_path_ = group_file(group_number_);
    if (!io_.fs.file_size(group_path_, &group_size_)) group_size_ = 0;
  }
  if (section_size + group_size_ >= kGroupLimit) {
    group_number_ = static_cast<int16_t>(group_number_ + 1);
    group_path_ = group_file(group_number_);
    io_.fs.remove_file(group_path_);
    group_size_ = 0;
  }
  group_size_ += section_size;
  return group_path_;
}

std::vector<int> ListSections::listed(int cat, int count, int misc_cat, ChangeSections changes) {
  const uint32_t mask = static_cast<uint32_t>(options_.reject_mask);
  std::vector<int> out;
  std::string suffix;
  for (int i : candidates(cat, count, misc_cat)) {
    if (lists(mask, tables_.categories, tables_.records[i], cat, misc_cat, changes, &suffix))
      out.push_back(i);
  }
  return out;
}

FormattedSection ListSections::format(int cat, std::string_view desc, int count, int misc_cat,
                                      ChangeSections changes) {
  // Written with CR LF line ends as it goes: no field of a record or of CATEG.NET holds a
  // line feed, so nothing else would change in DOS text mode, and the text is not copied
  // once more to convert it.
  std::string text = "\r\n" + heading(cat, desc) + "\r\n";
  if (cat == kInvalidSection) {
    text += center("= Wrong CATEG.NET file OR BAD //BOARDEDIT info =");
    text += "\r\n";
  }
  text += "\r\n";

  const uint32_t mask = static_cast<uint32_t>(options_.reject_mask);
  int lines = 0;
  auto list = [&](int i) {
    const subs_inf_rec& r = tables_.records[i];
    std::string suffix;
    if (!lists(mask, tables_.categories, r, cat, misc_cat, changes, &suffix)) return;
    append_record_line(&text, r, cat == kDeletedSection ? "\xFF" : "", suffix);
    ++lines;
  };
  const std::span<const int> records = candidates(cat, count, misc_cat);
  // Room for every candidate's line: the text is not copied again as it grows.
  text.reserve(text.size() + records.size() * kLongestLine + sizeof "    <none>\r\n");
  for (int i : records)
    list(i);
  if (lines == 0) text += "    <none>\r\n";
  return {std::move(text), lines};
}

bool ListSections::flush() {
  if (pending_.empty()) return true;
  const bool ok = lists_->append_bytes(pending_path_, pending_);
  pending_.clear();
  return ok;
}

bool ListSections::finish() {
  return flush();
}

bool ListSections::write(int cat, std::string_view desc, int count, int misc_cat,
                         ChangeSections changes) {
  const FormattedSection section = format(cat, desc, count, misc_cat, changes);
  const int lines = section.lines;
  // What is gathered is written before a line is logged, so a failed write is logged
  // where the sections written one by one would have logged it.
  if (lines == 0 && cat >= 1) {
    if (!flush()) return false;
    io_.log.line("No subs hosted for category %d.", cat);
  }

  // In the split modes an empty section is dropped, so it never opens a group file.
  const bool split = options_.individual != 0;
  const bool dropped = split && lines == 0 && cat != kInvalidSection;
  // The section's size is known before it is written, so its file is known at once.
  if (!dropped) {
    const std::string path =
        split ? destination(cat, section.bytes.size()) : config_.net_file("SUBS_.LST");
    if (path != pending_path_ && !flush()) return false;
    pending_path_ = path;
    pending_ += section.bytes;
  }

  if (lines >= kLongSection) {
    if (!flush()) return false;
    char msg[80];
    std::snprintf(msg, sizeof msg, "Possibly too many subs in cat #%d, manual editing required!",
                  cat);
    io_.log.text(msg);
    messenger_->ssm(1, config_.own_node(), msg, config_.net_index);
  }
  return true;
}

}  // namespace qm
