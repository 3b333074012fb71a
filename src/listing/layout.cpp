// Layout helpers (stub, being written).
#include "listing/layout.h"

namespace qm {

std::string center(std::string_view s) { return std::string(s); }
void lline(int, std::string_view, int, std::string*) {}
void title(std::string_view, std::string_view, int, std::string*) {}

}  // namespace qm
