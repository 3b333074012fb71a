// The process's surroundings: clock, free memory, environment, running other
// programs and the exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace qm::platform {

// Seconds since 1 January 1970. QUILMARK_CLOCK=<seconds> in the environment fixes the
// clock (reproducible runs for tests); set_fixed_clock does the same inside a process.
// The variable is read at the first call, and again after clear_fixed_clock.
int64_t now();
void set_fixed_clock(int64_t seconds);
void clear_fixed_clock();

// The local date and time of a moment (TZ applies).
DateTime local_time(int64_t seconds);

// Memory still available to the program, in bytes, capped at 4294967295.
// QUILMARK_FREE_MEMORY=<bytes> in the environment fixes the figure (reproducible logs and
// low-memory runs for tests); set_fixed_free_memory does the same inside a process.
uint32_t free_memory();
void set_fixed_free_memory(uint32_t bytes);
void clear_fixed_free_memory();

// nullptr when the variable is not set.
const char* get_env(const char* name);
// Every "NAME=value" string of the environment, in order.
std::vector<std::string> environment();

// How a program that run_program started ended.
struct ProgramEnd {
  bool started = false;  // false: not found along PATH, or the system would not start it
  int status = 0;        // its exit status; 128 + the signal that ended it
  std::string why;       // when it did not start: "not found" or the system's reason
};

// Runs argv[0] (searched along PATH) with `argv` as its arguments, no shell, and waits.
// What it writes to its standard output and error is handed to `output` a line at a time,
// without the line end, each line cut to `line_limit` bytes; a program it left running
// that still holds them is not waited for.
ProgramEnd run_program(const std::vector<std::string>& argv,
                       const std::function<void(std::string_view)>& output, size_t line_limit);

// The working directory, for messages; "." when it cannot be found.
std::string current_directory();

// This process's id; whether a process of that id runs under the program name `name`
// (where the system does not tell the name, any process of that id counts; a zombie, dead
// but not yet reaped, does not run); a pause.
int process_id();
bool process_running(int pid, std::string_view name);
void sleep_ms(int milliseconds);

// Tunes the allocator for a run that lasts milliseconds: memory it frees is kept for
// reuse, not handed back to the system and faulted in again page by page.
void tune_allocator();

// Ends the process: the console flushed, held warnings written, then exit(status).
[[noreturn]] void exit_process(int status);

}  // namespace qm::platform
