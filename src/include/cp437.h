// Code page 437, the character set of the network's text, as Unicode: the screen on a
// UTF-8 terminal and the exported list use the same table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The code point of a CP437 byte; below 128 the byte itself (controls included).
uint16_t cp437_code_point(unsigned char byte);

// Appends `code_point` (at most 0xFFFF) as UTF-8.
void append_utf8(std::string* out, uint16_t code_point);

// Appends the CP437 text as UTF-8: ASCII bytes as they are, the rest by the table.
void append_cp437_as_utf8(std::string* out, std::string_view cp437);

}  // namespace qm
