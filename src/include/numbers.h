// Numbers in text (node numbers, categories, switch values) as the program reads them
// everywhere: leading blanks and tabs skipped, an optional sign, digits up to the first
// other character, none giving 0, the low 16 bits kept.
#pragma once

#include <cstdint>
#include <string_view>

namespace qm {

inline int16_t read_number(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Wrapping at 16 bits as it goes, a long run of digits cannot overflow.
  uint16_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    v = static_cast<uint16_t>(v * 10 + (s[i] - '0'));
  if (negative) v = static_cast<uint16_t>(0u - v);
  return static_cast<int16_t>(v);
}

// A count or size the program wrote itself (a process id, a file size): the digits at
// the start of `s`, -1 when it does not start with one; capped, never overflowing.
inline int64_t read_count(std::string_view s) {
  if (s.empty() || s[0] < '0' || s[0] > '9') return -1;
  int64_t v = 0;
  for (size_t i = 0; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    v = v < (int64_t{1} << 50) ? v * 10 + (s[i] - '0') : v;
  return v;
}

}  // namespace qm
