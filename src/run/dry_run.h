// The dry run: the same run on a file system that holds every change in memory and a
// command runner that starts nothing, and at its end a preview folder with what it would
// have written and started.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/command_runner.h"
#include "platform/dry_run_file_system.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace qm {

inline constexpr const char kPreviewDir[] = "quilmark-dry-run";
inline constexpr const char kPreviewChanges[] = "CHANGES.TXT";
inline constexpr const char kPreviewCommands[] = "COMMANDS.TXT";

// "--dry-run" or "--dry-run=DIR".
bool is_dry_run_switch(std::string_view arg);

// Whether `dir` (ending in '/') holds a preview a dry run wrote: its CHANGES.TXT says so.
// A folder that holds files is only emptied when it does.
bool is_preview_folder(platform::FileSystem& fs, const std::string& dir);

// Whether the run is a dry one, and where its preview goes.
struct DryRun {
  bool on = false;
  std::string dir;  // the preview folder, ending in '/'
};

// The dry run that `args` ask for (the last one names the folder), or none.
DryRun dry_run_of(const std::vector<std::string>& args);

// Ends a dry run: writes the preview of what `held` holds and `commands` recorded with the
// real file system `real`, dated by `system`, and says where it is (the run's summary is
// already out). The errorlevel to exit with: `errorlevel`, or 3 when the preview could not
// be written (said on standard error).
int finish_dry_run(platform::FileSystem& real, platform::DryRunFileSystem& held,
                   const platform::RecordingCommandRunner& commands, const platform::System& system,
                   const DryRun& dry, int errorlevel);

}  // namespace qm
