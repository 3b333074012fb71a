// The vulgarity censor (stub, being written).
#include "analysis/vulgarity.h"

namespace qm {

std::vector<std::string> parse_vulgar_words(std::string_view) { return {}; }
void replace_vulgarity(std::string*, std::string_view) {}
void check_vulgarity(subs_inf_rec*, const std::vector<std::string>&) {}

}  // namespace qm
