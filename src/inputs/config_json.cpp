// config.json and networks.json: parsed without exceptions, every value checked for its
// type, strings cut as the matching .dat record would hold them.
#include "inputs/config_json.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <utility>

#include <nlohmann/json.hpp>

namespace qm {

namespace {

using nlohmann::json;

// The values the readers look at, by level: the object keys kept at each depth, or no keys
// for the elements of an array. The rest of a document is checked as JSON but not built: a
// real config.json holds a hundred values, and a hostile one a megabyte of them.
using Keys = std::initializer_list<std::string_view>;
using Levels = std::initializer_list<Keys>;

// Builds the kept part of a document as the library's own parser would build the whole:
// the last of two equal keys wins, and a kept container keeps its type however much of
// its content is left out.
class KeptValues : public nlohmann::json_sax<json> {
 public:
  KeptValues(Levels levels, json* root) : levels_(levels), root_(root) {}

  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  bool number_integer(number_integer_t value) override { return put(value); }
  bool number_unsigned(number_unsigned_t value) override { return put(value); }
  bool number_float(number_float_t value, const string_t&) override { return put(value); }
  bool string(string_t& value) override { return put(std::move(value)); }
  bool binary(binary_t& value) override { return put(std::move(value)); }
  bool start_object(std::size_t) override { return open(json::value_t::object); }
  bool start_array(std::size_t) override { return open(json::value_t::array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (skipped_depth_ > 0) return true;
    Frame& frame = frames_.back();
    const size_t level = frames_.size() - 1;
    frame.key_kept = level < levels_.size() &&
                     std::find(keys(level).begin(), keys(level).end(), name) != keys(level).end();
    if (frame.key_kept) frame.key = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  struct Frame {
    json* node;
    std::string key;  // of an object's next value
    bool key_kept = false;
  };

  // Where the next value goes, or null when it is not kept.
  json* slot() {
    if (frames_.empty()) return root_;
    Frame& frame = frames_.back();
    if (frame.node->is_object()) return frame.key_kept ? &(*frame.node)[frame.key] : nullptr;
    const size_t level = frames_.size() - 1;
    if (level >= levels_.size() || keys(level).size() != 0) return nullptr;
    frame.node->push_back(nullptr);
    return &frame.node->back();
  }

  const Keys& keys(size_t level) const { return levels_.begin()[level]; }

  template <typename Value>
  bool put(Value&& value) {
    if (skipped_depth_ > 0) return true;
    if (json* at = slot()) *at = std::forward<Value>(value);
    return true;
  }

  // A skipped container is only counted, so that its end is known: its content is
  // skipped whole, however deep, and nothing of it is made.
  bool open(json::value_t type) {
    if (skipped_depth_ > 0) {
      ++skipped_depth_;
      return true;
    }
    json* at = slot();
    if (at == nullptr) {
      skipped_depth_ = 1;
      return true;
    }
    *at = json(type);  // empty
    frames_.push_back({at, {}});
    return true;
  }

  bool close() {
    if (skipped_depth_ > 0) {
      --skipped_depth_;
    } else {
      frames_.pop_back();
    }
    return true;
  }

  Levels levels_;  // views of the caller's lists
  json* root_;
  std::vector<Frame> frames_;  // the open containers that are kept
  size_t skipped_depth_ = 0;   // open containers inside one that is skipped
};

bool parse(std::string_view text, Levels levels, json* out, std::string* error) {
  try {
    KeptValues kept(levels, out);
    if (!json::sax_parse(text, &kept)) {
      *error = "not JSON";
      return false;
    }
  } catch (const std::bad_alloc&) {
    *error = "not enough memory";
    return false;
  }
  return true;
}

// The string value of `key` in `object`; `where` names it in the error ("config.datadir").
bool get_string(const json& object, const char* key, const std::string& where, std::string* value,
                std::string* error) {
  const auto it = object.find(key);
  if (it == object.end()) {
    *error = where + " is missing";
    return false;
  }
  if (!it->is_string()) {
    *error = where + " is not a string";
    return false;
  }
  *value = it->get_ref<const std::string&>();
  return true;
}

// A string field of CONFIG.DAT: at most `size` bytes, zero-filled behind.
void put_field(configrec* config, size_t offset, size_t size, const std::string& value) {
  std::memcpy(config->raw + offset, value.data(), std::min(value.size(), size));
}

}  // namespace

bool parse_config_json(std::string_view text, configrec* config, std::string* error) {
  json doc;
  if (!parse(text, {{"config"}, {"gfilesdir", "datadir", "sysopname"}}, &doc, error)) return false;
  const auto cfg = doc.is_object() ? doc.find("config") : doc.end();
  if (!doc.is_object() || cfg == doc.end() || !cfg->is_object()) {
    *error = "no \"config\" object";
    return false;
  }
  std::string gfiles, data, sysop;
  if (!get_string(*cfg, "gfilesdir", "config.gfilesdir", &gfiles, error) ||
      !get_string(*cfg, "datadir", "config.datadir", &data, error) ||
      !get_string(*cfg, "sysopname", "config.sysopname", &sysop, error)) {
    return false;
  }
  *config = configrec{};
  put_field(config, configrec::kGfilesdirOffset, configrec::kGfilesdirSize, gfiles);
  put_field(config, configrec::kDatadirOffset, configrec::kDatadirSize, data);
  put_field(config, configrec::kSysopnameOffset, configrec::kSysopnameSize, sysop);
  return true;
}

bool parse_networks_json(std::string_view text, std::vector<net_networks_rec>* networks,
                         std::string* error) {
  networks->clear();
  json doc;
  if (!parse(text, {{"networks"}, {}, {"name", "dir", "sysnum"}}, &doc, error)) return false;
  const auto list = doc.is_object() ? doc.find("networks") : doc.end();
  if (!doc.is_object() || list == doc.end() || !list->is_array()) {
    *error = "no \"networks\" array";
    return false;
  }
  // As many as NETWORKS.DAT could number.
  const size_t count = std::min<size_t>(list->size(), std::numeric_limits<int16_t>::max());
  try {
    networks->reserve(count);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory";
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const json& entry = (*list)[i];
    const std::string where = "networks[" + std::to_string(i) + "]";
    if (!entry.is_object()) {
      *error = where + " is not an object";
      return false;
    }
    std::string name, dir;
    if (!get_string(entry, "name", where + ".name", &name, error) ||
        !get_string(entry, "dir", where + ".dir", &dir, error)) {
      return false;
    }
    const auto sysnum = entry.find("sysnum");
    if (sysnum == entry.end()) {
      *error = where + ".sysnum is missing";
      return false;
    }
    if (!sysnum->is_number_unsigned() || sysnum->get<uint64_t>() > 0xffffu) {
      *error = where + ".sysnum is not a number from 0 to 65535";
      return false;
    }
    net_networks_rec r;
    r.name = bounded_string(name, net_networks_rec::kNameSize);
    r.dir = bounded_string(dir, net_networks_rec::kDirSize);
    r.sysnum = static_cast<uint16_t>(sysnum->get<uint64_t>());
    networks->push_back(std::move(r));
  }
  return true;
}

}  // namespace qm
