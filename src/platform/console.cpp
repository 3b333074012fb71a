// Linux console output: the screen's CP437 bytes buffered and sent to standard output, as
// UTF-8 on a UTF-8 locale, with outside text kept from sending control characters.
#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "include/ascii.h"
#include "include/cp437.h"
#include "platform/system.h"

namespace qm::platform {

namespace {

constexpr size_t kFlushAt = 64 * 1024;

// Everything the terminal output keeps between writes: the one console of the process.
struct ConsoleState {
  std::string pending;  // encoded bytes not yet written
  int utf8_mode = -1;   // -1 until decided
  std::function<void()> drain_hook;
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
  if (console_utf8()) {
    append_cp437_as_utf8(out, cp437);
  } else {
    out->append(cp437);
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

void set_console_drain(std::function<void()> drain) {
  state().drain_hook = std::move(drain);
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
