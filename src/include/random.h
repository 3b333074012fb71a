// The numbers the censor draws its symbols with: the sequence the C library's rand() gives
// after srand(seed) (the additive feedback generator of its random(), the one every
// list of censored descriptions was made with), held by the run that draws them rather
// than by the process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm {

class Random {
 public:
  explicit Random(unsigned seed) {
    // A seed of 0 is taken as 1, as srand takes it.
    int32_t word = static_cast<int32_t>(seed == 0 ? 1 : seed);
    state_[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < kDegree; ++i) {
      // 16807 * word % 2147483647 without overflow.
      const int32_t hi = word / 127773, lo = word % 127773;
      word = 16807 * lo - 2836 * hi;
      if (word < 0) word += 2147483647;
      state_[static_cast<size_t>(i)] = static_cast<uint32_t>(word);
    }
    // The first ten rounds of the table are thrown away.
    for (int i = 0; i < 10 * kDegree; ++i)
      step();
  }

  // The next number, 0 to 2147483647.
  int next() { return static_cast<int>(step() >> 1); }

 private:
  static constexpr int kDegree = 31;
  static constexpr int kSeparation = 3;

  uint32_t step() {
    uint32_t& front = state_[static_cast<size_t>(front_)];
    front += state_[static_cast<size_t>(rear_)];
    const uint32_t result = front;
    front_ = (front_ + 1) % kDegree;
    rear_ = (rear_ + 1) % kDegree;
    return result;
  }

  std::array<uint32_t, kDegree> state_{};
  int front_ = kSeparation;
  int rear_ = 0;
};

}  // namespace qm
