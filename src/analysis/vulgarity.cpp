// The vulgarity censor: VULGAR.TXT is streamed once per run into capitalised words, and
// each record's description is searched for them and, under /V, censored in place.
#include "analysis/vulgarity.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "include/ascii.h"
#include "include/quilmark.h"
#include "include/records.h"
#include "platform/chunk_reader.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/text_input.h"

namespace qm {

namespace {

constexpr char kSymbols[] = "#@$%&*?_+~";

// A word is read the way an 80-byte line buffer takes it: at most 79 bytes, or up to
// and including a line feed.
constexpr size_t kPieceLimit = 79;

bool stripped_byte(char c) {
  auto b = static_cast<unsigned char>(c);
  return b < 32 || b >= 128;
}

// One piece of VULGAR.TXT as a word, if it holds one.
void add_word(std::string_view piece, std::vector<std::string>* words) {
  // The word is a C string: a NUL byte ends it.
  piece = piece.substr(0, piece.find('\0'));
  while (!piece.empty() && stripped_byte(piece.back()))
    piece.remove_suffix(1);
  if (piece.empty()) return;
  if (piece.front() == '"' && piece.back() == '"') {
    piece = piece.size() >= 2 ? piece.substr(1, piece.size() - 2) : std::string_view();
    if (piece.empty()) return;
  }
  words->emplace_back(piece);
}

// Cuts VULGAR.TXT into words as its bytes arrive: a piece never spans more than 79
// bytes, so only the unfinished one is carried from one chunk to the next.
class WordCutter {
 public:
  explicit WordCutter(std::vector<std::string>* words) : words_(words) {}

  void feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const size_t lf = bytes.substr(0, kPieceLimit - piece_.size()).find('\n');
      const size_t n = std::min(lf == std::string_view::npos ? bytes.size() : lf + 1,
                                kPieceLimit - piece_.size());
      piece_.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
      if (lf != std::string_view::npos || piece_.size() == kPieceLimit) take();
    }
  }
  void finish() {
    if (!piece_.empty()) take();
  }

 private:
  void take() {
    add_word(piece_, words_);
    piece_.clear();
  }

  std::vector<std::string>* words_;
  std::string piece_;
};

}  // namespace

std::vector<std::string> parse_vulgar_words(std::string_view file) {
  std::vector<std::string> words;
  WordCutter cutter(&words);
  cutter.feed(file);
  cutter.finish();
  return words;
}

VulgarWords index_vulgar_words(std::vector<std::string> words) {
  VulgarWords v;
  v.words = std::move(words);
  // Rows only for the first bytes in use: a table of all 65536 pairs cost more to clear
  // than a short word list takes to search.
  for (std::string& w : v.words) {
    to_capitals(&w);
    if (w.size() >= 2) v.row_of[static_cast<unsigned char>(w[0])] = 1;
  }
  uint16_t rows = 1;
  for (uint16_t& row : v.row_of) {
    if (row != 0) row = rows++;
  }
  auto group_of = [&](const std::string& w) {
    return static_cast<size_t>(v.row_of[static_cast<unsigned char>(w[0])]) * 256 +
           static_cast<unsigned char>(w[1]);
  };
  // A counting sort, stable so that each group keeps file order: counted two places on,
  // summed, then each group's start is its cursor one place on, which placing moves to
  // the group's end, that is the next group's start.
  v.pair_at.assign(size_t{256} * static_cast<size_t>(rows) + 2, 0);
  for (size_t i = 0; i < v.words.size(); ++i) {
    const std::string& w = v.words[i];
    if (w.empty()) continue;
    // The text is searched as it is, so a word may begin in either case.
    v.starts[static_cast<unsigned char>(w[0])] = true;
    v.starts[static_cast<unsigned char>(ascii_lower(w[0]))] = true;
    if (w.size() == 1) v.singles[static_cast<unsigned char>(w[0])].push_back(static_cast<int>(i));
    if (w.size() >= 2) ++v.pair_at[group_of(w) + 2];
  }
  for (size_t k = 2; k < v.pair_at.size(); ++k)
    v.pair_at[k] += v.pair_at[k - 1];
  v.pair_words.resize(v.pair_at.back());
  v.pair_prefix.resize(v.pair_at.back());
  v.pair_mask.resize(v.pair_at.back());
  for (size_t i = 0; i < v.words.size(); ++i) {
    const std::string& w = v.words[i];
    if (w.size() < 2) continue;
    const uint32_t at = v.pair_at[group_of(w) + 1]++;
    v.pair_words[at] = static_cast<int>(i);
    const size_t n = std::min<size_t>(w.size(), 8);
    std::memcpy(&v.pair_prefix[at], w.data(), n);
    std::memset(&v.pair_mask[at], 0xFF, n);
  }
  return v;
}

bool read_vulgar_words(const RunIo& io, const std::string& path, VulgarWords* words,
                       std::string* error) {
  *words = VulgarWords();
  if (!io.fs.file_exists(path)) return true;
  platform::ChunkReader file;
  if (std::string why; !io.fs.open_chunks(path, &file, &why)) {
    *error = cannot_read(io.log, path, why);
    return false;
  }
  std::vector<std::string> list;
  WordCutter cutter(&list);
  platform::TextShape shape;
  for (std::string_view chunk = file.next(); !chunk.empty() && !shape.wide(); chunk = file.next()) {
    const bool first = file.bytes_read() == chunk.size();
    shape.feed(chunk);
    if (first) chunk.remove_prefix(platform::bom_length(chunk));
    cutter.feed(chunk);
  }
  cutter.finish();
  if (!finish_text(io.log, shape, file.failure(), path, error)) return false;
  *words = index_vulgar_words(std::move(list));
  return true;
}

void replace_vulgarity(std::string* s, std::string_view word, Random* random) {
  const size_t n = word.size();
  if (n == 0 || n > s->size()) return;
  for (size_t p = 0; p + n <= s->size(); ++p) {
    bool equal = true;
    for (size_t j = 0; j < n && equal; ++j)
      equal = ascii_upper((*s)[p + j]) == ascii_upper(word[j]);
    if (!equal) continue;
    for (size_t j = 0; j < n; ++j)
      (*s)[p + j] = kSymbols[random->next() % 10];
  }
}

namespace {

// The first position from `p` on whose byte begins some word; `n` when there is none.
// Most bytes begin no word, so this loop is most of the search; on its own it keeps its
// counters in registers.
[[gnu::noinline]] size_t next_start(const unsigned char* t, size_t p, size_t n,
                                    const bool* starts) {
  // Four bytes a step while four are left: one test for all of them.
  for (; p + 4 <= n; p += 4) {
    if (starts[t[p]] | starts[t[p + 1]] | starts[t[p + 2]] | starts[t[p + 3]]) break;
  }
  while (p < n && !starts[t[p]])
    ++p;
  return p;
}

unsigned char upper_byte(unsigned char c) {
  return static_cast<unsigned char>(ascii_upper(static_cast<char>(c)));
}

// The indices of the words that occur in `text`, ignoring ASCII case, ascending, from
// `from` on. The text is not capitalised first: most places begin no word, and only
// those that may are looked at in capitals.
std::vector<int> words_in(std::string_view text, const VulgarWords& v, int from) {
  std::vector<int> found;
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t p = 0;; ++p) {
    p = next_start(t, p, n, v.starts);
    if (p == n) break;
    const unsigned char first = upper_byte(t[p]);
    for (int w : v.singles[first]) {
      if (w >= from) found.push_back(w);
    }
    if (p + 1 == n) break;
    const size_t group = static_cast<size_t>(v.row_of[first]) * 256 + upper_byte(t[p + 1]);
    if (v.pair_at[group] == v.pair_at[group + 1]) continue;
    // The text's next eight bytes (fewer at its end, the rest zero, which no word holds),
    // capitalised, against each word's first eight.
    uint64_t here = 0;
    std::memcpy(&here, t + p, std::min<size_t>(n - p, 8));
    here = capitalised8(here);
    for (uint32_t k = v.pair_at[group]; k < v.pair_at[group + 1]; ++k) {
      if ((here & v.pair_mask[k]) != v.pair_prefix[k]) continue;
      const int w = v.pair_words[k];
      const std::string& word = v.words[static_cast<size_t>(w)];
      if (w < from || p + word.size() > n) continue;
      if (word.size() <= 8 || equal_to_capitals(text.substr(p + 8, word.size() - 8),
                                                std::string_view(word).substr(8))) {
        found.push_back(w);
      }
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace

int check_vulgarity(subs_inf_rec* r, const VulgarWords& v, bool censor, Random* random) {
  // Only a record that is censored needs the capitalised copy, as a string: until a word
  // is censored that copy stays the same, and after censoring the stored description is
  // that copy, so one copy serves every word.
  const std::string_view desc = desc_of(*r);
  if (desc.empty()) return 0;
  std::vector<int> found = words_in(desc, v, 0);
  if (found.empty()) return 0;
  char upper[sizeof r->desc];
  std::transform(desc.begin(), desc.end(), upper, ascii_upper);
  std::string text;
  for (size_t i = 0; i < found.size(); ++i) {
    const std::string& word = v.words[static_cast<size_t>(found[i])];
    if (censor) {
      if (text.empty()) text.assign(upper, desc.size());
      replace_vulgarity(&text, word, random);
      std::memcpy(r->desc, text.data(), text.size());
      r->desc[text.size()] = '\0';
    }
    r->reject |= kFaultVulgar;
    // The symbols can make or break a later word's match: look again in what is left.
    if (censor) {
      std::vector<int> rest = words_in(text, v, found[i] + 1);
      found.resize(i + 1);
      found.insert(found.end(), rest.begin(), rest.end());
    }
  }
  return static_cast<int>(found.size());
}

}  // namespace qm
