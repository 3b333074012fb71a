// What every file system does the same way on top of its own operations.
#include "platform/file_system.h"

#include <algorithm>

#include "platform/dos_text.h"

namespace qm::platform {

// Answers two requests through an implementation's own virtual operations: opening a line reader
// on this file system, and listing numbered files by filtering what find_files returns.
bool FileSystem::open_lines(const std::string& path, TextLineReader* lines, std::string* error) {
  return lines->open(*this, path, error);
}

std::vector<int> FileSystem::numbered_files(const std::string& dir, std::string_view stem,
                                            int highest) {
  std::vector<int> numbers;
  for (const DirEntry& e : find_files(dir, std::string(stem) + "*")) {
    const std::string_view digits = std::string_view(e.name).substr(stem.size());
    // At most nine digits reach std::stoi, so 999999999 is the largest value and int cannot
    // overflow; a tail of "0" or "007" is dropped.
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

}  // namespace qm::platform
