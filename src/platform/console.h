// The console: ANSI sequences and code page 437 text to standard output, as UTF-8 when
// the locale asks for it, and a guard that keeps outside text from steering the terminal.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qm::platform {

// Queues bytes of the screen layout (escape sequences and CP437 characters).
void console_write(std::string_view cp437);
// Queues text that came from outside (a description, a type, a path): control
// characters are shown as '?'.
void console_write_guarded(std::string_view cp437);
// Output that a caller holds back (the screen's pending fields) is queued by `drain`,
// which runs before anything else is queued or flushed, so output keeps its order.
// Empty: none.
void set_console_drain(std::function<void()> drain);
void console_flush();
// Flushes when the last flush is at least a tenth of a second old: a field that changes
// for every record must not cost a write each time.
void console_flush_soon();

// --quiet: nothing goes to standard output (the queued bytes are dropped).
void set_console_muted(bool muted);

// One line on standard error, after what standard output holds, so that both keep their
// order on one terminal.
void console_error_line(std::string_view text);
// A warning of the run, "quilmark: warning: <text>" (guarded) on standard error. While
// warnings are held (the status screen is up and would cover them) they wait for
// release_warnings, which writes every one held, below whatever the screen left; the
// process's exit releases them at the latest.
void console_warn(std::string_view text);
void set_hold_warnings(bool hold);
void release_warnings();

// UTF-8 output: decided from LC_ALL, LC_CTYPE, LANG on first use; tests may force it.
bool console_utf8();
void set_console_utf8(bool on);
// Forgets a forced or decided mode: the next use reads the locale again.
void reset_console_utf8();

// Whether standard output is a terminal that can show the screen: not redirected, and
// TERM is not "dumb".
bool console_is_screen();

// For tests: the bytes that console_write would send for `cp437`.
std::string console_encode(std::string_view cp437);
std::string guard_text(std::string_view text);
// Guards the bytes of `s` from `from` on as console_write_guarded does.
void guard_in_place(std::string* s, size_t from);

}  // namespace qm::platform
