// The sysop's command file QUILMARK.CMD: one command per line, %1 %2 %3 expanded, each
// run without a shell to its end, so nothing in a network name or path can become syntax.
#include "netout/command_file.h"

#include <string>

#include "console/screen.h"
#include "include/quilmark.h"
#include "include/run_io.h"
#include "netout/outbox.h"
#include "platform/command_runner.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"
#include "platform/text_input.h"

namespace qm {

namespace {

// A program's line in the log: its name, "> ", and what it wrote.
void log_output(const RunIo& io, std::string_view program, std::string_view line) {
  std::string text(program);
  text += "> ";
  text.append(line);
  io.log.text(text);
}

}  // namespace

bool read_command_file(const RunIo& io, const Config& config, CommandFile* file,
                       std::string* error) {
  *file = CommandFile{config.net_file("QUILMARK.CMD"), {}};
  const std::string& fn = file->path;
  if (!io.fs.file_exists(fn)) {
    io.log.line("Cannot locate %s!", fn.c_str());
    *error = fn + " not found: the bare /N sends through its programs";
    return false;
  }
  platform::TextLineReader reader(kCommandLine);
  if (std::string why; !io.fs.open_lines(fn, &reader, &why)) {
    *error = cannot_read(io.log, fn, why);
    return false;
  }
  for (platform::TextLine line; reader.next(&line);)
    file->lines.push_back(std::move(line));
  return finish_text(io.log, reader, fn, error);
}

bool run_command_file(const RunIo& io, const Config& config, const CommandFile& file,
                      Outbox* outbox, std::string* error) {
  // A program may be the network software: it must find every packet made so far.
  outbox->hand_over();
  bool ok = true;
  int number = 0;
  for (const platform::TextLine& line : file.lines) {
    ++number;
    // A comment, or a line that names no program at all (a blank line left at the end).
    if (!line.text.empty() && line.text[0] == '#') continue;
    if (line.text.find_first_not_of(' ') == std::string::npos) continue;
    // Run cut short, a command would act on other words than the sysop wrote.
    if (line.cut) {
      io.log.line("Line %d of %s is longer than %zu characters: not run.", number,
                  file.path.c_str(), kCommandLine);
      continue;
    }
    const std::string cl = expand_command(io, config, line.text);
    io.screen.status("Running " + cl + "...");
    const platform::ProgramEnd end = run_command_line(io, cl);
    if (end.started && end.status == 0) continue;
    const std::string how =
        end.started ? "exit status " + std::to_string(end.status) : std::string(end.why);
    io.log.line("Line %d of %s failed (%s).", number, file.path.c_str(), how.c_str());
    if (ok) {
      *error =
          "line " + std::to_string(number) + " of " + file.path + " failed (" + how + "): " + cl;
    }
    ok = false;
  }
  return ok;
}

std::string expand_command(const RunIo& io, const Config& config, std::string_view s) {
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
        // As it is on disk: a configured C:\BBS\NET\ may be bbs/net here.
        out += io.fs.resolve_existing(config.net_dir);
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

platform::ProgramEnd run_command_line(const RunIo& io, std::string_view cl) {
  const std::vector<std::string> argv = split_command(cl);
  const std::string line(cl);
  io.log.line(Log::Memory::kShown, "Attempting to execute \"%s\"", line.c_str());
  const std::string& program = argv[0];
  // What the program uses is the system's again afterwards, or not: read anew.
  io.system.forget_memory_reading();
  const platform::ProgramEnd end = io.programs.run(
      argv, [&](std::string_view text) { log_output(io, program, text); }, kMaxLogText);
  if (!end.started) {
    io.log.line(">> Did not succeed: %lu mem left",
                static_cast<unsigned long>(io.system.free_memory()));
  }
  return end;
}

}  // namespace qm
