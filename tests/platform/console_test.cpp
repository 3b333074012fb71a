// The console: CP437 as UTF-8 or raw bytes by locale, and the guard on outside text.
#include "platform/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace qm::platform {
namespace {

// Everything the console sends to standard output while `body` runs.
template <typename Body>
std::string capture_stdout(Body body) {
  // Text still buffered from before must reach the real standard output first, or the flush after
  // the body would put it into the capture.
  console_flush();
  char name[] = "/tmp/qm_console_XXXXXX";
  int file = ::mkstemp(name);
  EXPECT_GE(file, 0);
  // A second descriptor keeps the real standard output open while descriptor 1 points at the
  // temporary file, so it can be put back afterwards.
  int saved = ::dup(1);
  ::dup2(file, 1);
  body();
  // This has to come before descriptor 1 is restored, since buffered text would otherwise go to
  // the real output and be missing from the result.
  console_flush();
  ::dup2(saved, 1);
  ::close(saved);
  std::string out;
  // Descriptor 1 shared its offset with this file, which now stands after the last byte written,
  // so reading needs a rewind first.
  char buffer[4096];
  ::lseek(file, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(file, buffer, sizeof(buffer))) > 0;)
    out.append(buffer, n);
  ::close(file);
  ::unlink(name);
  return out;
}

TEST(Console, Utf8AndRawEncoding) {
  struct Case {
    std::string cp437, utf8;
  } cases[] = {
      {"\xc9\xcd\xbb", "\u2554\u2550\u2557"},  // double box corners and line
      {"\xb3\xc4\xda\xd9", "\u2502\u2500\u250c\u2518"},
      {"\xb0\xb1\xb2\xdb\xdf", "\u2591\u2592\u2593\u2588\u2580"},
      {"\x80\x9e\x9f\xe1\xfe", "\u00c7\u20a7\u0192\u00df\u25a0"},
      {"\xff", "\u00a0"},
      {"\x1b[1;37mSubs\r\n", "\x1b[1;37mSubs\r\n"},  // ASCII and the layout's escapes pass
  };
  set_console_utf8(true);
  for (const Case& c : cases) {
    EXPECT_EQ(console_encode(c.cp437), c.utf8) << testing::PrintToString(c.cp437);
  }
  set_console_utf8(false);
  for (const Case& c : cases)
    EXPECT_EQ(console_encode(c.cp437), c.cp437);
  reset_console_utf8();
}

TEST(Console, EveryHighByteIsOneCharacter) {
  set_console_utf8(true);
  for (int b = 128; b < 256; ++b) {
    std::string out = console_encode(std::string(1, static_cast<char>(b)));
    ASSERT_GE(out.size(), 2u) << b;
    ASSERT_LE(out.size(), 3u) << b;
    unsigned char lead = static_cast<unsigned char>(out[0]);
    // A lead byte from 0xe0 up announces three bytes: 0xb3 becomes U+2502, e2 94 82, while 0x80
    // becomes U+00C7, c3 87, with two.
    EXPECT_EQ(lead >= 0xe0 ? 3u : 2u, out.size()) << b;
    EXPECT_TRUE(lead >= 0xc2) << b;  // never a C1 control or an overlong form
  }
  reset_console_utf8();
}

TEST(Console, ModeFollowsTheFirstLocaleVariableSet) {
  // The first variable that is neither unset nor empty decides alone: "C" in LC_ALL gives raw mode
  // although LANG names UTF-8.
  struct Case {
    const char *lc_all, *lc_ctype, *lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "de_DE.utf8", true},
      {"", "", "C.Utf-8", true},
      {"C", nullptr, "en_US.UTF-8", false},
      {nullptr, "POSIX", "en_US.UTF-8", false},
      {"en_GB.UTF-8", "C", "C", true},
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, nullptr, false},
  };
  std::string saved[3];
  const char* names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    // The value is copied because a later setenv may invalidate the pointer; had[] tells an unset
    // variable from an empty one.
    if (v) saved[i] = v;
  }
  for (const Case& c : cases) {
    const char* values[3] = {c.lc_all, c.lc_ctype, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        ::setenv(names[i], values[i], 1);
      } else {
        ::unsetenv(names[i]);
      }
    }
    // The mode is taken from the environment again only after a reset, so each case needs one once
    // its variables are set.
    reset_console_utf8();
    EXPECT_EQ(console_utf8(), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
  for (int i = 0; i < 3; ++i) {
    if (had[i]) {
      ::setenv(names[i], saved[i].c_str(), 1);
    } else {
      ::unsetenv(names[i]);
    }
  }
  reset_console_utf8();
}

TEST(Console, GuardKeepsOutsideTextFromSteeringTheTerminal) {
  EXPECT_EQ(guard_text("a\x1b[2Jb"), "a?[2Jb");
  // The explicit length is needed because the text starts with a NUL, which would otherwise end it
  // at once.
  EXPECT_EQ(guard_text(std::string("\0\a\b\t\n\r\x1f\x7f", 8)), "????????");
  EXPECT_EQ(guard_text("Caf\x82 \xb3 ~"), "Caf\x82 \xb3 ~");  // CP437 letters and lines stay

  set_console_utf8(true);
  std::string out = capture_stdout([] {
    console_write("\x1b[5;10H\xba");
    console_write_guarded("Sub\x1b]0;owned\x07\x82");
    console_write("\x1b[0m");
  });
  EXPECT_EQ(out, "\x1b[5;10H\u2551Sub?]0;owned?\u00e9\x1b[0m");

  set_console_utf8(false);
  // The literal is split so that the 2 is not read as another digit of \x9b.
  out = capture_stdout([] {
    console_write_guarded(
        "\x1b\xc9\x9b"
        "2J\x82");
  });
  EXPECT_EQ(out, "?\xc9?2J?");  // raw, 155 would start a sequence on an 8-bit terminal
  reset_console_utf8();
}

TEST(Console, BuffersUntilFlushed) {
  set_console_utf8(false);
  off_t before_flush = -1;
  std::string out = capture_stdout([&] {
    console_write("held");
    // The offset of descriptor 1 tells how many bytes have really been written so far.
    before_flush = ::lseek(1, 0, SEEK_CUR);
  });
  EXPECT_EQ(before_flush, 0);
  EXPECT_EQ(out, "held");
  // A long screen goes out on its way rather than piling up.
  out = capture_stdout([&] {
    std::string block(1024, '.');
    for (int i = 0; i < 200; ++i)
      console_write(block);
    before_flush = ::lseek(1, 0, SEEK_CUR);
  });
  EXPECT_GT(before_flush, 0);
  EXPECT_EQ(out.size(), 200u * 1024u);
  reset_console_utf8();
}

}  // namespace

}  // namespace qm::platform
