// config.json and networks.json: parsed without exceptions, every value checked for its
// type, strings cut as the matching .dat record would hold them.
#include "inputs/config_json.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include <nlohmann/json.hpp>

namespace qm {

namespace {

using nlohmann::json;

bool parse(std::string_view text, json* out, std::string* error) {
  try {
    *out = json::parse(text, nullptr, /*allow_exceptions=*/false);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory";
    return false;
  }
  if (out->is_discarded()) {
    *error = "not JSON";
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
  if (!parse(text, &doc, error)) return false;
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
  if (!parse(text, &doc, error)) return false;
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
