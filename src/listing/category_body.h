// One section of the list: a category, or the invalid, added or deleted subs.
#pragma once

#include <string>

namespace qm {

void body(int cat, const std::string& desc, int infr_db, int misc_cat, int mode);

}  // namespace qm
