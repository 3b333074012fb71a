// The list as the export shows it, gathered once from the run's state for the three
// export files: the sections in the list's order, every record of the table with what
// became of it, the categories with their counts, and who hosts how many subs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "include/configuration.h"
#include "include/options.h"
#include "include/run_io.h"
#include "include/tables.h"
#include "inputs/node_names.h"
#include "platform/file_system.h"

namespace qm {

enum class SubState { kListed, kAdded, kDeleted, kOmitted };

// One record of the table. Texts are CP437, as the record holds them.
struct ExportSub {
  std::string type;
  uint16_t host = 0;
  std::string options;
  std::string description;
  int16_t categ = 0;  // the record's category number as sent
  int category = -1;  // the category whose section lists it, or would; -1 none
  SubState state = SubState::kListed;
  uint32_t faults = 0;  // of an omitted record: the fault bits that left it out
};

// One section of the list: a category (its number), or kInvalidSection, kAddedSection or
// kDeletedSection.
struct ExportSection {
  int cat = 0;
  std::string name;       // CP437
  std::vector<int> subs;  // indices into ExportedList::subs, in the order of the lines
  bool is_category() const { return cat >= 0; }
};

struct ExportHost {
  uint16_t node = 0;
  int subs = 0;
};

struct ExportedList {
  std::string network;  // as the network table spells it
  uint16_t own_node = 0;
  std::string sysop;         // who compiled it
  uint16_t coordinator = 0;  // 0 when no BBSLIST file marks one
  platform::DateTime date;
  bool update = false;  // the published list of an update, else the work list
  // The sysop's texts around the list, with LF line ends: HEADER1.TXT, HEADER2.TXT,
  // FOOTER.TXT; empty when there is none.
  std::string header1, header2, footer;
  std::vector<ExportSection> sections;  // in the list's order
  // Every record once: first those the list shows, in the order they first show there,
  // then the others in table order.
  std::vector<ExportSub> subs;
  std::vector<ExportHost> hosts;      // the nodes hosting listed subs, each once, node list order
  std::vector<uint16_t> not_hosting;  // the nodes hosting none, likewise
  NodeNames names;

  // The BBS name of `node`, empty when the node list gives none.
  std::string_view name_of(uint16_t node) const;
  // The date as ISO 8601 writes a day: "2026-12-20".
  std::string iso_date() const;
};

// Gathers the list built from the first `record_count` records of `tables`, as the
// options placed them; reads the sysop's texts from the network directory.
ExportedList gather_export(const RunIo& io, const Options& options, const Config& config,
                           const Tables& tables, int record_count, bool update, NodeNames names);

}  // namespace qm
