// The program links and its records have their stored sizes.
#include <gtest/gtest.h>

#include "include/records.h"

namespace qm {
namespace {

TEST(Records, HeaderEncodesTo24Bytes) {
  net_header_rec h;
  h.main_type = 9;
  std::string out;
  h.encode_to(&out);
  EXPECT_EQ(out.size(), net_header_rec::kSize);
  EXPECT_EQ(net_header_rec::decode(out.data()).main_type, 9);
}

}  // namespace
}  // namespace qm
