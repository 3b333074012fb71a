// The state values that tests and fuzz targets share by name: one options value, one
// configuration and one set of tables, which a fixture starts afresh with
// reset_shared_state() and hands to the code under test.
#pragma once

#include <cstdint>

#include "include/configuration.h"
#include "include/options.h"
#include "include/tables.h"

namespace qm {

extern Options g_options;
extern Config g_config;
extern Tables g_tables;

// The start-of-run state, as a run begins it.
void reset_shared_state();

}  // namespace qm
