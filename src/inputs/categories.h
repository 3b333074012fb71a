// The category table of CATEG.NET: the numbers the records are checked against and the
// sections of the list, from one reading of the file.
#pragma once

#include <string>
#include <vector>

#include "include/tables.h"

namespace qm {

// Reads CATEG.NET at `path` into `table`; a missing file is logged and leaves it empty.
void load_categories(const std::string& path, CategoryTable* table);

// Loads the table on the first call; 1 when `cat_num` is a listed category from 1 to
// the highest number, else 0.
int valid_cat(int cat_num);

// The list's sections in file order, loading the table if need be.
const std::vector<CategoryTable::Section>& category_sections();

}  // namespace qm
