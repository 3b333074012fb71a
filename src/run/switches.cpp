// The switch parser: every argument form of the command line into the run's options,
// with its two complaints in the log.
#include "run/switches.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "include/ascii.h"
#include "platform/log.h"
#include "run/dry_run.h"
#include "run/export_step.h"

namespace qm {

namespace {

constexpr size_t kMaxArg = 99;      // the parser's argument buffer holds 99 characters
constexpr size_t kMaxCmdline = 80;  // the logged command line
constexpr size_t kMaxNetName = 24;

constexpr const char kConflict[] = "The /D and /A switch cannot be used on the same command line.";

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

// The argument from its `pos`-th character on (counting from 0), empty past its end.
std::string tail(const std::string& a, size_t pos) {
  return pos < a.size() ? a.substr(pos) : "";
}

void set_net_name(std::string_view name, Options* o) {
  o->net_name = std::string(name.substr(0, kMaxNetName));
}

// Text a switch value was meant to be: leading blanks, a sign and digits, and nothing else.
bool is_number_text(std::string_view s) {
  s.remove_prefix(std::min(s.find_first_not_of(" \t"), s.size()));
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A value that is there but is no number still reads as ever (its leading digits, or
// 0), which may mean something else than was meant: "/A:l" is an update on every run.
// The value is the `size` characters of `a` from `pos` on.
void warn_if_no_number(Log& log, const std::string& a, size_t pos, size_t size, int16_t reads_as) {
  if (pos >= a.size()) return;
  const std::string_view value = std::string_view(a).substr(pos, size);
  if (value.empty() || is_number_text(value)) return;
  log.warn(a + " has no number after its colon: it reads as " + a.substr(0, pos) +
           std::to_string(reads_as) + a.substr(pos + value.size()) + ".");
}

void letter_switch(Log& log, const std::string& a, Options* o) {
  const char letter = ascii_upper(a[1]);
  const char third = a.size() > 2 ? a[2] : '\0';
  const std::string value = tail(a, 3);
  const int16_t v = read_number(value);
  // The letters that take a number; /I+ takes none, /S is also read in /SSM and /SEND.
  if (std::string_view("ACEOR").find(letter) != std::string_view::npos ||
      (letter == 'I' && third != '+')) {
    warn_if_no_number(log, a, 3, value.size(), v);
  }
  switch (letter) {
    case 'A':
      o->update_age = v;
      if (o->update_day != 0) {
        log.line("%s", kConflict);
        o->update_day = 0;
      }
      break;
    case 'B':
      o->usage_notice = false;
      break;
    case 'C':
      o->misc_cat = v;
      break;
    case 'D':
      o->update_day = v;
      if (o->update_day >= 29 || o->update_day <= 0) {
        // Only a day that was not given at all is meant to be the 1st.
        if (!value.empty()) log.warn(a + " is no day from 1 to 28: it reads as day 1.");
        o->update_day = 1;
        log.line("/D:<day> defaults to 1 if not specified.");
      }
      if (o->update_age >= 0) {
        log.line("%s", kConflict);
        o->update_age = -1;
      }
      break;
    case 'E':
      o->ssm_mask = v != 0 ? v : 62;
      break;
    case 'G':
      o->changes = third == '+'   ? ChangeSections::kDeletedOnly
                   : third == '-' ? ChangeSections::kAddedOnly
                                  : ChangeSections::kNeither;
      break;
    case 'H':
      o->headers = third == '+'   ? ReportParts::kHosting
                   : third == '-' ? ReportParts::kNotHosting
                                  : ReportParts::kNone;
      break;
    case 'I':
      o->individual = third == '+' ? -1 : (v != 0 ? v : 1);
      break;
    case 'K':
      o->memory_report = true;
      // From here on, the parser's own lines carry the figure too.
      log.set_memory_figures(true);
      break;
    case 'L':
      if (third == '+' || third == '\0') {
        o->nodelist = NodeList::kWrite;
      } else if (third == '-') {
        o->nodelist = NodeList::kWriteAndStop;
      }
      break;
    case 'M':
      o->no_host_mail = true;
      break;
    case 'N':
      if (a.size() == 2) {
        o->external_send = true;
      } else {
        set_net_name(tail(a, 3), o);
        o->net_name_given = !o->net_name.empty();
      }
      break;
    case 'O':
      o->reject_mask = v != 0 ? v : 63;
      break;
    case 'R':
      o->log_mask = v != 0 ? v : 63;
      break;
    case 'S':
      o->kudos = third == '+' || third == '\0' ? Kudos::kEveryRun
                 : third == '-'                ? Kudos::kUpdateRuns
                                               : Kudos::kNone;
      break;
    case 'U':
      o->announce = false;
      break;
    case 'V':
      o->censor = true;
      break;
    default:  // F J P Q T W X Y Z and '?'
      o->help = true;
      break;
  }
}

bool starts_with_upper(const std::string& a, std::string_view word) {
  if (a.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (ascii_upper(a[i]) != word[i]) return false;
  return true;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The reading above stays as batch files know it; what looks like a slip of the keyboard
// is only pointed out.
void warn_if_mistyped(Log& log, const std::string& a) {
  if (a.empty()) return;
  if (a[0] == '-') {
    log.warn(a + " is ignored: switches start with /.");
    return;
  }
  if (a.size() < 2 || a[0] != '/' || !std::isalpha(static_cast<unsigned char>(a[1]))) return;
  if (std::string_view("ABCDEGHIKLMNORSUV").find(ascii_upper(a[1])) == std::string_view::npos) {
    log.warn(a + " is no switch: it shows the help screen.");
    return;
  }
  size_t name = 2;
  if (starts_with_upper(a, "/SSM")) name = 4;
  if (starts_with_upper(a, "/SEND")) name = 5;
  if (a.size() > name && is_digit(a[name])) {
    log.warn(a + " has no colon before its number: write " + a.substr(0, name) + ":" +
             a.substr(name) + ".");
  }
}

// The dry run as a hurried hand may type it: any number of dashes or a slash, an
// underscore for the hyphen, or none, in any letter case.
bool looks_like_dry_run(std::string_view a) {
  const size_t start = a.find_first_not_of("-/");
  if (start == 0 || start == std::string_view::npos) return false;
  std::string word(a.substr(start, a.find('=', start) - start));
  for (char& c : word)
    c = c == '_' ? '-' : ascii_lower(c);
  return word == "dry-run" || word == "dryrun";
}

}  // namespace

bool is_long_option(std::string_view arg) {
  static constexpr std::string_view kLongOptions[] = {"--help", "--version", "--screen",
                                                      "--no-screen", "--accept-drop"};
  for (std::string_view known : kLongOptions)
    if (arg == known) return true;
  return is_quiet_switch(arg) || is_dry_run_switch(arg) || is_export_switch(arg);
}

std::string refused_option(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (is_long_option(a)) continue;
    if (looks_like_dry_run(a)) {
      const bool folder = a.find('=') != std::string::npos;
      return a + " is not the dry run: nothing was run; write --dry-run" +
             (folder ? "=" + a.substr(a.find('=') + 1) : std::string());
    }
    if (a.rfind("--", 0) == 0) {
      return "unknown option " + a +
             ": nothing was run; the long options are --help, --version, --screen, "
             "--no-screen, --quiet, --dry-run[=DIR], --export=DIR and --accept-drop";
    }
  }
  return "";
}

bool is_quiet_switch(std::string_view arg) {
  return arg == "--quiet";
}

OutputMode choose_output_mode(const std::vector<std::string>& args, bool terminal) {
  bool plain = !terminal;
  for (const std::string& a : args) {
    if (is_quiet_switch(a)) return OutputMode::kQuiet;
    if (a == "--screen") plain = false;
    if (a == "--no-screen") plain = true;
  }
  return plain ? OutputMode::kPlain : OutputMode::kScreen;
}

Options parse_switches(Log& log, const std::vector<std::string>& args) {
  Options options;
  Options* o = &options;
  std::string* cmdline = &options.command_line;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i].substr(0, kMaxArg);
    // How the run is shown, and whether it only shows what it would do, are no part of
    // what it does.
    if (args[i] == "--accept-drop") o->accept_drop = true;
    if (is_long_option(args[i]) && a != "--help" && a != "--version") continue;
    if (a != "--help" && a != "--version") warn_if_mistyped(log, a);
    if (cmdline->size() < kMaxCmdline) {
      cmdline->append(a).push_back(' ');
      if (cmdline->size() > kMaxCmdline) cmdline->resize(kMaxCmdline);
    }
    if (i == 0 && a == "--help") a = "/?";  // a Linux user's habit

    if (contains(a, "/send") || contains(a, "/SEND")) {
      o->send = kSendAll;
      if (a.size() >= 7) {
        std::string value = tail(a, 6);
        size_t dash = value.find('-');
        if (dash != std::string::npos) {
          o->send = read_number(value.substr(0, dash));
          std::string end = value.substr(dash + 1);
          end = end.substr(0, end.find_first_of("\r\n"));
          o->send_end = read_number(end);
          warn_if_no_number(log, a, 6, dash, o->send);
          warn_if_no_number(log, a, 7 + dash, end.size(), o->send_end);
        } else {
          o->send = read_number(value);
          warn_if_no_number(log, a, 6, value.size(), o->send);
        }
      }
    }

    if (contains(a, "/ssm") || contains(a, "/SSM")) {
      o->ssm_day = 1;
      if (a.size() >= 6) {
        o->ssm_day = read_number(tail(a, 5));
        warn_if_no_number(log, a, 5, std::string::npos, o->ssm_day);
      }
      if (o->ssm_day >= 29) o->ssm_day = 28;
    }

    if (a.size() >= 2 && a[0] == '/' &&
        (std::isalpha(static_cast<unsigned char>(a[1])) || a[1] == '?')) {
      letter_switch(log, a, o);
    }
  }
  return options;
}

}  // namespace qm
