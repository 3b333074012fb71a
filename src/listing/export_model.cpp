// Gathers the exported list: the sections as the list's own rules fill them, each record
// with its state, and the hosting counts the hosting report left in the node table.
#include "listing/export_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "include/run_io.h"
#include "listing/list_sections.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace qm {

namespace {

std::string field(const char* text, size_t size) {
  return std::string(text, strnlen(text, size));
}

// A sysop text with LF line ends, as the list has it: without a byte-order mark, and
// without Ctrl-Z bytes (the end-of-file mark, or a stray one the list drops).
std::string sysop_text(const RunIo& io, const Config& config, const char* name) {
  std::string bytes;
  if (!io.fs.file_exists(config.net_file(name)) ||
      !io.fs.read_file(config.net_file(name), &bytes)) {
    return "";
  }
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = platform::bom_length(bytes); i < bytes.size(); ++i) {
    if (bytes[i] == '\x1a') continue;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  return text;
}

ExportSub sub_of(const subs_inf_rec& r, const Options& options, const CategoryTable& categories) {
  ExportSub s;
  s.type = field(r.type, sizeof r.type);
  s.host = r.node;
  s.options = field(r.options, sizeof r.options);
  s.description = field(r.desc, sizeof r.desc);
  s.categ = r.categ;
  if (categories.valid(r.categ)) {
    s.category = r.categ;
  } else if (categories.valid(options.misc_cat)) {
    s.category = options.misc_cat;  // /C:n puts the subs of no valid category there
  }
  s.faults = r.reject & static_cast<uint32_t>(options.reject_mask);
  if (s.faults != 0) {
    s.state = SubState::kOmitted;
  } else if (r.state == RecordState::kDeleted) {
    s.state = SubState::kDeleted;
  } else if (r.state == RecordState::kAdded) {
    s.state = SubState::kAdded;
  }
  return s;
}

}  // namespace

std::string_view ExportedList::name_of(uint16_t node) const {
  auto it = names.find(node);
  return it == names.end() ? std::string_view() : std::string_view(it->second);
}

std::string ExportedList::iso_date() const {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

ExportedList gather_export(const RunIo& io, const Options& options, const Config& config,
                           const Tables& tables, int record_count, bool update, NodeNames names) {
  ExportedList list;
  list.network = config.network_name();
  list.own_node = config.own_node();
  list.sysop = config.sysop_name;
  list.coordinator = config.coordinator;
  list.date = io.system.local_now();
  list.update = update;
  list.header1 = sysop_text(io, config, "HEADER1.TXT");
  list.header2 = sysop_text(io, config, "HEADER2.TXT");
  list.footer = sysop_text(io, config, "FOOTER.TXT");
  list.names = std::move(names);

  const int count = std::clamp(record_count, 0, kMaxRecords);
  // Each record becomes a sub where it first shows in the list; what the list leaves out
  // follows in table order.
  std::vector<int> sub_of_record(static_cast<size_t>(count), -1);
  auto sub_index = [&](int record) {
    int& at = sub_of_record[static_cast<size_t>(record)];
    if (at < 0) {
      at = static_cast<int>(list.subs.size());
      list.subs.push_back(sub_of(tables.records[record], options, tables.categories));
    }
    return at;
  };
  // The sections only read the tables here: nothing is written or sent.
  ListSections sections(io, options, config, tables, nullptr, nullptr);
  for (const ListSection& s : list_sections(options.misc_cat, options.changes, tables.categories)) {
    ExportSection section;
    section.cat = s.cat;
    section.name = std::string(s.name);
    for (int record : sections.listed(s.cat, count, s.misc_cat, options.changes))
      section.subs.push_back(sub_index(record));
    list.sections.push_back(std::move(section));
  }
  for (int record = 0; record < count; ++record)
    sub_index(record);

  std::unordered_set<uint16_t> seen;
  for (int i = 0; i < tables.node_count && i < kMaxNodes; ++i) {
    const noderec& n = tables.nodes[i];
    if (!seen.insert(n.node).second) continue;
    if (n.checked > 0) {
      list.hosts.push_back({n.node, n.checked});
    } else {
      list.not_hosting.push_back(n.node);
    }
  }
  return list;
}

}  // namespace qm
