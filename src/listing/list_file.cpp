// Appending to the list files. Each block lands whole or the run ends: a list with a
// missing block must never be rotated or sent.
#include "listing/list_file.h"

#include "platform/file_system.h"
#include "platform/log.h"
#include "run/exit.h"

namespace qm {

namespace {

[[noreturn]] void cannot_write(const std::string& path) {
  log_it(0, "Cannot write %s!", path.c_str());
  exit_me(3, 1);
}

}  // namespace

void list_append_text(const std::string& path, std::string_view text) {
  if (!platform::append_file(path, platform::to_dos_text(text))) cannot_write(path);
}

void list_append_bytes(const std::string& path, std::string_view bytes) {
  if (!platform::append_file(path, bytes)) cannot_write(path);
}

}  // namespace qm
