// What a run knows of the directories it works in, and the case-blind names found there.
// A directory is read once, the first time a name in it is looked up, and kept true as the
// run creates, renames and deletes files there itself, so finding a name takes no system
// call. Entries that other programs add or remove meanwhile are seen only once a directory
// is read again (reread).
// Files with more than one case variant (SUBS.LST beside subs.lst, left by an earlier
// run): the variant in the directory's case is the one used all run, even once deleted;
// the others are left alone, and each is reported once when its name is first used.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace qm::platform {

// Whether there is an entry of any kind at `path`, exactly as spelt.
bool entry_exists(const std::string& path);
// Splits "a/b/NAME" into "a/b/" and "NAME" ("" and "NAME" without a slash).
void split_last(const std::string& path, std::string* dir, std::string* name);

class Directories {
 public:
  struct Entry {
    std::string name;  // as on disk
    bool directory = false;
  };
  struct Group {
    std::string chosen;
    std::vector<std::string> ignored;
    bool reported = false;
  };
  struct Dir {
    bool listed = false;  // false when it could not be read: names are looked up on disk
    std::map<std::string, std::vector<Entry>> entries;  // by folded name, in byte order
    // File names whose letters are all lower or all upper case; mixed-case names and
    // directories do not count.
    int lower_names = 0, upper_names = 0;
    std::map<std::string, Group> groups;  // by folded name; fixed at the first read
    bool lower_case() const { return lower_names > upper_names; }
  };

  // The name on disk of `path`: the exact path when it exists, else the entry that matches
  // ignoring ASCII case, component by component. Unchanged when none matches.
  std::string resolve_existing(const std::string& path);
  // The name to create `path` under: an existing case variant if there is one; else the
  // name in the directory's case.
  std::string resolve_new(const std::string& path);

  // The name on disk of the existing directory `dir` ("" or ending in '/'): `dir` when it
  // exists as spelt, else its case variant. False when there is none.
  bool find_dir(const std::string& dir, std::string* where);
  Dir& look_at(const std::string& where);
  // The names in `where` that match `pattern`, in byte order, without the variants left
  // alone and without directories.
  std::vector<std::string> matching(const std::string& where, std::string_view pattern);

  // The run made the file (or the directory) `path` (as resolved) or gave a file that name.
  void added(const std::string& path, bool directory = false);
  // The run deleted `path` (as resolved), or found it gone.
  void removed(const std::string& path);
  // Whether `path` is in a directory read whole that holds no name like it, so that
  // deleting it would only be told there is no such file.
  bool known_absent(const std::string& path);

  // Reads `dir` again at its next use; the groups of variants stay as they were chosen.
  void reread(const std::string& dir);
  std::vector<IgnoredVariant> take_ignored();

 private:
  // The entry to use for `name` in the listed directory `where`: the chosen one of a group
  // of variants, else the exact name, else the first variant in byte order.
  const std::string* lookup(const std::string& where, Dir& d, std::string_view name);
  const std::string* chosen_in(const std::string& where, Dir& d, const std::string& key);
  // The listed directory that holds `path`, or nullptr when it was not read yet (it will
  // be seen then) or could not be.
  Dir* known(const std::string& path);
  static void count(Dir* d, std::string_view name, int by);
  static void read(const std::string& where, Dir* result);

  std::map<std::string, Dir> dirs_;               // by directory as on disk ("" the current one)
  std::map<std::string, std::string> dir_names_;  // directory as given -> as on disk
  std::vector<IgnoredVariant> ignored_;
};

}  // namespace qm::platform
