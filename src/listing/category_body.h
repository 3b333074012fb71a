// One section of the list: a category, or the invalid, added or deleted subs.
#pragma once

#include <string>

namespace qm {

// A section as it is written (CR LF line ends), and the number of records it lists.
struct FormattedSection {
  std::string bytes;
  int lines = 0;
};
// Section `cat`'s text from the record table; writes nothing.
FormattedSection format_section(int cat, const std::string& desc, int infr_db, int misc_cat,
                                int mode);

// Formats section `cat` and appends it to SUBS_.LST or, in the split modes, to its group
// file; an empty section is left out of the split files.
void body(int cat, const std::string& desc, int infr_db, int misc_cat, int mode);

}  // namespace qm
