// Appending to the list files. Each block lands whole or the caller stops: a list with a
// missing block must never be rotated or sent.
#include "listing/list_file.h"

#include "platform/file_system.h"
#include "platform/log.h"

namespace qm {

namespace {

bool cannot_write(const std::string& path) {
  log_it(0, "Cannot write %s!", path.c_str());
  return false;
}

}  // namespace

bool list_append_text(const std::string& path, std::string_view text) {
  return platform::append_file(path, platform::to_dos_text(text)) || cannot_write(path);
}

bool list_append_bytes(const std::string& path, std::string_view bytes) {
  return platform::append_file(path, bytes) || cannot_write(path);
}

}  // namespace qm
