// The export: with --export=DIR the run also writes the list it wrote as subs.json,
// subs.html and subs.na into DIR.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "include/configuration.h"
#include "include/options.h"
#include "include/run_io.h"
#include "include/run_summary.h"
#include "include/tables.h"
#include "platform/file_system.h"

namespace qm {

// "--export=DIR": the one place the switch is recognised.
bool is_export_switch(std::string_view arg);

// The folder the last --export of `args` names, as typed (relative to the BBS main
// directory, the run's own); nothing when the run exports nothing.
std::optional<std::string> export_folder(const std::vector<std::string>& args);

// When `args` ask for it, writes the list built from `record_count` records (the published
// list of an `update`, else the work list) into the export folder, which is made when
// missing: each of subs.json, subs.html and subs.na written aside and renamed into place.
// Only then are the BBSLIST files read again, for the BBS names. Logged either way. False
// when the folder or a file could not be written (the cause told to `summary`): the run
// then ends with errorlevel 3.
bool export_list(const RunIo& io, const std::vector<std::string>& args, const Options& options,
                 const Config& config, const Tables& tables, int record_count, bool update,
                 RunSummary* summary);

}  // namespace qm
