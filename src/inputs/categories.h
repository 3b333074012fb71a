// The category table of CATEG.NET: the numbers the records are checked against and the
// sections of the list, from one reading of the file.
#pragma once

#include <vector>

#include "include/globals.h"

namespace qm {

// Loads the table on the first call; 1 when `cat_num` is a listed category from 1 to
// `hicat`, else 0.
int valid_cat(int cat_num);

// The list's sections in file order (`categ_sections`), loading the table if need be.
const std::vector<CategorySection>& category_sections();

}  // namespace qm
