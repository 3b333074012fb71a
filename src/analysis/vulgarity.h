// The vulgarity censor: the VULGAR.TXT word list, its check and the censoring.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "include/records.h"

namespace qm {

// The words of a VULGAR.TXT file as read in binary.
std::vector<std::string> parse_vulgar_words(std::string_view file);

// Censors every occurrence of `word` in `s` (ignoring case) with random symbols.
void replace_vulgarity(std::string* s, std::string_view word);

// The vulgarity check of one record against the word list.
void check_vulgarity(subs_inf_rec* r, const std::vector<std::string>& words);

}  // namespace qm
