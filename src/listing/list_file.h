// Appending to the list files: every write lands whole or is reported, so that the run
// can stop before a list that is only half written is published.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Appends `text` in DOS text mode ("\n" becomes CR LF); false when it could not be
// written ("Cannot write <path>!" is logged).
bool list_append_text(const std::string& path, std::string_view text);
// Appends bytes as they are, likewise.
bool list_append_bytes(const std::string& path, std::string_view bytes);

}  // namespace qm
