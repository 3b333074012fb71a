// The shared records: nodes, sub information, the WWIV configuration records and the
// network packet header, with the byte layouts of the ones stored in files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qm {

struct noderec {
  uint16_t node = 0;
  int16_t checked = 0;  // subs hosted that stand in the list
};

// What the run knows of a sub against the last update's lines.
enum class RecordState : int16_t {
  kUnchanged,  // in the current lines and the last update's
  kAdded,      // in the current lines only
  kDeleted,    // in the last update's lines only: it is gone
};

struct subs_inf_rec {
  uint16_t node = 0;
  char type[8] = {};     // 7 characters and a NUL
  char desc[61] = {};    // 60 characters and a NUL
  char options[6] = {};  // subset of R T N A G, in that order
  RecordState state = RecordState::kUnchanged;
  int16_t categ = 0;
  uint32_t reject = 0;  // fault bits
};

// A record's type and description as text (each ends at its NUL or its field's end).
// Inline: the checks group the records by them thousands of times a run.
inline std::string_view type_of(const subs_inf_rec& r) {
  return std::string_view(r.type, std::find(r.type, r.type + sizeof r.type - 1, '\0') - r.type);
}
inline std::string_view desc_of(const subs_inf_rec& r) {
  return std::string_view(r.desc, strnlen(r.desc, sizeof r.desc - 1));
}

// CONFIG.DAT: the first 5660 bytes of the file, kept as they are.
struct configrec {
  static constexpr size_t kSize = 5660;
  static constexpr size_t kGfilesdirOffset = 123, kGfilesdirSize = 81;
  static constexpr size_t kDatadirOffset = 204, kDatadirSize = 81;
  static constexpr size_t kSysopnameOffset = 836, kSysopnameSize = 51;

  unsigned char raw[kSize] = {};

  // The NUL-terminated string fields; a field without a NUL ends at its size.
  std::string gfilesdir() const { return field(kGfilesdirOffset, kGfilesdirSize); }
  std::string datadir() const { return field(kDatadirOffset, kDatadirSize); }
  std::string sysopname() const { return field(kSysopnameOffset, kSysopnameSize); }

 private:
  std::string field(size_t offset, size_t size) const {
    const char* p = reinterpret_cast<const char*>(raw) + offset;
    size_t n = 0;
    while (n < size && p[n] != '\0')
      ++n;
    return std::string(p, n);
  }
};

// The bytes of `s` before its first NUL, at most `size` of them: a string as a
// fixed-size record field holds it.
std::string bounded_string(std::string_view s, size_t size);

// One NETWORKS.DAT record (100 bytes in the file).
struct net_networks_rec {
  static constexpr size_t kSize = 100;
  static constexpr size_t kNameSize = 16, kDirSize = 69;
  uint8_t type = 0;
  std::string name;  // at most kNameSize characters
  std::string dir;   // as stored, DOS form, at most kDirSize characters
  uint16_t sysnum = 0;

  // Reads one record from kSize bytes.
  static net_networks_rec decode(const char* p);
};

// The 24-byte header in front of every packet in P100.NET.
struct net_header_rec {
  static constexpr size_t kSize = 24;
  uint16_t tosys = 0;
  uint16_t touser = 0;
  uint16_t fromsys = 0;
  uint16_t fromuser = 0;
  uint16_t main_type = 0;
  uint16_t minor_type = 0;
  uint16_t list_len = 0;
  uint32_t daten = 0;
  uint32_t length = 0;
  uint16_t method = 0;

  void encode(char* p) const;  // kSize bytes at `p`
  void encode_to(std::string* dst) const;
  static net_header_rec decode(const char* p);
};

// Sub list packets always carry this date (23 December 1992, 22:11:23 UTC).
inline constexpr uint32_t kSubListDaten = 725148683u;

}  // namespace qm
