// The record checks: duplicate types and descriptions, categories, missing descriptions,
// and the vulgarity check. They mark the records, count, and return the faults they
// found; the fault reporter tells them.
#pragma once

#include <string_view>

#include "analysis/faults.h"
#include "analysis/vulgarity.h"
#include "include/options.h"
#include "include/records.h"
#include "include/tables.h"

namespace qm {

class Screen;

// Whether the checks the options ask for look for VULGAR.TXT's words.
bool uses_vulgar_words(const Options& options);

// Checks the first `i` records with the checks the masks ask for, showing each
// record on the status screen as it is reached. Appends the faults to `faults` in the
// order of the plain walk: each record in turn, its pairs with every later record, then
// its category, its description and its words (`words`, as VULGAR.TXT gave them), whose
// censor draws its symbols from `random`.
void check_records(Screen& screen, int i, const Options& options, const VulgarWords& words,
                   Tables* tables, Faults* faults, Random* random);

}  // namespace qm
