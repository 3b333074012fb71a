// The checks every text input of the run passes once it is read, and their log lines.
#include "platform/text_input.h"

#include "platform/dos_text.h"
#include "platform/log.h"

namespace qm {

std::string cannot_read(Log& log, const std::string& path, const std::string& reason) {
  log.line("Cannot read %s: %s.", path.c_str(), reason.c_str());
  return "cannot read " + path + ": " + reason;
}

bool finish_text(Log& log, const platform::TextShape& shape, const std::string& failure,
                 const std::string& path, std::string* error) {
  // Checked before the shape: when a read failed, the shape has seen only part of the file, and
  // its verdict would hide the real cause.
  if (!failure.empty()) {
    *error = cannot_read(log, path, failure);
    return false;
  }
  // An empty reason means the bytes passed as text. On that path neither the log nor `*error` is
  // touched.
  const std::string not_text = shape.not_text_reason();
  if (!not_text.empty()) {
    log.line("%s is not a text file: %s.", path.c_str(), not_text.c_str());
    *error = path + " is not a text file: " + not_text;
    return false;
  }
  return true;
}

bool finish_text(Log& log, const platform::TextLineReader& reader, const std::string& path,
                 std::string* error) {
  // Dropped bytes are reported but do not fail the file. The line is logged before the verdict, so
  // it appears even when the file is then refused.
  if (const int n = reader.stray_ctrl_z(); n > 0) {
    log.line("Dropped %d Ctrl-Z byte%s inside %s, the first in line %d.", n, n == 1 ? "" : "s",
             path.c_str(), reader.first_stray_ctrl_z_line());
  }
  return finish_text(log, reader.shape(), reader.failure(), path, error);
}

}  // namespace qm
