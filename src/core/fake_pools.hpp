// The reserved pools the fakers draw from, typed: the embedded documents
// "fakers/shared", "fakers/en" and "fakers/zh", each parsed once per process
// on first use. A document that does not fit its shape is an InternalFailure
// naming it, on every use.
#pragma once

#include <string>
#include <vector>

#include "string_set.hpp"

namespace vexil::core {

struct SharedPools {
  std::vector<std::string> domains;      // example domains, in document order
  std::vector<std::string> ip_prefixes;  // documentation IPv4 prefixes, three octets each
  std::string mac_prefix;                // documentation MAC prefix, five octets
};

struct EnPools {
  std::vector<std::string> names;
  StringMap<std::vector<std::string>> name_aliases;  // keyed by entries of `names`
  std::vector<std::string> addresses;
  StringMap<std::vector<std::string>> address_aliases;  // keyed by entries of `addresses`
};

struct City {
  std::string city;
  std::string district;
  std::vector<std::string> streets;
};

// The other spellings of one street of a reserved city.
struct StreetAliases {
  std::string city;
  std::string district;
  std::string street;
  std::vector<std::string> aliases;
};

struct ZhPools {
  std::vector<std::string> names;
  StringMap<std::vector<std::string>> name_aliases;  // keyed by entries of `names`
  std::vector<City> cities;
  std::vector<StreetAliases> street_aliases;
  std::vector<std::string> passport_prefixes;
  std::vector<std::string> plate_prefixes;
  std::string hkid_letter;
  std::string twid_letter;
  std::string macau_lead;
  std::string twarc_prefix;
};

const SharedPools& shared_pools();
const EnPools& en_pools();
const ZhPools& zh_pools();

}  // namespace vexil::core
