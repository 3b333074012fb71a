// Distinct short byte strings (a sub's key, at most 15 bytes) numbered in the order they
// were first added, found again by hashing into an open-addressed table. Each key is
// kept packed in two words beside its number, so a lookup reads one slot and one key
// and compares two words: no allocation or string compare per key, which matters when
// every record of a 5000-line table brings one. key_hash_ignoring_case serves longer
// keys elsewhere.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "include/ascii.h"

namespace qm {

// The native word of the eight, or four, bytes at `at`: keys are hashed and packed a word
// at a time.
inline uint64_t load_word64(const char* at) {
  uint64_t w;
  std::memcpy(&w, at, 8);
  return w;
}
inline uint64_t load_word32(const char* at) {
  uint32_t w;
  std::memcpy(&w, at, 4);
  return w;
}

// All of a key of fewer than eight bytes in one word, by loads that may overlap: with the
// length known as well, no two keys give the same word.
inline uint64_t short_key_word(const char* p, size_t n) {
  if (n >= 4) return load_word32(p) | load_word32(p + n - 4) << 32;
  if (n == 0) return 0;
  auto byte = [p](size_t at) { return uint64_t{static_cast<unsigned char>(p[at])}; };
  return byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
}

// A hash of `key` as capitalised, for keys compared ignoring ASCII case. Eight bytes a
// step (a byte a step, after capitalising a copy, was most of the cost of grouping a
// table's records), mixed so that the low bits, which pick a slot, depend on every
// byte; the last step takes the key's last eight bytes again, or its few bytes once.
inline uint64_t key_hash_ignoring_case(std::string_view key) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char* p = key.data();
  const size_t n = key.size();
  uint64_t h = n * kMul;
  auto mix = [&h](uint64_t w) {
    h = (h ^ capitalised8(w)) * kMul;
    h ^= h >> 32;
  };
  if (n >= 8) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
      mix(load_word64(p + i));
    if (i < n) mix(load_word64(p + n - 8));
  } else if (n > 0) {
    mix(short_key_word(p, n));
  }
  return h ^ (h >> 29) ^ (h >> 47);
}

class KeyTable {
 public:
  static constexpr size_t kMaxKey = 15;

  explicit KeyTable(size_t expected = 0) {
    keys_.reserve(expected);
    slots_.assign(slots_for(expected), 0);
  }

  // The number of `key` (at most kMaxKey bytes), which is added when new; *added (if
  // given) tells which.
  int add(std::string_view key, bool* added = nullptr) {
    if (2 * (keys_.size() + 1) > slots_.size()) rehash(2 * slots_.size());
    const Packed k = pack(key);
    const size_t s = slot_of(k);
    const bool is_new = slots_[s] == 0;
    if (is_new) {
      keys_.push_back(k);
      slots_[s] = static_cast<uint32_t>(keys_.size());
    }
    if (added) *added = is_new;
    return static_cast<int>(slots_[s]) - 1;
  }

  // The number of `key`, or -1 when it was never added.
  int find(std::string_view key) const {
    if (key.size() > kMaxKey) return -1;
    return static_cast<int>(slots_[slot_of(pack(key))]) - 1;
  }

  size_t size() const { return keys_.size(); }

 private:
  // The key's bytes and its length in two words: equal exactly when the keys are. The
  // words are loaded from the key itself, not laid out in memory and read back (a load
  // waits behind the stores it reads). Loads that may overlap cover every byte, and with
  // the length beside them no two keys give the same words.
  struct Packed {
    uint64_t low, high;
    bool operator==(const Packed&) const = default;
  };

  static Packed pack(std::string_view key) {
    const size_t n = key.size() < kMaxKey ? key.size() : kMaxKey;
    const char* p = key.data();
    Packed k{0, uint64_t{n} << 56};
    if (n < 8) {
      k.low = short_key_word(p, n);
      return k;
    }
    // The second word holds the bytes after the eighth: the last eight loaded, and the
    // ones already in the first word shifted out (at most seven stay: the length keeps
    // its byte).
    k.low = load_word64(p);
    if (n > 8) {
      const uint64_t last = load_word64(p + n - 8);
      k.high |= std::endian::native == std::endian::little ? last >> (8 * (16 - n))
                                                           : last << (8 * (16 - n)) >> 8;
    }
    return k;
  }

  static uint64_t hash(const Packed& k) {
    const uint64_t h = (k.low ^ (k.high * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
    return h ^ (h >> 29) ^ (h >> 47);
  }

  static size_t slots_for(size_t keys) {
    size_t n = 16;
    while (n < 2 * keys)
      n *= 2;
    return n;
  }

  // The slot holding `k`, or the empty one where it would go.
  size_t slot_of(const Packed& k) const {
    const size_t mask = slots_.size() - 1;
    size_t s = hash(k) & mask;
    while (slots_[s] != 0 && !(keys_[slots_[s] - 1] == k))
      s = (s + 1) & mask;
    return s;
  }

  void rehash(size_t n) {
    slots_.assign(n, 0);
    for (size_t i = 0; i < keys_.size(); ++i) {
      size_t s = hash(keys_[i]) & (n - 1);
      while (slots_[s] != 0)
        s = (s + 1) & (n - 1);
      slots_[s] = static_cast<uint32_t>(i + 1);
    }
  }

  std::vector<Packed> keys_;     // by number
  std::vector<uint32_t> slots_;  // number + 1; 0: empty
};

}  // namespace qm
