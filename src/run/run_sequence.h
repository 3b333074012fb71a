// The whole run, from opening the log to the exit.
#pragma once

namespace qm {

// The build date and time, "Feb 28 1995, 13:18:17".
const char* compile_date();

[[noreturn]] void run_quilmark(int argc, char** argv, char** env);

}  // namespace qm
