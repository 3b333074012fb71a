// The full-screen status display, the help screen and the field writer: ANSI sequences
// and code page 437 box characters on an 80 by 25 console.
#include "console/screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/log.h"

namespace qm {

namespace {

// Code page 437 box and block characters.
constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD', kVertical = '\xBA';
constexpr char kTitleLeft = '\xB5', kTitleRight = '\xC6';
constexpr char kUpperHalf = '\xDF', kLowerHalf = '\xDC';

// Attribute sets of the layout, each after ESC.
constexpr const char* kOnBlue = "[0;1;33;44m";         // frame and blanks on blue
constexpr const char* kBanner = "[0;1;35;44m";         // bright magenta on blue
constexpr const char* kBlueOnMagenta = "[0;34;45m";    // status panel's top edge
constexpr const char* kOnMagenta = "[0;1;33;45m";      // status panel frame and blanks
constexpr const char* kCyanOnMagenta = "[0;1;36;45m";  // status panel labels
constexpr const char* kMagentaOnBlack = "[0;35;40m";   // status panel shadow
constexpr const char* kBlack = "[0;40m";               // shadow cells
constexpr const char* kOnRed = "[0;1;36;41m";          // information panel frame and blanks
constexpr const char* kYellowOnRed = "[0;1;33;41m";    // information panel label
constexpr const char* kBlueOnBlack = "[0;34;40m";
constexpr const char* kRedOnBlue = "[0;31;44m";
constexpr const char* kRedOnBlack = "[0;31;40m";
constexpr const char* kNormal = "[0m";

// The field attributes that prt's `color` selects.
const char* field_attributes(int color) {
  switch (color) {
    case 1:
      return "[0;1;33;45m";
    case 2:
      return "[0;1;36;41m";
    case 3:
      return "[0;1;35;44m";
    default:
      return kNormal;
  }
}

void append_number(std::string* out, unsigned long long u) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  while (n > 0)
    out->push_back(digits[--n]);
}

// ESC "[row;colH".
void append_goto(std::string* out, int x, int y) {
  out->append("\x1b[");
  append_number(out, static_cast<unsigned>(std::max(y, 0)));
  out->push_back(';');
  append_number(out, static_cast<unsigned>(std::max(x, 0)));
  out->push_back('H');
}

// Builds the bytes of one screen, run by run of equal attributes.
class Painter {
 public:
  void row(int y) { goto_xy(1, y); }
  void goto_xy(int x, int y) { append_goto(&out_, x, y); }
  void attr(const char* seq) {
    out_ += '\x1b';
    out_ += seq;
  }
  void text(std::string_view s) { out_ += s; }
  void fill(char c, int n) { out_.append(static_cast<size_t>(n > 0 ? n : 0), c); }
  void run(const char* seq, char c, int n) {
    attr(seq);
    fill(c, n);
  }
  const std::string& bytes() const { return out_; }

 private:
  std::string out_;
};

void clear_to_black(Painter* p) {
  p->attr("[40m");
  p->attr("[2J");
}

// Rows 1 to 3: the double-lined banner with "Quilmark v" in it.
void draw_banner(Painter* p) {
  p->row(1);
  p->attr(kOnBlue);
  p->text(std::string(1, kTopLeft));
  p->fill(kHorizontal, 77);
  p->text(std::string(1, kTopRight));

  p->row(2);
  p->attr(kOnBlue);
  p->text(std::string(1, kVertical));
  p->text(" ");
  p->attr(kBanner);
  p->text("Quilmark v");
  p->run(kOnBlue, ' ', 66);
  p->text(std::string(1, kVertical));

  p->row(3);
  p->attr(kOnBlue);
  p->text(std::string(1, kBottomLeft));
  p->fill(kHorizontal, 77);
  p->text(std::string(1, kBottomRight));
}

// Columns 12 to 66 of a status panel row: a frame line, or the sides with a blank inside.
void status_panel_line(Painter* p, char left, char fill, char right) {
  p->attr(kOnMagenta);
  p->text(std::string(1, left));
  p->fill(fill, 53);
  p->text(std::string(1, right));
}

// A status panel row from column 1 to 79 around the columns 12 to 66 that `inner` draws.
template <typename Inner>
void status_panel_row(Painter* p, int y, Inner inner) {
  p->row(y);
  p->run(kOnBlue, ' ', 9);
  p->run(kOnMagenta, ' ', 2);
  inner();
  p->run(kOnMagenta, ' ', 2);
  p->run(kBlack, ' ', 1);
  p->run(kOnBlue, ' ', 10);
}

// An inside row of the status panel with labels at the given columns (at most two).
void status_panel_labels(Painter* p, int y, std::string_view label1, int col1,
                         std::string_view label2 = {}, int col2 = 0) {
  status_panel_row(p, y, [&] {
    p->attr(kOnMagenta);
    p->text(std::string(1, kVertical));
    int col = 13;
    auto put = [&](std::string_view label, int at) {
      if (label.empty()) return;
      p->fill(' ', at - col);
      p->attr(kCyanOnMagenta);
      p->text(label);
      p->attr(kOnMagenta);
      col = at + static_cast<int>(label.size());
    };
    put(label1, col1);
    put(label2, col2);
    p->fill(' ', 66 - col);
    p->text(std::string(1, kVertical));
  });
}

void draw_status_panel(Painter* p) {
  p->row(4);
  p->run(kOnBlue, ' ', 9);
  p->run(kBlueOnMagenta, kUpperHalf, 59);
  p->run(kOnBlue, ' ', 11);

  status_panel_row(p, 5, [&] {
    p->attr(kOnMagenta);
    p->text(std::string(1, kTopLeft));
    p->fill(kHorizontal, 13);
    p->text(std::string(1, kTitleLeft));
    p->text("  Quilmark Status Screen  ");
    p->text(std::string(1, kTitleRight));
    p->fill(kHorizontal, 12);
    p->text(std::string(1, kTopRight));
  });
  for (int y = 6; y <= 14; ++y) {
    switch (y) {
      case 7:
        status_panel_labels(p, y, "SUBS.INF Line:", 15);
        break;
      case 9:
        status_panel_labels(p, y, "Name:", 15);
        break;
      case 11:
        status_panel_labels(p, y, "Host System:", 15, "Type:", 41);
        break;
      case 13:
        status_panel_labels(p, y, "Status:", 15);
        break;
      default:
        status_panel_labels(p, y, {}, 0);
    }
  }
  status_panel_row(p, 15, [&] { status_panel_line(p, kBottomLeft, kHorizontal, kBottomRight); });

  p->row(16);
  p->run(kOnBlue, ' ', 9);
  p->run(kBlueOnMagenta, kLowerHalf, 1);
  p->run(kMagentaOnBlack, kUpperHalf, 58);
  p->run(kBlack, ' ', 1);
  p->run(kOnBlue, ' ', 10);

  p->row(17);
  p->run(kOnBlue, ' ', 79);
}

// An information panel row from column 1 to 79 around the columns 5 to 75 that `inner` draws.
template <typename Inner>
void info_panel_row(Painter* p, int y, Inner inner) {
  p->row(y);
  p->run(kOnBlue, ' ', 2);
  p->run(kOnRed, ' ', 2);
  inner();
  p->run(kOnRed, ' ', 2);
  p->run(kBlack, ' ', 1);
  p->run(kOnBlue, ' ', 1);
}

void draw_info_panel(Painter* p) {
  p->row(18);
  p->run(kOnBlue, ' ', 2);
  p->run(kOnRed, ' ', 75);
  p->run(kBlueOnBlack, kUpperHalf, 1);
  p->run(kOnBlue, ' ', 1);

  info_panel_row(p, 19, [&] {
    p->attr(kOnRed);
    p->text(std::string(1, kTopLeft));
    p->fill(kHorizontal, 17);
    p->text(std::string(1, kTitleLeft));
    p->text("  Quilmark Static Information  ");
    p->text(std::string(1, kTitleRight));
    p->fill(kHorizontal, 19);
    p->text(std::string(1, kTopRight));
  });
  for (int y = 20; y <= 22; ++y) {
    info_panel_row(p, y, [&] {
      p->attr(kOnRed);
      p->text(std::string(1, kVertical));
      if (y == 21) {
        p->fill(' ', 2);
        p->attr(kYellowOnRed);
        p->text("Command Line:");
        p->attr(kOnRed);
        p->fill(' ', 54);
      } else {
        p->fill(' ', 69);
      }
      p->text(std::string(1, kVertical));
    });
  }
  info_panel_row(p, 23, [&] {
    p->attr(kOnRed);
    p->text(std::string(1, kBottomLeft));
    p->fill(kHorizontal, 69);
    p->text(std::string(1, kBottomRight));
  });

  p->row(24);
  p->run(kOnBlue, ' ', 2);
  p->run(kRedOnBlue, kUpperHalf, 1);
  p->run(kRedOnBlack, kUpperHalf, 74);
  p->run(kBlack, ' ', 1);
  p->run(kOnBlue, ' ', 1);

  p->row(25);
  p->run(kOnBlue, ' ', 79);
}

struct HelpLine {
  int row;
  int col;
  const char* text;
};

constexpr HelpLine kHelpLines[] = {
    {5, 2, "Usage: QUILMARK </switch><:|+|-><parameter>"},
    {7, 2, "/SEND - Send any SUBS.* to the net."},
    {7, 40, "/N<> - Net Name (case sensative)."},
    {8, 2, "/A<> - Updates every so many <days>."},
    {8, 40, "/D<> - Updates this <day> each month."},
    {9, 2, "/K   - Memory reporting on."},
    {9, 40, "/S<> - SUB kudo SSM's on."},
    {10, 2, "/E<> - SUB error message SSM's on."},
    {10, 40, "/SSM<> - Send error SSM's only on <day>."},
    {11, 2, "/R<> - Add errors messages to log."},
    {11, 40, "/O<> - Omit rejected lines from SUBS.*."},
    {12, 2, "/I<> - Make individual SUBS.* files."},
    {12, 40, "/M   - Creates NO_HOST.NMM."},
    {13, 2, "/L<> - Creates NODELIST.TXT."},
    {13, 40, "/H<> - Suppress status header(s)."},
    {14, 2, "/U   - Disable sending of update SSM."},
    {14, 40, "/V   - Censor vulgar words."},
    {15, 2, "/G<> - Omit Added/Deleted Subs."},
    {15, 40, "/C<> - Where uncategorized items go."},
    {17, 2, "Example:  QUILMARK /D:1 /S- /E:40 /SSM:25 /R /O:8"},
};

void show(const Painter& p) {
  platform::console_write(p.bytes());
  platform::console_flush();
}

// The Status field: in plain mode the only field that shows, one line per write.
bool is_status_field(int x, int y) {
  return x == 23 && y == 13;
}

}  // namespace

Screen::Screen(OutputMode mode) : mode_(mode) {
  platform::set_console_muted(mode == OutputMode::kQuiet);
  // Written at once, a warning would land somewhere on the screen and be cleared with it.
  platform::set_hold_warnings(mode == OutputMode::kScreen);
  platform::set_console_drain([this] { render_held(); });
}

Screen::~Screen() {
  platform::set_console_drain(nullptr);
  platform::set_console_muted(false);
}

void Screen::plain_line(std::string_view text) {
  if (!plain()) return;
  std::string line(text);
  platform::guard_in_place(&line, 0);
  // A mail from cron is read without code page 437: its letters and box characters
  // only go out where the locale turns them into UTF-8.
  if (!platform::console_utf8()) {
    for (char& c : line)
      if (static_cast<unsigned char>(c) >= 128) c = '?';
  }
  line.push_back('\n');
  platform::console_write(line);
  platform::console_flush();
}

void Screen::status_screen() {
  if (plain()) return;
  Painter p;
  clear_to_black(&p);
  draw_banner(&p);
  draw_status_panel(&p);
  draw_info_panel(&p);
  p.attr(kNormal);
  show(p);
}

void Screen::help_screen() {
  if (plain()) {
    // The same rows without the frame, from the first text column on.
    for (int y = 5; y <= 17; ++y) {
      std::string line;
      for (const HelpLine& h : kHelpLines) {
        if (h.row != y) continue;
        line.resize(static_cast<size_t>(h.col - 2), ' ');
        line += h.text;
      }
      plain_line(line);
    }
    return;
  }
  Painter p;
  clear_to_black(&p);
  draw_banner(&p);
  for (int y = 4; y <= 18; ++y) {
    std::string line(79, ' ');
    for (const HelpLine& h : kHelpLines) {
      if (h.row == y) line.replace(h.col - 1, std::char_traits<char>::length(h.text), h.text);
    }
    p.row(y);
    p.attr(kOnBlue);
    p.text(line);
  }
  p.attr(kNormal);
  show(p);
}

namespace {

void render(int x, int y, int flen, int color, std::string_view text) {
  std::string out;
  append_goto(&out, x, y);
  out += '\x1b';
  out += field_attributes(color);
  if (flen != 0) {
    if (flen >= x) out.append(static_cast<size_t>(flen - x + 1), ' ');
    append_goto(&out, x, y);
  }
  const size_t text_at = out.size();
  out.append(text);
  platform::guard_in_place(&out, text_at);
  out += "\x1b[0m";
  platform::console_write(out);
}

int last_column(int x, int flen, size_t n) {
  return std::max(flen, x + static_cast<int>(n) - 1);
}

}  // namespace

void Screen::render_held() {
  for (const HeldField& f : held_)
    render(f.x, f.y, f.flen, f.color, std::string_view(f.text, static_cast<size_t>(f.n)));
  held_.clear();
}

// Holds one field write, or sends it at once when it would wrap.
void Screen::hold(HeldField* f) {
  f->last = last_column(f->x, f->flen, static_cast<size_t>(f->n));
  // Past column 80 the terminal wraps and the write is no longer one row: send it now.
  if (f->last > 80) {
    render(f->x, f->y, f->flen, f->color, std::string_view(f->text, static_cast<size_t>(f->n)));
    platform::console_flush();
    return;
  }
  std::erase_if(
      held_, [&](const HeldField& h) { return h.y == f->y && h.x >= f->x && h.last <= f->last; });
  held_.push_back(*f);
  platform::console_flush_soon();
}

void Screen::field(int x, int y, int flen, int color, const char* fmt, ...) {
  if (plain() && !is_status_field(x, y)) return;
  HeldField f{x, y, flen, color, 0, 0, {}};
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(f.text, sizeof f.text, fmt, args);
  va_end(args);
  f.n = n < 0 ? 0 : (n > kMaxFieldText ? kMaxFieldText : n);
  if (plain()) {
    plain_line(std::string_view(f.text, static_cast<size_t>(f.n)));
    return;
  }
  hold(&f);
}

void Screen::field_text(int x, int y, int flen, int color, std::string_view text) {
  if (plain()) {
    if (is_status_field(x, y)) plain_line(text.substr(0, kMaxFieldText));
    return;
  }
  HeldField f{x, y, flen, color, 0, 0, {}};
  f.n = static_cast<int>(std::min(text.size(), static_cast<size_t>(kMaxFieldText)));
  std::copy_n(text.data(), f.n, f.text);
  hold(&f);
}

void Screen::field_number(int x, int y, int flen, int color, int width, int value) {
  if (plain()) return;  // a number is never a step text
  std::string digits;
  append_number(&digits, value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                   : static_cast<unsigned long long>(value));
  if (value < 0) digits.insert(digits.begin(), '-');
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
  field_text(x, y, flen, color, digits);
}

void Screen::status(std::string_view txt) {
  // The step texts always go out, in order; the text is data, not a format.
  txt = txt.substr(0, kMaxFieldText);
  if (plain()) {
    plain_line(txt);
    return;
  }
  render(23, 13, 65, 1, txt);
  platform::console_flush();
}

void Screen::clear() {
  if (plain()) return;
  platform::console_write("\x1b[0m\x1b[2J\x1b[1;1H");
  platform::console_flush();
}

void Screen::show_run_end(std::string_view closing, const std::vector<std::string>& summary,
                          bool tell_sysop) {
  switch (mode_) {
    case OutputMode::kQuiet:
      if (tell_sysop) {
        for (const std::string& line : summary)
          platform::console_error_line(platform::guard_text(line));
      }
      break;
    case OutputMode::kPlain:
      plain_line(closing);
      for (const std::string& line : summary)
        plain_line(line);
      break;
    case OutputMode::kScreen:
      platform::console_write("\n\n");
      platform::console_write(closing);
      platform::console_write("\n");
      for (const std::string& line : summary) {
        platform::console_write_guarded(line);
        platform::console_write("\n");
      }
      break;
  }
  platform::console_flush();
  platform::release_warnings();
}

}  // namespace qm
