// The run from start to end: start-up and log, switches and screen, configuration,
// schedule and usage notice, node list, list composition, publication and exit; the run
// object that owns its state and services.
#include "run/run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "analysis/fault_report.h"
#include "analysis/list_collapse.h"
#include "analysis/node_validation.h"
#include "analysis/record_analysis.h"
#include "console/screen.h"
#include "console/usage.h"
#include "include/ascii.h"
#include "include/quilmark.h"
#include "include/run_io.h"
#include "include/run_summary.h"
#include "inputs/categories.h"
#include "inputs/config.h"
#include "inputs/node_list.h"
#include "inputs/subs_info.h"
#include "listing/header_footer.h"
#include "listing/hosting_report.h"
#include "listing/layout.h"
#include "listing/list_sections.h"
#include "listing/rotation.h"
#include "netout/command_file.h"
#include "netout/distribution.h"
#include "netout/messenger.h"
#include "netout/outbox.h"
#include "netout/semaphore.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/dry_run_file_system.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"
#include "run/commit.h"
#include "run/dry_run.h"
#include "run/export_step.h"
#include "run/run_exit.h"
#include "run/schedule.h"
#include "run/switches.h"

namespace qm {

namespace {

constexpr int kMaxBbslist = 256;
constexpr int kMaxWorkLists = 99;
constexpr uint64_t kListSizeWarning = 35841;

// The version and build date in the banner of both screens.
void show_banner_fields(Screen& screen) {
  screen.field(13, 2, 0, 3, "%s,", kVersion);
  screen.field(57, 2, 0, 3, "%s", compile_date());
}

// The help screen, or its text with the banner's version line on top.
void show_help(Screen& screen) {
  if (screen.plain()) {
    screen.plain_line(std::string("Quilmark v") + kVersion + ", " + compile_date());
    screen.plain_line("");
  }
  screen.help_screen();
  show_banner_fields(screen);
  if (!screen.plain()) platform::console_write("\x1b[18;1H");  // what follows goes below it
}

// The help screen stands, with the closing lines below it.
RunEnd help_end(Screen& screen, int val) {
  show_help(screen);
  RunEnd end = RunEnd::with(val);
  end.keep_screen = true;
  return end;
}

// --help and --version anywhere, as other Linux tools take them: answered before the log
// is opened, so that typing them leaves no file behind. True when one was answered.
bool answer_gnu_query(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--help") {
      platform::console_write(usage_text());
    } else if (a == "--version") {
      platform::console_write(std::string("Quilmark v") + kVersion + "\nCompiled on " +
                              compile_date() + ".\n");
    } else {
      continue;
    }
    platform::console_flush();
    return true;
  }
  return false;
}

void log_environment(Log& log, const std::vector<std::string>& entries) {
  // The listing itself carries no free-memory figures.
  const bool figures = log.memory_figures();
  log.set_memory_figures(false);
  log.line("DOS Enviroment Values:");
  for (const std::string& e : entries)
    log.line("\t\t%s", mask_env_entry(e).c_str());
  log.set_memory_figures(figures);
}

void detect_wwiv(Log& log) {
  if (const char* bbs = platform::get_env("BBS")) {
    if (std::string_view(bbs).substr(0, 4) == "WWIV")
      log.line(Log::Memory::kShown, "Running under WWIV.");
    return;
  }
  if (const char* inst = platform::get_env("WWIV_INSTANCE")) {
    int n = read_number(inst);
    if (n >= 1 && n <= 999) log.line(Log::Memory::kShown, "Running under WWIV (Inst=%d).", n);
  }
}

// Tells the coordinator (and, on the three networks that keep a fixed contact, that
// node too) that this BBS ran the program.
void usage_notice(const RunIo& io, const Options& options, const Config& config,
                  const Schedule& schedule, Messenger* messenger) {
  bool due = false;
  if (options.usage_notice && options.send == kNoSend) {
    if (options.update_age == 0 && options.update_day == 0) {
      if (schedule.today == 1) due = true;
    } else if (schedule.updates()) {
      due = true;
    }
  }
  if (config.own_node() == config.coordinator) return;
  if (!(due || (options.update_day == 0 && options.update_age == -1 && options.usage_notice &&
                options.send == kNoSend))) {
    return;
  }
  const std::string text = config.net_name + ": " + config.sysop_name + " #1 @" +
                           std::to_string(config.own_node()) + " used Quilmark v" + kVersion +
                           " on " + date_text(io.system.local_now());
  // Each copy is logged with where it goes; a system gets one.
  auto send = [&](uint16_t node, int net_index) {
    if (node == 0) return;  // no coordinator found: nobody to tell
    io.log.line("Sending the usage notice to @%u on %s.", unsigned{node},
                config.networks[static_cast<size_t>(net_index)].name.c_str());
    messenger->ssm(1, node, text, net_index, SsmKind::kNotice);
  };
  if (config.alt_net_index >= 0 &&
      (config.alt_net_index != config.net_index || config.alt_node != config.coordinator)) {
    send(config.alt_node, config.alt_net_index);
  }
  send(config.coordinator, config.net_index);
}

// Ends the run when a reader could not load its file: too large for the tables, or not
// readable as text.
std::optional<RunEnd> unless_read(InputStatus status, const std::string& why, RunSummary* summary) {
  switch (status) {
    case InputStatus::kRead:
      return std::nullopt;
    case InputStatus::kUnreadable:
      return RunEnd::refused(kExitConfig, why);
    case InputStatus::kNoRoom:
      break;
  }
  summary->set_cause(why);
  return RunEnd::with(kExitMemory);
}

std::optional<RunEnd> load_node_list(const RunIo& io, const Options& options, const Config& config,
                                     Tables* tables, RunSummary* summary) {
  tables->node_count = 0;
  io.fs.remove_file(config.net_file("NODELIST.TXT"));
  std::string why;
  const std::string main_list = config.net_file("BBSLIST.NET");
  if (io.fs.file_exists(main_list)) {
    io.screen.status("Loading in BBSLIST.NET...");
    if (auto end = unless_read(
            read_bbslist(io, config, main_list, options.nodelist != NodeList::kNone, tables, &why),
            why, summary)) {
      return end;
    }
  }
  // The numbered lists end at the first gap of two missing numbers.
  int misses = 0;
  for (int n = 0; n <= kMaxBbslist && misses < 2; ++n) {
    const std::string path = config.net_file("BBSLIST." + std::to_string(n));
    if (io.fs.file_exists(path)) {
      misses = 0;
      io.screen.field(23, 13, 65, 1, "Loading in %s...", path.c_str());
      if (auto end = unless_read(
              read_bbslist(io, config, path, options.nodelist != NodeList::kNone, tables, &why),
              why, summary)) {
        return end;
      }
    } else {
      ++misses;
    }
  }
  if (tables->node_count < 1) {
    io.log.line("No nodes in BBSLIST.* files!");
    summary->set_cause("no nodes in the BBSLIST files of " +
                       (config.net_dir.empty() ? "./" : config.net_dir));
    return RunEnd::with(kExitNoNodes);
  }
  return std::nullopt;
}

void log_title(Log& log, std::string_view text) {
  std::string s;
  title("-", text, 0, &s);
  log.text(s);
}

// Deletes a work list of an earlier run: one left in place would get this run's list
// appended behind its own.
std::optional<RunEnd> remove_work_list(const RunIo& io, const std::string& path) {
  if (std::string why; !io.fs.remove_file(path, &why)) {
    io.log.line("Cannot delete %s!", path.c_str());
    return RunEnd::refused(kExitConfig, "cannot delete " + path + ": " + why);
  }
  return std::nullopt;
}

// What the list's steps return for an update's checks before it publishes.
struct ComposedList {
  RecordsLoaded loaded;
};

// Composes the work list into `lists`, or says how the run ends.
std::optional<RunEnd> compose_list(const RunIo& io, Options& options, const Config& config,
                                   Tables& tables, const Schedule& schedule, bool kudos_now,
                                   Random* random, Messenger* messenger, ListFiles* lists,
                                   HeldSemaphore* subs_semaphore, ComposedList* composed) {
  Counters& counters = tables.counters;
  if (kudos_now) io.log.line("Sending SSM's to all systems.");

  // The work lists of an earlier run: SUBS_.LST and SUBS_.1 to SUBS_.99, found with one
  // directory search rather than a lookup for each number.
  for (const platform::DirEntry& e : io.fs.find_files(config.net_dir, "SUBS_.*")) {
    const std::string ext = e.name.substr(e.name.find('.') + 1);
    const bool list = equal_ignoring_case(ext, "LST");
    const bool numbered = !ext.empty() && ext[0] != '0' && ext.size() <= 3 &&
                          ext.find_first_not_of("0123456789") == std::string::npos &&
                          std::stoi(ext) <= kMaxWorkLists;
    if (list || numbered) {
      if (auto end = remove_work_list(io, config.net_dir + e.name)) return end;
    }
  }
  // Sections go straight into their files now; earlier versions passed them through
  // SUBS_.TMP, which a split run killed half-way left behind.
  if (options.individual != 0) {
    if (auto end = remove_work_list(io, config.net_file("SUBS_.TMP"))) return end;
  }
  std::string why;
  // An input found unreadable once the list is begun leaves no part of it behind; a list
  // file that cannot be written ends the run with the cause of its failed write.
  auto abandon = [&] {
    if (why.empty()) return RunEnd::with(kExitConfig);
    lists->discard();
    return RunEnd::refused(kExitConfig, why);
  };
  if (!header(io, config, lists, &why)) return abandon();

  if (!io.fs.file_exists(config.gfiles_file("VULGAR.TXT"))) options.censor = false;
  const InputStatus records =
      load_records(io, config, options.changes, &tables, &composed->loaded, &why);
  if (records == InputStatus::kUnreadable) return abandon();
  if (records == InputStatus::kNoRoom) {
    messenger->summary().set_cause(why);
    return RunEnd::with(kExitMemory);
  }
  // Only an update moves SUBS.INF: another night is done with it once it is read.
  if (!schedule.updates()) subs_semaphore->release();
  const int record_count = composed->loaded.count;
  VulgarWords words;
  if (uses_vulgar_words(options) &&
      !read_vulgar_words(io, config.gfiles_file("VULGAR.TXT"), &words, &why)) {
    return abandon();
  }

  if (options.log_mask != 0) log_title(io.log, "[ Begin Analyzing of SUBS/VSUBS.INF ]");
  io.screen.status("Analyzing SUBS.INF info....");
  Faults faults;
  counters.bad_nodes = static_cast<int16_t>(invalid_nodes(record_count, &tables, &faults));
  counters.duplicates = 0;
  check_records(io.screen, record_count, options, words, &tables, &faults, random);
  count_subs_per_node(record_count, options, &tables);
  report_faults(io.log, faults, options, config, tables, messenger,
                error_ssm_today(options, schedule));
  if (options.log_mask != 0) log_title(io.log, "[ Completed Analyzing of SUBS/VSUBS.INF ]");

  if (!report(io, options, config, &tables, kudos_now, messenger, lists)) {
    return RunEnd::with(kExitConfig);
  }
  io.screen.status("Creating SUBS_.LST...");

  ListSections sections(io, options, config, tables, messenger, lists);
  // A list with a section missing must never be published: the run ends at once.
  for (const ListSection& s : list_sections(options.misc_cat, options.changes, tables.categories)) {
    if (!sections.write(s.cat, s.name, record_count, s.misc_cat, options.changes))
      return RunEnd::with(kExitConfig);
  }
  if (!sections.finish()) return RunEnd::with(kExitConfig);
  if (!footer(io, config, lists, &why)) return abandon();

  uint64_t size = 0;
  if (io.fs.file_size(config.net_file("SUBS_.LST"), &size) && size >= kListSizeWarning) {
    const char* warning =
        "SUBS_.LST is > 35k, during update part could be lost, please use /I mode.";
    io.log.line("%s", warning);
    messenger->ssm(1, config.own_node(), warning, config.net_index);
  }

  char report_line[kMaxLogText + 1];
  std::snprintf(report_line, sizeof report_line,
                "  CATEG=%d DESCR=%d DUPES=%d BADSY=%d DELET=%d SUBST=%d SYSTM=%d",
                counters.category_errors, counters.missing_descriptions, counters.duplicates,
                counters.bad_nodes, counters.deleted_subs, counters.listed_subs, tables.node_count);
  io.log.line("Report:%s", report_line);
  if (kudos_now) {
    messenger->ssm(1, config.coordinator,
                   std::string("Quilmark v") + kVersion + " Report: ", config.net_index,
                   SsmKind::kReport);
    messenger->ssm(1, config.coordinator, report_line, config.net_index, SsmKind::kReport);
  }
  return std::nullopt;
}

}  // namespace

const char* compile_date() {
  return __DATE__ ", " __TIME__;
}

namespace {

// "scheme://user:password@host": a URL that carries a password (a proxy or database
// setting), whatever its variable is called.
bool has_url_password(std::string_view value) {
  for (size_t at = value.find("://"); at != std::string_view::npos;
       at = value.find("://", at + 3)) {
    std::string_view authority = value.substr(at + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const size_t user_end = authority.rfind('@');
    if (user_end != std::string_view::npos &&
        authority.substr(0, user_end).find(':') != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string mask_env_entry(std::string_view entry) {
  static constexpr std::string_view kSecretWords[] = {"PASS", "SECRET",     "TOKEN", "KEY",
                                                      "AUTH", "CREDENTIAL", "COOKIE"};
  const size_t eq = entry.find('=');
  if (eq == std::string_view::npos) return std::string(entry);
  const std::string masked = std::string(entry.substr(0, eq + 1)) + "*****";
  std::string name(entry.substr(0, eq));
  to_capitals(&name);
  for (std::string_view word : kSecretWords) {
    if (name.find(word) != std::string::npos) return masked;
  }
  if (has_url_password(entry.substr(eq + 1))) return masked;
  return std::string(entry);
}

int run_quilmark(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 const RunServices& services) {
  // A mistyped dry run would otherwise run for real: nothing is read or written.
  if (const std::string refused = refused_option(args); !refused.empty()) {
    std::fprintf(stderr, "quilmark: %s\n", platform::guard_text(refused).c_str());
    return kExitHelp;
  }
  // Whatever the output mode: --quiet --version still answers.
  if (answer_gnu_query(args)) return kExitOk;
  Run run(args, environment, services);
  return run.errorlevel();
}

Run::Run(const std::vector<std::string>& args, const std::vector<std::string>& environment,
         const RunServices& services)
    : args_(args),
      environment_(environment),
      screen_(choose_output_mode(args, platform::console_is_screen())),
      dry_run_(dry_run_of(args)),
      real_fs_(services.fs),
      system_(services.system),
      held_(dry_run_.on ? std::make_optional<platform::DryRunFileSystem>(services.fs)
                        : std::nullopt),
      io_{held_ ? *held_ : services.fs, system_,
          dry_run_.on ? static_cast<platform::CommandRunner&>(recorded_) : services.programs, log_,
          screen_},
      outbox_(io_, &summary_),
      messenger_(io_, config_, tables_, &outbox_, &summary_),
      subs_semaphore_(io_, kSubsInfSemaphore),
      run_exit_(io_, config_, &messenger_, system_.now(), &subs_semaphore_) {}

int Run::errorlevel() {
  std::string error;
  if (!log_.open(io_.fs, &error)) {
    std::fprintf(stderr, "quilmark: cannot open %s/QUILMARK.LOG: %s\n",
                 io_.fs.current_directory().c_str(), error.c_str());
    return kExitConfig;
  }
  // Two runs on one tree would rotate and send twice; the second one changes nothing.
  if (!log_.lock()) {
    const char* busy = "Another Quilmark run is in progress in this directory.";
    std::fprintf(stderr, "quilmark: %s\n", busy);
    log_.text(busy);
    log_.close();
    return kExitConfig;
  }
  // The censor's symbols are drawn from a seed of the clock.
  random_ = Random(static_cast<unsigned>(system_.now() & 0xffff));
  const int errorlevel = run_exit_.finish(steps());
  // The log is whole now: its last line is part of the preview.
  if (dry_run_.on)
    return finish_dry_run(real_fs_, *held_, recorded_, system_, dry_run_, errorlevel);
  return errorlevel;
}

RunEnd Run::steps() {
  if (!args_.empty() && equal_ignoring_case(args_[0], "/VERSION")) {
    platform::console_write(std::string("Quilmark v") + kVersion + "\n");
    platform::console_write(std::string("Compiled on ") + compile_date() + ".\n");
    RunEnd end = RunEnd::with(kExitOk);
    end.keep_screen = true;
    return end;
  }

  std::string separator;
  append_rule(78, "=", 0, &separator);
  log_.text(separator);
  const platform::DateTime opened = system_.local_now();
  log_.line(Log::Memory::kShown, "Quilmark v%s Opening Session: %s @ %s", kVersion,
            date_text(opened).c_str(), time_text(opened).c_str());
  detect_wwiv(log_);

  options_ = parse_switches(log_, args_);
  if (options_.help) return help_end(screen_, kExitHelp);

  screen_.status_screen();
  show_banner_fields(screen_);
  if (!options_.command_line.empty()) {
    std::string cmdline = options_.command_line;
    to_capitals(&cmdline);
    log_.line("Command Line: Quilmark %s", cmdline.c_str());
    screen_.field(22, 21, 74, 2, "%s", cmdline.c_str());
  }
  if (options_.memory_report) log_environment(log_, environment_);

  std::string why;
  if (!get_config(io_, options_.net_name, &config_, &why)) {
    summary_.set_cause(why);
    return help_end(screen_, kExitConfig);
  }
  outbox_.set_network_dir(config_.net_dir);
  if (!config_.net_dir.empty() && !io_.fs.is_directory(config_.net_dir)) {
    log_.line("Cannot locate %s!", config_.net_dir.c_str());
    summary_.set_cause("the network directory " + config_.net_dir + " of " +
                       config_.network_name() + " does not exist");
    return RunEnd::with(kExitConfig);
  }
  if (options_.individual != 0 && config_.wwiv5) {
    log_.warn(
        "/I splits the list, but a WWIV 5 node keeps only the last part it gets: each part "
        "replaces its subs.lst.");
  }
  if (!find_coordinator(io_, &config_, &tables_, &why)) return RunEnd::refused(kExitConfig, why);
  remove_header_files(io_, config_);

  if (options_.individual != 0 && options_.misc_cat >= 1) options_.misc_cat = -1;

  log_.line("Quilmark operating on: %s", config_.net_name.c_str());
  remove_stale_semaphore(io_, config_.net_dir, kHandOverSemaphore);
  remove_stale_semaphore(io_, config_.net_dir, kSubsInfSemaphore);
  if (!complete_interrupted_update(io_, config_, &outbox_, &summary_, &subs_semaphore_)) {
    return RunEnd::with(kExitConfig);
  }
  if (options_.send == kNoSend) {
    // Before anything is changed: while the network software appends, the run cannot be
    // sure of SUBS.INF.
    if (!hold_subs_inf(config_, &subs_semaphore_, &summary_)) return RunEnd::with(kExitConfig);
    const std::string subs_inf = config_.net_file("SUBS.INF");
    if (!io_.fs.file_exists(subs_inf)) {
      log_.line("Cannot locate %s!", subs_inf.c_str());
      summary_.set_cause(subs_inf + " not found: no sub lines to build the list from");
      return RunEnd::with(kExitNoSubsInf);
    }
  }
  if (!load_categories(io_, config_.net_file("CATEG.NET"), &tables_.categories, &why)) {
    return RunEnd::refused(kExitConfig, why);
  }
  // Records with a bad category would go to a section that is never written.
  if (options_.misc_cat >= 1 && !tables_.categories.valid(options_.misc_cat)) {
    log_.warn(
        "/C:" + std::to_string(options_.misc_cat) +
        " names no category of CATEG.NET: subs with a bad category get a section of their own.");
    options_.misc_cat = -1;
  }

  Schedule schedule;
  if ((options_.update_age >= 0 || options_.update_day != 0) && options_.send == kNoSend) {
    schedule = decide_schedule(io_, config_, &options_);
  }
  // Under the bare /N the programs of QUILMARK.CMD send what this run publishes: without
  // them, nothing may move.
  CommandFile commands;
  const bool commands_run =
      options_.external_send && (options_.send >= kSendAll || schedule.updates());
  if (commands_run && !read_command_file(io_, config_, &commands, &why)) {
    return RunEnd::refused(kExitConfig, why);
  }
  if (schedule.updates() && options_.update_day != 0) record_update_due(io_, config_);
  summary_.set_update(schedule.updates());
  usage_notice(io_, options_, config_, schedule, &messenger_);
  bool kudos_now = false;
  if (options_.kudos != Kudos::kNone && options_.send == kNoSend) {
    kudos_now = options_.kudos == Kudos::kEveryRun ||
                (options_.kudos == Kudos::kUpdateRuns && schedule.updates());
  }

  if (auto end = load_node_list(io_, options_, config_, &tables_, &summary_)) return *end;

  if (options_.send >= kSendAll) {
    if (!options_.external_send) {
      if (!update(io_, &messenger_, {.files = options_.send, .end = options_.send_end}, &why))
        summary_.set_cause(why);
    } else if (run_command_file(io_, config_, commands, &outbox_, &why)) {
      announce(&messenger_, options_.send, options_.send_end);
    } else {
      summary_.set_cause(why);
    }
    log_.line("SENDING files only.");
    return RunEnd::with(summary_.cause().empty() ? kExitOk : kExitConfig);
  }
  if (options_.nodelist == NodeList::kWriteAndStop &&
      ((options_.update_age == 0 && options_.update_day == 0) || !schedule.updates())) {
    update_subs_list_date(io_, config_);
    log_.line("Halted processing, /L- switch used.");
    return RunEnd::with(kExitOk);
  }

  ListFiles lists(io_);
  ComposedList composed;
  if (auto end = compose_list(io_, options_, config_, tables_, schedule, kudos_now, &random_,
                              &messenger_, &lists, &subs_semaphore_, &composed)) {
    return *end;
  }
  // The export comes last: a failed one holds nothing back, it only shows in the errorlevel.
  auto exported = [&](bool update) {
    return export_list(io_, args_, options_, config_, tables_, composed.loaded.count, update,
                       &summary_)
               ? kExitOk
               : kExitConfig;
  };

  if (options_.external_send) log_.line("Internal update/ping code DISABLED!!");
  if (!schedule.updates()) return RunEnd::with(exported(false));

  // A list that would drop most of the network at once is held back, unless the sysop
  // says it is the network's real change.
  if (const std::string drop = list_collapse(composed.loaded, options_, tables_); !drop.empty()) {
    if (!options_.accept_drop) {
      log_.line("Update held back: %s.", drop.c_str());
      log_.text("Nothing was rotated or sent; --accept-drop publishes it.");
      return RunEnd::refused(kExitHeldBack, "update held back: " + drop +
                                                "; run again with --accept-drop to publish it");
    }
    log_.line("Publishing with --accept-drop although %s.", drop.c_str());
  }
  if (!commit_update(io_, config_, tables_.subs_inf_bytes, &messenger_, &lists,
                     !options_.external_send, options_.announce)) {
    return RunEnd::with(kExitConfig);
  }
  subs_semaphore_.release();
  // QUILMARK.CMD's programs send the published lists themselves.
  int level = kExitOk;
  if (options_.external_send) {
    if (!run_command_file(io_, config_, commands, &outbox_, &why)) {
      summary_.set_cause(why);
      level = kExitConfig;
    } else if (options_.announce) {
      announce(&messenger_, kSendAll, 0);
    }
  }
  // The list is published whatever the programs did: it is exported all the same.
  const int export_level = exported(true);
  return RunEnd::with(level != kExitOk ? level : export_level);
}

}  // namespace qm
