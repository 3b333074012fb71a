// Fuzzes CATEG.NET: the category table and its lookups.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "include/globals.h"
#include "inputs/categories.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::select_network();
  qm::fuzz::put_file("NET/CATEG.NET", std::string_view(reinterpret_cast<const char*>(data), size));
  qm::valid_cat(0);
  if (qm::hicat < 0 || qm::hicat > 255) __builtin_trap();
  for (int c = -2; c <= 300; ++c)
    qm::valid_cat(c);
  return 0;
}
