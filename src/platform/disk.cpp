// The real file system behind the readers' interface: every call goes to the functions
// that the rest of the program uses, so both see one tree and one set of counters.
#include "platform/disk.h"

#include <algorithm>

#include "platform/system.h"

namespace qm::platform {

// Hands the calls of RealFileSystem on with their arguments as given and returns what comes back,
// keeping no state of its own. The platform:: prefix is needed: inside a member the bare name
// would find the member itself and call it without end. Two methods do more than pass on:
// copy_bytes chooses between two overloads, and numbered_files, which belongs to the base class,
// works out its answer from the virtual find_files, so it serves other file systems too.
bool RealFileSystem::read_file(const std::string& path, std::string* contents, std::string* error) {
  return platform::read_file(path, contents, error);
}

bool RealFileSystem::open_lines(const std::string& path, TextLineReader* lines,
                                std::string* error) {
  return lines->open(path, error);
}

bool RealFileSystem::file_exists(const std::string& path) {
  return platform::file_exists(path);
}

bool RealFileSystem::file_size(const std::string& path, uint64_t* size) {
  return platform::file_size(path, size);
}

bool RealFileSystem::file_date(const std::string& path, DateTime* when) {
  return platform::file_date(path, when);
}

std::vector<DirEntry> RealFileSystem::find_files(const std::string& dir, std::string_view pattern) {
  return platform::find_files(dir, pattern);
}

std::string RealFileSystem::current_directory() {
  return platform::current_directory();
}


bool RealFileSystem::is_directory(const std::string& path) {
  return platform::is_directory(path);
}

std::string RealFileSystem::resolve_existing(const std::string& path) {
  return platform::resolve_existing(path);
}

bool RealFileSystem::write_file(const std::string& path, std::string_view data) {
  return platform::write_file(path, data);
}

bool RealFileSystem::write_file(const std::string& path, std::span<const std::string> pieces) {
  return platform::write_file(path, pieces);
}

bool RealFileSystem::append_file(const std::string& path, std::string_view data) {
  return platform::append_file(path, data);
}

bool RealFileSystem::append_file(const std::string& path, std::span<const std::string> pieces) {
  return platform::append_file(path, pieces);
}

// Both copy_file overloads of the base class end here. `length` counts only when `exact` is true;
// for a whole copy it arrives as UINT64_MAX and is ignored. A bare copy_file here would find those
// overloads and come straight back.
bool RealFileSystem::copy_bytes(const std::string& from, const std::string& to, uint64_t length,
                                bool exact) {
  return exact ? platform::copy_file(from, to, length) : platform::copy_file(from, to);
}

bool RealFileSystem::remove_file(const std::string& path, std::string* error) {
  return platform::remove_file(path, error);
}

bool RealFileSystem::rename_file(const std::string& from, const std::string& to) {
  return platform::rename_file(from, to);
}

bool RealFileSystem::replace_file(const std::string& from, const std::string& to) {
  return platform::replace_file(from, to);
}

bool RealFileSystem::replace_file_as_named(const std::string& from, const std::string& to,
                                           std::string* error) {
  return platform::replace_file_as_named(from, to, error);
}

bool RealFileSystem::touch_file(const std::string& path, int64_t seconds) {
  return platform::touch_file(path, seconds);
}

bool RealFileSystem::truncate_file(const std::string& path, uint64_t size) {
  return platform::truncate_file(path, size);
}

bool RealFileSystem::make_directory(const std::string& path, std::string* error) {
  return platform::make_directory(path, error);
}

CreateResult RealFileSystem::create_new_file(const std::string& path, std::string_view data) {
  return platform::create_new_file(path, data);
}

void RealFileSystem::reread_directory(const std::string& dir) {
  platform::reread_directory(dir);
}

std::vector<IgnoredVariant> RealFileSystem::take_ignored_variants() {
  return platform::take_ignored_variants();
}

uint64_t RealFileSystem::failed_writes() const {
  return platform::failed_writes();
}

bool RealFileSystem::first_failed_write(std::string* path, std::string* reason) const {
  return platform::first_failed_write(path, reason);
}

// With the stem "SUBS." and `highest` 20, the names SUBS.12, subs.7, SUBS.LST and SUBS.30 give 7,
// 12. The stem becomes part of a pattern, so it must hold no '*': the substr below counts on a
// match being at least as long as the stem.
std::vector<int> FileSystem::numbered_files(const std::string& dir, std::string_view stem,
                                            int highest) {
  std::vector<int> numbers;
  for (const DirEntry& e : find_files(dir, std::string(stem) + "*")) {
    const std::string_view digits = std::string_view(e.name).substr(stem.size());
    // The empty test comes first because digits[0] needs a byte. Nine digits at most keep the
    // value within a 32-bit int, so stoi cannot throw. Refusing a leading zero drops 0 itself and
    // keeps SUBS.007 from passing as 7.
    if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      continue;
    }
    const int n = std::stoi(std::string(digits));
    if (n <= highest) numbers.push_back(n);
  }
  // Order by name is not order by number: SUBS.10 comes before SUBS.9. Sorting must also come
  // before unique, which drops only equal neighbours, such as the 7 of both SUBS.7 and subs.7.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

}  // namespace qm::platform
