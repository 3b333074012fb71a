// subs.html: the exported list as one self-contained web page (no script, no file of its
// own beside it), for a network's web site as it is.
#pragma once

#include <string>
#include <string_view>

#include "listing/export_model.h"

namespace qm {

// Appends CP437 text as HTML text in UTF-8: & < > " and ' as character references, and
// every control character as its visible picture (ESC as U+241B), so nothing a host
// sends can become markup or vanish. With `lines` a line feed and a tab stay (text of a
// <pre>).
void append_html_text(std::string* out, std::string_view cp437, bool lines = false);

// The whole page, LF line ends.
std::string export_html(const ExportedList& list);

}  // namespace qm
