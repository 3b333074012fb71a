// The dry run: the same run with every change to the tree held in memory by the file
// system's overlay, and at its end a preview folder with what it would have written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "include/run_io.h"

namespace qm {

inline constexpr const char kPreviewDir[] = "quilmark-dry-run";
inline constexpr const char kPreviewChanges[] = "CHANGES.TXT";
inline constexpr const char kPreviewCommands[] = "COMMANDS.TXT";

// "--dry-run" or "--dry-run=DIR".
bool is_dry_run_switch(std::string_view arg);

// Whether `dir` (ending in '/') holds a preview a dry run wrote: its CHANGES.TXT says so.
// A folder that holds files is only emptied when it does.
bool is_preview_folder(platform::FileSystem& fs, const std::string& dir);

// What the run keeps of a dry run between its start and its end.
struct DryRun {
  bool on = false;
  std::string dir;  // the preview folder, ending in '/'
};

// Starts a dry run when one of `args` asks for it (the last one names the folder).
DryRun start_dry_run(const std::vector<std::string>& args);

// Ends a dry run: writes the preview with the real file system and says where it is
// (the run's summary is already out). The errorlevel to exit with: `errorlevel`, or 3
// when the preview could not be written (said on standard error).
int finish_dry_run(const RunIo& io, const DryRun& dry, int errorlevel);

}  // namespace qm
