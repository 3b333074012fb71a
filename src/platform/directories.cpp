// The directory knowledge of the real file system: each directory read once, its names
// found whatever their case, and kept true as the run changes it.
#include "platform/directories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "include/ascii.h"
#include "platform/dos_path.h"

namespace qm::platform {

namespace {

// `dir` is empty (the current directory) or ends in '/'.
const char* dir_for_open(const std::string& dir) {
  // opendir fails on an empty path, so the current directory has to be named.
  return dir.empty() ? "." : dir.c_str();
}

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Some file systems leave d_type as DT_UNKNOWN, and only then is the entry looked up. Links are
// not followed: a link to a directory counts as a non-directory, and so does an entry whose lookup
// fails.
bool is_non_directory(DIR* d, const struct dirent* e) {
  if (e->d_type == DT_DIR) return false;
  if (e->d_type != DT_UNKNOWN) return true;
  struct stat st;
  if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
  return !S_ISDIR(st.st_mode);
}

// -1 all letters lower case, 1 all upper case, 0 mixed or no letters.
int single_case(std::string_view name) {
  bool upper = false, lower = false;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') upper = true;
    if (c >= 'a' && c <= 'z') lower = true;
  }
  // The two flags are equal when both cases occur or no letter does: "Readme" and "123" give 0,
  // "readme" -1, "README" 1.
  return upper == lower ? 0 : (lower ? -1 : 1);
}

// The first entry of `dir` in byte order equal to `name` ignoring case; empty when none.
std::string find_variant(const std::string& dir, std::string_view name) {
  std::string variant;
  DIR* d = ::opendir(dir_for_open(dir));
  if (d == nullptr) return variant;
  bool found = false;
  while (const struct dirent* e = ::readdir(d)) {
    if (is_dot_entry(e->d_name)) continue;
    std::string_view entry(e->d_name);
    // readdir promises no order, so the smallest match is kept: of "Data" and "DATA" the result is
    // "DATA", whichever comes first.
    if (equal_ignoring_case(entry, name) && (!found || entry < variant)) {
      variant.assign(entry);
      found = true;
    }
  }
  ::closedir(d);
  return variant;
}

// Walks `path` component by component from the root (or the current directory), taking
// for each component that is not there exactly its case variant. False when some
// component has none.
bool walk_components(const std::string& path, std::string* out) {
  out->clear();
  size_t pos = 0;
  while (true) {
    size_t slash = path.find('/', pos);
    std::string_view comp(path.data() + pos,
                          (slash == std::string::npos ? path.size() : slash) - pos);
    // Empty components come from a leading, doubled or trailing slash. They are copied as they
    // are, so "/a//b/" keeps its shape.
    if (comp.empty() || comp == "." || comp == "..") {
      out->append(comp);
    } else {
      size_t base = out->size();
      out->append(comp);
      if (!entry_exists(*out)) {
        // Cut back to the parent, which is empty or ends in '/', the form find_variant needs.
        out->resize(base);
        const std::string variant = find_variant(*out, comp);
        if (variant.empty()) return false;
        out->append(variant);
      }
    }
    if (slash == std::string::npos) return true;
    out->push_back('/');
    pos = slash + 1;
  }
}

}  // namespace

// lstat looks at the entry itself, so a link whose target is gone still exists here.
bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Splits "a/b/NAME" into "a/b/" and "NAME" ("" and "NAME" without a slash).
void split_last(const std::string& path, std::string* dir, std::string* name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir->clear();
    *name = path;
  } else {
    *dir = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

std::string Directories::resolve_existing(const std::string& path) {
  if (path.empty()) return path;
  std::string dir, name;
  split_last(path, &dir, &name);
  // Such a path has no last name to look up in a listing, so the whole of it is walked instead.
  // What is not found comes back as it was given.
  if (name.empty() || name == "." || name == "..") {
    if (entry_exists(path)) return path;
    std::string walked;
    return walk_components(path, &walked) ? walked : path;
  }
  std::string where;
  if (!find_dir(dir, &where)) return path;
  Dir& d = look_at(where);
  if (!d.listed) {
    // A directory that cannot be read: only its exact names can be found.
    const std::string exact = where + name;
    return entry_exists(exact) ? exact : path;
  }
  const std::string* found = lookup(where, d, name);
  return found == nullptr ? path : where + *found;
}

std::string Directories::resolve_new(const std::string& path) {
  std::string dir, name;
  split_last(path, &dir, &name);
  if (name.empty() || name == "." || name == "..") return resolve_existing(path);
  std::string where;
  const bool dir_found = find_dir(dir, &where);
  // With no such directory on disk, the path keeps the directory as it was spelled, and the name
  // becomes upper case below.
  if (!dir_found) where = dir;
  Dir* d = dir_found ? &look_at(where) : nullptr;
  if (d != nullptr && d->listed) {
    if (const std::string* found = lookup(where, *d, name)) return where + *found;
  } else if (d != nullptr && entry_exists(where + name)) {
    return where + name;
  }
  const bool lower = d != nullptr && d->lower_case();
  for (char& c : name)
    c = lower ? ascii_lower(c) : ascii_upper(c);
  return where + name;
}

bool Directories::find_dir(const std::string& dir, std::string* where) {
  if (dir.empty()) {
    where->clear();
    return true;
  }
  if (auto it = dir_names_.find(dir); it != dir_names_.end()) {
    *where = it->second;
    return true;
  }
  // A directory that is missing now may still be made: only found ones are kept.
  if (entry_exists(dir)) {
    *where = dir;
  } else if (!walk_components(dir, where)) {
    return false;
  }
  // Maps the spelling asked for to the one on disk, so the next call with that spelling needs no
  // look at the disk.
  dir_names_.emplace(dir, *where);
  return true;
}

// Each directory is read at the first look only. A failed read is remembered too, with `listed`
// false, until reread() tries again.
Directories::Dir& Directories::look_at(const std::string& where) {
  auto [it, added] = dirs_.try_emplace(where);
  if (added) read(where, &it->second);
  return it->second;
}

const std::string* Directories::lookup(const std::string& where, Dir& d, std::string_view name) {
  const std::string key = ascii_lowered(name);
  // The chosen file of a group goes before an exact match, so asking for an ignored variant by its
  // exact name still gives the chosen one. Without a group the exact name wins, then the first in
  // byte order.
  if (const std::string* chosen = chosen_in(where, d, key)) return chosen;
  auto it = d.entries.find(key);
  if (it == d.entries.end()) return nullptr;
  for (const Entry& e : it->second) {
    if (e.name == name) return &e.name;
  }
  return &it->second.front().name;
}

std::vector<std::string> Directories::matching(const std::string& where, std::string_view pattern) {
  std::vector<std::string> names;
  Dir& d = look_at(where);
  for (const auto& [key, variants] : d.entries) {
    for (const Entry& e : variants) {
      if (e.directory || !name_matches(pattern, e.name)) continue;
      auto group = d.groups.find(key);
      // Of files that differ only in case, just the chosen one is returned, in line with lookup().
      if (group != d.groups.end() && group->second.chosen != e.name) continue;
      names.push_back(e.name);
    }
  }
  // The entries are kept by lowered name, which is not byte order: "B" sorts before "a" here.
  std::sort(names.begin(), names.end());
  return names;
}

void Directories::added(const std::string& path, bool directory) {
  Dir* d = known(path);
  if (d == nullptr) return;
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
  const std::string name = path.substr(path.rfind('/') + 1);
  std::vector<Entry>& variants = d->entries[ascii_lowered(name)];
  auto at = std::lower_bound(variants.begin(), variants.end(), name,
                             [](const Entry& e, const std::string& n) { return e.name < n; });
  // A name already there is neither inserted nor counted a second time. The insertion point keeps
  // the variants in byte order, which lookup() relies on when it takes the front one.
  if (at != variants.end() && at->name == name) return;
  variants.insert(at, Entry{name, directory});
  if (!directory) count(d, name, 1);
}

void Directories::removed(const std::string& path) {
  Dir* d = known(path);
  if (d == nullptr) return;
  const std::string name = path.substr(path.rfind('/') + 1);
  auto it = d->entries.find(ascii_lowered(name));
  if (it == d->entries.end()) return;
  std::vector<Entry>& variants = it->second;
  for (auto e = variants.begin(); e != variants.end(); ++e) {
    if (e->name != name) continue;
    if (!e->directory) count(d, name, -1);
    variants.erase(e);
    // The erase makes `e` invalid, so the loop must end here.
    break;
  }
  // An empty list must not stay: known_absent() goes by the key alone, and lookup() takes the
  // front of whatever list it finds.
  if (variants.empty()) d->entries.erase(it);
}

// True only when the directory was listed and holds the name in no case at all. False can also
// mean that nothing is known about the directory.
bool Directories::known_absent(const std::string& path) {
  Dir* d = known(path);
  return d != nullptr && d->entries.count(ascii_lowered(path.substr(path.rfind('/') + 1))) == 0;
}

void Directories::reread(const std::string& dir) {
  std::string where;
  if (!find_dir(dir, &where)) return;
  auto it = dirs_.find(where);
  // A directory not looked at yet needs nothing: look_at() will read it when it is first used.
  if (it == dirs_.end()) return;
  // The groups of the earlier reading replace those read() builds, so the chosen variants stay the
  // same and reported ones are not reported again.
  std::map<std::string, Group> groups = std::move(it->second.groups);
  it->second = Dir();
  read(where, &it->second);
  it->second.groups = std::move(groups);
}

std::vector<IgnoredVariant> Directories::take_ignored() {
  return std::exchange(ignored_, {});
}

const std::string* Directories::chosen_in(const std::string& where, Dir& d,
                                          const std::string& key) {
  auto it = d.groups.find(key);
  if (it == d.groups.end()) return nullptr;
  Group& g = it->second;
  // Ignored variants are reported at the first lookup of their name, once per group, so a group
  // nobody asks for goes unmentioned.
  if (!g.reported) {
    g.reported = true;
    for (const std::string& other : g.ignored)
      ignored_.push_back({where + other, where + g.chosen});
  }
  return &g.chosen;
}

// Looks only at what is remembered and never reads the disk. Null when the directory was not
// looked at or could not be listed, and then added() and removed() have nothing to update.
Directories::Dir* Directories::known(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string where = dir;
  if (auto named = dir_names_.find(dir); named != dir_names_.end()) where = named->second;
  auto it = dirs_.find(where);
  return it == dirs_.end() || !it->second.listed ? nullptr : &it->second;
}

void Directories::count(Dir* d, std::string_view name, int by) {
  const int kind = single_case(name);
  // The conditional picks the counter that `by` is added to; names of mixed case or without
  // letters count for neither.
  if (kind != 0) (kind < 0 ? d->lower_names : d->upper_names) += by;
}

void Directories::read(const std::string& where, Dir* result) {
  DIR* d = ::opendir(dir_for_open(where));
  // `listed` stays false here, which tells callers that the empty entries do not mean an empty
  // directory.
  if (d == nullptr) return;
  result->listed = true;
  while (const struct dirent* e = ::readdir(d)) {
    if (is_dot_entry(e->d_name)) continue;
    Entry entry{e->d_name, !is_non_directory(d, e)};
    if (!entry.directory) count(result, entry.name, 1);
    result->entries[ascii_lowered(entry.name)].push_back(std::move(entry));
  }
  ::closedir(d);
  for (auto& [key, variants] : result->entries) {
    std::sort(variants.begin(), variants.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::vector<std::string> files;
    for (const Entry& e : variants) {
      if (!e.directory) files.push_back(e.name);
    }
    // Only files compete: a directory and one file whose names differ only in case make no group.
    if (files.size() < 2) continue;
    // The directory's own case, else the first in byte order.
    std::string wanted = key;
    if (!result->lower_case()) {
      for (char& c : wanted)
        c = ascii_upper(c);
    }
    // With "BBS.LST" wanted, "BBS.LST" beats "Bbs.lst"; if only "Bbs.lst" and "bbs.lst" are there,
    // the front one, "Bbs.lst", is taken.
    auto pick = std::find(files.begin(), files.end(), wanted);
    if (pick == files.end()) pick = files.begin();
    Group g;
    g.chosen = *pick;
    files.erase(pick);
    g.ignored = std::move(files);
    result->groups.emplace(key, std::move(g));
  }
}

}  // namespace qm::platform
