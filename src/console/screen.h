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

// A field text is formatted into at most this many characters.
inline constexpr int kMaxFieldText = 160;

// The run's status screen, drawn in the output mode the run chose at its start. The
// per-record field writes are held and sent together (see hold), at most ten times a
// second, before anything else reaches the console.
class Screen {
 public:
  explicit Screen(OutputMode mode);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  OutputMode mode() const { return mode_; }
  // No screen is drawn: kPlain or kQuiet.
  bool plain() const { return mode_ != OutputMode::kScreen; }
  // One line of plain output (text from outside shows its control bytes as '?'; without a
  // UTF-8 locale every byte above 127 does too). Nothing in screen mode.
  void plain_line(std::string_view text);

  void status_screen();
  void help_screen();

  // Writes a formatted text at column x, row y, clearing through column flen (0: none).
  // `color` 1 status panel, 2 information panel, 3 banner, else normal attributes.
  void field(int x, int y, int flen, int color, const char* fmt, ...)
      __attribute__((format(printf, 6, 7)));
  // The same field write for a ready text, and for a number right-aligned in `width`
  // ("%5d"): the fields shown for every record need no format.
  void field_text(int x, int y, int flen, int color, std::string_view text);
  void field_number(int x, int y, int flen, int color, int width, int value);

  // Shows `txt` in the Status field (row 13, columns 23 to 65).
  void status(std::string_view txt);

  // Clears the screen (the way out of most runs).
  void clear();

  // The run's last words: the closing line and the summary, below the screen or as plain
  // lines, then every warning that the screen held back. Quiet, only a run that needs the
  // sysop (`tell_sysop`) says anything: its summary, on standard error.
  void show_run_end(std::string_view closing, const std::vector<std::string>& summary,
                    bool tell_sysop);

 private:
  // A field write held back until the screen is flushed. The per-record fields change for
  // every record, so a held write that a later one covers (same row, no column outside
  // it) is dropped: the screen ends exactly as if every write had been sent.
  struct HeldField {
    int x, y, flen, color;
    int last;  // last column it draws
    int n;
    char text[kMaxFieldText + 1];
  };
  void hold(HeldField* f);
  void render_held();

  OutputMode mode_;
  std::vector<HeldField> held_;
};

}  // namespace qm
