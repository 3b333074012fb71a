// The key table numbers keys in the order they first come, whatever the growth of its
// slots and however keys share a start.
#include "include/key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/ascii.h"

namespace qm {
namespace {

TEST(KeyTable, NumbersInFirstComeOrderAcrossGrowth) {
  // Far more keys than the first slots hold, many alike in their first bytes (as sub
  // keys are), each added twice; the empty key is a key like any other.
  KeyTable table;
  const int kKeys = 3000;
  auto key = [](int i) { return i == 0 ? std::string() : "T00" + std::to_string(i); };
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kKeys; ++i) {
      bool added = false;
      ASSERT_EQ(table.add(key(i), &added), i) << key(i);
      EXPECT_EQ(added, round == 0) << key(i);
    }
  }
  EXPECT_EQ(table.size(), static_cast<size_t>(kKeys));
  for (int i = 0; i < kKeys; ++i)
    EXPECT_EQ(table.find(key(i)), i) << key(i);
  // A prefix, an extension and a case variant of known keys are other keys, and so is
  // the next number.
  for (const char* absent : {"T0", "T001x", "t001", "T003000"})
    EXPECT_EQ(table.find(absent), -1) << absent;
}

TEST(KeyTable, KeysAreTheirBytesAndLengthUpToTheLongest) {
  // Packed beside their numbers: a trailing NUL, and the last byte a key may have, still
  // tell keys apart; a longer key is none of them.
  KeyTable table;
  const std::string keys[] = {"AB", std::string("AB\0", 3), std::string("\0", 1),
                              "",   "ABCDEFGHIJKLMNO",      "ABCDEFGHIJKLMNP"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(table.add(keys[i]), i) << i;
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(table.find(keys[i]), i) << i;
  EXPECT_EQ(table.find("ABCDEFGHIJKLMNOP"), -1);
}

// Keys of every length, and each of them with any one byte changed, are all different
// keys: every byte of every length counts, wherever the packing takes it from.
TEST(KeyTable, EveryByteOfEveryLengthCounts) {
  KeyTable table;
  std::vector<std::string> keys;
  const std::string base = "0123456789ABCDEF";
  for (size_t n = 0; n <= KeyTable::kMaxKey; ++n) {
    keys.push_back(base.substr(0, n));
    for (size_t j = 0; j < n; ++j) {
      std::string changed = base.substr(0, n);
      changed[j] = '\xFF';
      keys.push_back(changed);
    }
  }
  for (size_t i = 0; i < keys.size(); ++i)
    ASSERT_EQ(table.add(keys[i]), static_cast<int>(i)) << '"' << keys[i] << '"';
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(table.find(keys[i]), static_cast<int>(i)) << '"' << keys[i] << '"';
}

TEST(KeyTable, EmptyTableFindsNothing) {
  const KeyTable table(100);
  EXPECT_EQ(table.find(""), -1);
  EXPECT_EQ(table.find("GAMES"), -1);
  EXPECT_EQ(table.size(), 0u);
}

// Keys that differ only in ASCII case hash alike at every length the steps treat apart.
TEST(KeyHash, IgnoresCaseAtEveryLength) {
  const std::string lower = "general discussion of amateur radio and more";
  for (size_t n = 0; n <= lower.size(); ++n) {
    std::string upper = lower.substr(0, n);
    to_capitals(&upper);
    EXPECT_EQ(key_hash_ignoring_case(lower.substr(0, n)), key_hash_ignoring_case(upper)) << n;
  }
  EXPECT_NE(key_hash_ignoring_case("GAMES"), key_hash_ignoring_case("GAMEZ"));
  EXPECT_NE(key_hash_ignoring_case("ABCDEFGHI"), key_hash_ignoring_case("ABCDEFGHJ"));
}

}  // namespace
}  // namespace qm
