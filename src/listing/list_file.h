// Appending to the list files: every write lands whole or the run ends, so a list that
// is only half written can never be published.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Appends `text` in DOS text mode ("\n" becomes CR LF).
void list_append_text(const std::string& path, std::string_view text);
// Appends bytes as they are.
void list_append_bytes(const std::string& path, std::string_view bytes);

}  // namespace qm
