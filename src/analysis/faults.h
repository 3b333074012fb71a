// What the record checks found, in the order they found it. The checks only mark and
// count; the fault reporter decides who is told and makes the texts.
#pragma once

#include <cstdint>
#include <vector>

namespace qm {

enum class FaultKind : uint8_t {
  kInvalidNode,      // the record's host is not a node; only the first of a run of one host
  kDuplicateType,    // the record and `partner` have one type at two hosts
  kDuplicateDesc,    // the record and `partner` have one description
  kUnreportedPairs,  // the record has more pairs of `bit` than are reported
  kMissingCategory,  // category 0 or below
  kInvalidCategory,  // category above the highest of CATEG.NET
  kMissingDesc,      // no description, or one character
  kVulgar,           // `times` words of the list were found in the record's description
};

// A fault names records by their index in the record table, not by their texts: the
// checks change no type or host, so the reporter reads what the check read, and a table
// of faults stays small even when every record pairs with sixteen others.
struct Fault {
  FaultKind kind;
  uint32_t bit;      // the fault bit whose /R, /E and /O masks apply
  int record;        // the record the walk was on
  int partner = -1;  // the later record of a pair
  int times = 1;     // told this many times over, as so many faults in a row
};

using Faults = std::vector<Fault>;

}  // namespace qm
