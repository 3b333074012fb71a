// Linux console output (stub, being written).
#include "platform/console.h"

namespace qm::platform {

void console_write(std::string_view) {}
void console_write_guarded(std::string_view) {}
void console_flush() {}
bool console_utf8() { return false; }
void set_console_utf8(bool) {}
std::string console_encode(std::string_view s) { return std::string(s); }
std::string guard_text(std::string_view s) { return std::string(s); }

}  // namespace qm::platform
