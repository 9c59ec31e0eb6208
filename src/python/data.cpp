// The data-pool exports: argument-less functions that hand the Python layer
// the pools kept in the embedded documents, as fresh objects on every call.
#include "data.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "../core/data.hpp"

namespace vexil::py {

namespace {

using nlohmann::json;

// Strings, booleans and lists of them, in document order.
Ref from_json(const json& value) {
  if (value.is_string()) return new_str(value.get_ref<const std::string&>());
  if (value.is_boolean()) return new_bool(value.get<bool>());
  if (!value.is_array()) throw core::InternalFailure("unexpected value in a data pool");
  return list_of(value, from_json);
}

Ref field(const char* stem, const char* name) {
  return core::read_document(stem, [&](const json& doc) { return from_json(doc.at(name)); });
}

// Each entry of an ordered list paired with its aliases from a map.
Ref with_aliases(const char* stem, const char* list_name, const char* map_name) {
  return core::read_document(stem, [&](const json& doc) {
    const json& aliases = doc.at(map_name);
    return list_of(doc.at(list_name), [&](const json& entry) {
      return tuple_of(from_json(entry), from_json(aliases.at(entry.get_ref<const std::string&>())));
    });
  });
}

Ref reserved_cities() {
  return core::read_document("fakers/zh", [](const json& doc) {
    return list_of(doc.at("reserved_cities"), [](const json& row) {
      return tuple_of(from_json(row.at(0)), from_json(row.at(1)), from_json(row.at(2)));
    });
  });
}

Ref reserved_address_aliases() {
  return core::read_document("fakers/zh", [](const json& doc) {
    return list_of(doc.at("reserved_addresses_zh_aliases"), [](const json& row) {
      const json& place = row.at(0);
      return tuple_of(
          tuple_of(from_json(place.at(0)), from_json(place.at(1)), from_json(place.at(2))),
          from_json(row.at(1)));
    });
  });
}

Ref command_patterns() {
  return core::read_document("hints", [](const json& doc) {
    return list_of(doc.at("command_patterns"), [](const json& entry) {
      return tuple_of(from_json(entry.at("pattern")), from_json(entry.at("ignorecase")));
    });
  });
}

#define VEXIL_FIELD(stem, name) [] { return field(stem, name); }

// One export: its declaration and the pool it hands out.
struct Export {
  Declaration decl;
  Ref (*pool)();
};

constexpr Export EXPORTS[] = {
    {declare("rfc2606_domains() -> list[str]",
             "RFC 2606 example domains (RFC2606_DOMAINS, an ordered list)."),
     VEXIL_FIELD("fakers/shared", "rfc2606_domains")},
    {declare("rfc5737_prefixes() -> list[str]",
             "RFC 5737 TEST-NET prefixes (RFC5737_PREFIXES, an ordered list)."),
     VEXIL_FIELD("fakers/shared", "rfc5737_prefixes")},
    {declare("rfc7042_mac_prefix() -> str",
             "RFC 7042 documentation MAC prefix (RFC7042_MAC_PREFIX, a str)."),
     VEXIL_FIELD("fakers/shared", "rfc7042_mac_prefix")},
    {declare("reserved_person_names_en() -> list[str]",
             "Reserved English fake person names (RESERVED_PERSON_NAMES_EN, an ordered list)."),
     VEXIL_FIELD("fakers/en", "reserved_person_names_en")},
    {declare("reserved_person_names_aliases_en() -> list[tuple[str, list[str]]]",
             "English fake names with their aliases (RESERVED_PERSON_NAMES_ALIASES_EN, an ordered "
             "list of pairs)."),
     [] {
       return with_aliases("fakers/en", "reserved_person_names_en",
                           "reserved_person_names_en_aliases");
     }},
    {declare("reserved_addresses_en() -> list[str]",
             "Reserved English fake addresses (RESERVED_ADDRESSES_EN, an ordered list)."),
     VEXIL_FIELD("fakers/en", "reserved_addresses_en")},
    {declare("reserved_addresses_en_aliases() -> list[tuple[str, list[str]]]",
             "English fake addresses with their aliases (RESERVED_ADDRESSES_EN_ALIASES, an ordered "
             "list of pairs)."),
     [] {
       return with_aliases("fakers/en", "reserved_addresses_en", "reserved_addresses_en_aliases");
     }},
    {declare("reserved_person_names_zh() -> list[str]",
             "Reserved Chinese fake person names (RESERVED_PERSON_NAMES_ZH, an ordered list)."),
     VEXIL_FIELD("fakers/zh", "reserved_person_names")},
    {declare("reserved_person_names_aliases_zh() -> list[tuple[str, list[str]]]",
             "Chinese fake names with their aliases (RESERVED_PERSON_NAMES_ALIASES_ZH, an ordered "
             "list of pairs)."),
     [] {
       return with_aliases("fakers/zh", "reserved_person_names", "reserved_person_names_aliases");
     }},
    {declare(
         "reserved_cities_zh() -> list[tuple[str, str, list[str]]]",
         "Reserved Chinese fake cities with district and streets (RESERVED_CITIES_ZH, an ordered "
         "list)."),
     reserved_cities},
    {declare("reserved_addresses_zh_aliases() -> list[tuple[tuple[str, str, str], list[str]]]",
             "Chinese fake addresses with their aliases (RESERVED_ADDRESSES_ZH_ALIASES, an ordered "
             "list of pairs)."),
     reserved_address_aliases},
    {declare("passport_prefixes_zh() -> list[str]",
             "Reserved Chinese passport prefixes (PASSPORT_PREFIXES_ZH, an ordered list)."),
     VEXIL_FIELD("fakers/zh", "passport_prefixes")},
    {declare(
         "plate_special_prefixes_zh() -> list[str]",
         "Reserved special licence-plate prefixes (PLATE_SPECIAL_PREFIXES_ZH, an ordered list)."),
     VEXIL_FIELD("fakers/zh", "plate_special_prefixes")},
    {declare("hkid_reserved_letter() -> str",
             "Reserved HKID prefix letter (HKID_RESERVED_LETTER, a str)."),
     VEXIL_FIELD("fakers/zh", "hkid_reserved_letter")},
    {declare("twid_reserved_letter() -> str",
             "Reserved Taiwan ID letter (TWID_RESERVED_LETTER, a str)."),
     VEXIL_FIELD("fakers/zh", "twid_reserved_letter")},
    {declare("macau_reserved_lead() -> str",
             "Reserved Macau ID lead digit (MACAU_RESERVED_LEAD, a str)."),
     VEXIL_FIELD("fakers/zh", "macau_reserved_lead")},
    {declare("twarc_reserved_prefix() -> str",
             "Reserved Taiwan ARC prefix (TWARC_RESERVED_PREFIX, a str)."),
     VEXIL_FIELD("fakers/zh", "twarc_reserved_prefix")},
    {declare("person_surnames_en() -> list[str]",
             "English surname pool (PERSON_SURNAMES_EN, a set)."),
     VEXIL_FIELD("en_person", "surnames")},
    {declare("person_given_names_en() -> list[str]",
             "English given-name pool (PERSON_GIVEN_NAMES_EN, a set)."),
     VEXIL_FIELD("en_person", "given_names")},
    {declare("person_surnames_zh() -> str",
             "Chinese single-character surnames as one str (PERSON_SURNAMES_ZH)."),
     VEXIL_FIELD("zh_person", "surnames")},
    {declare("person_compound_surnames_zh() -> list[str]",
             "Chinese two-character surnames (PERSON_COMPOUND_SURNAMES_ZH, a set)."),
     VEXIL_FIELD("zh_person", "compound_surnames")},
    {declare("person_not_names_zh() -> list[str]",
             "Words that start with a surname but are not names (PERSON_NOT_NAMES_ZH, a set)."),
     VEXIL_FIELD("zh_person", "not_names")},
    {declare("person_common_words_zh() -> list[str]",
             "Common two-character Chinese words (PERSON_COMMON_WORDS_ZH, a set)."),
     VEXIL_FIELD("zh_person", "common_words")},
    {declare("hint_kinship_exact() -> list[str]",
             "Exact kinship phrases (HINT_KINSHIP_EXACT, a set)."),
     VEXIL_FIELD("hints", "kinship_exact")},
    {declare("hint_kinship_prefixes() -> list[str]",
             "Kinship phrase prefixes (HINT_KINSHIP_PREFIXES, an ordered list)."),
     VEXIL_FIELD("hints", "kinship_prefixes")},
    {declare("hint_command_prefixes() -> list[str]",
             "Command phrase prefixes (HINT_COMMAND_PREFIXES, an ordered list)."),
     VEXIL_FIELD("hints", "command_prefixes")},
    {declare("hint_command_suffixes() -> list[str]",
             "Command phrase suffixes (HINT_COMMAND_SUFFIXES, an ordered list)."),
     VEXIL_FIELD("hints", "command_suffixes")},
    {declare(
         "hint_command_patterns() -> list[tuple[str, bool]]",
         "Command patterns with their ignore-case flags (HINT_COMMAND_PATTERNS, an ordered list "
         "of pairs)."),
     command_patterns},
};

template <std::size_t... I>
constexpr auto functions(std::index_sequence<I...>) {
  return std::array{define<EXPORTS[I].decl, EXPORTS[I].pool>()...};
}

constinit const auto FUNCTIONS = functions(std::make_index_sequence<std::size(EXPORTS)>());

}  // namespace

std::span<const Function> data_exports() { return FUNCTIONS; }

}  // namespace vexil::py
