// The vulgarity censor: VULGAR.TXT is read once per run into capitalised words, and
// each record's description is searched for them and, under /V, censored in place.
#include "analysis/vulgarity.h"

#include <cstdlib>
#include <cstring>

#include "analysis/record_analysis.h"
#include "include/globals.h"
#include "include/quilmark.h"
#include "inputs/config.h"
#include "platform/file_system.h"

namespace qm {

namespace {

constexpr char kSymbols[] = "#@$%&*?_+~";

// A word is read the way an 80-byte line buffer takes it: at most 79 bytes, or up to
// and including a line feed.
constexpr size_t kPieceLimit = 79;

char capital(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool stripped_byte(char c) {
  auto b = static_cast<unsigned char>(c);
  return b < 32 || b >= 128;
}

}  // namespace

std::vector<std::string> parse_vulgar_words(std::string_view file) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t n = 0;
    while (n < kPieceLimit && pos + n < file.size()) {
      if (file[pos + n++] == '\n') break;
    }
    std::string_view piece = file.substr(pos, n);
    pos += n;
    // The word is a C string: a NUL byte ends it.
    piece = piece.substr(0, piece.find('\0'));
    while (!piece.empty() && stripped_byte(piece.back()))
      piece.remove_suffix(1);
    if (piece.empty()) continue;
    if (piece.front() == '"' && piece.back() == '"') {
      piece = piece.size() >= 2 ? piece.substr(1, piece.size() - 2) : std::string_view();
      if (piece.empty()) continue;
    }
    words.emplace_back(piece);
  }
  return words;
}

void to_capitals(std::string* s) {
  for (char& c : *s)
    c = capital(c);
}

std::vector<std::string> read_vulgar_words() {
  std::string path = gfiles_file("VULGAR.TXT");
  std::string contents;
  if (!platform::file_exists(path) || !platform::read_file(path, &contents)) return {};
  std::vector<std::string> words = parse_vulgar_words(contents);
  for (auto& w : words)
    to_capitals(&w);
  return words;
}

void replace_vulgarity(std::string* s, std::string_view word) {
  const size_t n = word.size();
  if (n == 0 || n > s->size()) return;
  for (size_t p = 0; p + n <= s->size(); ++p) {
    bool equal = true;
    for (size_t j = 0; j < n && equal; ++j)
      equal = capital((*s)[p + j]) == capital(word[j]);
    if (!equal) continue;
    for (size_t j = 0; j < n; ++j)
      (*s)[p + j] = kSymbols[std::rand() % 10];
  }
}

void check_vulgarity(subs_inf_rec* r, const std::vector<std::string>& words) {
  // Until a word is censored the capitalised copy stays the same, and after censoring
  // the stored description is that copy, so one copy serves every word.
  std::string text(desc_of(*r));
  if (text.empty()) return;
  to_capitals(&text);
  for (const auto& word : words) {
    if (text.find(word) == std::string::npos) continue;
    if (censor == 1) {
      replace_vulgarity(&text, word);
      std::memcpy(r->desc, text.data(), text.size());
      r->desc[text.size()] = '\0';
    }
    std::string message = "Vulgarity was detected in type ";
    message += type_of(*r);
    message += " hosted by @" + std::to_string(r->node) + ".";
    r->reject |= kFaultVulgar;
    report_fault(kFaultVulgar, message, {r->node});
  }
}

}  // namespace qm
