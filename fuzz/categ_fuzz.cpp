// Fuzzes CATEG.NET: the category table, its lookups and the list's sections.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "inputs/categories.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::Input input;
  qm::CategoryTable& categories = input.run().tables.categories;
  input.disk().put("NET/CATEG.NET", std::string_view(reinterpret_cast<const char*>(data), size));
  std::string why;
  if (!qm::load_categories(input.run().io, "NET/CATEG.NET", &categories, &why)) {
    // Refused only as no text, and then with no category.
    if (why.empty() || categories.highest != 0) __builtin_trap();
    return 0;
  }
  if (categories.highest < 0 || categories.highest > 255) __builtin_trap();
  for (int c = -2; c <= 300; ++c)
    categories.valid(c);
  // A section's name comes from the first 99 bytes of its line, after the number's dot,
  // and the next section always has another number.
  const auto& sections = categories.sections;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].name.size() > 98) __builtin_trap();
    if (i > 0 && sections[i].number == sections[i - 1].number) __builtin_trap();
  }
  return 0;
}
