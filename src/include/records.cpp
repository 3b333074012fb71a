// Byte layouts of the NETWORKS.DAT record and the packet header.
#include "include/records.h"

#include "include/coding.h"

namespace qm {

// Cutting to `size` first keeps the NUL search inside the field. Without a NUL, find returns npos
// and the whole cut piece stays. "AB", a NUL and "CD" with size 4 give "AB".
std::string bounded_string(std::string_view s, size_t size) {
  s = s.substr(0, size);
  return std::string(s.substr(0, s.find('\0')));
}

net_networks_rec net_networks_rec::decode(const char* p) {
  net_networks_rec r;
  r.type = static_cast<uint8_t>(p[0]);
  r.name = bounded_string(std::string_view(p + 1, kNameSize), kNameSize);
  r.dir = bounded_string(std::string_view(p + 1 + kNameSize, kDirSize), kDirSize);
  // Offset 86 is 1 type byte plus 16 name bytes plus 69 directory bytes; bytes 88 to 99 are not
  // read.
  r.sysnum = decode_fixed16(p + 86);
  return r;
}

void net_header_rec::encode(char* p) const {
  encode_fixed16(p, tosys);
  encode_fixed16(p + 2, touser);
  encode_fixed16(p + 4, fromsys);
  encode_fixed16(p + 6, fromuser);
  encode_fixed16(p + 8, main_type);
  encode_fixed16(p + 10, minor_type);
  encode_fixed16(p + 12, list_len);
  // Seven 16-bit fields fill bytes 0 to 13, so this one starts at 14 with no padding, as a copy of
  // the struct in memory might have.
  encode_fixed32(p + 14, daten);
  encode_fixed32(p + 18, length);
  encode_fixed16(p + 22, method);
}

void net_header_rec::encode_to(std::string* dst) const {
  // Laid out on the stack and appended in one piece.
  char p[kSize];
  encode(p);
  dst->append(p, kSize);
}

// Must use the same offsets as encode; `p` needs kSize readable bytes, and no value is checked.
net_header_rec net_header_rec::decode(const char* p) {
  net_header_rec h;
  h.tosys = decode_fixed16(p);
  h.touser = decode_fixed16(p + 2);
  h.fromsys = decode_fixed16(p + 4);
  h.fromuser = decode_fixed16(p + 6);
  h.main_type = decode_fixed16(p + 8);
  h.minor_type = decode_fixed16(p + 10);
  h.list_len = decode_fixed16(p + 12);
  h.daten = decode_fixed32(p + 14);
  h.length = decode_fixed32(p + 18);
  h.method = decode_fixed16(p + 22);
  return h;
}

}  // namespace qm
