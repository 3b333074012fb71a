// One section of the list: a category, or the invalid, added or deleted subs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "include/configuration.h"
#include "include/options.h"
#include "include/run_io.h"
#include "include/tables.h"
#include "listing/list_files.h"
#include "netout/messenger.h"

namespace qm {

// A section as it is written (CR LF line ends), and the number of records it lists.
struct FormattedSection {
  std::string bytes;
  int lines = 0;
};

// Section numbers of the three special sections; the categories keep their own.
inline constexpr int kInvalidSection = -1;
inline constexpr int kAddedSection = -2;
inline constexpr int kDeletedSection = -3;

// One section of the list as the run writes it: its number (a category or a special
// section), its name, and the catch-all category passed along with it.
struct ListSection {
  int cat;
  std::string_view name;
  int misc_cat;
};

// The sections of the list in their order, from /C (`misc_cat`), /G (`mode`) and CATEG.NET:
// the invalid section first under /C:-1, the added and the deleted ones unless /G leaves
// them out, the categories in CATEG.NET's order, the invalid section last under /C:0.
// The names point into `categories` and into constant text.
std::vector<ListSection> list_sections(int misc_cat, ChangeSections changes,
                                       const CategoryTable& categories);

// Writes the list's sections in their order: into SUBS_.LST or, in the split modes (/I),
// into the group files, which it numbers as it goes.
class ListSections {
 public:
  // The long-section warning goes to the own sysop through `messenger`.
  ListSections(const RunIo& io, const Options& options, const Config& config, const Tables& tables,
               Messenger* messenger, ListFiles* lists);

  // Section `cat`'s text from the first `count` records; writes nothing.
  FormattedSection format(int cat, std::string_view desc, int count, int misc_cat,
                          ChangeSections changes);
  // The records that section `cat` lists, by their index in the table, in the order of
  // their lines; writes nothing and sends nothing.
  std::vector<int> listed(int cat, int count, int misc_cat, ChangeSections changes);
  // Formats section `cat` and appends it to SUBS_.LST or, in the split modes, to its group
  // file; an empty section is left out of the split files. False when it cannot be
  // written (logged): a list with a missing section must never be published. Sections
  // bound for one file are gathered and go out in one write, when another file is
  // written, before a line is logged, and at finish().
  bool write(int cat, std::string_view desc, int count, int misc_cat, ChangeSections changes);
  // Writes what is gathered; after the last section and before anything else writes the
  // list files. False as write() is.
  bool finish();

  // The number of the group file being filled (1 until a section opens another).
  int group_number() const { return group_number_; }

 private:
  // The records that each section can list, found in one walk of the table: by category
  // number, those whose category is invalid, and the added and the deleted ones.
  struct CategoryIndex {
    static constexpr int kCategories = 256;  // a valid category is below this
    uint32_t generation = 0;
    int count = -1;
    // Category c's records are by_categ[start[c]] up to by_categ[start[c + 1]].
    std::vector<int> by_categ;
    std::array<int, kCategories + 1> start{};
    std::vector<int> invalid;
    std::vector<int> added;
    std::vector<int> deleted;
  };
  const CategoryIndex& category_index(int count);
  std::span<const int> candidates(int cat, int count, int misc_cat);
  std::string group_file(int n) const;
  std::string destination(int cat, uint64_t section_size);
  bool flush();

  RunIo io_;
  const Options& options_;
  const Config& config_;
  const Tables& tables_;
  Messenger* messenger_;
  ListFiles* lists_;
  CategoryIndex index_;
  int16_t group_number_ = 1;  // the group file being filled under /I+ and /I:n
  std::string group_path_;    // under /I+: the group file being filled, once known
  uint64_t group_size_ = 0;   // and its size with what this list put in it
  std::string pending_path_;  // the file the gathered sections go to
  std::string pending_;       // sections gathered for it, not yet written
  std::vector<int> merged_;   // the candidates of the category that takes the invalid ones
};

}  // namespace qm
