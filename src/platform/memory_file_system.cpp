// The in-memory file system: files by case-folded path, read through the same line reader
// as the real ones.
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "include/ascii.h"
#include "platform/chunk_reader.h"
#include "platform/dos_path.h"
#include "platform/system.h"

namespace qm::platform {

// Holds every file as an entry of one ordered map, keyed by lowered path and carrying its
// spelling, bytes, date and readable flag. Operations that may create a file go through made() or
// the same try_emplace step, so an existing entry keeps its spelling; lookups go through find(),
// which returns a pointer into the map that is good until that entry is erased. Chunk readers work
// on their own copy of the bytes, while appenders and cuts hold a pointer to this object and look
// their paths up at each call, so it must outlive them. Directories are either recorded by
// make_directory() or implied by the files below them.
void MemoryFileSystem::put(const std::string& path, std::string_view bytes, DateTime date) {
  auto [it, added] = files_.try_emplace(ascii_lowered(path));
  if (added) it->second.path = path;
  it->second.bytes.assign(bytes);
  it->second.date = date;
}

void MemoryFileSystem::remove(const std::string& path) {
  files_.erase(ascii_lowered(path));
}

// The flag belongs to the entry: put() and the writes leave it alone and a move carries it along,
// so only erasing the file and making it anew clears it. A missing path is ignored.
void MemoryFileSystem::make_unreadable(const std::string& path) {
  if (auto it = files_.find(std::string_view(path)); it != files_.end())
    it->second.readable = false;
}

// Both sides are folded, so lookups can pass a path in any case without building a lowered string.
// The unsigned comparison gives bytes from 0x80 up one fixed place, after ASCII.
bool MemoryFileSystem::LowerLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(ascii_lower(x)) < static_cast<unsigned char>(ascii_lower(y));
  });
}

const MemoryFileSystem::File* MemoryFileSystem::find(const std::string& path) const {
  const auto it = files_.find(std::string_view(path));
  return it == files_.end() ? nullptr : &it->second;
}

const std::string* MemoryFileSystem::contents(const std::string& path) const {
  const File* f = find(path);
  return f == nullptr ? nullptr : &f->bytes;
}

bool MemoryFileSystem::read_file(const std::string& path, std::string* contents,
                                 std::string* error) {
  // Cleared before the lookup, so a failed read leaves an empty string and not the caller's former
  // text.
  contents->clear();
  const File* f = find(path);
  if (f == nullptr || !f->readable) {
    if (error != nullptr) *error = f == nullptr ? "No such file or directory" : "Permission denied";
    return false;
  }
  contents->assign(f->bytes);
  return true;
}

namespace {

// Owns its bytes, so a file that is rewritten or removed while a reader is on it does not change
// what the reader gets.
class MemorySource : public ChunkSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string_view next(size_t limit, std::string*) override {
    // `pos_` never passes the size, so substr cannot throw; at the end it yields an empty chunk.
    const std::string_view chunk = std::string_view(bytes_).substr(pos_, limit);
    pos_ += chunk.size();
    return chunk;
  }
  // Offsets count from the start of the file and `pos_` is not moved. With the bytes "AB  C", a
  // set of one space and offset 2, an `up_to` of 4 gives true and `*end` 4; an `up_to` of 5 gives
  // false, with `*end` again 4, the place of the "C".
  bool rest_is_only(std::string_view set, uint64_t offset, uint64_t up_to, uint64_t* end) override {
    const size_t from = static_cast<size_t>(std::min<uint64_t>(offset, bytes_.size()));
    const size_t to = static_cast<size_t>(std::min<uint64_t>(up_to, bytes_.size()));
    const std::string_view rest = std::string_view(bytes_).substr(from, to > from ? to - from : 0);
    const size_t at = rest.find_first_not_of(set);
    *end = from + (at == std::string_view::npos ? rest.size() : at);
    return at == std::string_view::npos;
  }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

}  // namespace

// Keeps the path and not a pointer to the entry, so a file erased between two writes is made again
// by the next one. Opening alone creates nothing.
class MemoryFileSystem::Appender : public AppendFile {
 public:
  Appender(MemoryFileSystem* fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  bool write(std::string_view data) override { return fs_->append_file(path_, data); }
  Lock try_lock() override { return Lock::kTaken; }

 private:
  MemoryFileSystem* fs_;
  std::string path_;
};

// The cut in one step: nothing else appends to a file in memory meanwhile.
class MemoryFileSystem::Cut : public FrontCut {
 public:
  explicit Cut(MemoryFileSystem* fs) : fs_(fs) {}
  Result cut(const std::string& path, const std::string& head, const std::string&) override {
    File* file = fs_->find(path);
    const File* front = fs_->find(head);
    if (file == nullptr) return Result::kUnchanged;
    if (front == nullptr || !front->readable || !file->readable) return Result::kFailed;
    // When the file is shorter than `head`, compare() sees only the bytes there are and reports a
    // difference, so this also covers a short file.
    if (file->bytes.compare(0, front->bytes.size(), front->bytes) != 0) return Result::kUnchanged;
    // After the prefix matched, equal sizes mean equal contents. This test comes before the one
    // for an empty `head`, so two empty files count as removed.
    if (file->bytes.size() == front->bytes.size()) {
      fs_->remove_file(path);
      return Result::kRemoved;
    }
    if (front->bytes.empty()) return Result::kUnchanged;
    // With "abcdef" in the file and "abc" in `head`, "def" stays; the entry keeps its spelling and
    // date.
    file->bytes.erase(0, front->bytes.size());
    return Result::kCut;
  }
  bool carry_over() override { return true; }
  bool finish() override { return true; }

 private:
  MemoryFileSystem* fs_;
};

bool MemoryFileSystem::open_chunks(const std::string& path, ChunkReader* reader,
                                   std::string* error) {
  reader->open(nullptr);
  const File* f = find(path);
  if (f == nullptr || !f->readable) {
    if (error != nullptr) *error = f == nullptr ? "No such file or directory" : "Permission denied";
    return false;
  }
  reader->open(std::make_unique<MemorySource>(f->bytes));
  return true;
}

std::unique_ptr<AppendFile> MemoryFileSystem::open_append(const std::string& path, std::string*) {
  return std::make_unique<Appender>(this, path);
}

std::unique_ptr<FrontCut> MemoryFileSystem::front_cut() {
  return std::make_unique<Cut>(this);
}

bool MemoryFileSystem::file_exists(const std::string& path) {
  return find(path) != nullptr;
}

bool MemoryFileSystem::file_size(const std::string& path, uint64_t* size) {
  const File* f = find(path);
  if (f == nullptr) return false;
  *size = f->bytes.size();
  return true;
}

bool MemoryFileSystem::file_date(const std::string& path, DateTime* when) {
  const File* f = find(path);
  if (f == nullptr) return false;
  *when = f->date;
  return true;
}

std::vector<DirEntry> MemoryFileSystem::find_files(const std::string& dir,
                                                   std::string_view pattern) {
  std::string where = ascii_lowered(dir);
  if (!where.empty() && where.back() != '/') where.push_back('/');
  std::vector<DirEntry> found;
  // Starts at the first key under the prefix and leaves at the first one outside it, since the map
  // keeps them together. An empty `dir` has an empty prefix, so paths without a slash are the ones
  // listed.
  for (auto it = files_.lower_bound(where); it != files_.end(); ++it) {
    const std::string& key = it->first;
    if (key.compare(0, where.size(), where) != 0) break;
    if (key.find('/', where.size()) != std::string::npos) continue;  // in a subdirectory
    const File& f = it->second;
    DirEntry entry;
    // Folding ASCII case does not change lengths, so the key's prefix length cuts the stored path
    // at the same place.
    entry.name = f.path.substr(where.size());
    if (!name_matches(pattern, entry.name)) continue;
    entry.size = f.bytes.size();
    entry.date = f.date;
    found.push_back(std::move(entry));
  }
  std::sort(found.begin(), found.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return found;
}

MemoryFileSystem::File* MemoryFileSystem::find(const std::string& path) {
  const auto it = files_.find(std::string_view(path));
  return it == files_.end() ? nullptr : &it->second;
}

// Finds the entry or makes an empty, readable one named as given. An existing entry comes back
// with its spelling, date and flag untouched, so callers change just what they assign.
MemoryFileSystem::File& MemoryFileSystem::made(const std::string& path) {
  auto [it, added] = files_.try_emplace(ascii_lowered(path));
  if (added) it->second.path = path;
  return it->second;
}

namespace {

std::string without_slash(std::string path) {
  // Stopping at one character keeps "/" itself; "NET//" becomes "NET".
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

}  // namespace

bool MemoryFileSystem::is_directory(const std::string& path) {
  const std::string dir = ascii_lowered(without_slash(path));
  if (std::find(directories_.begin(), directories_.end(), dir) != directories_.end()) return true;
  const std::string prefix = dir + "/";
  // The first key not below the prefix decides: if it does not start with "net/", no file lies
  // under "NET". A directory known only this way ends with its last file.
  const auto it = files_.lower_bound(prefix);
  return it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

std::string MemoryFileSystem::resolve_existing(const std::string& path) {
  const File* f = find(path);
  return f == nullptr ? path : f->path;
}

bool MemoryFileSystem::write_file(const std::string& path, std::string_view data) {
  File& f = made(path);
  f.bytes.assign(data);
  return true;
}

bool MemoryFileSystem::write_file(const std::string& path, std::span<const std::string> pieces) {
  File& f = made(path);
  f.bytes.clear();
  for (const std::string& piece : pieces)
    f.bytes += piece;
  return true;
}

bool MemoryFileSystem::append_file(const std::string& path, std::string_view data) {
  made(path).bytes += data;
  return true;
}

bool MemoryFileSystem::append_file(const std::string& path, std::span<const std::string> pieces) {
  File& f = made(path);
  for (const std::string& piece : pieces)
    f.bytes += piece;
  return true;
}

bool MemoryFileSystem::copy_bytes(const std::string& from, const std::string& to, uint64_t length,
                                  bool exact) {
  const File* source = find(from);
  if (source == nullptr || !source->readable) return false;
  // Copied out before made(to) is touched, so a file copied onto itself keeps its bytes for the
  // assignment. The clamp matters where size_t is narrower than 64 bits.
  const std::string bytes =
      source->bytes.substr(0, static_cast<size_t>(std::min<uint64_t>(length, SIZE_MAX)));
  // As on disk, a source too short leaves what it holds in `to` and is no copy.
  made(to).bytes = bytes;
  // A 4-byte source with `length` 10 puts 4 bytes in `to` either way, and is a failure only when
  // `exact` is set.
  return !exact || bytes.size() == length;
}

bool MemoryFileSystem::remove_file(const std::string& path, std::string*) {
  // Erasing a missing key does nothing, which fits the rule that missing is fine.
  files_.erase(ascii_lowered(path));
  return true;
}

bool MemoryFileSystem::move(const std::string& from, const std::string& to, bool replace,
                            bool as_named) {
  const File* source = find(from);
  if (source == nullptr || (!replace && find(to) != nullptr)) return false;
  // `source` points into the map, so the entry is copied before the erase ends it. Bytes, date and
  // readable flag all travel with the copy.
  File moved = *source;
  files_.erase(ascii_lowered(from));
  File& target = made(to);
  // Read before the assignment below overwrites it: moving onto an existing "SUBS.LST" by the name
  // "subs.lst" keeps "SUBS.LST", or takes "subs.lst" when `as_named` is set.
  moved.path = as_named ? to : target.path;
  target = std::move(moved);
  return true;
}

bool MemoryFileSystem::rename_file(const std::string& from, const std::string& to) {
  return move(from, to, false, false);
}

bool MemoryFileSystem::replace_file(const std::string& from, const std::string& to) {
  return move(from, to, true, false);
}

bool MemoryFileSystem::replace_file_as_named(const std::string& from, const std::string& to,
                                             std::string* error) {
  if (move(from, to, true, true)) return true;
  // With `replace` set, move() fails only for a missing source, so this one reason fits each
  // failure.
  if (error != nullptr) *error = "No such file or directory";
  return false;
}

bool MemoryFileSystem::touch_file(const std::string& path, int64_t seconds) {
  File* f = find(path);
  if (f == nullptr) return false;
  f->date = local_time(seconds);
  return true;
}

bool MemoryFileSystem::truncate_file(const std::string& path, uint64_t size) {
  File* f = find(path);
  if (f == nullptr) return false;
  // Works both ways: a smaller size drops the tail, a larger one pads with NUL bytes.
  f->bytes.resize(static_cast<size_t>(std::min<uint64_t>(size, SIZE_MAX)), '\0');
  return true;
}

bool MemoryFileSystem::make_directory(const std::string& path, std::string* error) {
  if (find(without_slash(path)) != nullptr) {
    if (error != nullptr) *error = "File exists";
    return false;
  }
  // Stored lowered and without trailing slashes, the form is_directory() searches for; its check
  // first keeps the list free of duplicates.
  if (!is_directory(path)) directories_.push_back(ascii_lowered(without_slash(path)));
  return true;
}

CreateResult MemoryFileSystem::create_new_file(const std::string& path, std::string_view data) {
  // A file under another case, or an unreadable one, counts as existing too, and keeps its bytes.
  if (find(path) != nullptr) return CreateResult::kExists;
  made(path).bytes.assign(data);
  return CreateResult::kCreated;
}

}  // namespace qm::platform
