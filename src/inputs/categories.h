// The category table of CATEG.NET.
#pragma once

namespace qm {

// Loads the table on the first call; 1 when `cat_num` is a listed category from 1 to
// `hicat`, else 0.
int valid_cat(int cat_num);

}  // namespace qm
