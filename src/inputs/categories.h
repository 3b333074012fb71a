// The category table of CATEG.NET: the numbers the records are checked against and the
// sections of the list, from one reading of the file.
#pragma once

#include <string>
#include <vector>

#include "include/run_io.h"
#include "include/tables.h"

namespace qm {

// Reads CATEG.NET at `path` into `table`; a missing file is logged and leaves it empty.
// False when the file is there but cannot be read as text (logged; `error` says why).
// The run loads the run's table once, before anything asks it.
bool load_categories(const RunIo& io, const std::string& path, CategoryTable* table,
                     std::string* error);

}  // namespace qm
