// Letter case as DOS compares names and the program folds types and words: only the
// ASCII letters change; code page 437 letters are left as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Whether `text` is `capitals` (already capitalised) ignoring ASCII case: the one side
// folded, for keys and words kept in capitals.
inline bool equal_to_capitals(std::string_view text, std::string_view capitals) {
  if (text.size() != capitals.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (ascii_upper(text[i]) != capitals[i]) return false;
  }
  return true;
}

// The eight bytes of `w` with the ASCII lower-case letters capitalised, all at once: the
// 7-bit part of each byte plus 0x1F reaches 0x80 from 'a' on, plus 0x05 from past 'z'
// on, and no sum carries into the next byte; the bit left for 'a' to 'z' (of a byte
// below 0x80) moves to 0x20, the bit that makes a letter lower case.
inline uint64_t capitalised8(uint64_t w) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  const uint64_t from_a = (w & kLow7) + 0x1F1F1F1F1F1F1F1Full;
  const uint64_t past_z = (w & kLow7) + 0x0505050505050505ull;
  return w ^ ((from_a & ~past_z & ~w & kHigh) >> 2);
}

inline void to_capitals(std::string* s) {
  for (char& c : *s)
    c = ascii_upper(c);
}

inline std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = ascii_lower(c);
  return out;
}

}  // namespace qm
