// Fuzzes VULGAR.TXT with a description: the word list, the check and the censoring.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "analysis/vulgarity.h"
#include "fuzz_support.h"

// Runs both ways of censoring on one input: the whole check on a record, then single-word
// replacement on a string.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::Input input;
  auto parts = qm::fuzz::split_parts(data, size, 2);
  const std::string desc(parts[1]);
  std::vector<std::string> words = qm::parse_vulgar_words(parts[0]);
  qm::subs_inf_rec r;
  // At most 60 bytes are copied, and a NUL byte in the part ends the description sooner; the
  // string below keeps the whole part.
  std::strncpy(r.desc, desc.c_str(), 60);
  std::strncpy(r.type, "FUZZ", 7);
  r.node = 2;
  input.run().options.log_mask = 16;
  size_t before = std::strlen(r.desc);
  qm::check_vulgarity(&r, qm::index_vulgar_words(words), true, &input.run().random);
  // Censoring must overwrite characters in place, never lengthen or shorten the text.
  if (std::strlen(r.desc) != before) __builtin_trap();
  std::string s = desc;
  for (const auto& w : words) {
    if (!w.empty() && w.size() <= s.size()) qm::replace_vulgarity(&s, w, &input.run().random);
  }
  if (s.size() != desc.size()) __builtin_trap();
  return 0;
}
