// subs.json: the exported list as data, in UTF-8, its shape described by
// doc/subs.schema.json.
#pragma once

#include <string>
#include <string_view>

#include "listing/export_model.h"

namespace qm {

// `cp437` as the text of a JSON string, quotes included: decoded to UTF-8, with the quote,
// the backslash and every control character escaped.
std::string json_string(std::string_view cp437);

// The whole file, LF line ends.
std::string export_json(const ExportedList& list);

}  // namespace qm
