// The category table of CATEG.NET: the numbers the records are checked against and the
// sections of the list, from one reading of the file.
#pragma once

#include <string>
#include <vector>

#include "include/tables.h"
#include "platform/disk.h"

namespace qm {

// Reads CATEG.NET at `path` into `table`; a missing file is logged and leaves it empty.
// The run loads the run's table once, before anything asks it.
void load_categories(platform::FileSystem& fs, const std::string& path, CategoryTable* table);

// 1 when `cat_num` is a listed category of the run's table from 1 to the highest number,
// else 0.
int valid_cat(int cat_num);

// The list's sections of the run's table, in file order.
const std::vector<CategoryTable::Section>& category_sections();

}  // namespace qm
