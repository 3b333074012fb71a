// The whole run, from opening the log to the exit.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The build date and time, "Feb 28 1995, 13:18:17".
const char* compile_date();

// One "NAME=value" environment string as the /K listing shows it: the value of a
// variable whose name looks like a credential (PASS, SECRET, TOKEN, KEY, AUTH,
// CREDENTIAL, COOKIE, any case) or that holds a URL with a password is replaced by "*****".
std::string mask_env_entry(std::string_view entry);

// The whole run; the errorlevel to end the process with.
int run_quilmark(int argc, char** argv, char** env);

}  // namespace qm
