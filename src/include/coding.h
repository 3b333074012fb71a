// Little-endian encoding of the fixed-width fields of binary files and packets.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// Into bytes already there: for lists of many numbers and headers laid out at once.
inline void encode_fixed16(char* dst, uint16_t v) {
  dst[0] = static_cast<char>(v & 0xff);
  dst[1] = static_cast<char>(v >> 8);
}

inline void encode_fixed32(char* dst, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    dst[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Appended to `dst`.
inline void put_fixed16(std::string* dst, uint16_t v) {
  char b[2];
  encode_fixed16(b, v);
  dst->append(b, 2);
}

inline void put_fixed32(std::string* dst, uint32_t v) {
  char b[4];
  encode_fixed32(b, v);
  dst->append(b, 4);
}

inline uint16_t decode_fixed16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

inline uint32_t decode_fixed32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace qm
