// The status screen, the help screen and the field writer, checked on their bytes and
// on a small terminal model that places them on an 80 by 25 grid.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/screen.h"
#include "platform/console.h"

namespace qm {
namespace {

const std::string kEsc = "\x1b";

// Runs `draw` and returns what it sent to standard output, as CP437 bytes.
template <typename Draw>
std::string captured(Draw draw) {
  // The expected strings hold raw code page 437 bytes such as 0xC9, so translation to UTF-8 has to
  // be off whatever an earlier test left set.
  platform::set_console_utf8(false);
  ::testing::internal::CaptureStdout();
  draw();
  // Field writes can be held back until a flush. Without this one the tail of the drawing could be
  // absent from the captured text and turn up in a later capture.
  platform::console_flush();
  return ::testing::internal::GetCapturedStdout();
}

// Cursor moves, attributes and clearing of an ANSI terminal; enough to see where
// every byte lands and in which attributes.
struct Cell {
  char ch = 0;  // 0: never written
  // The parameters of the last 'm' sequence before the byte, as text, for example "0;1;33;45".
  std::string attr;
};

// Cursor and attribute persist between calls of feed(), as on a real terminal, so a stream may be
// fed in pieces.
struct Terminal {
  // Row 0 and column 0 are unused, which lets the tests index with the screen's own numbers.
  Cell cells[26][81];  // [row][column], both from 1
  int row = 1, col = 1;
  std::string attr = "0";

  // The ASSERT macros return from feed() alone. The calling test is marked as failed but runs on
  // with a partly filled grid.
  void feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        // Just the three final letters known here end a sequence. A sequence with another final
        // letter would be read on to the next H, m or J, so a new kind of sequence in the screen
        // code needs a branch here first.
        size_t end = bytes.find_first_of("HmJ", i + 2);
        ASSERT_NE(end, std::string::npos);
        std::string params = bytes.substr(i + 2, end - i - 2);
        if (bytes[end] == 'H') {
          ASSERT_EQ(sscanf(params.c_str(), "%d;%d", &row, &col), 2) << params;
        } else if (bytes[end] == 'm') {
          // The attribute is replaced, not merged with the one before. That suits colour sequences
          // that begin with 0, a reset, and so describe the whole state by themselves.
          attr = params;
        } else {
          // Clearing empties each cell back to "not written" and leaves the cursor where it was.
          for (auto& r : cells)
            for (auto& c : r)
              c = Cell{};
        }
        // The loop's own increment then steps past the final letter.
        i = end;
        continue;
      }
      // A byte in column 80 leaves col at 81, which is no fault until another byte follows without
      // a cursor move. Wrapping to the next row is not modelled but reported.
      ASSERT_TRUE(row >= 1 && row <= 25 && col >= 1 && col <= 80) << row << "," << col;
      cells[row][col] = Cell{bytes[i], attr};
      ++col;
    }
  }

  // Both ends are included. An unwritten cell adds a zero byte, so it cannot pass for a blank in a
  // comparison.
  std::string text(int r, int from, int to) const {
    std::string s;
    for (int c = from; c <= to; ++c)
      s += cells[r][c].ch;
    return s;
  }
};

// The bytes between the cursor move to column 1 of `row` and the next one.
std::string row_bytes(const std::string& screen, int row) {
  // The escape and bracket in front keep row 1 from matching inside the move to row 11 or 21.
  const std::string start = kEsc + "[" + std::to_string(row) + ";1H";
  size_t from = screen.find(start);
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_NE(from, std::string::npos) << row;
  from += start.size();
  // Row 25 has no following row, so its bytes run to the end of the output, the closing attribute
  // reset included.
  size_t to = screen.find(kEsc + "[" + std::to_string(row + 1) + ";1H", from);
  if (to == std::string::npos) to = screen.size();
  return screen.substr(from, to - from);
}

// Repeats a string of several bytes, such as one UTF-8 box character, which the fill constructor
// of std::string cannot do.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

// The arguments are column, row, last column and colour, while the escape sequence wants row
// before column. A field is sent as move, colour, blanks, move back, text and reset. Columns 23 to
// 65 take 65 - 23 + 1 = 43 blanks. Colours 0 and 7 both come out as the plain attribute 0.
TEST(ScreenField, PositionsClearsAndColours) {
  Screen screen(OutputMode::kScreen);
  const std::string status_attr = kEsc + "[0;1;33;45m";
  struct Case {
    std::string got;
    std::string want;
  } cases[] = {
      {captured([&] { screen.field(23, 13, 65, 1, "Loading %s...", "X"); }),
       kEsc + "[13;23H" + status_attr + std::string(43, ' ') + kEsc + "[13;23H" + "Loading X..." +
           kEsc + "[0m"},
      // Field end 0: no clearing and no second cursor move.
      {captured([&] { screen.field(13, 2, 0, 3, "%s,", "4.40"); }),
       kEsc + "[2;13H" + kEsc + "[0;1;35;44m" + "4.40," + kEsc + "[0m"},
      {captured([&] { screen.field(22, 21, 24, 2, "AB"); }),
       kEsc + "[21;22H" + kEsc + "[0;1;36;41m" + "   " + kEsc + "[21;22H" + "AB" + kEsc + "[0m"},
      {captured([&] { screen.field(5, 1, 0, 0, "n"); }),
       kEsc + "[1;5H" + kEsc + "[0m" + "n" + kEsc + "[0m"},
      {captured([&] { screen.field(5, 1, 0, 7, "n"); }),
       kEsc + "[1;5H" + kEsc + "[0m" + "n" + kEsc + "[0m"},
      // A field end before the start clears nothing but still puts the cursor back.
      {captured([&] { screen.field(30, 7, 29, 1, "%5d", 42); }),
       kEsc + "[7;30H" + status_attr + kEsc + "[7;30H" + "   42" + kEsc + "[0m"},
      // The text is cut at 160 characters, not at the field.
      {captured([&] { screen.field(1, 1, 0, 0, "%s", std::string(200, 'x').c_str()); }),
       kEsc + "[1;1H" + kEsc + "[0m" + std::string(160, 'x') + kEsc + "[0m"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.want);
}

// Escape, bell, carriage return and line feed each become one '?', so the width is kept: the text
// has 18 characters and the format pads it to 44 with 26 blanks. The clearing is one wider, 45 for
// columns 21 to 65.
TEST(ScreenField, OutsideTextCannotSteerTheTerminal) {
  Screen screen(OutputMode::kScreen);
  std::string out =
      captured([&] { screen.field(21, 9, 65, 1, "%-44.44s", "Evil\x1b[2J\x07sub\r\nline"); });
  EXPECT_EQ(out, kEsc + "[9;21H" + kEsc + "[0;1;33;45m" + std::string(45, ' ') + kEsc + "[9;21H" +
                     "Evil?[2J?sub??line" + std::string(26, ' ') + kEsc + "[0m");
}

// The long text has 49 characters and runs from column 23 to 71, six past the field's end at 65.
// "Done." needs 5 of the 43 columns and the clearing blanks the other 38.
TEST(Status, ShortTextReplacesLongCleanly) {
  Screen screen(OutputMode::kScreen);
  Terminal t;
  t.feed(captured([&] {
    screen.status_screen();
    screen.status("Loading in BBSLIST.NET, the status text runs long");
    screen.status("Done.");
  }));
  EXPECT_EQ(t.text(13, 23, 65), "Done." + std::string(38, ' '));
  EXPECT_EQ(t.cells[13][65].attr, "0;1;33;45");
  // The long text ran over the frame; the short one leaves that as it was.
  EXPECT_EQ(t.text(13, 66, 68), "s l");
}

// The text must come out byte for byte. Used as a format, %s, %n and %d would read arguments that
// were not passed.
TEST(Status, TextIsNeverAFormat) {
  Screen screen(OutputMode::kScreen);
  EXPECT_EQ(captured([&] { screen.status("100%s %n %d"); }),
            kEsc + "[13;23H" + kEsc + "[0;1;33;45m" + std::string(43, ' ') + kEsc + "[13;23H" +
                "100%s %n %d" + kEsc + "[0m");
}

TEST(StatusScreen, RowsOneFiveAndSevenExactly) {
  Screen screen(OutputMode::kScreen);
  const std::string bytes = captured([&] { screen.status_screen(); });
  // Nine bytes: five that set a black background and four that clear the screen, in that order.
  EXPECT_EQ(bytes.substr(0, 9), kEsc + "[40m" + kEsc + "[2J");
  EXPECT_EQ(bytes.substr(bytes.size() - 4), kEsc + "[0m");

  EXPECT_EQ(row_bytes(bytes, 1), kEsc + "[0;1;33;44m\xC9" + std::string(77, '\xCD') + "\xBB");
  const std::string blue = kEsc + "[0;1;33;44m";
  const std::string magenta = kEsc + "[0;1;33;45m";
  const std::string cyan = kEsc + "[0;1;36;45m";
  const std::string black = kEsc + "[0;40m";
  // Columns add up to 79 in rows 5 and 7: 9 blue and 2 magenta on the left, 55 for the frame in
  // columns 12 to 66, then 2 magenta, 1 black for the shadow and 10 blue. The colour is sent again
  // at each piece even if it has not changed, so the comparison is strict about that too.
  const std::string sides_left = blue + std::string(9, ' ') + magenta + "  ";
  const std::string sides_right = magenta + "  " + black + " " + blue + std::string(10, ' ');
  EXPECT_EQ(row_bytes(bytes, 5), sides_left + magenta + "\xC9" + std::string(13, '\xCD') +
                                     "\xB5  Quilmark Status Screen  \xC6" +
                                     std::string(12, '\xCD') + "\xBB" + sides_right);
  EXPECT_EQ(row_bytes(bytes, 7), sides_left + magenta + "\xBA  " + cyan + "SUBS.INF Line:" +
                                     magenta + std::string(37, ' ') + "\xBA" + sides_right);
}

TEST(StatusScreen, FillsColumnsOneTo79AndLeavesEightyBlack) {
  Screen screen(OutputMode::kScreen);
  Terminal t;
  t.feed(captured([&] { screen.status_screen(); }));
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 79; ++c)
      EXPECT_NE(t.cells[r][c].ch, 0) << r << "," << c;
    // feed() accepts a byte in column 80, so this check is what notices one.
    EXPECT_EQ(t.cells[r][80].ch, 0) << r;
  }
  struct Label {
    int row, col;
    std::string text, attr;
  } labels[] = {
      {2, 3, "Quilmark v", "0;1;35;44"},     {9, 15, "Name:", "0;1;36;45"},
      {11, 15, "Host System:", "0;1;36;45"}, {11, 41, "Type:", "0;1;36;45"},
      {13, 15, "Status:", "0;1;36;45"},      {19, 26, "Quilmark Static Information", "0;1;36;41"},
      {21, 8, "Command Line:", "0;1;33;41"},
  };
  for (const Label& l : labels) {
    EXPECT_EQ(t.text(l.row, l.col, l.col + static_cast<int>(l.text.size()) - 1), l.text);
    // Looks at the colour of the label's first cell only.
    EXPECT_EQ(t.cells[l.row][l.col].attr, l.attr) << l.text;
  }
  // Frames and shadows.
  EXPECT_EQ(t.text(2, 79, 79), "\xBA");
  EXPECT_EQ(t.text(15, 12, 12) + t.text(15, 66, 66), "\xC8\xBC");
  // Half blocks form the shadow: 0xDC fills the lower half of a cell and 0xDF the upper half, the
  // other half showing the background colour.
  EXPECT_EQ(t.text(16, 10, 11), "\xDC\xDF");
  EXPECT_EQ(t.cells[16][11].attr, "0;35;40");
  EXPECT_EQ(t.cells[14][69].attr, "0;40");
  EXPECT_EQ(t.text(18, 78, 78), "\xDF");
  EXPECT_EQ(t.cells[18][78].attr, "0;34;40");
  EXPECT_EQ(t.text(23, 5, 5) + t.text(23, 75, 75), "\xC8\xBC");
  EXPECT_EQ(t.text(24, 3, 4), "\xDF\xDF");
  // Columns 3 and 4 hold the same half block and differ in background alone, blue where the shadow
  // begins and black after that.
  EXPECT_EQ(t.cells[24][3].attr, "0;31;44");
  EXPECT_EQ(t.cells[24][4].attr, "0;31;40");
}

TEST(StatusScreen, BoxCharactersReachAUtf8Terminal) {
  Screen screen(OutputMode::kScreen);
  // captured() would switch UTF-8 off again, so this test captures by itself. The setting is
  // global and is put back below for the tests that follow.
  platform::set_console_utf8(true);
  ::testing::internal::CaptureStdout();
  screen.status_screen();
  std::string out = ::testing::internal::GetCapturedStdout();
  platform::set_console_utf8(false);
  // 0xC9, 0xCD and 0xBB of the top border become three bytes each, so the 79 columns of row 1
  // arrive as 237 bytes.
  EXPECT_NE(out.find("\xE2\x95\x94" + repeat("\xE2\x95\x90", 77) + "\xE2\x95\x97"),
            std::string::npos);
}

TEST(Help, TextsOnBlueRowsFourTo18) {
  Screen screen(OutputMode::kScreen);
  Terminal t;
  t.feed(captured([&] { screen.help_screen(); }));
  EXPECT_EQ(t.text(1, 1, 1) + t.text(3, 79, 79), "\xC9\xBC");
  struct Text {
    int row, col;
    std::string text;
  } texts[] = {
      {5, 2, "Usage: QUILMARK </switch><:|+|-><parameter>"},
      {7, 2, "/SEND - Send any SUBS.* to the net."},
      {7, 40, "/N<> - Net Name (case sensative)."},
      {10, 40, "/SSM<> - Send error SSM's only on <day>."},
      {15, 2, "/G<> - Omit Added/Deleted Subs."},
      {17, 2, "Example:  QUILMARK /D:1 /S- /E:40 /SSM:25 /R /O:8"},
  };
  for (const Text& x : texts) {
    EXPECT_EQ(t.text(x.row, x.col, x.col + static_cast<int>(x.text.size()) - 1), x.text);
  }
  // An unwritten cell has an empty attribute, so this also proves that the whole block was
  // painted, blanks included.
  for (int r = 4; r <= 18; ++r) {
    for (int c = 1; c <= 79; ++c)
      EXPECT_EQ(t.cells[r][c].attr, "0;1;33;44") << r << "," << c;
  }
  EXPECT_EQ(t.text(6, 1, 79), std::string(79, ' '));
  // The left text has 35 characters from column 2 and ends at 36; the right one starts at 40.
  EXPECT_EQ(t.text(7, 37, 39), "   ");
  for (int r = 19; r <= 25; ++r)
    EXPECT_EQ(t.cells[r][1].ch, 0) << r;
}

// Plain output: the step texts one a line, every other field and drawing left out, and
// no byte a mail reader without code page 437 would garble.
TEST(PlainOutput, StepTextsOnlyAsPlainLines) {
  std::string out;
  {
    Screen plain(OutputMode::kPlain);
    out = captured([&] {
      // Of the fields, just those at column 23, row 13, the place of the status text, come out as
      // lines, no matter whether status(), field() or field_text() wrote them. The ones at other
      // positions leave no trace.
      plain.status_screen();
      plain.field(29, 7, 35, 1, "%5d", 12);
      plain.field_text(21, 9, 65, 1, "a sub name");
      plain.field_number(28, 11, 35, 1, 5, 77);
      plain.status("Loading in BBSLIST.NET...");
      plain.field(23, 13, 65, 1, "Loading in %s...", "NET/BBSLIST.1");
      // Bytes from 0x80 up turn into '?' here along with the control characters.
      plain.field_text(23, 13, 65, 1, "Renaming \x1b[2J\x84\xCD...");
      plain.clear();
      plain.help_screen();
    });
  }
  EXPECT_EQ(out.find(kEsc), std::string::npos);
  const std::string steps =
      "Loading in BBSLIST.NET...\nLoading in NET/BBSLIST.1...\nRenaming ?[2J??...\n";
  // ASSERT, because the substr() below throws if the output is shorter than the step texts.
  ASSERT_EQ(out.substr(0, steps.size()), steps);
  // The 44 characters are the usage line with its line feed. It follows the steps directly, so the
  // help screen's title box is left out of plain output.
  EXPECT_EQ(out.substr(steps.size(), 44), "Usage: QUILMARK </switch><:|+|-><parameter>\n");
  EXPECT_NE(out.find("\n/SEND - Send any SUBS.* to the net.   /N<> - Net Name (case sensative).\n"),
            std::string::npos)
      << out;
  const std::string last = "\n\nExample:  QUILMARK /D:1 /S- /E:40 /SSM:25 /R /O:8\n";
  EXPECT_EQ(out.substr(out.size() - last.size()), last);

  // Screen mode: plain lines are no part of it.
  Screen screen(OutputMode::kScreen);
  EXPECT_EQ(captured([&] { screen.plain_line("x"); }), "");
}

}  // namespace
// The helpers above stay visible here, after their unnamed namespace has closed, because this test
// is still inside qm.
TEST(ScreenField, HeldFieldsEndTheScreenAsIfEveryWriteWentOut) {
  Screen screen(OutputMode::kScreen);
  // Fields rewritten faster than the screen is flushed: some writes are held and dropped,
  // yet the screen must end the same as when each write is sent at once.
  auto writes = [&](bool flush_each) {
    // With flush_each each field goes out before the next is written, which gives the reference
    // screen; otherwise the writes may pile up.
    auto step = [&] {
      if (flush_each) platform::console_flush();
    };
    for (int k = 1; k <= 30; ++k) {
      screen.field(29, 7, 35, 1, "%5d", k);
      step();
      screen.field(21, 9, 65, 1, "%-44.44s",
                   k % 7 == 0 ? "a description long enough to run over the frame" : "short");
      step();
      screen.field(28, 11, 35, 1, "@%u", static_cast<unsigned>(k * 37));
      step();
      // With no clearing, "T2" leaves the tail of the "TYPEONE" before it, and the row must end as
      // "T2PEONE". Dropping the longer write because a newer one starts at the same place would
      // lose that tail.
      screen.field(47, 11, 0, 1, "%s", k % 2 ? "TYPEONE" : "T2");  // no clearing: narrower later
      step();
      // The step text has 48 characters, so its last word, "field", lands in columns 66 to 70,
      // beyond what the later "Done." clears. It has to survive even if that write was held.
      if (k % 10 == 0)
        screen.status(k == 30 ? "Done." : "A step text that is rather longer than the field");
    }
  };
  Terminal held, sent;
  held.feed(captured([&] {
    screen.status_screen();
    writes(false);
  }));
  sent.feed(captured([&] {
    screen.status_screen();
    writes(true);
  }));
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      EXPECT_EQ(held.cells[y][x].ch, sent.cells[y][x].ch) << y << "," << x;
      EXPECT_EQ(held.cells[y][x].attr, sent.cells[y][x].attr) << y << "," << x;
    }
  }
  // Two equally wrong screens would pass the comparison above, so one known text is checked as
  // well.
  EXPECT_EQ(held.text(13, 23, 27), "Done.");
}

}  // namespace qm
