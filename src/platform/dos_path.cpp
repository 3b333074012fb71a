// DOS directory strings and wildcard names.
#include "platform/dos_path.h"

#include <algorithm>

#include "include/ascii.h"
#include "platform/system.h"

namespace qm::platform {

// Turns DOS paths into host paths and matches names against wildcards. map_dir builds on map_path,
// which takes a drive's root from the environment, and adds the closing slash.
std::string map_path(std::string_view dos_path) {
  std::string rest(dos_path);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    char var[] = "QUILMARK_DRIVE_X";
    // The array size counts the closing NUL, so this is the X; clearing bit 0x20 makes c: and C:
    // read the same variable.
    var[sizeof(var) - 2] = static_cast<char>(rest[0] & ~0x20);
    rest.erase(0, 2);
    const char* root = get_env(var);
    if (root != nullptr && *root != '\0') {
      std::string mapped(root);
      if (!rest.empty()) {
        // Exactly one slash joins the two: /srv/ with /NET and /srv with NET both give /srv/NET.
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

bool name_matches(std::string_view pattern, std::string_view name) {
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
      // The last '*' takes one more byte and matching restarts behind it: for "*AB" and "AAB", it
      // gives up "" and takes "A".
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

}  // namespace qm::platform
