// The real file system behind the readers' interface: every call goes to the functions
// that the rest of the program uses, so both see one tree and one set of counters.
#include "platform/disk.h"

#include "platform/system.h"

namespace qm::platform {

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

bool RealFileSystem::append_bytes(const std::string& path, std::string_view bytes) {
  return platform::append_file(path, bytes);
}

}  // namespace qm::platform
