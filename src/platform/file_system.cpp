// Linux implementation of the program's file system: DOS directory strings mapped onto the
// host tree, 8.3 names found whatever their case, whole-file and text-mode access.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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

// What one scan of a directory tells about a name to be found or created there.
struct DirScan {
  bool opened = false;
  std::string variant;  // the first entry in byte order equal to the name ignoring case
  // File names whose letters are all lower or all upper case; mixed-case names and
  // directories do not count.
  int lower_names = 0, upper_names = 0;
  bool lower_case() const { return lower_names > upper_names; }
};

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

void count_case(DIR* d, const struct dirent* e, DirScan* scan) {
  const int kind = single_case(e->d_name);
  if (kind == 0 || !is_non_directory(d, e)) return;
  ++(kind < 0 ? scan->lower_names : scan->upper_names);
}

DirScan scan_dir(const std::string& dir, std::string_view name, bool want_case_habit) {
  DirScan scan;
  DIR* d = ::opendir(dir_for_open(dir));
  if (d == nullptr) return scan;
  scan.opened = true;
  bool found = false;
  while (const struct dirent* e = ::readdir(d)) {
    if (is_dot_entry(e->d_name)) continue;
    std::string_view entry(e->d_name);
    if (equal_ignoring_case(entry, name) && (!found || entry < scan.variant)) {
      scan.variant.assign(entry);
      found = true;
    }
    if (want_case_habit) count_case(d, e, &scan);
  }
  ::closedir(d);
  return scan;
}

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    c = ascii_lower(c);
  return out;
}

// Files that have more than one case variant in their directory (SUBS.LST beside subs.lst,
// left by an earlier run). The variant in the directory's case is the one used all run;
// the others are left alone, and each is reported once when its name is first used. A
// directory is looked at once, the first time a name in it is resolved.
class CaseVariants {
 public:
  // The variant to use for `name` in `dir`, or nullptr when it has no second variant.
  const std::string* chosen(const std::string& dir, std::string_view name) {
    Dir& d = look_at(dir);
    if (d.groups.empty()) return nullptr;
    auto it = d.groups.find(folded(name));
    if (it == d.groups.end()) return nullptr;
    Group& g = it->second;
    if (!g.reported) {
      g.reported = true;
      for (const std::string& other : g.ignored)
        ignored_.push_back({dir + other, dir + g.chosen});
    }
    return &g.chosen;
  }

  bool is_ignored(const std::string& dir, std::string_view name) {
    Dir& d = look_at(dir);
    if (d.groups.empty()) return false;
    auto it = d.groups.find(folded(name));
    return it != d.groups.end() && it->second.chosen != name;
  }

  std::vector<IgnoredVariant> take_ignored() { return std::exchange(ignored_, {}); }
  void forget() { *this = CaseVariants(); }

 private:
  struct Group {
    std::string chosen;
    std::vector<std::string> ignored;
    bool reported = false;
  };
  struct Dir {
    std::map<std::string, Group> groups;  // by folded name; only names with variants
  };

  Dir& look_at(const std::string& dir) {
    auto [it, added] = dirs_.try_emplace(dir);
    if (added) it->second = scan(dir);
    return it->second;
  }

  static Dir scan(const std::string& dir) {
    Dir result;
    DIR* d = ::opendir(dir_for_open(dir));
    if (d == nullptr) return result;
    DirScan habit;
    std::map<std::string, std::vector<std::string>> names;
    while (const struct dirent* e = ::readdir(d)) {
      if (is_dot_entry(e->d_name) || !is_non_directory(d, e)) continue;
      count_case(d, e, &habit);
      names[folded(e->d_name)].emplace_back(e->d_name);
    }
    ::closedir(d);
    for (auto& [key, variants] : names) {
      if (variants.size() < 2) continue;
      std::sort(variants.begin(), variants.end());
      // The directory's own case, else the first in byte order.
      std::string wanted = key;
      if (!habit.lower_case()) {
        for (char& c : wanted)
          c = ascii_upper(c);
      }
      auto pick = std::find(variants.begin(), variants.end(), wanted);
      if (pick == variants.end()) pick = variants.begin();
      Group g;
      g.chosen = *pick;
      variants.erase(pick);
      g.ignored = std::move(variants);
      result.groups.emplace(key, std::move(g));
    }
    return result;
  }

  std::map<std::string, Dir> dirs_;  // by directory as resolved ("" the current one)
  std::vector<IgnoredVariant> ignored_;
};

CaseVariants g_case_variants;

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
        DirScan scan = scan_dir(*out, comp, false);
        if (scan.variant.empty()) return false;
        out->append(scan.variant);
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
uint64_t g_write_ops = 0;
uint64_t g_failed_writes = 0;
std::string g_first_failed_path, g_first_failed_reason;
bool g_fail_at_set = false;
uint64_t g_fail_at = 0;

uint64_t fail_at() {
  if (g_fail_at_set) return g_fail_at;
  const char* text = get_env("QUILMARK_FAIL_WRITE");
  if (text == nullptr || *text < '0' || *text > '9') return 0;
  return std::strtoull(text, nullptr, 10);
}

// Counts one data write; true when it is the one to fail.
bool injected_failure(const char* kind, const std::string& path) {
  ++g_write_ops;
  const uint64_t n = fail_at();
  if (n == 0 || g_write_ops != n) return false;
  std::fprintf(stderr, "quilmark: injected write failure %llu: %s %s\n",
               static_cast<unsigned long long>(n), kind, path.c_str());
  return true;
}

// Counts a failed write of `path`; the first one keeps its name and errno's text.
bool counted(bool ok, const std::string& path) {
  if (ok) return true;
  if (g_failed_writes++ == 0) {
    g_first_failed_path = path;
    g_first_failed_reason = std::strerror(errno);
  }
  return false;
}

// With `fail` set, the disk fills up halfway through `data`.
bool write_all(int fd, std::string_view data, bool fail = false) {
  if (fail) {
    write_all(fd, data.substr(0, data.size() / 2));
    errno = ENOSPC;
    return false;
  }
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Appends `data` to the open `fd`; on a failed or short write cuts the file back to the
// length it had, since half a record is worse than none: readers take every byte.
bool append_whole(int fd, std::string_view data, bool fail) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (write_all(fd, data, fail)) return true;
  const int saved = errno;
  while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
  }
  errno = saved;
  return false;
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
  const bool special = name.empty() || name == "." || name == "..";
  if (entry_exists(path)) {
    const std::string* chosen = special ? nullptr : g_case_variants.chosen(dir, name);
    return chosen == nullptr ? path : dir + *chosen;
  }
  // Usually only the file name differs in case: one scan of its directory settles it.
  if (!special && (dir.empty() || entry_exists(dir))) {
    if (const std::string* chosen = g_case_variants.chosen(dir, name)) return dir + *chosen;
    DirScan scan = scan_dir(dir, name, false);
    return scan.variant.empty() ? path : dir + scan.variant;
  }
  std::string walked;
  if (!walk_components(path, &walked)) return path;
  if (special) return walked;
  split_last(walked, &dir, &name);
  const std::string* chosen = g_case_variants.chosen(dir, name);
  return chosen == nullptr ? walked : dir + *chosen;
}

std::string resolve_new(const std::string& path) {
  std::string dir, name;
  split_last(path, &dir, &name);
  if (name.empty() || name == "." || name == "..") return resolve_existing(path);
  // Most files written already exist under their exact name: one look settles it.
  const bool exists = entry_exists(path);
  if (!exists && !dir.empty()) dir = resolve_existing(dir);
  if (const std::string* chosen = g_case_variants.chosen(dir, name)) return dir + *chosen;
  if (exists) return path;
  std::string exact = dir + name;
  if (entry_exists(exact)) return exact;
  DirScan scan = scan_dir(dir, name, true);
  if (!scan.variant.empty()) return dir + scan.variant;
  for (char& c : name)
    c = scan.lower_case() ? ascii_lower(c) : ascii_upper(c);
  return dir + name;
}

std::vector<IgnoredVariant> take_ignored_variants() {
  return g_case_variants.take_ignored();
}

void forget_case_variants() {
  g_case_variants.forget();
}

bool file_exists(const std::string& path) {
  if (auto held = overlay().file_exists(path)) return *held;
  struct stat st;
  return ::stat(resolve_existing(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& path) {
  if (auto held = overlay().is_directory(path)) return *held;
  struct stat st;
  return ::stat(resolve_existing(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_file(const std::string& path) {
  if (overlay().on()) return overlay().remove_file(path);
  if (::unlink(resolve_existing(path).c_str()) == 0) return true;
  return errno == ENOENT || errno == ENOTDIR;
}

bool rename_file(const std::string& from, const std::string& to) {
  if (overlay().on()) return overlay().rename_file(from, to, false);
  std::string source = resolve_existing(from);
  std::string target = resolve_new(to);
  if (entry_exists(target)) return false;
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  // Without an atomic no-replace rename: a hard link cannot overwrite either.
  if (::link(source.c_str(), target.c_str()) == 0) {
    if (::unlink(source.c_str()) == 0) return true;
    int saved = errno;
    ::unlink(target.c_str());
    errno = saved;
    return false;
  }
  if (errno == EEXIST || errno == ENOENT) return false;
  if (entry_exists(target)) return false;
  return ::rename(source.c_str(), target.c_str()) == 0;
}

bool replace_file(const std::string& from, const std::string& to) {
  if (overlay().on()) return overlay().rename_file(from, to, true);
  return ::rename(resolve_existing(from).c_str(), resolve_new(to).c_str()) == 0;
}

bool file_size(const std::string& path, uint64_t* size) {
  if (auto held = overlay().file_size(path, size)) return *held;
  struct stat st;
  if (::stat(resolve_existing(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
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

bool touch_file(const std::string& path) {
  if (overlay().on()) return overlay().touch_file(path);
  const std::string target = resolve_existing(path);
  if (injected_failure("touch", path)) {
    errno = ENOSPC;
    return counted(false, target);
  }
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(now());
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return counted(::utimensat(AT_FDCWD, target.c_str(), times, 0) == 0, target);
}

std::vector<DirEntry> find_files(const std::string& dir, std::string_view pattern) {
  if (overlay().on()) return overlay().find_files(dir, pattern);
  std::vector<DirEntry> found;
  std::string where = dir.empty() ? dir : resolve_existing(dir);
  if (!where.empty() && where.back() != '/') where.push_back('/');
  DIR* d = ::opendir(dir_for_open(where));
  if (d == nullptr) return found;
  while (const struct dirent* e = ::readdir(d)) {
    if (is_dot_entry(e->d_name) || !wildcard_match(pattern, e->d_name)) continue;
    if (g_case_variants.is_ignored(where, e->d_name)) continue;
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    DirEntry entry;
    entry.name = e->d_name;
    entry.size = static_cast<uint64_t>(st.st_size);
    entry.date = local_time(static_cast<int64_t>(st.st_mtime));
    found.push_back(std::move(entry));
  }
  ::closedir(d);
  std::sort(found.begin(), found.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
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

bool write_file(const std::string& path, std::string_view data) {
  if (overlay().on()) return overlay().write_file(path, data);
  const bool fail = injected_failure("write", path);
  const std::string target = resolve_new(path);
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return counted(false, target);
  bool ok = write_all(fd, data, fail);
  if (::close(fd) != 0) ok = false;
  return counted(ok, target);
}

bool append_file(const std::string& path, std::string_view data) {
  if (overlay().on()) return overlay().append_file(path, data);
  const bool fail = injected_failure("append", path);
  const std::string target = resolve_new(path);
  int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return counted(false, target);
  bool ok = append_whole(fd, data, fail);
  if (::close(fd) != 0) ok = false;
  return counted(ok, target);
}

bool copy_file(const std::string& from, const std::string& to) {
  if (overlay().on()) return overlay().copy_file(from, to);
  ChunkReader source;
  if (!source.open(from)) return false;
  bool fail = injected_failure("write", to);
  const std::string target = resolve_new(to);
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return counted(false, target);
  bool ok = true;
  do {
    const std::string_view chunk = source.next();
    ok = write_all(fd, chunk, fail);
    fail = false;
    if (chunk.empty()) break;
  } while (ok);
  if (::close(fd) != 0) ok = false;
  // A source that could not be read to its end is no copy, but no write failed either.
  if (ok && source.failed()) return false;
  return counted(ok, target);
}

bool same_contents(const std::string& a, const std::string& b) {
  ChunkReader left, right;
  if (!left.open(a) || !right.open(b)) return false;
  std::string_view l, r;
  while (true) {
    if (l.empty()) l = left.next();
    if (r.empty()) r = right.next();
    if (l.empty() || r.empty()) break;
    const size_t n = std::min(l.size(), r.size());
    if (l.substr(0, n) != r.substr(0, n)) return false;
    l.remove_prefix(n);
    r.remove_prefix(n);
  }
  return l.empty() && r.empty() && !left.failed() && !right.failed();
}

ChunkReader::ChunkReader(size_t buffer_size) : buffer_(buffer_size) {}

ChunkReader::~ChunkReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool ChunkReader::open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  failed_ = false;
  if (overlay().open(path, &held_)) return held_ != nullptr;
  fd_ = ::open(resolve_existing(path).c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ >= 0;
}

std::string_view ChunkReader::next() {
  if (held_) return held_->next(buffer_, &failed_);
  while (fd_ >= 0) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) return std::string_view(buffer_.data(), static_cast<size_t>(n));
    if (n < 0 && errno == EINTR) continue;
    failed_ = n < 0;
    ::close(fd_);
    fd_ = -1;
  }
  return {};
}

CreateResult create_new_file(const std::string& path, std::string_view data) {
  if (overlay().on()) return overlay().create_new_file(path, data);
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
  if (linked == 0) return CreateResult::kCreated;
  return link_errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
}

bool truncate_file(const std::string& path, uint64_t size) {
  if (overlay().on()) return overlay().truncate_file(path, size);
  int rc;
  while ((rc = ::truncate(resolve_existing(path).c_str(), static_cast<off_t>(size))) != 0 &&
         errno == EINTR) {
  }
  return rc == 0;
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

std::vector<TextLine> split_dos_text(std::string_view bytes) {
  std::vector<TextLine> lines;
  size_t end = bytes.find('\x1a');
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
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

bool read_text_file(const std::string& path, std::string* contents) {
  if (!read_file(path, contents)) return false;
  contents->erase(0, bom_length(*contents));
  return true;
}

bool TextLineReader::open(const std::string& path) {
  data_ = {};
  started_ = false;
  done_ = false;
  return file_.open(path);
}

bool TextLineReader::refill() {
  if (done_) return false;
  data_ = file_.next();
  if (!started_) {
    started_ = true;
    // The start of the text: whatever only a file's first bytes may hold is met here.
    const size_t bom = bom_length(data_);
    data_.remove_prefix(bom);
    if (bom > 0 && data_.empty()) data_ = file_.next();
  }
  if (const size_t z = data_.find('\x1a'); z != std::string_view::npos) {
    data_ = data_.substr(0, z);
    done_ = true;
  } else if (data_.empty()) {
    done_ = true;
  }
  return !data_.empty();
}

bool TextLineReader::next(TextLine* line) {
  line->text.clear();
  line->ended = false;
  line->cut = false;
  uint64_t length = 0;  // of the whole line so far, a CR that may end it included
  bool last_cr = false;
  while (!data_.empty() || refill()) {
    const size_t lf = data_.find('\n');
    const std::string_view piece = data_.substr(0, lf);
    if (line->text.size() < keep_) {
      line->text.append(piece.substr(0, keep_ - line->text.size()));
    }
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
      if (line->text.size() > length) line->text.pop_back();
    }
    line->ended = true;
    line->cut = length > keep_;
    return true;
  }
  line->cut = length > keep_;
  return length > 0;
}

bool append_text(const std::string& path, std::string_view text) {
  return append_file(path, to_dos_text(text));
}

AppendStream::~AppendStream() {
  close();
}

bool AppendStream::open(const std::string& path, std::string* error) {
  close();
  path_ = path;
  held_ = overlay().on();
  if (held_) return true;
  fd_ = ::open(resolve_new(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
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
  g_fail_at = n;
  g_fail_at_set = true;
  g_write_ops = 0;
}

void clear_fail_write() {
  g_fail_at_set = false;
  g_write_ops = 0;
}

uint64_t failed_writes() {
  return g_failed_writes;
}

bool first_failed_write(std::string* path, std::string* reason) {
  if (g_failed_writes == 0) return false;
  *path = g_first_failed_path;
  *reason = g_first_failed_reason;
  return true;
}

bool name_matches(std::string_view pattern, std::string_view name) {
  return wildcard_match(pattern, name);
}

bool make_directory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && is_directory(path));
}

}  // namespace qm::platform
