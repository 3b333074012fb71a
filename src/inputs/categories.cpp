// The category table: the numbers that CATEG.NET defines and the highest of them, and
// the sections of the list, each a number and a name, in file order. One pass over the
// file fills both.
#include "inputs/categories.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "include/numbers.h"
#include "inputs/subs_info.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/text_input.h"

namespace qm {

namespace {

// The characters of a CATEG.NET line that are read: far more than any number and the
// dots or blanks before it take.
constexpr size_t kCategLine = 1024;
// The sections have always seen only the first 99 bytes of a line, so a number that far
// in, or a name past them, is not theirs.
constexpr size_t kSectionLine = 99;

std::string_view without_leading_dots(std::string_view s) {
  s.remove_prefix(std::min(s.find_first_not_of('.'), s.size()));
  return s;
}

}  // namespace

bool load_categories(const RunIo& io, const std::string& path, CategoryTable* table,
                     std::string* error) {
  *table = CategoryTable{};
  if (!io.fs.file_exists(path)) {
    io.log.line("Cannot locate %s!", path.c_str());
    return true;
  }
  platform::TextLineReader reader(kCategLine);
  if (std::string why; !io.fs.open_lines(path, &reader, &why)) {
    *error = cannot_read(io.log, path, why);
    return false;
  }
  // Consecutive lines with the same number define it once and make one section. As the
  // two read a line differently, each keeps its own number of the line before.
  int16_t last_defined = 0;
  int16_t last_section = 0;
  platform::TextLine line;
  while (reader.next(&line)) {
    // The number ends at the first non-digit, so the "." before the name ends it too.
    const int16_t num = read_number(without_leading_dots(line.text));
    // A number that does not fit the table still counts as the line before the next.
    if (num != last_defined) {
      last_defined = num;
      if (num >= 0 && num < static_cast<int>(std::size(table->defined))) {
        table->defined[num] = true;
        if (num > table->highest) table->highest = num;
      }
    }

    const std::string_view s =
        without_leading_dots(std::string_view(line.text).substr(0, kSectionLine));
    const size_t dot = s.find('.');
    const int16_t number = read_number(s.substr(0, dot));
    if (number == last_section) continue;
    last_section = number;
    std::string_view name = dot == std::string_view::npos ? "" : s.substr(dot + 1);
    name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
    table->sections.push_back({number, std::string(name)});
  }
  if (finish_text(io.log, reader, path, error)) return true;
  *table = CategoryTable{};
  return false;
}

}  // namespace qm
