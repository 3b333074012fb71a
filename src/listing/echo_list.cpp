// The echo list: tag and description, the form WWIV's FTN code and FidoNet tools take
// for an area list.
#include "listing/echo_list.h"

#include <vector>

#include "listing/list_sections.h"

namespace qm {

namespace {

void append_guarded(std::string* out, std::string_view text) {
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    out->push_back(c < 0x20 || c == 0x7f ? '?' : ch);
  }
}

}  // namespace

std::string echo_list(const ExportedList& list) {
  std::string out;
  std::vector<bool> done(list.subs.size(), false);
  for (const ExportSection& section : list.sections) {
    if (section.cat == kDeletedSection) continue;
    for (int i : section.subs) {
      if (done[static_cast<size_t>(i)]) continue;
      done[static_cast<size_t>(i)] = true;
      const ExportSub& s = list.subs[static_cast<size_t>(i)];
      append_guarded(&out, s.type);
      if (!s.description.empty()) {
        out.append(s.type.size() < kEchoTypeColumns ? kEchoTypeColumns - s.type.size() : 0, ' ');
        out.push_back(' ');
        append_guarded(&out, s.description);
      }
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace qm
