// ASCII case as the program folds it: eight bytes at once as one at a time.
#include "include/ascii.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace qm {
namespace {

// Eight bytes capitalised at once agree with one byte at a time for every byte value in
// every place, beside neighbours that could carry into it.
TEST(Ascii, CapitalisesEightBytesLikeOneAtATime) {
  for (int b = 0; b < 256; ++b) {
    for (int place = 0; place < 8; ++place) {
      for (unsigned char around : {0x00, 0x7F, 0xFF, 0x61}) {
        unsigned char bytes[8];
        std::memset(bytes, around, sizeof bytes);
        bytes[place] = static_cast<unsigned char>(b);
        uint64_t w;
        std::memcpy(&w, bytes, 8);
        const uint64_t got = capitalised8(w);
        unsigned char out[8];
        std::memcpy(out, &got, 8);
        for (int i = 0; i < 8; ++i) {
          ASSERT_EQ(out[i], static_cast<unsigned char>(ascii_upper(static_cast<char>(bytes[i]))))
              << "byte " << b << " at " << place << " beside " << int{around};
        }
      }
    }
  }
}

}  // namespace
}  // namespace qm
