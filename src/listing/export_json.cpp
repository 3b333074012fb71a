// subs.json, written by hand in a fixed layout: one line per sub, host and category, so
// that two nights' files compare line by line.
#include "listing/export_json.h"

#include <cstdio>

#include "include/cp437.h"

namespace qm {

namespace {

// The names go into the file unescaped, so each must stay free of quotes and backslashes.
const char* state_name(SubState state) {
  switch (state) {
    case SubState::kListed:
      return "listed";
    case SubState::kAdded:
      return "added";
    case SubState::kDeleted:
      return "deleted";
    case SubState::kOmitted:
      return "omitted";
  }
  // Reached only by a value outside the enumerators; it falls back to the state a new ExportSub
  // starts with.
  return "listed";
}

// The BBS name of `node` as a JSON value: a string, or null when the node list gives none.
std::string name_value(const ExportedList& list, uint16_t node) {
  const std::string_view name = list.name_of(node);
  // The null goes out bare; in quotes it would read as a BBS called "null".
  return name.empty() ? "null" : json_string(name);
}

// Appends `items` as the elements of an array, one a line, each from `item`.
template <typename Items, typename Item>
void append_array(std::string* out, const char* key, const Items& items, Item item, bool last) {
  *out += "  \"";
  *out += key;
  *out += "\": [";
  // Still true after the loop when `items` is empty, which closes the array on the same line as
  // "[]".
  bool first = true;
  for (const auto& element : items) {
    *out += first ? "\n    " : ",\n    ";
    first = false;
    // `item` returns nothing: it must append to the same string as `out`, or the text lands
    // outside the brackets.
    item(element);
  }
  *out += first ? "]" : "\n  ]";
  *out += last ? "\n" : ",\n";
}

}  // namespace

std::string json_string(std::string_view cp437) {
  std::string out = "\"";
  for (char ch : cp437) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the `< 0x20` test below
    // as control characters.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      // One byte can become several: CP437 0x82 is U+00E9, two bytes in UTF-8.
      append_utf8(&out, cp437_code_point(c));
    }
  }
  out += '"';
  return out;
}

std::string export_json(const ExportedList& list) {
  std::string out = "{\n";
  out += "  \"network\": " + json_string(list.network) + ",\n";
  out += "  \"coordinator\": ";
  if (list.coordinator == 0) {
    out += "null,\n";
  } else {
    out += "{\"node\": " + std::to_string(list.coordinator) +
           ", \"name\": " + name_value(list, list.coordinator) + "},\n";
  }
  out += "  \"date\": \"" + list.iso_date() + "\",\n";
  out += std::string("  \"update\": ") + (list.update ? "true" : "false") + ",\n";

  // Filtered beforehand because append_array writes every element it gets; the pointers stay good
  // as `list` is not changed here.
  std::vector<const ExportSection*> categories;
  for (const ExportSection& s : list.sections)
    if (s.is_category()) categories.push_back(&s);
  append_array(
      &out, "categories", categories,
      [&](const ExportSection* s) {
        out += "{\"number\": " + std::to_string(s->cat) + ", \"name\": " + json_string(s->name) +
               ", \"subs\": " + std::to_string(s->subs.size()) + "}";
      },
      false);
  append_array(
      &out, "subs", list.subs,
      [&](const ExportSub& s) {
        // A category of -1 becomes null, while 0 stays a number. `faults` is the bit mask in
        // decimal, so bits 0 and 2 give 5; it is 0 unless the state is omitted.
        out += "{\"type\": " + json_string(s.type) + ", \"host\": " + std::to_string(s.host) +
               ", \"host_name\": " + name_value(list, s.host) +
               ", \"options\": " + json_string(s.options) +
               ", \"description\": " + json_string(s.description) + ", \"category\": " +
               (s.category < 0 ? std::string("null") : std::to_string(s.category)) +
               ", \"state\": \"" + state_name(s.state) +
               "\", \"faults\": " + std::to_string(s.faults) + "}";
      },
      false);
  append_array(
      &out, "hosts", list.hosts,
      [&](const ExportHost& h) {
        out += "{\"node\": " + std::to_string(h.node) + ", \"name\": " + name_value(list, h.node) +
               ", \"subs\": " + std::to_string(h.subs) + "}";
      },
      false);
  append_array(
      &out, "not_hosting", list.not_hosting,
      [&](uint16_t node) {
        out += "{\"node\": " + std::to_string(node) + ", \"name\": " + name_value(list, node) + "}";
      },
      true);
  out += "}\n";
  return out;
}

}  // namespace qm
