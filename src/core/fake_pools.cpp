// Reads the faker documents into their typed pools.
#include "fake_pools.hpp"

#include <nlohmann/json.hpp>

#include "data.hpp"

namespace vexil::core {

namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// Maps each key of a JSON object to its array of strings; a non-array value throws a json
// exception, which read_document turns into an internal failure.
StringMap<Strings> alias_map(const json& map) {
  StringMap<Strings> out;
  for (const auto& [key, aliases] : map.items()) out.emplace(key, aliases.get<Strings>());
  return out;
}

}  // namespace

const SharedPools& shared_pools() {
  // A function-local static, initialized on the first call. An exception leaves it uninitialized,
  // so the next call tries again.
  static const SharedPools pools = read_document("fakers/shared", [](const json& doc) {
    // Aggregate initialization, so the order must match the declaration order of SharedPools's
    // members.
    return SharedPools{doc.at("rfc2606_domains").get<Strings>(),
                       doc.at("rfc5737_prefixes").get<Strings>(),
                       doc.at("rfc7042_mac_prefix").get<std::string>()};
  });
  return pools;
}

const EnPools& en_pools() {
  static const EnPools pools = read_document("fakers/en", [](const json& doc) {
    return EnPools{doc.at("reserved_person_names_en").get<Strings>(),
                   alias_map(doc.at("reserved_person_names_en_aliases")),
                   doc.at("reserved_addresses_en").get<Strings>(),
                   alias_map(doc.at("reserved_addresses_en_aliases"))};
  });
  return pools;
}

const ZhPools& zh_pools() {
  static const ZhPools pools = read_document("fakers/zh", [](const json& doc) {
    ZhPools p;
    p.names = doc.at("reserved_person_names").get<Strings>();
    p.name_aliases = alias_map(doc.at("reserved_person_names_aliases"));
    // Each city row is positional: two strings and then a list of strings.
    for (const json& row : doc.at("reserved_cities")) {
      p.cities.push_back(
          {row.at(0).get<std::string>(), row.at(1).get<std::string>(), row.at(2).get<Strings>()});
    }
    // Each row pairs a place of three strings with that place's list of aliases.
    for (const json& row : doc.at("reserved_addresses_zh_aliases")) {
      const json& place = row.at(0);
      p.street_aliases.push_back({place.at(0).get<std::string>(), place.at(1).get<std::string>(),
                                  place.at(2).get<std::string>(), row.at(1).get<Strings>()});
    }
    p.passport_prefixes = doc.at("passport_prefixes").get<Strings>();
    p.plate_prefixes = doc.at("plate_special_prefixes").get<Strings>();
    // The reserved letters and leads are read as strings, not as single characters.
    p.hkid_letter = doc.at("hkid_reserved_letter").get<std::string>();
    p.twid_letter = doc.at("twid_reserved_letter").get<std::string>();
    p.macau_lead = doc.at("macau_reserved_lead").get<std::string>();
    p.twarc_prefix = doc.at("twarc_reserved_prefix").get<std::string>();
    return p;
  });
  return pools;
}

}  // namespace vexil::core
