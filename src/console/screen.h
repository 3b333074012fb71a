// The status screen and the help screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// How a run shows itself, decided once at its start. The screen: the full-screen status
// display. Plain, for a redirected run or a dumb terminal: no screen is drawn; each step
// text (the Status field) is one line, and nothing else of the screen shows. Quiet
// (--quiet, for cron): nothing at all on standard output.
enum class OutputMode { kScreen, kPlain, kQuiet };
void set_output_mode(OutputMode mode);
OutputMode output_mode();
// kPlain or kScreen; plain_output() is true for kQuiet as well, which draws no screen.
void set_plain_output(bool plain);
bool plain_output();
// One line of plain output (text from outside shows its control bytes as '?'; without a
// UTF-8 locale every byte above 127 does too). Nothing in screen mode.
void plain_line(std::string_view text);

void display();
void pr_help();

// A field text is formatted into at most this many characters.
inline constexpr int kMaxFieldText = 160;

// Writes a formatted text at column x, row y, clearing through column flen (0: none).
// `color` 1 status panel, 2 information panel, 3 banner, else normal attributes.
void prt(int x, int y, int flen, int color, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

// The same field write for a ready text, and for a number right-aligned in `width`
// ("%5d"): the fields shown for every record need no format.
void prt_text(int x, int y, int flen, int color, std::string_view text);
void prt_number(int x, int y, int flen, int color, int width, int value);

// Shows `txt` in the Status field (row 13, columns 23 to 65).
void status(std::string_view txt);

// Clears the screen (exit_me with cls).
void clear_screen();

// The run's last words: the closing line and the summary, below the screen or as plain
// lines, then every warning that the screen held back. Quiet, only a run that needs the
// sysop (`tell_sysop`) says anything: its summary, on standard error.
void show_run_end(std::string_view closing, const std::vector<std::string>& summary,
                  bool tell_sysop);

}  // namespace qm
