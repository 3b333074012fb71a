// Linux implementation of the program's file system (stub, being written).
#include "platform/file_system.h"

namespace qm::platform {

std::string map_dir(std::string_view d) { return std::string(d); }
std::string map_path(std::string_view p) { return std::string(p); }
std::string resolve_existing(const std::string& p) { return p; }
std::string resolve_new(const std::string& p) { return p; }
bool file_exists(const std::string&) { return false; }
bool remove_file(const std::string&) { return true; }
bool rename_file(const std::string&, const std::string&) { return false; }
bool file_size(const std::string&, uint64_t*) { return false; }
bool file_date(const std::string&, DateTime*) { return false; }
bool touch_file(const std::string&) { return false; }
std::vector<DirEntry> find_files(const std::string&, std::string_view) { return {}; }
bool read_file(const std::string&, std::string*) { return false; }
bool write_file(const std::string&, std::string_view) { return false; }
bool append_file(const std::string&, std::string_view) { return false; }
std::string to_dos_text(std::string_view t) { return std::string(t); }
std::vector<TextLine> split_dos_text(std::string_view) { return {}; }
bool read_text_lines(const std::string&, std::vector<TextLine>*) { return false; }
bool append_text(const std::string&, std::string_view) { return false; }
AppendStream::~AppendStream() { close(); }
bool AppendStream::open(const std::string&, std::string*) { return false; }
bool AppendStream::write(std::string_view) { return false; }
void AppendStream::close() {}

}  // namespace qm::platform
