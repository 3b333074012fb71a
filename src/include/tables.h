// The tables of one run and the counters of its report line. The inputs fill them, the
// checks mark the records, and the list reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "include/quilmark.h"
#include "include/records.h"
#include "include/zeroed_table.h"

namespace qm {

// CATEG.NET, read once: the numbers it defines and the list's sections in file order.
struct CategoryTable {
  // A section of the list: a run of CATEG.NET lines with the same number.
  struct Section {
    int16_t number;
    std::string name;
  };
  bool defined[256] = {};
  int16_t highest = 0;
  std::vector<Section> sections;

  // Whether `number` is a listed category from 1 to `highest`.
  bool valid(int number) const { return number >= 1 && number <= highest && defined[number]; }
};

struct Counters {
  int16_t missing_descriptions = 0;
  int16_t category_errors = 0;
  int16_t duplicates = 0;
  int16_t bad_nodes = 0;
  int16_t deleted_subs = 0;
  int16_t listed_subs = 0;  // the total of the hosting report
};

// The node numbers of one BBSLIST file as the search for the coordinator read them (`path`
// as on disk), so that the node list does not read the file a second time. A file whose
// numbers would pass the node table's limit is not kept: the node list reads it and stops
// where the limit says.
struct BbslistNodes {
  std::string path;
  std::vector<uint16_t> nodes;
};

// The bytes of SUBS.INF and VSUBS.INF the records were read from, none for a file that was
// not read: an update's copies take exactly these, and SUBS.INF keeps what arrived since.
struct SubsInfBytes {
  std::optional<uint64_t> subs_inf;
  std::optional<uint64_t> vsubs_inf;
};

struct Tables {
  ZeroedTable<noderec, kMaxNodes> nodes;  // the BBSLIST files, in order
  int16_t node_count = 0;
  ZeroedTable<subs_inf_rec, kMaxRecords> records;  // SUBS.INF and VSUBS.INF
  // Changes whenever the record table is loaded anew, so a step may keep an index of it.
  uint32_t records_generation = 0;
  SubsInfBytes subs_inf_bytes;  // by load_records
  CategoryTable categories;
  Counters counters;
  std::vector<BbslistNodes> bbslist_nodes;  // from the coordinator scan, in its order
};

}  // namespace qm
