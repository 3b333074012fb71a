// Linux implementation of the program's file system: DOS directory strings mapped onto the
// host tree, 8.3 names found whatever their case, whole-file and text-mode access.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <utility>

#include "include/ascii.h"
#include "platform/overlay.h"
#include "platform/system.h"

namespace qm::platform {

namespace {

bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// `dir` is empty (the current directory) or ends in '/'.
const char* dir_for_open(const std::string& dir) {
  return dir.empty() ? "." : dir.c_str();
}

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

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
    if (equal_ignoring_case(entry, name) && (!found || entry < variant)) {
      variant.assign(entry);
      found = true;
    }
  }
  ::closedir(d);
  return variant;
}

bool walk_components(const std::string& path, std::string* out);
bool wildcard_match(std::string_view pattern, std::string_view name);

// What the run knows of the directories it works in. A directory is read once, the first
// time a name in it is looked up, and kept true as the program creates, renames and
// deletes files there itself, so finding a name takes no system call. Entries that other
// programs add or remove meanwhile are seen only once a directory is read again
// (reread_directory).
// Files with more than one case variant (SUBS.LST beside subs.lst, left by an earlier
// run): the variant in the directory's case is the one used all run, even once deleted;
// the others are left alone, and each is reported once when its name is first used.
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

  // The name on disk of the existing directory `dir` ("" or ending in '/'): `dir` when it
  // exists as spelt, else its case variant. False when there is none.
  bool find_dir(const std::string& dir, std::string* where) {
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
    dir_names_.emplace(dir, *where);
    return true;
  }

  Dir& look_at(const std::string& where) {
    auto [it, added] = dirs_.try_emplace(where);
    if (added) read(where, &it->second);
    return it->second;
  }

  // The entry to use for `name` in the listed directory `where`: the chosen one of a
  // group of variants, else the exact name, else the first variant in byte order.
  const std::string* lookup(const std::string& where, Dir& d, std::string_view name) {
    const std::string key = ascii_lowered(name);
    if (const std::string* chosen = chosen_in(where, d, key)) return chosen;
    auto it = d.entries.find(key);
    if (it == d.entries.end()) return nullptr;
    for (const Entry& e : it->second) {
      if (e.name == name) return &e.name;
    }
    return &it->second.front().name;
  }

  // The names in `where` that match `pattern`, in byte order, without the variants left
  // alone and without directories.
  std::vector<std::string> matching(const std::string& where, std::string_view pattern) {
    std::vector<std::string> names;
    Dir& d = look_at(where);
    for (const auto& [key, variants] : d.entries) {
      for (const Entry& e : variants) {
        if (e.directory || !wildcard_match(pattern, e.name)) continue;
        auto group = d.groups.find(key);
        if (group != d.groups.end() && group->second.chosen != e.name) continue;
        names.push_back(e.name);
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The program made the file (or the directory) `path` (as resolved) or gave a file that
  // name.
  void added(const std::string& path, bool directory = false) {
    Dir* d = known(path);
    if (d == nullptr) return;
    const std::string name = path.substr(path.rfind('/') + 1);
    std::vector<Entry>& variants = d->entries[ascii_lowered(name)];
    auto at = std::lower_bound(variants.begin(), variants.end(), name,
                               [](const Entry& e, const std::string& n) { return e.name < n; });
    if (at != variants.end() && at->name == name) return;
    variants.insert(at, Entry{name, directory});
    if (!directory) count(d, name, 1);
  }

  // The program deleted `path` (as resolved), or found it gone.
  void removed(const std::string& path) {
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
      break;
    }
    if (variants.empty()) d->entries.erase(it);
  }

  // Whether `path` is in a directory read whole that holds no name like it, so that
  // deleting it would only be told there is no such file.
  bool known_absent(const std::string& path) {
    Dir* d = known(path);
    return d != nullptr && d->entries.count(ascii_lowered(path.substr(path.rfind('/') + 1))) == 0;
  }

  // Reads `dir` again at its next use; the groups of variants stay as they were chosen.
  void reread(const std::string& dir) {
    std::string where;
    if (!find_dir(dir, &where)) return;
    auto it = dirs_.find(where);
    if (it == dirs_.end()) return;
    std::map<std::string, Group> groups = std::move(it->second.groups);
    it->second = Dir();
    read(where, &it->second);
    it->second.groups = std::move(groups);
  }

  std::vector<IgnoredVariant> take_ignored() { return std::exchange(ignored_, {}); }
  void forget() { *this = Directories(); }

 private:
  const std::string* chosen_in(const std::string& where, Dir& d, const std::string& key) {
    auto it = d.groups.find(key);
    if (it == d.groups.end()) return nullptr;
    Group& g = it->second;
    if (!g.reported) {
      g.reported = true;
      for (const std::string& other : g.ignored)
        ignored_.push_back({where + other, where + g.chosen});
    }
    return &g.chosen;
  }

  // The listed directory that holds `path`, or nullptr when it was not read yet (it will
  // be seen then) or could not be.
  Dir* known(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string where = dir;
    if (auto named = dir_names_.find(dir); named != dir_names_.end()) where = named->second;
    auto it = dirs_.find(where);
    return it == dirs_.end() || !it->second.listed ? nullptr : &it->second;
  }

  static void count(Dir* d, std::string_view name, int by) {
    const int kind = single_case(name);
    if (kind != 0) (kind < 0 ? d->lower_names : d->upper_names) += by;
  }

  static void read(const std::string& where, Dir* result) {
    DIR* d = ::opendir(dir_for_open(where));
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
      if (files.size() < 2) continue;
      // The directory's own case, else the first in byte order.
      std::string wanted = key;
      if (!result->lower_case()) {
        for (char& c : wanted)
          c = ascii_upper(c);
      }
      auto pick = std::find(files.begin(), files.end(), wanted);
      if (pick == files.end()) pick = files.begin();
      Group g;
      g.chosen = *pick;
      files.erase(pick);
      g.ignored = std::move(files);
      result->groups.emplace(key, std::move(g));
    }
  }

  std::map<std::string, Dir> dirs_;               // by directory as on disk ("" the current one)
  std::map<std::string, std::string> dir_names_;  // directory as given -> as on disk
  std::vector<IgnoredVariant> ignored_;
};

// The held append (see release_append).
struct HeldAppend {
  std::string target;  // as resolved
  int fd = -1;
  uint64_t size = 0;
};

// The write failure seam's counts (see fail_at).
struct WriteCounts {
  uint64_t ops = 0;
  uint64_t failed = 0;
  std::string first_failed_path, first_failed_reason;
  bool fail_at_set = false;
  uint64_t fail_at = 0;
};

// Everything the file system keeps between calls: the one file system of the process.
struct FileSystemState {
  Directories directories;
  HeldAppend held_append;
  WriteCounts writes;
  // Read buffers of the usual size that readers are done with, for the next ones: the
  // pages of a buffer are faulted in once, not once for every file read.
  std::vector<std::unique_ptr<char[]>> spare_buffers;
};

FileSystemState& disk_state() {
  static FileSystemState state;
  return state;
}

bool renamed(const std::string& from, const std::string& to) {
  disk_state().directories.removed(from);
  disk_state().directories.added(to);
  return true;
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
    if (comp.empty() || comp == "." || comp == "..") {
      out->append(comp);
    } else {
      size_t base = out->size();
      out->append(comp);
      if (!entry_exists(*out)) {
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

// The write failure seam: every data write is counted, and the one numbered by
// QUILMARK_FAIL_WRITE (or set_fail_write) fails.

uint64_t fail_at() {
  WriteCounts& w = disk_state().writes;
  // The variable is read at the first write, not at every one.
  if (!w.fail_at_set) {
    const char* text = get_env("QUILMARK_FAIL_WRITE");
    w.fail_at =
        text == nullptr || *text < '0' || *text > '9' ? 0 : std::strtoull(text, nullptr, 10);
    w.fail_at_set = true;
  }
  return w.fail_at;
}

// Counts one data write; true when it is the one to fail.
bool injected_failure(const char* kind, const std::string& path) {
  ++disk_state().writes.ops;
  const uint64_t n = fail_at();
  if (n == 0 || disk_state().writes.ops != n) return false;
  std::fprintf(stderr, "quilmark: injected write failure %llu: %s %s\n",
               static_cast<unsigned long long>(n), kind, path.c_str());
  return true;
}

// Counts a failed write of `path`; the first one keeps its name and errno's text.
bool counted(bool ok, const std::string& path) {
  if (ok) return true;
  if (disk_state().writes.failed++ == 0) {
    disk_state().writes.first_failed_path = path;
    disk_state().writes.first_failed_reason = std::strerror(errno);
  }
  return false;
}

// With `fail` set, the disk fills up halfway through the bytes of `pieces`. `written`,
// when given, gets the number of bytes that reached the file. The pieces go out in as
// few writes as the system takes; `pieces` is used up on the way.
bool write_all(int fd, std::span<iovec> pieces, bool fail = false, size_t* written = nullptr) {
  size_t total = 0;
  for (const iovec& piece : pieces)
    total += piece.iov_len;
  if (fail) {
    std::vector<iovec> half;
    for (size_t want = total / 2, i = 0; want > 0; ++i) {
      half.push_back({pieces[i].iov_base, std::min(want, pieces[i].iov_len)});
      want -= half.back().iov_len;
    }
    write_all(fd, half, false, written);
    errno = ENOSPC;
    return false;
  }
  size_t left = total;
  size_t at = 0;  // the first piece not yet wholly written
  while (left > 0) {
    const int count = static_cast<int>(std::min<size_t>(pieces.size() - at, IOV_MAX));
    const ssize_t n = count == 1 ? ::write(fd, pieces[at].iov_base, pieces[at].iov_len)
                                 : ::writev(fd, &pieces[at], count);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    left -= static_cast<size_t>(n);
    for (auto done = static_cast<size_t>(n); done > 0;) {
      const size_t step = std::min(done, pieces[at].iov_len);
      pieces[at].iov_base = static_cast<char*>(pieces[at].iov_base) + step;
      pieces[at].iov_len -= step;
      done -= step;
      if (pieces[at].iov_len == 0) ++at;
    }
  }
  if (written != nullptr) *written = total - left;
  return left == 0;
}

bool write_all(int fd, std::string_view data, bool fail = false, size_t* written = nullptr) {
  iovec piece{const_cast<char*>(data.data()), data.size()};
  return write_all(fd, std::span<iovec>(&piece, 1), fail, written);
}

std::vector<iovec> pieces_of(std::span<const std::string> pieces) {
  std::vector<iovec> out;
  out.reserve(pieces.size());
  for (const std::string& piece : pieces)
    out.push_back({const_cast<char*>(piece.data()), piece.size()});
  return out;
}

// Appends `pieces` to the open `fd`; on a failed or short write cuts off the part that
// reached the file, since half a record is worse than none: readers take every byte.
// The length to cut back to is taken only then, so a write that succeeds costs no stat.
bool append_whole(int fd, std::span<iovec> pieces, bool fail) {
  size_t written = 0;
  if (write_all(fd, pieces, fail, &written)) return true;
  const int saved = errno;
  struct stat st;
  if (written > 0 && ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= written) {
    while (::ftruncate(fd, st.st_size - static_cast<off_t>(written)) != 0 && errno == EINTR) {
    }
  }
  errno = saved;
  return false;
}

bool append_whole(int fd, std::string_view data, bool fail) {
  iovec piece{const_cast<char*>(data.data()), data.size()};
  return append_whole(fd, std::span<iovec>(&piece, 1), fail);
}

// The file of the last append stays open for the next append to it: a list is written a
// section at a time, and an open and a close for each cost more than the writes. Nothing
// is buffered, so every read and stat sees what was appended. It is closed before the
// program appends to another file and before it creates, removes, renames or cuts any.
// Its size is counted as it grows, so asking for it takes no system call.

// Closes the held append; a close that fails counts as a failed write of that file.
void release_append() {
  if (disk_state().held_append.fd < 0) return;
  const int rc = ::close(disk_state().held_append.fd);
  disk_state().held_append.fd = -1;
  counted(rc == 0, disk_state().held_append.target);
}

// Match of a DOS-like wildcard pattern ignoring ASCII case: '*' any run, '?' one byte.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

}  // namespace

std::string map_path(std::string_view dos_path) {
  std::string rest(dos_path);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    char var[] = "QUILMARK_DRIVE_X";
    var[sizeof(var) - 2] = static_cast<char>(rest[0] & ~0x20);
    rest.erase(0, 2);
    const char* root = get_env(var);
    if (root != nullptr && *root != '\0') {
      std::string mapped(root);
      if (!rest.empty()) {
        bool root_slash = mapped.back() == '/';
        bool rest_slash = rest.front() == '/';
        if (root_slash && rest_slash) {
          mapped.pop_back();
        } else if (!root_slash && !rest_slash) {
          mapped.push_back('/');
        }
      }
      rest = mapped + rest;
    }
  }
  return rest;
}

std::string map_dir(std::string_view dos_dir) {
  std::string dir = map_path(dos_dir);
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string resolve_existing(const std::string& path) {
  if (path.empty()) return path;
  std::string dir, name;
  split_last(path, &dir, &name);
  if (name.empty() || name == "." || name == "..") {
    if (entry_exists(path)) return path;
    std::string walked;
    return walk_components(path, &walked) ? walked : path;
  }
  std::string where;
  if (!disk_state().directories.find_dir(dir, &where)) return path;
  Directories::Dir& d = disk_state().directories.look_at(where);
  if (!d.listed) {
    // A directory that cannot be read: only its exact names can be found.
    const std::string exact = where + name;
    return entry_exists(exact) ? exact : path;
  }
  const std::string* found = disk_state().directories.lookup(where, d, name);
  return found == nullptr ? path : where + *found;
}

std::string resolve_new(const std::string& path) {
  std::string dir, name;
  split_last(path, &dir, &name);
  if (name.empty() || name == "." || name == "..") return resolve_existing(path);
  std::string where;
  const bool dir_found = disk_state().directories.find_dir(dir, &where);
  if (!dir_found) where = dir;
  Directories::Dir* d = dir_found ? &disk_state().directories.look_at(where) : nullptr;
  if (d != nullptr && d->listed) {
    if (const std::string* found = disk_state().directories.lookup(where, *d, name))
      return where + *found;
  } else if (d != nullptr && entry_exists(where + name)) {
    return where + name;
  }
  const bool lower = d != nullptr && d->lower_case();
  for (char& c : name)
    c = lower ? ascii_lower(c) : ascii_upper(c);
  return where + name;
}

std::vector<IgnoredVariant> take_ignored_variants() {
  return disk_state().directories.take_ignored();
}

void forget_case_variants() {
  release_append();
  disk_state().directories.forget();
}

void reread_directory(const std::string& dir) {
  // Other programs may have moved the held file meanwhile as well.
  release_append();
  disk_state().directories.reread(dir);
}

// A name its directory, read whole, does not hold is answered without a system call.
bool file_exists(const std::string& path) {
  if (auto held = overlay().file_exists(path)) return *held;
  const std::string target = resolve_existing(path);
  if (disk_state().directories.known_absent(target)) return false;
  struct stat st;
  return ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& given) {
  // A directory as the configuration names it ends in '/': its name is what comes before.
  const std::string path =
      given.size() > 1 && given.back() == '/' ? given.substr(0, given.size() - 1) : given;
  if (auto held = overlay().is_directory(path)) return *held;
  const std::string target = resolve_existing(path);
  if (disk_state().directories.known_absent(target)) return false;
  struct stat st;
  return ::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_file(const std::string& path, std::string* error) {
  if (overlay().on()) return overlay().remove_file(path);
  release_append();
  const std::string target = resolve_existing(path);
  if (disk_state().directories.known_absent(target)) return true;
  if (::unlink(target.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  disk_state().directories.removed(target);
  return true;
}

bool rename_file(const std::string& from, const std::string& to) {
  if (overlay().on()) return overlay().rename_file(from, to, false);
  release_append();
  std::string source = resolve_existing(from);
  std::string target = resolve_new(to);
  // Both the no-replace rename and the link refuse an existing target themselves.
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return renamed(source, target);
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  // Without an atomic no-replace rename: a hard link cannot overwrite either.
  if (::link(source.c_str(), target.c_str()) == 0) {
    if (::unlink(source.c_str()) == 0) return renamed(source, target);
    int saved = errno;
    ::unlink(target.c_str());
    errno = saved;
    return false;
  }
  if (errno == EEXIST || errno == ENOENT) return false;
  if (entry_exists(target)) return false;
  return ::rename(source.c_str(), target.c_str()) == 0 && renamed(source, target);
}

bool replace_file(const std::string& from, const std::string& to) {
  if (overlay().on()) return overlay().rename_file(from, to, true);
  release_append();
  const std::string source = resolve_existing(from), target = resolve_new(to);
  return ::rename(source.c_str(), target.c_str()) == 0 && renamed(source, target);
}

bool replace_file_as_named(const std::string& from, const std::string& to, std::string* error) {
  if (overlay().on()) return overlay().rename_file(from, to, true, true);
  release_append();
  std::string dir, name, where;
  split_last(to, &dir, &name);
  const std::string source = resolve_existing(from);
  const std::string target = disk_state().directories.find_dir(dir, &where) ? where + name : to;
  if (::rename(source.c_str(), target.c_str()) != 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  return renamed(source, target);
}

bool file_size(const std::string& path, uint64_t* size) {
  if (auto held = overlay().file_size(path, size)) return *held;
  const std::string target = resolve_existing(path);
  if (disk_state().held_append.fd >= 0 && target == disk_state().held_append.target) {
    *size = disk_state().held_append.size;
    return true;
  }
  if (disk_state().directories.known_absent(target)) return false;
  struct stat st;
  if (::stat(target.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool file_date(const std::string& path, DateTime* when) {
  if (auto held = overlay().file_date(path, when)) return *held;
  struct stat st;
  if (::stat(resolve_existing(path).c_str(), &st) != 0) return false;
  *when = local_time(static_cast<int64_t>(st.st_mtime));
  return true;
}

bool touch_file(const std::string& path, int64_t seconds) {
  if (overlay().on()) return overlay().touch_file(path, seconds);
  release_append();
  const std::string target = resolve_existing(path);
  if (injected_failure("touch", path)) {
    errno = ENOSPC;
    return counted(false, target);
  }
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return counted(::utimensat(AT_FDCWD, target.c_str(), times, 0) == 0, target);
}

std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern) {
  if (overlay().on()) return overlay().find_files(dir, pattern);
  std::vector<DirEntry> found;
  std::string given = dir, where;
  if (!given.empty() && given.back() != '/') given.push_back('/');
  if (!disk_state().directories.find_dir(given, &where)) return found;
  for (const std::string& name : disk_state().directories.matching(where, pattern)) {
    struct stat st;
    if (::stat((where + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    DirEntry entry;
    entry.name = name;
    entry.size = static_cast<uint64_t>(st.st_size);
    entry.date = local_time(static_cast<int64_t>(st.st_mtime));
    found.push_back(std::move(entry));
  }
  return found;
}

bool read_file(const std::string& path, std::string* contents, std::string* error) {
  if (auto held = overlay().read_file(path, contents, error)) return *held;
  contents->clear();
  int fd = ::open(resolve_existing(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    contents->reserve(static_cast<size_t>(st.st_size));
  }
  char buffer[65536];
  bool ok = true;
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error != nullptr) *error = std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    contents->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) contents->clear();
  return ok;
}

namespace {

bool write_pieces(const std::string& path, std::span<iovec> pieces) {
  release_append();
  const bool fail = injected_failure("write", path);
  const std::string target = resolve_new(path);
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return counted(false, target);
  disk_state().directories.added(target);
  bool ok = write_all(fd, pieces, fail);
  if (::close(fd) != 0) ok = false;
  return counted(ok, target);
}

bool append_pieces(const std::string& path, std::span<iovec> pieces) {
  const bool fail = injected_failure("append", path);
  const std::string target = resolve_new(path);
  HeldAppend& held = disk_state().held_append;
  if (held.fd < 0 || held.target != target) {
    release_append();
    const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return counted(false, target);
    disk_state().directories.added(target);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return counted(false, target);
    }
    held = HeldAppend{target, fd, static_cast<uint64_t>(st.st_size)};
  }
  size_t bytes = 0;
  for (const iovec& piece : pieces)
    bytes += piece.iov_len;
  if (!append_whole(held.fd, pieces, fail)) {
    // Cut back to where it was; closed, as after any failure.
    const int saved = errno;
    ::close(held.fd);
    held.fd = -1;
    errno = saved;
    return counted(false, target);
  }
  held.size += bytes;
  return true;
}

// The dry run's overlay holds each file as one string.
std::string joined(std::span<const std::string> pieces) {
  std::string bytes;
  for (const std::string& piece : pieces)
    bytes += piece;
  return bytes;
}

}  // namespace

bool write_file(const std::string& path, std::string_view data) {
  if (overlay().on()) return overlay().write_file(path, data);
  iovec piece{const_cast<char*>(data.data()), data.size()};
  return write_pieces(path, std::span<iovec>(&piece, 1));
}

bool write_file(const std::string& path, std::span<const std::string> pieces) {
  if (overlay().on()) return overlay().write_file(path, joined(pieces));
  std::vector<iovec> iov = pieces_of(pieces);
  return write_pieces(path, iov);
}

bool append_file(const std::string& path, std::string_view data) {
  if (overlay().on()) return overlay().append_file(path, data);
  iovec piece{const_cast<char*>(data.data()), data.size()};
  return append_pieces(path, std::span<iovec>(&piece, 1));
}

bool append_file(const std::string& path, std::span<const std::string> pieces) {
  if (overlay().on()) return overlay().append_file(path, joined(pieces));
  std::vector<iovec> iov = pieces_of(pieces);
  return append_pieces(path, iov);
}

namespace {

// The first `length` bytes of `from` into `to`; with `exact`, a source that holds fewer
// is no copy.
bool copy_bytes(const std::string& from, const std::string& to, uint64_t length, bool exact) {
  if (overlay().on()) return overlay().copy_file(from, to, length, exact);
  release_append();
  ChunkReader source;
  if (!source.open(from)) return false;
  bool fail = injected_failure("write", to);
  const std::string target = resolve_new(to);
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return counted(false, target);
  disk_state().directories.added(target);
  bool ok = true;
  uint64_t left = length;
  if (!fail) left -= source.copy_to(fd, left);
  do {
    std::string_view chunk = left == 0 ? std::string_view() : source.next();
    chunk = chunk.substr(0, static_cast<size_t>(std::min<uint64_t>(left, chunk.size())));
    ok = write_all(fd, chunk, fail);
    fail = false;
    left -= chunk.size();
    if (chunk.empty()) break;
  } while (ok);
  if (::close(fd) != 0) ok = false;
  // A source that could not be read to its end, or that is too short, is no copy, but no
  // write failed either.
  if (ok && (source.failed() || (exact && left > 0))) return false;
  return counted(ok, target);
}

}  // namespace

bool copy_file(const std::string& from, const std::string& to) {
  return copy_bytes(from, to, UINT64_MAX, false);
}

bool copy_file(const std::string& from, const std::string& to, uint64_t length) {
  return copy_bytes(from, to, length, true);
}

ChunkReader::ChunkReader(size_t buffer_size) : buffer_size_(buffer_size) {}

ChunkReader::~ChunkReader() {
  if (fd_ >= 0) ::close(fd_);
  constexpr size_t kKeptBuffers = 4;  // more than are ever open at once
  std::vector<std::unique_ptr<char[]>>& spare = disk_state().spare_buffers;
  if (buffer_ && buffer_size_ == kReadBuffer && spare.size() < kKeptBuffers)
    spare.push_back(std::move(buffer_));
}

bool ChunkReader::open(const std::string& path, std::string* error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  failed_ = false;
  failure_.clear();
  in_memory_ = false;
  bytes_read_ = 0;
  if (!buffer_) {
    std::vector<std::unique_ptr<char[]>>& spare = disk_state().spare_buffers;
    if (buffer_size_ == kReadBuffer && !spare.empty()) {
      buffer_ = std::move(spare.back());
      spare.pop_back();
    } else {
      buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size_);
    }
  }
  if (overlay().open(path, &held_)) {
    if (held_ == nullptr && error != nullptr) *error = std::strerror(ENOENT);
    return held_ != nullptr;
  }
  fd_ = ::open(resolve_existing(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0 && error != nullptr) *error = std::strerror(errno);
  return fd_ >= 0;
}

void ChunkReader::open_memory(std::string_view bytes) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  failed_ = false;
  failure_.clear();
  held_.reset();
  in_memory_ = true;
  memory_ = bytes;
  bytes_read_ = 0;
}

std::string_view ChunkReader::next() {
  std::string_view chunk;
  if (in_memory_) {
    chunk = memory_.substr(0, buffer_size_);
    memory_.remove_prefix(chunk.size());
  } else if (held_) {
    chunk = held_->next(std::span<char>(buffer_.get(), buffer_size_), &failed_);
    if (failed_ && failure_.empty()) failure_ = std::strerror(EIO);
  } else {
    while (fd_ >= 0) {
      const ssize_t n = ::read(fd_, buffer_.get(), buffer_size_);
      if (n > 0) {
        chunk = std::string_view(buffer_.get(), static_cast<size_t>(n));
        break;
      }
      if (n < 0 && errno == EINTR) continue;
      failed_ = n < 0;
      if (failed_) failure_ = std::strerror(errno);
      ::close(fd_);
      fd_ = -1;
    }
  }
  bytes_read_ += chunk.size();
  return chunk;
}

bool ChunkReader::rest_is_only(std::string_view set, uint64_t* end) {
  auto first_other = [&](std::string_view bytes) { return bytes.find_first_not_of(set); };
  if (in_memory_) {
    const size_t at = first_other(memory_);
    *end = bytes_read_ + (at == std::string_view::npos ? memory_.size() : at);
    return at == std::string_view::npos;
  }
  if (held_) return held_->rest_is_only(set, bytes_read_, end);
  *end = bytes_read_;
  if (fd_ < 0) return true;
  // Read ahead without moving the file's offset: next() goes on where it was.
  char buffer[4096];
  while (true) {
    const ssize_t n = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(*end));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;  // the end, or what cannot be read: nothing else follows
    const size_t at = first_other(std::string_view(buffer, static_cast<size_t>(n)));
    if (at != std::string_view::npos) {
      *end += at;
      return false;
    }
    *end += static_cast<uint64_t>(n);
  }
}

uint64_t ChunkReader::copy_to(int fd, uint64_t limit) {
  if (in_memory_ || held_ || fd_ < 0) return 0;
  uint64_t copied = 0;
  while (copied < limit) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(limit - copied, size_t{1} << 30));
    const ssize_t n = ::copy_file_range(fd_, nullptr, fd, nullptr, step, 0);
    if (n > 0) {
      copied += static_cast<uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  return copied;
}

CreateResult create_new_file(const std::string& given, std::string_view data) {
  if (overlay().on()) return overlay().create_new_file(given, data);
  release_append();
  // Its exact name, in its directory as that is on disk (a configured C:\BBS\NET\ may be
  // bbs/net here).
  std::string dir, name, where;
  split_last(given, &dir, &name);
  if (!disk_state().directories.find_dir(dir, &where)) where = dir;
  const std::string path = where + name;
  // The file is written under a name of its own and linked into place, so `path` never
  // exists without its contents: a process killed half-way leaves no empty file that
  // others would wait for. link(2) fails on an existing name, as O_EXCL does.
  if (::access(path.c_str(), F_OK) == 0) return CreateResult::kExists;
  const std::string temp = path + ".new";
  const bool fail = injected_failure("write", path);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    counted(false, path);
    return CreateResult::kFailed;
  }
  bool ok = write_all(fd, data, fail);
  if (::close(fd) != 0) ok = false;
  if (!counted(ok, path)) {
    ::unlink(temp.c_str());
    return CreateResult::kFailed;
  }
  const int linked = ::link(temp.c_str(), path.c_str());
  const int link_errno = errno;
  ::unlink(temp.c_str());
  if (linked == 0) {
    disk_state().directories.added(path);
    return CreateResult::kCreated;
  }
  return link_errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
}

bool truncate_file(const std::string& path, uint64_t size) {
  if (overlay().on()) return overlay().truncate_file(path, size);
  release_append();
  int rc;
  while ((rc = ::truncate(resolve_existing(path).c_str(), static_cast<off_t>(size))) != 0 &&
         errno == EINTR) {
  }
  return rc == 0;
}

namespace {

// Reads up to `size` bytes, fewer only at the end of the file; -1 on an error.
ssize_t read_fully(int fd, char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// The rest of `from` to `to`, by the kernel as far as it copies itself.
bool copy_rest(int from, int to, char* buffer, size_t size) {
  while (true) {
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  while (true) {
    const ssize_t n = read_fully(from, buffer, size);
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(to, std::string_view(buffer, static_cast<size_t>(n)))) return false;
  }
}

// The dry run's cut: the same comparison through the overlay, whose files hold the rest.
FrontCut::Result cut_held(const std::string& path, const std::string& head) {
  ChunkReader file, front;
  if (!file.open(path)) return FrontCut::Result::kUnchanged;
  if (!front.open(head)) return FrontCut::Result::kFailed;
  std::string_view f;
  uint64_t head_size = 0;
  for (std::string_view h = front.next(); !h.empty(); h = front.next()) {
    head_size += h.size();
    while (!h.empty()) {
      if (f.empty() && (f = file.next()).empty()) return FrontCut::Result::kUnchanged;
      const size_t n = std::min(f.size(), h.size());
      if (f.substr(0, n) != h.substr(0, n)) return FrontCut::Result::kUnchanged;
      f.remove_prefix(n);
      h.remove_prefix(n);
    }
  }
  std::string rest(f);
  for (std::string_view chunk = file.next(); !chunk.empty(); chunk = file.next())
    rest.append(chunk);
  if (front.failed() || file.failed()) return FrontCut::Result::kFailed;
  if (rest.empty())
    return overlay().remove_file(path) ? FrontCut::Result::kRemoved : FrontCut::Result::kFailed;
  if (head_size == 0) return FrontCut::Result::kUnchanged;
  overlay().write_file(path, rest);
  return FrontCut::Result::kCut;
}

}  // namespace

FrontCut::~FrontCut() {
  if (old_fd_ >= 0) ::close(old_fd_);
}

FrontCut::Result FrontCut::cut(const std::string& path, const std::string& head,
                               const std::string& work) {
  if (old_fd_ >= 0) ::close(old_fd_);
  old_fd_ = -1;
  if (overlay().on()) return cut_held(path, head);
  release_append();
  const std::string target = resolve_existing(path);
  if (disk_state().directories.known_absent(target)) return Result::kUnchanged;
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return Result::kUnchanged;
  // A file that cannot be read or replaced counts as one that cannot be written: the
  // update is not finished.
  const auto failed = [&](int open_fd) {
    counted(false, target);
    if (open_fd >= 0) ::close(open_fd);
    return Result::kFailed;
  };
  if (fd < 0) return failed(fd);
  const auto unchanged = [fd] {
    ::close(fd);
    return Result::kUnchanged;
  };
  ChunkReader front;
  if (!front.open(head)) return failed(fd);
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kReadBuffer);
  uint64_t head_size = 0;
  for (std::string_view h = front.next(); !h.empty(); h = front.next()) {
    head_size += h.size();
    const ssize_t n = read_fully(fd, buffer.get(), h.size());
    if (n < 0) return failed(fd);
    if (static_cast<size_t>(n) != h.size() || std::memcmp(buffer.get(), h.data(), h.size()) != 0)
      return unchanged();
  }
  if (front.failed()) return failed(fd);

  const ssize_t first = read_fully(fd, buffer.get(), kReadBuffer);
  if (first < 0) return failed(fd);
  if (first == 0) {
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) return failed(fd);
    disk_state().directories.removed(target);
  } else if (head_size == 0) {
    return unchanged();
  } else {
    // The rest is written whole under the work name, then takes the file's name in one
    // step: a reader never sees SUBS.INF missing or half made.
    const bool fail = injected_failure("write", work);
    const std::string temp = resolve_new(work);
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
      counted(false, temp);
      ::close(fd);
      return Result::kFailed;
    }
    disk_state().directories.added(temp);
    bool ok = write_all(out, std::string_view(buffer.get(), static_cast<size_t>(first)), fail) &&
              copy_rest(fd, out, buffer.get(), kReadBuffer);
    if (::close(out) != 0) ok = false;
    const auto drop_temp = [&] {
      const int saved = errno;
      ::unlink(temp.c_str());
      disk_state().directories.removed(temp);
      errno = saved;
    };
    if (!counted(ok, temp)) {
      drop_temp();
      ::close(fd);
      return Result::kFailed;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      drop_temp();
      return failed(fd);
    }
    renamed(temp, target);
  }
  old_fd_ = fd;
  path_ = path;
  return first == 0 ? Result::kRemoved : Result::kCut;
}

bool FrontCut::carry_over() {
  if (old_fd_ < 0) return true;
  char buffer[16384];
  bool ok = true;
  while (true) {
    const ssize_t n = read_fully(old_fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    ok = append_file(path_, std::string_view(buffer, static_cast<size_t>(n))) && ok;
  }
  return ok;
}

bool FrontCut::finish() {
  // A read lease is refused while any program has the file open for writing: once one is
  // had, the writers that opened the old file before the cut are done with it, and what
  // they wrote is carried over below. The lease is let go at once.
  constexpr int kWriterWaitMs = 200;
  bool ok = true;
  for (int waited = 0; old_fd_ >= 0; ++waited) {
    ok = carry_over() && ok;
    if (waited == kWriterWaitMs) break;
    if (::fcntl(old_fd_, F_SETLEASE, F_RDLCK) == 0) {
      ::fcntl(old_fd_, F_SETLEASE, F_UNLCK);
      ok = carry_over() && ok;
      break;
    }
    // Not the file's owner, or no leases on this file system: there is no telling.
    if (errno != EAGAIN) break;
    sleep_ms(1);
  }
  if (old_fd_ >= 0) ::close(old_fd_);
  old_fd_ = -1;
  return ok;
}

std::string to_dos_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  size_t pos = 0;
  for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', pos)) {
    out.append(text.data() + pos, lf - pos);
    out.append("\r\n", 2);
    pos = lf + 1;
  }
  out.append(text.data() + pos, text.size() - pos);
  return out;
}

std::string crlf_line_ends(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out.push_back('\r');
    out.push_back(bytes[i]);
  }
  return out;
}

namespace {

constexpr char kCtrlZ = '\x1a';
// The bytes that may follow a DOS end-of-file mark.
constexpr std::string_view kEndMarkBytes = "\x1a\r\n";

// The first of `bytes` from which on only end-mark bytes follow, at a Ctrl-Z; the size of
// `bytes` when there is no such mark.
size_t end_mark(std::string_view bytes) {
  const size_t last_text = bytes.find_last_not_of(kEndMarkBytes);
  const size_t tail = last_text == std::string_view::npos ? 0 : last_text + 1;
  const size_t z = bytes.find(kCtrlZ, tail);
  return z == std::string_view::npos ? bytes.size() : z;
}

}  // namespace

std::vector<TextLine> split_dos_text(std::string_view whole) {
  std::vector<TextLine> lines;
  std::string kept;
  std::string_view bytes = whole.substr(0, end_mark(whole));
  if (bytes.find(kCtrlZ) != std::string_view::npos) {
    kept.assign(bytes);
    std::erase(kept, kCtrlZ);
    bytes = kept;
  }
  lines.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    TextLine line;
    if (lf == std::string_view::npos) {
      line.text.assign(bytes.substr(pos));
      lines.push_back(std::move(line));
      break;
    }
    size_t stop = (lf > pos && bytes[lf - 1] == '\r') ? lf - 1 : lf;
    line.text.assign(bytes.substr(pos, stop - pos));
    line.ended = true;
    lines.push_back(std::move(line));
    pos = lf + 1;
  }
  return lines;
}

size_t bom_length(std::string_view bytes) {
  return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

bool wide_text_mark(std::string_view bytes) {
  // UTF-32 little-endian starts as UTF-16 little-endian does.
  const std::string_view two = bytes.substr(0, 2);
  return two == "\xFF\xFE" || two == "\xFE\xFF" ||
         bytes.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4);
}

void TextShape::feed(std::string_view bytes) {
  if (!started_ && !bytes.empty()) {
    started_ = true;
    if (wide_text_mark(bytes)) wide_ = true;
  }
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    const std::string_view line = bytes.substr(0, lf);
    open_line_nul_ = open_line_nul_ || line.find('\0') != std::string_view::npos;
    if (lf == std::string_view::npos) {
      open_line_ = true;
      return;
    }
    add_line(open_line_nul_);
    open_line_ = false;
    open_line_nul_ = false;
    bytes.remove_prefix(lf + 1);
  }
}

void TextShape::add_line(bool has_nul) {
  ++lines_;
  if (has_nul) ++nul_lines_;
}

std::string TextShape::not_text_reason() const {
  if (wide_) return "it starts with a UTF-16 or UTF-32 byte-order mark";
  const int lines = lines_ + (open_line_ ? 1 : 0);
  const int nul_lines = nul_lines_ + (open_line_ && open_line_nul_ ? 1 : 0);
  if (nul_lines * 2 <= lines) return "";
  return std::to_string(nul_lines) + " of its " + std::to_string(lines) + " lines hold NUL bytes";
}

bool TextLineReader::open(const std::string& path, std::string* error) {
  restart();
  return file_.open(path, error);
}

void TextLineReader::open_memory(std::string_view bytes) {
  restart();
  file_.open_memory(bytes);
}

void TextLineReader::restart() {
  data_ = {};
  started_ = false;
  done_ = false;
  chunk_has_nul_ = false;
  ended_by_mark_ = false;
  mark_end_ = 0;
  stray_before_ = 0;
  lines_ = 0;
  shape_ = TextShape();
  stray_ctrl_z_ = 0;
  first_stray_line_ = 0;
}

bool TextLineReader::refill() {
  while (!done_) {
    data_ = file_.next();
    if (data_.empty()) {
      done_ = true;
      break;
    }
    uint64_t base = file_.bytes_read() - data_.size();
    if (!started_) {
      started_ = true;
      // The start of the text: whatever only a file's first bytes may hold is met here.
      if (wide_text_mark(data_)) {
        shape_.set_wide();
        done_ = true;
        break;
      }
      const size_t bom = bom_length(data_);
      data_.remove_prefix(bom);
      base += bom;
    }
    chunk_has_nul_ = std::memchr(data_.data(), '\0', data_.size()) != nullptr;
    if (std::memchr(data_.data(), kCtrlZ, data_.size()) != nullptr) filter_ctrl_z(base);
    if (!data_.empty()) return true;
  }
  data_ = {};
  return false;
}

void TextLineReader::filter_ctrl_z(uint64_t base) {
  const std::string_view chunk = data_;
  // A Ctrl-Z before the chunk's last text byte is followed by text. One in the chunk's
  // tail of end-mark bytes is the mark when the rest of the file holds only such bytes;
  // what the look ahead finds holds for the Ctrl-Z bytes of later chunks too.
  size_t cut = chunk.size();
  const size_t mark = end_mark(chunk);
  if (mark < chunk.size() && base + mark >= stray_before_) {
    uint64_t end = 0;
    if (file_.rest_is_only(kEndMarkBytes, &end)) {
      cut = mark;
      ended_by_mark_ = true;
      mark_end_ = end;
      done_ = true;
    } else {
      stray_before_ = end;
    }
  }
  filtered_.clear();
  for (size_t pos = 0; pos < cut;) {
    const size_t z = std::min(chunk.find(kCtrlZ, pos), cut);
    filtered_.append(chunk.substr(pos, z - pos));
    if (z < cut && stray_ctrl_z_++ == 0) {
      // The line the Ctrl-Z is in: the one after those handed out, which a line spanning
      // chunks is still part of, plus the line ends before it in this chunk.
      const std::string_view before = chunk.substr(0, z);
      first_stray_line_ =
          lines_ + 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    }
    pos = z + 1;
  }
  data_ = filtered_;
}

void TextLineReader::count_line(const TextLineView& line, bool spanned) {
  ++lines_;
  shape_.add_line((chunk_has_nul_ || spanned) &&
                  std::memchr(line.text.data(), '\0', line.text.size()) != nullptr);
}

bool TextLineReader::next(TextLineView* line) {
  if (data_.empty() && !refill()) {
    if (!next_spanning(line)) return false;
    count_line(*line, true);
    return true;
  }
  // Most lines end in the chunk they start in: they are handed out where they lie.
  const char* begin = data_.data();
  const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', data_.size()));
  if (lf == nullptr) {
    if (!next_spanning(line)) return false;
    count_line(*line, true);
    return true;
  }
  data_ = std::string_view(lf + 1, static_cast<size_t>(data_.data() + data_.size() - lf - 1));
  size_t length = static_cast<size_t>(lf - begin);
  if (length > 0 && begin[length - 1] == '\r') --length;
  line->ended = true;
  line->cut = length > keep_;
  line->text = std::string_view(begin, std::min(length, keep_));
  count_line(*line, false);
  return true;
}

bool TextLineReader::next_spanning(TextLineView* line) {
  std::string& text = spanning_;
  text.clear();
  line->ended = false;
  line->cut = false;
  uint64_t length = 0;  // of the whole line so far, a CR that may end it included
  bool last_cr = false;
  while (!data_.empty() || refill()) {
    const size_t lf = data_.find('\n');
    const std::string_view piece = data_.substr(0, lf);
    if (text.size() < keep_) text.append(piece.substr(0, keep_ - text.size()));
    length += piece.size();
    if (!piece.empty()) last_cr = piece.back() == '\r';
    if (lf == std::string_view::npos) {
      data_ = {};
      continue;
    }
    data_.remove_prefix(lf + 1);
    // The CR of a CR LF may lie in the previous chunk, or in the part passed over.
    if (last_cr) {
      --length;
      if (text.size() > length) text.pop_back();
    }
    line->text = text;
    line->ended = true;
    line->cut = length > keep_;
    return true;
  }
  line->text = text;
  line->cut = length > keep_;
  return length > 0;
}

bool TextLineReader::next(TextLine* line) {
  TextLineView view;
  const bool more = next(&view);
  line->text.assign(view.text);
  line->ended = view.ended;
  line->cut = view.cut;
  return more;
}

AppendStream::~AppendStream() {
  close();
}

bool AppendStream::open(const std::string& path, std::string* error) {
  close();
  path_ = path;
  held_ = overlay().on();
  if (held_) return true;
  const std::string target = resolve_new(path);
  fd_ = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  disk_state().directories.added(target);
  return true;
}

bool AppendStream::write(std::string_view data) {
  if (held_) return overlay().append_file(path_, data);
  if (fd_ < 0) return false;
  return counted(append_whole(fd_, data, injected_failure("append", path_)), path_);
}

AppendStream::Lock AppendStream::try_lock() {
  if (held_) return Lock::kFailed;  // a dry run takes no lock: it changes nothing
  if (fd_ < 0) return Lock::kFailed;
  int rc;
  while ((rc = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc == 0) return Lock::kTaken;
  return errno == EWOULDBLOCK ? Lock::kBusy : Lock::kFailed;
}

void AppendStream::close() {
  held_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void set_fail_write(uint64_t n) {
  disk_state().writes.fail_at = n;
  disk_state().writes.fail_at_set = true;
  disk_state().writes.ops = 0;
}

void clear_fail_write() {
  disk_state().writes.fail_at_set = false;
  disk_state().writes.ops = 0;
}

uint64_t failed_writes() {
  return disk_state().writes.failed;
}

bool first_failed_write(std::string* path, std::string* reason) {
  if (disk_state().writes.failed == 0) return false;
  *path = disk_state().writes.first_failed_path;
  *reason = disk_state().writes.first_failed_reason;
  return true;
}

bool name_matches(std::string_view pattern, std::string_view name) {
  return wildcard_match(pattern, name);
}

std::vector<int> numbered_files(const std::string& dir, std::string_view stem, int highest) {
  std::vector<int> numbers;
  for (const DirEntry& e : find_files(dir, std::string(stem) + "*")) {
    const std::string_view digits = std::string_view(e.name).substr(stem.size());
    if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      continue;
    }
    const int n = std::stoi(std::string(digits));
    if (n <= highest) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

bool make_directory(const std::string& path, std::string* error) {
  if (overlay().on()) return overlay().make_directory(path, error);
  if (::mkdir(path.c_str(), 0777) == 0) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
      trimmed.pop_back();
    disk_state().directories.added(trimmed, true);
    return true;
  }
  const int saved = errno;
  if (saved == EEXIST && is_directory(path)) return true;
  if (error != nullptr) *error = std::strerror(saved);
  return false;
}

}  // namespace qm::platform
