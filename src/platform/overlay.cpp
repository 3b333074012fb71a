// The dry run's overlay: the tree's changes held in memory over the real tree. A file
// taken from the real tree keeps only its name and size; its bytes are read from disk
// when needed, so holding a copy of a huge SUBS.INF costs no memory.
#include "platform/overlay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "include/ascii.h"
#include "platform/system.h"

namespace qm::platform {

namespace {

// The file `path` names in the real tree, whatever its case.
struct RealFile {
  // The path as resolve_existing finds it, set even when nothing is there.
  std::string name;
  bool exists = false;  // an entry of any kind
  bool regular = false;
  bool directory = false;
  uint64_t size = 0;
  int64_t mtime = 0;
};

RealFile real_file(const std::string& path) {
  RealFile f;
  f.name = resolve_existing(path);
  struct stat st;
  // lstat looks at the entry itself, so a symbolic link whose target is missing still counts as
  // existing while being neither regular nor a directory: current() does not take it, but
  // remove_file can delete it. For a link that leads somewhere, the second stat fills in the
  // target's kind, size and date.
  if (::lstat(f.name.c_str(), &st) != 0) return f;
  f.exists = true;
  if (S_ISLNK(st.st_mode) && ::stat(f.name.c_str(), &st) != 0) return f;
  f.regular = S_ISREG(st.st_mode);
  f.directory = S_ISDIR(st.st_mode);
  f.size = static_cast<uint64_t>(st.st_size);
  f.mtime = static_cast<int64_t>(st.st_mtime);
  return f;
}

// Files written get the system's time, as on disk; only touch_file uses the program's clock.
int64_t wall_clock() {
  return static_cast<int64_t>(std::time(nullptr));
}

std::string base_name(const std::string& path) {
  // Without a '/' rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

// While one lives, on() is false, so platform calls made inside the scope reach the real tree
// instead of coming back to this overlay. The destructor sets the flag to false rather than to
// what it was, so scopes must not be nested.
struct Overlay::Suspended {
  explicit Suspended(const Overlay* o) : overlay(const_cast<Overlay*>(o)) {
    overlay->suspended_ = true;
  }
  ~Suspended() { overlay->suspended_ = false; }
  Overlay* overlay;
};

HeldFile::HeldFile(int fd, uint64_t base_left, std::string tail)
    : fd_(fd), base_left_(base_left), tail_(std::move(tail)) {}

HeldFile::~HeldFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Gives the real file's part first, then the tail. With full reads, 10 base bytes, a buffer of 8
// and a tail of 5 come out as 8, 2, 5 and then nothing. A base chunk lies in the caller's buffer,
// a tail chunk in this object, so the latter must not outlive it.
std::string_view HeldFile::next(std::span<char> buffer, bool* failed) {
  while (fd_ >= 0 && base_left_ > 0) {
    // Never past base_left_: the real file may go on after the point where the held one was cut.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), base_left_));
    const ssize_t n = ::read(fd_, buffer.data(), want);
    if (n > 0) {
      base_left_ -= static_cast<uint64_t>(n);
      return std::string_view(buffer.data(), static_cast<size_t>(n));
    }
    if (n < 0 && errno == EINTR) continue;
    // The tail is dropped too, or its bytes would follow a gap as if they belonged there.
    if (n < 0) {
      *failed = true;
      tail_.clear();
    }
    break;
  }
  const std::string_view rest = std::string_view(tail_).substr(pos_, buffer.size());
  pos_ += rest.size();
  return rest;
}

// Counts from `offset` to the first byte outside `set`, or to the end when there is none. With
// offset 100, 20 matching base bytes left and a tail whose third byte differs, `end` is 122 and
// the result false.
bool HeldFile::rest_is_only(std::string_view set, uint64_t offset, uint64_t* end) const {
  *end = offset;
  // pread works from this position without moving it, so next() goes on where it was.
  const off_t at = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1;
  for (uint64_t left = at < 0 ? 0 : base_left_; left > 0;) {
    char buffer[4096];
    const ssize_t n =
        ::pread(fd_, buffer, static_cast<size_t>(std::min<uint64_t>(sizeof buffer, left)),
                at + static_cast<off_t>(*end - offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const size_t other = std::string_view(buffer, static_cast<size_t>(n)).find_first_not_of(set);
    if (other != std::string_view::npos) {
      *end += other;
      return false;
    }
    *end += static_cast<uint64_t>(n);
    left -= static_cast<uint64_t>(n);
  }
  // substr throws when its start lies past the end, hence the bound on pos_.
  const std::string_view rest = std::string_view(tail_).substr(std::min(pos_, tail_.size()));
  const size_t other = rest.find_first_not_of(set);
  *end += other == std::string_view::npos ? rest.size() : other;
  return other == std::string_view::npos;
}

void Overlay::start() {
  *this = Overlay();
  on_ = true;
}

void Overlay::stop() {
  // held() finds nothing from here on, but changes() walks entries_ itself and still sees
  // everything.
  on_ = false;
}

// Three answers: nullptr leaves the question to the real tree, an entry with `present` false says
// the file is deleted whatever the disk holds, and any other entry is the file.
const Overlay::Entry* Overlay::held(const std::string& path) const {
  if (!on()) return nullptr;
  auto it = entries_.find(ascii_lowered(path));
  return it == entries_.end() ? nullptr : &it->second;
}

Overlay::Entry* Overlay::current(const std::string& path) {
  const std::string key = ascii_lowered(path);
  auto it = entries_.find(key);
  // A file deleted in this run must not be looked up on disk again, or it would come back.
  if (it != entries_.end()) return it->second.present ? &it->second : nullptr;
  const RealFile real = real_file(path);
  if (!real.regular) return nullptr;
  // The new entry is the whole real file with an empty tail, which changes() does not report until
  // something about it is altered. The pointer returned stays good while other entries are added,
  // since a std::map does not move its nodes.
  Entry e;
  e.name = real.name;
  e.base = real.name;
  e.base_size = real.size;
  e.mtime = real.mtime;
  return &entries_.emplace(key, std::move(e)).first->second;
}

// A deleted entry is returned as it is, still marked absent, so the caller has to set `present` or
// replace the entry.
Overlay::Entry& Overlay::target(const std::string& path) {
  const std::string key = ascii_lowered(path);
  auto it = entries_.find(key);
  if (it != entries_.end()) return it->second;
  Entry e;
  e.name = resolve_new(path);
  return entries_.emplace(key, std::move(e)).first->second;
}

std::optional<bool> Overlay::file_exists(const std::string& path) const {
  const Entry* e = held(path);
  if (e == nullptr) return std::nullopt;
  return e->present;
}

std::optional<bool> Overlay::is_directory(const std::string& path) const {
  // Folders match by exact spelling, unlike files, which are looked up in lower case.
  if (on() && std::find(folders_.begin(), folders_.end(), path) != folders_.end()) return true;
  if (held(path) == nullptr) return std::nullopt;
  return false;  // held entries are files
}

std::optional<bool> Overlay::file_size(const std::string& path, uint64_t* size) const {
  const Entry* e = held(path);
  if (e == nullptr) return std::nullopt;
  if (e->present) *size = e->size();
  return e->present;
}

std::optional<bool> Overlay::file_date(const std::string& path, DateTime* when) const {
  const Entry* e = held(path);
  if (e == nullptr) return std::nullopt;
  if (e->present) *when = local_time(e->mtime);
  return e->present;
}

std::optional<bool> Overlay::read_file(const std::string& path, std::string* contents,
                                       std::string* error) {
  const Entry* e = held(path);
  if (e == nullptr) return std::nullopt;
  contents->clear();
  if (!e->present) {
    if (error != nullptr) *error = std::strerror(ENOENT);
    return false;
  }
  if (!e->base.empty()) {
    // The base may be a path that is itself held in another state: after A is renamed to B, B's
    // base is A and A is held as deleted, so asking through the overlay would find no file.
    Suspended real(this);
    if (!platform::read_file(e->base, contents, error)) return false;
    // A base of 100 bytes cut to 40 gives 40 here, then the tail.
    contents->resize(std::min<uint64_t>(contents->size(), e->base_size));
  }
  contents->append(e->tail);
  return true;
}

bool Overlay::open(const std::string& path, std::unique_ptr<HeldFile>* reader) {
  reader->reset();
  const Entry* e = held(path);
  if (e == nullptr) return false;
  if (!e->present) return true;
  int fd = -1;
  // When the real file cannot be opened the overlay still answers, with `reader` left at nullptr
  // as for a missing file. Without a base fd stays -1 and the reader serves the tail alone.
  if (!e->base.empty() && (fd = ::open(e->base.c_str(), O_RDONLY | O_CLOEXEC)) < 0) return true;
  *reader = std::make_unique<HeldFile>(fd, e->base_size, e->tail);
  return true;
}

std::vector<DirEntry> Overlay::find_files(const std::string& dir, std::string_view pattern) {
  std::vector<DirEntry> real;
  {
    Suspended s(this);
    real = platform::find_files(dir, pattern);
  }
  std::string where = ascii_lowered(dir);
  if (!where.empty() && where.back() != '/') where.push_back('/');
  std::vector<DirEntry> found;
  for (DirEntry& e : real) {
    // A held name hides the real entry, whether deleted or changed; the loop below adds back those
    // still present, with their held size and date.
    if (entries_.count(where + ascii_lowered(e.name)) == 0) found.push_back(std::move(e));
  }
  for (const auto& [key, e] : entries_) {
    // Only direct children: for "net/" the key "net/subs.inf" passes, "net/old/subs.inf" does not.
    if (!e.present || key.compare(0, where.size(), where) != 0 ||
        key.find('/', where.size()) != std::string::npos) {
      continue;
    }
    DirEntry entry;
    entry.name = base_name(e.name);
    if (!name_matches(pattern, entry.name)) continue;
    entry.size = e.size();
    entry.date = local_time(e.mtime);
    found.push_back(std::move(entry));
  }
  std::sort(found.begin(), found.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return found;
}

bool Overlay::write_file(const std::string& path, std::string_view data) {
  Entry& e = target(path);
  e.present = true;
  // Without a base the tail is the whole file, so nothing of the old contents shows through.
  e.base.clear();
  e.base_size = 0;
  e.tail.assign(data);
  e.mtime = wall_clock();
  return true;
}

bool Overlay::append_file(const std::string& path, std::string_view data) {
  // Only the tail grows; the real bytes are not read for it.
  if (Entry* e = current(path)) {
    e->tail.append(data);
    e->mtime = wall_clock();
    return true;
  }
  return write_file(path, data);
}

bool Overlay::copy_file(const std::string& from, const std::string& to, uint64_t length,
                        bool exact) {
  const Entry* source = current(from);
  if (source == nullptr || (exact && source->size() < length)) return false;
  // Copied by value before target() is asked, as `to` may name the same entry. The copy shares the
  // base by name, so no file data is read from disk.
  Entry copy = *source;
  // With a base of 100 and a tail of 20, a length of 60 keeps 60 base bytes and no tail, 110 keeps
  // the base and 10 of the tail, and 500 without `exact` keeps all 120.
  if (length < copy.base_size) {
    copy.base_size = length;
    copy.tail.clear();
  } else if (length - copy.base_size < copy.tail.size()) {
    copy.tail.resize(static_cast<size_t>(length - copy.base_size));
  }
  Entry& e = target(to);
  copy.name = e.name;
  copy.mtime = wall_clock();
  e = std::move(copy);
  return true;
}

bool Overlay::remove_file(const std::string& path) {
  const std::string key = ascii_lowered(path);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    const RealFile real = real_file(path);
    // Nothing to delete counts as success; a directory is refused.
    if (!real.exists) return true;
    if (real.directory) return false;
    Entry gone;
    gone.name = real.name;
    it = entries_.emplace(key, std::move(gone)).first;
  }
  // The entry stays in the map, marked absent, because erasing it would let the real file show
  // again.
  Entry& e = it->second;
  e.present = false;
  e.base.clear();
  e.base_size = 0;
  e.tail.clear();
  return true;
}

bool Overlay::rename_file(const std::string& from, const std::string& to, bool replace,
                          bool as_named) {
  const Entry* source = current(from);
  if (source == nullptr) return false;
  if (!replace) {
    const Entry* there = held(to);
    // What the run holds for `to` outweighs the disk, so a target deleted earlier is free.
    // Otherwise a real entry of any kind blocks the rename, even a directory or a dangling link.
    if (there != nullptr ? there->present : real_file(resolve_new(to)).exists) return false;
  }
  // The date moves along with the contents, whereas copy_file sets a new one.
  Entry moved = *source;
  Entry& e = target(to);
  moved.name = as_named ? to : e.name;
  e = std::move(moved);
  return remove_file(from);
}

bool Overlay::touch_file(const std::string& path, int64_t seconds) {
  Entry* e = current(path);
  if (e == nullptr) return false;
  e->mtime = seconds;
  return true;
}

bool Overlay::truncate_file(const std::string& path, uint64_t size) {
  Entry* e = current(path);
  if (e == nullptr) return false;
  // With a base of 100 and a tail of 20, size 70 shortens the base and drops the tail, 110 leaves
  // 10 tail bytes, and 130 adds 10 zero bytes.
  if (size <= e->base_size) {
    e->base_size = size;
    e->tail.clear();
  } else {
    e->tail.resize(static_cast<size_t>(size - e->base_size), '\0');
  }
  e->mtime = wall_clock();
  return true;
}

CreateResult Overlay::create_new_file(const std::string& path, std::string_view data) {
  const Entry* e = held(path);
  // On disk only the exact spelling counts as existing, while a held entry counts in any case.
  if (e != nullptr ? e->present : ::access(path.c_str(), F_OK) == 0) return CreateResult::kExists;
  Entry created;
  created.name = path;  // its exact name, as on disk
  created.tail.assign(data);
  created.mtime = wall_clock();
  // Replaces a deleted entry whole, so no state of the earlier file is left.
  entries_[ascii_lowered(path)] = std::move(created);
  return CreateResult::kCreated;
}

bool Overlay::make_directory(const std::string& path, std::string* error) {
  const Entry* e = held(path);
  const RealFile real = real_file(path);
  // A real file in the way does not matter once the run has deleted it.
  if ((e != nullptr && e->present) || (e == nullptr && real.exists && !real.directory)) {
    if (error != nullptr) *error = std::strerror(EEXIST);
    return false;
  }
  // A directory already on disk succeeds without being recorded, and one made twice is listed
  // once.
  if (!real.directory && std::find(folders_.begin(), folders_.end(), path) == folders_.end())
    folders_.push_back(path);
  return true;
}

int Overlay::run_program(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i)
    line += (i == 0 ? "" : " ") + argv[i];
  commands_.push_back(std::move(line));
  return 0;
}

std::vector<HeldChange> Overlay::changes() const {
  std::vector<HeldChange> out;
  for (const std::string& folder : folders_) {
    HeldChange c;
    c.kind = HeldChange::Kind::kMadeFolder;
    c.name = folder;
    out.push_back(std::move(c));
  }
  for (const auto& [key, e] : entries_) {
    // Compared with the disk as it is at this call, not as it was when the file was first held.
    const RealFile real = real_file(e.name);
    HeldChange c;
    c.name = e.name;
    if (!e.present) {
      // Made and deleted within the run, or already gone from disk: no difference to report.
      if (!real.exists) continue;
      c.kind = HeldChange::Kind::kDeleted;
    } else if (e.base.empty()) {
      c.kind = HeldChange::Kind::kWritten;
      c.bytes = e.tail;
    } else if (e.base == real.name && real.regular) {
      // A real file of 100 bytes held with a base of 60 and a tail of 5 is reported as appended,
      // cut, with 60 kept and the 5 bytes.
      const bool cut = e.base_size != real.size;
      if (!cut && e.tail.empty()) {
        // Taken in by current() but never altered.
        if (e.mtime == real.mtime) continue;
        c.kind = HeldChange::Kind::kDated;
      } else {
        c.kind = HeldChange::Kind::kAppended;
        c.bytes = e.tail;
        c.cut = cut;
        c.kept = e.base_size;
      }
    } else {
      // The base is another file than the one now under this name: a real file A renamed to a new
      // name B shows as B copied from A, and A deleted.
      c.kind = HeldChange::Kind::kCopied;
      c.from = e.base;
    }
    out.push_back(std::move(c));
  }
  return out;
}

Overlay& overlay() {
  static Overlay the_overlay;
  return the_overlay;
}

}  // namespace qm::platform
