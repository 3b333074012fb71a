// Text layout helpers of the list and the log: centring on 78 columns, fill runs and
// 76-column title bars.
#include "listing/layout.h"

#include <algorithm>
#include <cstdlib>

namespace qm {

std::string center(std::string_view s) {
  // A colour code (byte 3 and its digit) shows nothing, so it does not count.
  const long codes = std::count(s.begin(), s.end(), '\x03');
  const long visible = static_cast<long>(s.size()) - 2 * codes;
  const long pad = visible < 78 ? (78 - visible) / 2 : 0;
  std::string out;
  out.reserve(static_cast<size_t>(pad) + s.size());
  out.append(static_cast<size_t>(pad), ' ');
  out.append(s.data(), s.size());
  return out;
}

namespace {

// `count` copies of `c` after `s` (none for a count below 1), in one growth of `s`.
void repeat(std::string_view c, long count, std::string* s) {
  if (count < 1) return;
  if (c.size() == 1) {
    s->append(static_cast<size_t>(count), c[0]);
    return;
  }
  s->reserve(s->size() + static_cast<size_t>(count) * c.size());
  for (long i = 0; i < count; ++i)
    s->append(c);
}

}  // namespace

void append_rule(int max, std::string_view c, int cr, std::string* s) {
  repeat(c, max - 1L, s);
  if (cr) s->push_back('\n');
}

void title(std::string_view c, std::string_view titlec, int cr, std::string* s) {
  const long len = static_cast<long>(titlec.size());
  long size = std::labs(39 - len / 2) - 1;
  s->clear();
  s->push_back(' ');
  repeat(c, size - 1, s);
  s->append(titlec);
  // An even title leaves one column over; it goes to the right.
  if (len % 2 == 0) ++size;
  repeat(c, size - 1, s);
  if (cr) s->push_back('\n');
}

}  // namespace qm
