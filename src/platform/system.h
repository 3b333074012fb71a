// The process's surroundings: clock, free memory, environment, running other
// programs and the exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"  // DateTime

namespace qm::platform {

// The clock and the free memory as a run reads them. Two test seams are read once, when
// it is made: QUILMARK_CLOCK=<seconds> fixes the clock and QUILMARK_FREE_MEMORY=<bytes> the
// free-memory figure (reproducible runs, and low-memory runs, for the end-to-end tests);
// a test that runs the program's code in its own process fixes them with the setters.
class System {
 public:
  System();

  // Seconds since 1 January 1970.
  int64_t now() const;
  // The same moment as a local date and time (TZ applies).
  DateTime local_now() const;
  // Memory still available to the program, in bytes, capped at 4294967295. A reading far
  // above the cap is reused for up to a second: a run asks for the figure many times
  // within milliseconds, and every figure printed is the one a new reading would give.
  uint32_t free_memory();
  // What a program the run started used is the system's again, or not: read anew.
  void forget_memory_reading() { reading_taken_ = false; }

  void set_fixed_clock(int64_t seconds);
  void set_fixed_free_memory(uint32_t bytes);

 private:
  bool clock_fixed_ = false;
  int64_t fixed_clock_ = 0;
  bool memory_fixed_ = false;
  uint32_t fixed_memory_ = 0;
  bool reading_taken_ = false;
  uint64_t reading_bytes_ = 0;
  int64_t reading_at_ns_ = 0;  // monotonic
};

// The local date and time of a moment (TZ applies).
DateTime local_time(int64_t seconds);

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

// Whether `name` is a program that runs: found along PATH (or, with a slash, where it
// says), an ordinary file and executable.
bool program_found(const std::string& name);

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
