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

void lline(int max, std::string_view c, int cr, std::string* s) {
  for (int i = 1; i < max; ++i)
    s->append(c);
  if (cr) s->push_back('\n');
}

void title(std::string_view c, std::string_view titlec, int cr, std::string* s) {
  const long len = static_cast<long>(titlec.size());
  long size = std::labs(39 - len / 2) - 1;
  s->clear();
  s->push_back(' ');
  for (long i = 1; i < size; ++i)
    s->append(c);
  s->append(titlec);
  // An even title leaves one column over; it goes to the right.
  if (len % 2 == 0) ++size;
  for (long i = 1; i < size; ++i)
    s->append(c);
  if (cr) s->push_back('\n');
}

}  // namespace qm
