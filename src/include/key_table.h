// Distinct byte strings numbered in the order they were first added, found again by
// hashing into an open-addressed table over one arena: no allocation per key, which
// matters when every record of a 5000-line table brings one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Eight bytes a step (a byte a step was most of the cost of numbering a table's keys),
// mixed so that the low bits, which pick a slot, depend on every byte.
inline uint64_t key_hash(std::string_view key) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = key.size() * kMul;
  size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, key.data() + i, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 32;
  }
  uint64_t tail = 0;
  for (size_t j = i; j < key.size(); ++j)
    tail = (tail << 8) | static_cast<unsigned char>(key[j]);
  h = (h ^ tail) * kMul;
  return h ^ (h >> 29) ^ (h >> 47);
}

class KeyTable {
 public:
  explicit KeyTable(size_t expected = 0) {
    spans_.reserve(expected);
    rehash(slots_for(expected));
  }

  // The number of `key`, which is added when new; *added (if given) tells which.
  int add(std::string_view key, bool* added = nullptr) {
    if (2 * (spans_.size() + 1) > slots_.size()) rehash(2 * slots_.size());
    size_t s = slot_of(key);
    const bool is_new = slots_[s] < 0;
    if (is_new) {
      slots_[s] = static_cast<int>(spans_.size());
      spans_.push_back({arena_.size(), key.size()});
      arena_.append(key);
    }
    if (added) *added = is_new;
    return slots_[s];
  }

  // The number of `key`, or -1 when it was never added.
  int find(std::string_view key) const { return slots_[slot_of(key)]; }

  size_t size() const { return spans_.size(); }

 private:
  struct Span {
    size_t at, size;
  };

  static size_t slots_for(size_t keys) {
    size_t n = 16;
    while (n < 2 * keys)
      n *= 2;
    return n;
  }

  static uint64_t hash(std::string_view key) { return key_hash(key); }

  std::string_view key_of(int i) const {
    const Span& sp = spans_[static_cast<size_t>(i)];
    return std::string_view(arena_).substr(sp.at, sp.size);
  }

  // The slot holding `key`, or the empty one where it would go.
  size_t slot_of(std::string_view key) const {
    const size_t mask = slots_.size() - 1;
    size_t s = hash(key) & mask;
    while (slots_[s] >= 0 && key_of(slots_[s]) != key)
      s = (s + 1) & mask;
    return s;
  }

  void rehash(size_t n) {
    slots_.assign(n, -1);
    for (size_t i = 0; i < spans_.size(); ++i) {
      size_t s = hash(key_of(static_cast<int>(i))) & (n - 1);
      while (slots_[s] >= 0)
        s = (s + 1) & (n - 1);
      slots_[s] = static_cast<int>(i);
    }
  }

  std::string arena_;
  std::vector<Span> spans_;
  std::vector<int> slots_;  // -1: empty
};

}  // namespace qm
