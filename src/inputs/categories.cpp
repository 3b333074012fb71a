// The category table: the numbers that CATEG.NET defines, loaded on first use, and
// the highest of them.
#include "inputs/categories.h"

#include <algorithm>
#include <cstring>

#include "include/globals.h"
#include "include/numbers.h"
#include "inputs/config.h"
#include "inputs/subs_info.h"
#include "platform/file_system.h"
#include "run/log.h"

namespace qm {

namespace {

// The characters of a CATEG.NET line that are read: far more than any number and the
// dots or blanks before it take.
constexpr size_t kCategLine = 1024;

void load_categories() {
  hicat = 0;
  // Index 255 stays NUL; a NUL at index 0 would mean "not loaded".
  std::memset(valid_categ, ' ', sizeof valid_categ - 1);
  valid_categ[sizeof valid_categ - 1] = '\0';

  const std::string path = net_file("CATEG.NET");
  platform::TextLineReader reader(kCategLine);
  if (!reader.open(path)) {
    log_it(0, "Cannot locate %s!", path.c_str());
    return;
  }
  int16_t last = 0;
  platform::TextLine line;
  while (reader.next(&line)) {
    std::string_view s = line.text;
    s.remove_prefix(std::min(s.find_first_not_of('.'), s.size()));
    // The number ends at the first non-digit, so the "." before the name ends it too.
    const int16_t num = read_number(s);
    if (num == last) continue;
    last = num;
    // A number that does not fit the table still counts as the line before the next.
    if (num < 0 || num >= static_cast<int>(sizeof valid_categ)) continue;
    valid_categ[num] = '.';
    if (num > hicat) hicat = num;
  }
}

}  // namespace

int valid_cat(int cat_num) {
  if (valid_categ[0] == '\0') load_categories();
  if (cat_num < 1 || cat_num > hicat) return 0;
  return valid_categ[cat_num] == '.' ? 1 : 0;
}

}  // namespace qm
