// Code page 437 as Unicode: the table's landmarks and the UTF-8 of every width.
#include "include/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

TEST(Cp437, TableAndUtf8) {
  struct Case {
    unsigned char byte;
    uint16_t code_point;
    const char* utf8;
  } const cases[] = {
      {'A', 'A', "A"},
      {0x1b, 0x1b, "\x1b"},
      {0x80, 0x00C7, "\xc3\x87"},
      {0x9e, 0x20A7, "\xe2\x82\xa7"},
      {0xb0, 0x2591, "\xe2\x96\x91"},
      {0xcd, 0x2550, "\xe2\x95\x90"},
      {0xe1, 0x00DF, "\xc3\x9f"},
      {0xfb, 0x221A, "\xe2\x88\x9a"},
      {0xff, 0x00A0, "\xc2\xa0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_code_point(c.byte), c.code_point) << int{c.byte};
    std::string one;
    append_cp437_as_utf8(&one, std::string(1, static_cast<char>(c.byte)));
    EXPECT_EQ(one, c.utf8) << int{c.byte};
  }
  // Every byte above 127 stands for a character of its own.
  std::string all;
  for (int b = 128; b < 256; ++b)
    all.push_back(static_cast<char>(b));
  std::string text = "ok ";
  append_cp437_as_utf8(&text, all);
  std::string by_code;
  for (int b = 128; b < 256; ++b)
    append_utf8(&by_code, cp437_code_point(static_cast<unsigned char>(b)));
  EXPECT_EQ(text, "ok " + by_code);
}

}  // namespace
}  // namespace qm
