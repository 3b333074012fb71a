// The run's state values while they are still shared by name: the options, the
// configuration and the tables, and two small pieces of run state.
#pragma once

#include <cstdint>

#include "include/configuration.h"
#include "include/options.h"
#include "include/tables.h"

namespace qm {

extern Options g_options;
extern Config g_config;
extern Tables g_tables;

// The start-of-run state (the run does it first, and so do the tests).
void reset_globals();

}  // namespace qm
