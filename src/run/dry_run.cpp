// The dry run's start and its preview folder: the log lines, list files, node lists and
// packets the run would have written, the command lines it would have started, and
// CHANGES.TXT naming every change it would have made to the tree.
#include "run/dry_run.h"

#include <cstdio>
#include <set>

#include "console/screen.h"
#include "include/ascii.h"
#include "include/quilmark.h"
#include "include/run_io.h"
#include "platform/console.h"
#include "platform/dos_text.h"
#include "platform/dry_run_file_system.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"

namespace qm {

namespace {

constexpr std::string_view kSwitch = "--dry-run";
// Both the first words write_preview puts in CHANGES.TXT and the mark is_preview_folder looks for.
// Change it and previews written earlier are no longer recognised, so a dry run refuses to replace
// them.
constexpr std::string_view kChangesHead = "Quilmark dry run";

std::string upper(std::string s) {
  to_capitals(&s);
  return s;
}

// The file's name in the preview: its own name in DOS case, or with its directory's name
// in front when another directory's file took that name already.
std::string preview_name(const std::string& path, std::set<std::string>* used) {
  const size_t slash = path.rfind('/');
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  std::string name = upper(path.substr(slash + 1));
  if (!used->insert(name).second && slash != std::string::npos) {
    const std::string dir = path.substr(0, slash);
    // After net/a.txt has taken A.TXT, data/a.txt becomes DATA-A.TXT.
    name = upper(dir.substr(dir.rfind('/') + 1)) + "-" + name;
    used->insert(name);
  }
  return name;
}

// `here` is used only for written and appended files, the two kinds whose bytes go into the
// preview.
std::string describe(const platform::HeldChange& c, const std::string& here) {
  using Kind = platform::HeldChange::Kind;
  switch (c.kind) {
    case Kind::kWritten:
      return c.name + ": written, " + std::to_string(c.bytes.size()) + " bytes (" + here + ")";
    case Kind::kAppended:
      // With `cut` set, `kept` 100 and 20 new bytes this reads "cut back to 100 bytes, then 20
      // bytes appended".
      return c.name + ": " +
             (c.cut ? "cut back to " + std::to_string(c.kept) + " bytes, then " : std::string()) +
             std::to_string(c.bytes.size()) + " bytes appended (" + here + ")";
    case Kind::kCopied:
      return c.name + ": takes the bytes of " + c.from;
    case Kind::kDeleted:
      return c.name + ": deleted";
    case Kind::kDated:
      return c.name + ": dated now";
    case Kind::kMadeFolder:
      return c.name + ": folder made";
  }
  return c.name;
}

bool write_preview(platform::FileSystem& real, platform::DryRunFileSystem& held,
                   const platform::RecordingCommandRunner& recorded, const platform::System& system,
                   const std::string& dir, std::string* error) {
  // Relies on `dir` ending in '/', which dry_run_of sees to.
  const std::string folder = dir.substr(0, dir.size() - 1);
  if (!real.make_directory(folder)) {
    *error = "cannot make the folder " + folder;
    return false;
  }
  const std::vector<platform::DirEntry> old = real.find_files(dir, "*");
  // Must come before the removal below: a DIR that names a folder with other files in it is
  // refused with nothing deleted. An empty folder passes.
  if (!old.empty() && !is_preview_folder(real, dir)) {
    *error = folder + " holds files of its own: it is no earlier preview, so it is left alone";
    return false;
  }
  for (const platform::DirEntry& e : old)
    real.remove_file(dir + e.name);

  const platform::DateTime now = system.local_now();
  std::string changes = std::string(kChangesHead) + " of " + date_text(now) + " " + time_text(now) +
                        ": none of this was done.\n";
  std::set<std::string> used{kPreviewChanges, kPreviewCommands};
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  for (platform::HeldChange& c : held.changes()) {
    using Kind = platform::HeldChange::Kind;
    const bool kept = c.kind == Kind::kWritten || c.kind == Kind::kAppended;
    // Deletions, copies, datings and folders store no bytes here, so they use up no name.
    const std::string here = kept ? preview_name(c.name, &used) : "";
    // The description reads the size of `c.bytes`, so it has to be made before the move below
    // empties them. After this loop `held` no longer has the contents.
    changes += describe(c, here + " here") + "\n";
    if (kept) files.emplace_back(here, std::move(c.bytes));
  }
  std::string commands;
  for (const std::string& line : recorded.commands())
    commands += line + "\n";
  if (!commands.empty()) {
    changes += std::to_string(recorded.commands().size()) + " programs not started (" +
               kPreviewCommands + " here)\n";
    // Only the two texts made here are converted to DOS text; the held files are written byte for
    // byte.
    files.emplace_back(kPreviewCommands, platform::to_dos_text(commands));
  }
  // The marker first: a preview cut short is still one the next dry run may replace.
  files.insert(files.begin(), {kPreviewChanges, platform::to_dos_text(changes)});
  for (const auto& [name, bytes] : files) {
    if (!real.write_file(dir + name, bytes)) {
      *error = "cannot write " + dir + name;
      return false;
    }
  }
  return true;
}

}  // namespace

// A missing or unreadable CHANGES.TXT counts as no preview, which keeps write_preview from
// emptying the folder.
bool is_preview_folder(platform::FileSystem& fs, const std::string& dir) {
  std::string text;
  return fs.read_file(dir + kPreviewChanges, &text) &&
         text.compare(0, kChangesHead.size(), kChangesHead) == 0;
}

bool is_dry_run_switch(std::string_view arg) {
  // The character after the switch must be '=' or absent, so "--dry-runs" does not match. Indexing
  // it is in range: the prefix matched and the sizes differ, so the argument is longer.
  return arg.substr(0, kSwitch.size()) == kSwitch &&
         (arg.size() == kSwitch.size() || arg[kSwitch.size()] == '=');
}

DryRun dry_run_of(const std::vector<std::string>& args) {
  DryRun dry;
  for (const std::string& a : args) {
    if (!is_dry_run_switch(a)) continue;
    dry.on = true;
    // "--dry-run=out" gives "out"; "--dry-run" and "--dry-run=" both give the default folder. Each
    // match overwrites the one before, so a later plain switch also undoes an earlier DIR.
    dry.dir = a.size() > kSwitch.size() + 1 ? a.substr(kSwitch.size() + 1) : kPreviewDir;
  }
  // When `on` is set `dir` is not empty, so back() is valid here.
  if (dry.on && dry.dir.back() != '/') dry.dir.push_back('/');
  return dry;
}

int finish_dry_run(platform::FileSystem& real, platform::DryRunFileSystem& held,
                   const platform::RecordingCommandRunner& commands, const platform::System& system,
                   const DryRun& dry, int errorlevel) {
  const std::string& dir = dry.dir;
  std::string error;
  if (!write_preview(real, held, commands, system, dir, &error)) {
    // Console output goes out first, so that the error line follows it.
    platform::console_flush();
    std::fprintf(stderr, "quilmark: dry run: %s\n", platform::guard_text(error).c_str());
    // A run that had already failed keeps its own errorlevel; only a successful one is turned into
    // kExitConfig.
    return errorlevel == kExitOk ? kExitConfig : errorlevel;
  }
  // Only the message needs the full path: from /bbs the default folder is shown as
  // /bbs/quilmark-dry-run/.
  const std::string where = dir[0] == '/' ? dir : real.current_directory() + "/" + dir;
  platform::console_write("Dry run: nothing in the BBS tree was changed. The preview is in " +
                          where + ".\n");
  platform::console_flush();
  return errorlevel;
}

}  // namespace qm
