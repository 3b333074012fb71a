// The sysop's command file QUILMARK.CMD: one command per line, %1 %2 %3 expanded, each
// run without a shell to its end, so nothing in a network name or path can become syntax.
#include "netout/command_file.h"

#include <string>

#include "console/screen.h"
#include "netout/outbox.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"

namespace qm {

void do_commands(const Config& config, Outbox* outbox) {
  const std::string fn = config.net_file("QUILMARK.CMD");
  platform::TextLineReader reader(kCommandLine);
  if (!reader.open(fn)) {
    log_it(0, "Cannot read %s!", fn.c_str());
    return;
  }
  // A program may be the network software: it must find every packet made so far.
  outbox->hand_over();
  platform::TextLine line;
  int number = 0;
  while (reader.next(&line)) {
    ++number;
    if (!line.text.empty() && line.text[0] == '#') continue;
    // Run cut short, a command would act on other words than the sysop wrote.
    if (line.cut) {
      log_it(0, "Line %d of %s is longer than %zu characters: not run.", number, fn.c_str(),
             kCommandLine);
      continue;
    }
    const std::string cl = cmd_in(config, line.text);
    status("Running " + cl + "...");
    do_it(cl);
  }
}

std::string cmd_in(const Config& config, std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 1 < s.size()) {
      const char code = s[i + 1];
      if (code == '1') {
        out += std::to_string(config.net_index);
      } else if (code == '2') {
        out += config.net_name;
      } else if (code == '3') {
        out += config.net_dir;
      } else {
        out += s[i];
        continue;
      }
      ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

std::vector<std::string> split_command(std::string_view cl) {
  std::vector<std::string> args(1);
  // The first character always belongs to the program name, a blank included.
  for (size_t i = 0; i < cl.size(); ++i) {
    if (i > 0 && cl[i] == ' ') {
      args.emplace_back();
    } else {
      args.back() += cl[i];
    }
  }
  return args;
}

int do_it(std::string_view cl) {
  const std::vector<std::string> argv = split_command(cl);
  const std::string line(cl);
  log_it(1, "Attempting to execute \"%s\"", line.c_str());
  const int rc = platform::run_program(argv);
  if (rc == -1) {
    log_it(0, ">> Did not succeed: %lu mem left",
           static_cast<unsigned long>(platform::free_memory()));
    return -1;
  }
  return rc;
}

}  // namespace qm
