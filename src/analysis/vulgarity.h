// The vulgarity censor: the VULGAR.TXT word list, the check of one record against it
// and the censoring of the words found.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "include/records.h"

namespace qm {

// The words of a VULGAR.TXT image read in binary: lines of up to 79 bytes, trailing
// control and high bytes stripped, surrounding double quotes removed, empty ones left out.
std::vector<std::string> parse_vulgar_words(std::string_view file);

// The words of the gfiles directory's VULGAR.TXT in capitals, ready for check_vulgarity;
// empty when the file is missing.
std::vector<std::string> read_vulgar_words();

// Letters a to z turned to capitals, nothing else touched.
void to_capitals(std::string* s);

// Censors, in place, every occurrence of `word` in `s` (ignoring case) with symbols from
// "#@$%&*?_+~" drawn by std::rand(); each window is tested against the text as censored
// so far, so of two overlapping occurrences only the first is replaced.
void replace_vulgarity(std::string* s, std::string_view word);

// The vulgarity check of one record: every word of `words` (in capitals) found in the
// description marks the record, is reported as the masks say and, under /V, is censored.
void check_vulgarity(subs_inf_rec* r, const std::vector<std::string>& words);

}  // namespace qm
