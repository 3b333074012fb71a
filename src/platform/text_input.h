// The network's text files as the run takes them: one that is there but cannot be read to
// its end, or that is no text in a one-byte code, is an error, never an empty file; and
// the Ctrl-Z bytes a reader dropped from inside one are logged, once for the file.
#pragma once

#include <string>

#include "platform/dos_text.h"
#include "platform/file_system.h"

namespace qm {

class Log;

// The cause the run names for a file it cannot read: "cannot read <path>: <reason>";
// "Cannot read <path>: <reason>." is logged.
std::string cannot_read(Log& log, const std::string& path, const std::string& reason);

// Ends the reading of `path` by `reader`, which has handed out its last line: false, with
// the cause logged and given in `error`, when the file could not be read to its end or is
// no text. Logs the Ctrl-Z bytes the reader dropped.
bool finish_text(Log& log, const platform::TextLineReader& reader, const std::string& path,
                 std::string* error);

// The same for a file read as bytes, whose shape was fed as it was read.
// `failure` is the reason a read failed, empty when none did.
bool finish_text(Log& log, const platform::TextShape& shape, const std::string& failure,
                 const std::string& path, std::string* error);

}  // namespace qm
