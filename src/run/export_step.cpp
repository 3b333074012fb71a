// The export step: the --export switch, the export folder and its three files, each
// replaced whole, and what the run is told when one cannot be written.
#include "run/export_step.h"

#include <utility>

#include "include/run_io.h"
#include "inputs/node_names.h"
#include "listing/echo_list.h"
#include "listing/export_html.h"
#include "listing/export_json.h"
#include "listing/export_model.h"
#include "platform/file_system.h"
#include "platform/log.h"

namespace qm {

namespace {

constexpr std::string_view kSwitch = "--export=";

// Makes `folder` and every missing folder above it; false with the system's reason when
// one cannot be made.
bool make_folders(const RunIo& io, const std::string& folder, std::string* reason) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!io.fs.make_directory(part, reason)) return false;
    if (slash == std::string::npos) return true;
  }
}

// Writes `bytes` aside and renames them into place as `path`; false with what went wrong.
bool replace_whole(const RunIo& io, const std::string& path, const std::string& bytes,
                   std::string* reason) {
  const std::string aside = path + ".tmp";
  const bool first_failure = io.fs.failed_writes() == 0;
  if (io.fs.write_file(aside, bytes) && io.fs.replace_file_as_named(aside, path, reason)) {
    return true;
  }
  // A failed write keeps its reason only when it is the run's first.
  std::string failed_path;
  if (reason->empty() && first_failure) io.fs.first_failed_write(&failed_path, reason);
  io.fs.remove_file(aside);
  return false;
}

}  // namespace

bool is_export_switch(std::string_view arg) {
  return arg.substr(0, kSwitch.size()) == kSwitch;
}

std::optional<std::string> export_folder(const std::vector<std::string>& args) {
  std::optional<std::string> folder;
  for (const std::string& a : args) {
    if (is_export_switch(a)) folder = a.substr(kSwitch.size());
  }
  return folder;
}

bool export_list(const RunIo& io, const std::vector<std::string>& args, const Options& options,
                 const Config& config, const Tables& tables, int record_count, bool update,
                 RunSummary* summary) {
  std::optional<std::string> asked = export_folder(args);
  if (!asked) return true;
  std::string folder = std::move(*asked);
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  if (folder.empty()) {
    io.log.text("--export= names no folder: the list was not exported.");
    summary->set_cause("--export= names no folder: the list was not exported");
    return false;
  }
  std::string reason;
  if (!make_folders(io, folder, &reason)) {
    io.log.line("Cannot make the export folder %s!", folder.c_str());
    summary->set_cause("cannot make the export folder " + folder + ": " + reason);
    return false;
  }

  const ExportedList list =
      gather_export(io, options, config, tables, record_count, update, read_node_names(io, config));
  const std::string dir = folder == "/" ? folder : folder + "/";
  const std::pair<const char*, std::string> files[] = {
      {"subs.json", export_json(list)},
      {"subs.html", export_html(list)},
      {"subs.na", echo_list(list)},
  };
  bool all = true;
  for (const auto& [name, bytes] : files) {
    const std::string path = dir + name;
    reason.clear();
    if (replace_whole(io, path, bytes, &reason)) continue;
    io.log.line("Cannot write %s!", path.c_str());
    summary->set_cause("cannot write the export " + path + (reason.empty() ? "" : ": " + reason));
    all = false;
  }
  if (all) {
    io.log.line("Exported the list to %s: subs.json, subs.html, subs.na.", dir.c_str());
    summary->exported(dir);
  }
  return all;
}

}  // namespace qm
