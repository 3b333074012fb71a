// The vulgarity censor: the VULGAR.TXT word list, the check of one record against it
// and the censoring of the words found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "include/random.h"
#include "include/records.h"
#include "include/run_io.h"

namespace qm {

// The words of a VULGAR.TXT image read in binary: lines of up to 79 bytes, trailing
// control and high bytes stripped, surrounding double quotes removed, empty ones left out.
std::vector<std::string> parse_vulgar_words(std::string_view file);

// The word list in capitals, in file order, indexed by each word's first two bytes (one
// byte for a one-byte word): a description is then searched once, not once per word.
struct VulgarWords {
  std::vector<std::string> words;
  std::vector<int> singles[256];  // one-byte words by their byte
  // Longer words are grouped by their first two bytes. Each first byte that begins one
  // has a row of 256 groups (row 0, of empty groups, serves every other byte):
  // row_of[first] * 256 + second numbers the group, whose words are
  // pair_words[pair_at[group]] up to pair_words[pair_at[group + 1]].
  uint16_t row_of[256] = {};
  std::vector<uint32_t> pair_at;
  std::vector<int> pair_words;
  // Beside each of pair_words: its first eight bytes (all of a shorter word, the rest
  // zero, in memory order) and the mask of those bytes, so that the text tells most
  // words of a group apart with one comparison.
  std::vector<uint64_t> pair_prefix, pair_mask;
  bool starts[256] = {};  // the bytes some word begins with, in either case
  bool empty() const { return words.empty(); }
};

// Capitalises and indexes a parsed word list.
VulgarWords index_vulgar_words(std::vector<std::string> words);

// The words of the VULGAR.TXT at `path`, ready for check_vulgarity; none when the file is
// missing. False when it is there but cannot be read as text (logged; `error` says why).
bool read_vulgar_words(const RunIo& io, const std::string& path, VulgarWords* words,
                       std::string* error);

// Censors, in place, every occurrence of `word` in `s` (ignoring case) with symbols from
// "#@$%&*?_+~" drawn from `random`; each window is tested against the text as censored so
// far, so of two overlapping occurrences only the first is replaced.
void replace_vulgarity(std::string* s, std::string_view word, Random* random);

// The vulgarity check of one record: every word found in the description, in file
// order, marks the record and, when `censor` is set (/V), is censored with symbols drawn
// from `random`. Returns how many were found; each is one fault.
int check_vulgarity(subs_inf_rec* r, const VulgarWords& words, bool censor, Random* random);

}  // namespace qm
