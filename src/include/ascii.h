// Letter case as DOS compares names and the program folds types and words: only the
// ASCII letters change; code page 437 letters are left as they are.
#pragma once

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
