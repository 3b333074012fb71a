// The auto-update schedule: /D updates on one day of the month, /A when the published
// SUBS.LST has reached an age in days.
#include "run/schedule.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "include/run_io.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"

namespace qm {

namespace {

// Days since 1 January 1970 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t day_number(const platform::DateTime& t) {
  return days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
}

int16_t clamp16(int64_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

constexpr std::string_view kDueHead = "Quilmark update due since ";

// Whether the record of a due update is there; `since` gets the date it names.
bool update_still_due(const RunIo& io, const Config& config, std::string* since) {
  std::string text;
  if (!io.fs.read_file(config.net_file(kUpdateDue), &text)) return false;
  *since = text.compare(0, kDueHead.size(), kDueHead) == 0
               ? text.substr(kDueHead.size(), text.find_first_of("\r\n") - kDueHead.size())
               : "an earlier day";
  return true;
}

}  // namespace

void record_update_due(const RunIo& io, const Config& config) {
  const std::string path = config.net_file(kUpdateDue);
  if (io.fs.file_exists(path)) return;
  if (!io.fs.write_file(path, std::string(kDueHead) + date_text(io.system.local_now()) + "\r\n")) {
    io.log.line("Cannot write %s!", path.c_str());
  }
}

void clear_update_due(const RunIo& io, const Config& config) {
  io.fs.remove_file(config.net_file(kUpdateDue));
}

Schedule decide_schedule(const RunIo& io, const Config& config, Options* options) {
  Schedule schedule;
  if (!((options->update_age >= 0 || options->update_day != 0) && options->send == kNoSend)) {
    return schedule;
  }

  const platform::DateTime now = io.system.local_now();

  // A network that has never published a list is due for one.
  bool no_list = false;
  if (options->update_age >= 1) {
    platform::DateTime list_date;
    platform::DateTime log_date;
    if (!io.fs.file_date(config.net_file("SUBS.LST"), &list_date)) {
      no_list = true;
    } else {
      // The run has the log open, so it exists; should it not, it would carry today's date.
      if (!io.fs.file_date("QUILMARK.LOG", &log_date)) log_date = now;
      schedule.list_age = clamp16(day_number(log_date) - day_number(list_date));
    }
  }

  platform::DateTime last_update;  // all 0 when SUB_.INF is missing
  if (!io.fs.file_date(config.net_file("SUB_.INF"), &last_update)) last_update = {};

  schedule.today = static_cast<int16_t>(now.day);
  const int month = now.month;

  schedule.update = Update::kNotDue;
  if ((options->update_age >= 1 && (no_list || schedule.list_age >= options->update_age)) ||
      options->update_age == 0 || options->update_day == schedule.today) {
    schedule.update = Update::kDue;
  }

  // An update already made today (SUB_.INF is written by every update) is not repeated.
  if (schedule.updates() && options->update_day == schedule.today &&
      last_update.day == schedule.today && last_update.month == month &&
      last_update.year == now.year) {
    schedule.update = Update::kMadeToday;
    io.log.line("AutoUpdate Mode: Day not matched (same day).");
  }

  std::string due_since;
  if (!schedule.updates() && options->update_day != 0 && update_still_due(io, config, &due_since)) {
    io.log.line("AutoUpdate Mode: the update of %s did not complete: it runs now.",
                due_since.c_str());
    schedule.update = Update::kDue;
    schedule.made_up = true;
  } else if (schedule.updates()) {
    io.log.line("AutoUpdate Mode: %s matched.", options->update_day != 0 ? "Day" : "Dates");
  }
  if (schedule.updates()) {
    options->ssm_day = 0;
    options->ssm_mask = 62;
  } else if (schedule.update == Update::kNotDue) {
    if (options->update_day != 0) {
      io.log.line("AutoUpdate Mode: Day not matched (%d<>%d).", schedule.today,
                  options->update_day);
    } else {
      io.log.line("AutoUpdate Mode: %d days to match.", options->update_age - schedule.list_age);
    }
  }
  return schedule;
}

bool error_ssm_today(const Options& options, const Schedule& schedule) {
  return options.ssm_day == 0 || (options.ssm_day == schedule.today && options.update_day != 0) ||
         (options.ssm_day == schedule.list_age && options.update_age >= 0);
}

}  // namespace qm
