// The in-memory file system: files by case-folded path, read through the same line reader
// as the real ones.
#include "platform/memory_disk.h"

#include <algorithm>

#include "include/ascii.h"

namespace qm::platform {

// Keeps whole files in one ordered map whose keys are lowered paths, while each entry remembers
// the spelling it was first stored under. Changes lower the path to make or erase a key; lookups
// pass the raw path and let the map's comparison fold it. Opening a file honours its readable
// flag, whereas existence, size, date and listing do not look at it. A directory is nothing but a
// shared key prefix, which the listing scans.
void MemoryFileSystem::put(const std::string& path, std::string_view bytes, DateTime date) {
  auto [it, added] = files_.try_emplace(ascii_lowered(path));
  if (added) it->second.path = path;
  it->second.bytes.assign(bytes);
  it->second.date = date;
}

void MemoryFileSystem::remove(const std::string& path) {
  files_.erase(ascii_lowered(path));
}

void MemoryFileSystem::make_unreadable(const std::string& path) {
  if (auto it = files_.find(std::string_view(path)); it != files_.end())
    it->second.readable = false;
}

// Folds both sides, so a raw path compares equal to its lowered key. Comparing as unsigned char
// puts bytes from 0x80 up after ASCII whether or not plain char is signed.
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
  contents->clear();
  const File* f = find(path);
  if (f == nullptr || !f->readable) {
    if (error != nullptr) *error = f == nullptr ? "No such file or directory" : "Permission denied";
    return false;
  }
  contents->assign(f->bytes);
  return true;
}

bool MemoryFileSystem::open_lines(const std::string& path, TextLineReader* lines,
                                  std::string* error) {
  const File* f = find(path);
  if (f == nullptr || !f->readable) {
    if (error != nullptr) *error = f == nullptr ? "No such file or directory" : "Permission denied";
    return false;
  }
  lines->open_memory(f->bytes);
  return true;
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
  // Keys with a common prefix lie next to each other, so the scan starts at the first and stops at
  // the first key without it. For "NET" the prefix is "net/": "net/subs.inf" is listed,
  // "net/old/x" skipped, and "netmail/a" ends the loop. An empty `dir` gives an empty prefix and
  // lists the paths without a slash.
  for (auto it = files_.lower_bound(where); it != files_.end(); ++it) {
    const std::string& key = it->first;
    if (key.compare(0, where.size(), where) != 0) break;
    if (key.find('/', where.size()) != std::string::npos) continue;  // in a subdirectory
    const File& f = it->second;
    DirEntry entry;
    // Lowering ASCII letters keeps the length, so the prefix length measured on the key also fits
    // the stored spelling.
    entry.name = f.path.substr(where.size());
    if (!name_matches(pattern, entry.name)) continue;
    entry.size = f.bytes.size();
    entry.date = f.date;
    found.push_back(std::move(entry));
  }
  // The map yields names in folded order; this sort goes by the stored bytes, which puts "Z"
  // before "a".
  std::sort(found.begin(), found.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return found;
}

bool MemoryFileSystem::append_bytes(const std::string& path, std::string_view bytes) {
  auto [it, added] = files_.try_emplace(ascii_lowered(path));
  if (added) it->second.path = path;
  it->second.bytes += bytes;
  return true;
}

}  // namespace qm::platform
