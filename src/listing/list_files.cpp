// Appending to the list files, and what was appended to each.
#include "listing/list_files.h"

#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/log.h"

namespace qm {

bool ListFiles::append_text(const std::string& path, std::string_view text) {
  return append_bytes(path, platform::to_dos_text(text));
}

bool ListFiles::append_bytes(const std::string& path, std::string_view bytes) {
  File* file = nullptr;
  for (File& f : files_) {
    if (f.path == path) file = &f;
  }
  if (file == nullptr) {
    // The run empties every list file before its first block; one it could not empty is
    // not what was written, and is read back when it is sent.
    uint64_t size = 0;
    file = &files_.emplace_back(
        File{path, std::string(), !io_.fs.file_size(path, &size) || size == 0});
  }
  if (!io_.fs.append_file(path, bytes)) {
    io_.log.line("Cannot write %s!", path.c_str());
    return false;
  }
  file->bytes.append(bytes);
  return true;
}

std::optional<std::string> ListFiles::take_written(const std::string& path) {
  for (File& f : files_) {
    if (f.path != path) continue;
    if (!f.whole) return std::nullopt;
    f.whole = false;
    return std::move(f.bytes);
  }
  return std::nullopt;
}

void ListFiles::discard() {
  for (const File& f : files_)
    io_.fs.remove_file(f.path);
  files_.clear();
}

}  // namespace qm
