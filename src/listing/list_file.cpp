// Appending to the list files (stub, being written).
#include "listing/list_file.h"

namespace qm {

void list_append_text(const std::string&, std::string_view) {}
void list_append_bytes(const std::string&, std::string_view) {}

}  // namespace qm
