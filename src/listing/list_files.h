// The list files the run writes (SUBS_.LST and the group files): every block is appended
// whole or reported, so that the run can stop before a list that is only half written is
// published; and every block is kept as written, so that the update sends the lists
// without reading them back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "include/run_io.h"

namespace qm {

class ListFiles {
 public:
  explicit ListFiles(const RunIo& io) : io_(io) {}

  // Appends `text` in DOS text mode ("\n" becomes CR LF); false when it could not be
  // written ("Cannot write <path>!" is logged).
  bool append_text(const std::string& path, std::string_view text);
  // Appends bytes as they are, likewise.
  bool append_bytes(const std::string& path, std::string_view bytes);

  // The whole contents of `path` as this run wrote it, moved out (to be sent); nothing
  // when the run wrote nothing to it, or it was not empty before the run's first block,
  // or its bytes were taken already.
  std::optional<std::string> take_written(const std::string& path);

  // Deletes every file written to: the part of a list the run gave up on must not be taken
  // for a list.
  void discard();

 private:
  struct File {
    std::string path;   // as given
    std::string bytes;  // appended so far
    bool whole;         // empty or absent before the first block
  };
  RunIo io_;
  std::vector<File> files_;
};

}  // namespace qm
