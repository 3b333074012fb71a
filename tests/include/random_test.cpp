// The censor's numbers: the C library's rand() sequence after srand, seed for seed, which
// every censored list of the network was drawn with.
#include "include/random.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qm {
namespace {

TEST(Random, DrawsTheCLibrarySequenceForEverySeed) {
  // 0 (taken as 1), the smallest and largest a clock gives, and the test clocks' seeds.
  for (unsigned seed : {0u, 1u, 2u, 9u, 42u, 0xffffu, 1797768000u & 0xffff, 800452800u & 0xffff}) {
    SCOPED_TRACE(seed);
    std::srand(seed);
    Random random(seed);
    for (int i = 0; i < 1000; ++i)
      ASSERT_EQ(random.next(), std::rand()) << "draw " << i;
  }
}

}  // namespace
}  // namespace qm
