// File rotation: work lists become published lists, published lists become backups.
#pragma once

#include <string>

namespace qm {

// Replaces `out` with a byte copy of `in`; true when the copy is complete.
bool copyfile(const std::string& in, const std::string& out);

void rename_files();
void update_subs_list_date();

}  // namespace qm
