// Linux console output: the screen's CP437 bytes buffered and sent to standard output, as
// UTF-8 on a UTF-8 locale, with outside text kept from sending control characters.
#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "include/ascii.h"
#include "platform/system.h"

namespace qm::platform {

namespace {

// Unicode code points of CP437 bytes 128 to 255.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};

constexpr size_t kFlushAt = 64 * 1024;

// Everything the terminal output keeps between writes: the one console of the process.
struct ConsoleState {
  std::string pending;  // encoded bytes not yet written
  int utf8_mode = -1;   // -1 until decided
  void (*drain_hook)() = nullptr;
  bool draining = false;
  std::chrono::steady_clock::time_point last_flush;
  unsigned flush_soon_calls = 0;
  bool muted = false;
  bool hold_warnings = false;
  std::vector<std::string> held_warnings;  // whole lines, guarded
};

ConsoleState& state() {
  static ConsoleState console;
  return console;
}

std::string& buffer() {
  return state().pending;
}

bool locale_names_utf8() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = get_env(var);
    if (value == nullptr || *value == '\0') continue;
    const std::string lower = ascii_lowered(value);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

void append_encoded(std::string* out, std::string_view cp437) {
  if (!console_utf8()) {
    out->append(cp437);
    return;
  }
  size_t i = 0;
  while (i < cp437.size()) {
    size_t ascii_end = i;
    while (ascii_end < cp437.size() && static_cast<unsigned char>(cp437[ascii_end]) < 128)
      ++ascii_end;
    out->append(cp437.data() + i, ascii_end - i);
    if (ascii_end == cp437.size()) break;
    unsigned char c = static_cast<unsigned char>(cp437[ascii_end]);
    i = ascii_end + 1;
    uint16_t u = kCp437High[c - 128];
    if (u < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (u >> 6)));
    } else {
      out->push_back(static_cast<char>(0xE0 | (u >> 12)));
      out->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    }
    out->push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

void drain_held_back() {
  ConsoleState& c = state();
  if (c.drain_hook == nullptr || c.draining) return;
  c.draining = true;
  c.drain_hook();
  c.draining = false;
}

void queue(std::string_view cp437) {
  if (state().muted) return;
  drain_held_back();
  append_encoded(&buffer(), cp437);
  if (buffer().size() >= kFlushAt) console_flush();
}

}  // namespace

bool console_is_screen() {
  const char* term = get_env("TERM");
  return ::isatty(1) == 1 && (term == nullptr || std::string_view(term) != "dumb");
}

bool console_utf8() {
  if (state().utf8_mode < 0) state().utf8_mode = locale_names_utf8() ? 1 : 0;
  return state().utf8_mode == 1;
}

void set_console_utf8(bool on) {
  state().utf8_mode = on ? 1 : 0;
}

void reset_console_utf8() {
  state().utf8_mode = -1;
}

std::string console_encode(std::string_view cp437) {
  std::string out;
  append_encoded(&out, cp437);
  return out;
}

std::string guard_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  return out;
}

void console_write(std::string_view cp437) {
  queue(cp437);
}

void guard_in_place(std::string* s, size_t from) {
  // Sent raw, bytes 128 to 159 are C1 controls to an 8-bit terminal (155 starts a
  // sequence), so outside text shows them as '?' too; as UTF-8 they are plain letters.
  const bool raw = !console_utf8();
  for (size_t i = from; i < s->size(); ++i) {
    unsigned char u = static_cast<unsigned char>((*s)[i]);
    if (u < 32 || u == 127 || (raw && u >= 128 && u < 160)) (*s)[i] = '?';
  }
}

void console_write_guarded(std::string_view cp437) {
  std::string text(cp437);
  guard_in_place(&text, 0);
  queue(text);
}

void set_console_muted(bool muted) {
  state().muted = muted;
}

void console_error_line(std::string_view text) {
  console_flush();
  std::string line(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void console_warn(std::string_view text) {
  std::string line = "quilmark: warning: " + guard_text(text);
  if (state().hold_warnings) {
    state().held_warnings.push_back(std::move(line));
  } else {
    console_error_line(line);
  }
}

void set_hold_warnings(bool hold) {
  state().hold_warnings = hold;
}

void release_warnings() {
  ConsoleState& c = state();
  c.hold_warnings = false;
  for (const std::string& line : c.held_warnings)
    console_error_line(line);
  c.held_warnings.clear();
}

void set_console_drain(void (*drain)()) {
  state().drain_hook = drain;
}

void console_flush_soon() {
  // Reading the clock costs more than a field write: look at it every 16th call.
  if (++state().flush_soon_calls % 16 != 0) return;
  auto now = std::chrono::steady_clock::now();
  if (now - state().last_flush >= std::chrono::milliseconds(100)) console_flush();
}

void console_flush() {
  drain_held_back();
  state().last_flush = std::chrono::steady_clock::now();
  std::string& pending = buffer();
  size_t done = 0;
  while (done < pending.size()) {
    ssize_t n = ::write(1, pending.data() + done, pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a closed or full terminal loses the screen, not the run
    done += static_cast<size_t>(n);
  }
  pending.clear();
}

}  // namespace qm::platform
