// The data-pool exports: argument-less functions that hand the Python layer
// the pools kept in the embedded documents, as fresh objects on every call.
// The fake pools come from their typed form; the rest straight from the JSON.
#include "data.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "../core/data.hpp"
#include "../core/fake_pools.hpp"

namespace vexil::py {

namespace {

using nlohmann::json;

// Strings, booleans and lists of them, in document order.
Ref from_json(const json& value) {
  // Strings become str, booleans become bool and arrays become lists by recursing through list_of,
  // so ["a", true] yields ['a', True]. Any other JSON kind (number, object, null) throws
  // InternalFailure.
  if (value.is_string()) return new_str(value.get_ref<const std::string&>());
  if (value.is_boolean()) return new_bool(value.get<bool>());
  if (!value.is_array()) throw core::InternalFailure("unexpected value in a data pool");
  return list_of(value, from_json);
}

// doc.at throws if the member is missing. Whatever from_json builds is handed back through
// read_document.
Ref field(const char* stem, const char* name) {
  return core::read_document(stem, [&](const json& doc) { return from_json(doc.at(name)); });
}

// Each entry of a pool paired with its aliases, in pool order.
Ref with_aliases(const std::vector<std::string>& entries,
                 const core::StringMap<std::vector<std::string>>& aliases) {
  // The output follows the order of `entries`, not the map's order. An entry with no aliases key
  // throws InternalFailure rather than being skipped. For example, entries ["A", "B"] with aliases
  // {A: ["a1"], B: []} give [("A", ["a1"]), ("B", [])].
  return list_of(entries, [&](const std::string& entry) {
    auto found = aliases.find(entry);
    if (found == aliases.end()) throw core::InternalFailure("a fake pool entry has no aliases");
    return tuple_of(new_str(entry), str_list(found->second));
  });
}

// Each city becomes a (city, district, streets) triple, in pool order.
Ref reserved_cities() {
  return list_of(core::zh_pools().cities, [](const core::City& c) {
    return tuple_of(new_str(c.city), new_str(c.district), str_list(c.streets));
  });
}

Ref reserved_address_aliases() {
  // The (city, district, street) triple is nested as the first item, so each element is a pair of
  // key tuple and alias list, matching the declared return type.
  return list_of(core::zh_pools().street_aliases, [](const core::StreetAliases& s) {
    return tuple_of(tuple_of(new_str(s.city), new_str(s.district), new_str(s.street)),
                    str_list(s.aliases));
  });
}

// Each entry object must carry "pattern" and "ignorecase", or at() throws. Both values go through
// from_json, so their kinds come from the document and are not checked against (str, bool) here.
Ref command_patterns() {
  return core::read_document("hints", [](const json& doc) {
    return list_of(doc.at("command_patterns"), [](const json& entry) {
      return tuple_of(from_json(entry.at("pattern")), from_json(entry.at("ignorecase")));
    });
  });
}

// The macro expands to a captureless lambda with both literals written into its body, so it
// converts to the plain Ref (*)() that Export::pool needs.
#define VEXIL_FIELD(stem, name) [] { return field(stem, name); }

// One export: its declaration and the pool it hands out.
struct Export {
  // The parsed signature; its name becomes the Python function's name and its text begins the
  // docstring.
  Declaration decl;
  // It is called anew on every Python call, so each call gets a fresh object.
  Ref (*pool)();
};

// The table must be constexpr because each entry's declaration and pool pointer become template
// arguments of define below. Its order is the order in which data_exports hands the functions out.
constexpr Export EXPORTS[] = {
    {declare("rfc2606_domains() -> list[str]",
             "RFC 2606 example domains (RFC2606_DOMAINS, an ordered list)."),
     [] { return str_list(core::shared_pools().domains); }},
    {declare("rfc5737_prefixes() -> list[str]",
             "RFC 5737 TEST-NET prefixes (RFC5737_PREFIXES, an ordered list)."),
     [] { return str_list(core::shared_pools().ip_prefixes); }},
    {declare("rfc7042_mac_prefix() -> str",
             "RFC 7042 documentation MAC prefix (RFC7042_MAC_PREFIX, a str)."),
     [] { return new_str(core::shared_pools().mac_prefix); }},
    {declare("reserved_person_names_en() -> list[str]",
             "Reserved English fake person names (RESERVED_PERSON_NAMES_EN, an ordered list)."),
     [] { return str_list(core::en_pools().names); }},
    {declare("reserved_person_names_aliases_en() -> list[tuple[str, list[str]]]",
             "English fake names with their aliases (RESERVED_PERSON_NAMES_ALIASES_EN, an ordered "
             "list of pairs)."),
     [] {
       // Both vectors come from the same pools object, so the names and their alias map belong
       // together.
       const core::EnPools& en = core::en_pools();
       return with_aliases(en.names, en.name_aliases);
     }},
    {declare("reserved_addresses_en() -> list[str]",
             "Reserved English fake addresses (RESERVED_ADDRESSES_EN, an ordered list)."),
     [] { return str_list(core::en_pools().addresses); }},
    {declare("reserved_addresses_en_aliases() -> list[tuple[str, list[str]]]",
             "English fake addresses with their aliases (RESERVED_ADDRESSES_EN_ALIASES, an ordered "
             "list of pairs)."),
     [] {
       // Addresses and their aliases are read from the same English pools.
       const core::EnPools& en = core::en_pools();
       return with_aliases(en.addresses, en.address_aliases);
     }},
    {declare("reserved_person_names_zh() -> list[str]",
             "Reserved Chinese fake person names (RESERVED_PERSON_NAMES_ZH, an ordered list)."),
     [] { return str_list(core::zh_pools().names); }},
    {declare("reserved_person_names_aliases_zh() -> list[tuple[str, list[str]]]",
             "Chinese fake names with their aliases (RESERVED_PERSON_NAMES_ALIASES_ZH, an ordered "
             "list of pairs)."),
     [] {
       // Chinese names and their aliases are read from the same pools object.
       const core::ZhPools& zh = core::zh_pools();
       return with_aliases(zh.names, zh.name_aliases);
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
     [] { return str_list(core::zh_pools().passport_prefixes); }},
    {declare(
         "plate_special_prefixes_zh() -> list[str]",
         "Reserved special licence-plate prefixes (PLATE_SPECIAL_PREFIXES_ZH, an ordered list)."),
     [] { return str_list(core::zh_pools().plate_prefixes); }},
    {declare("hkid_reserved_letter() -> str",
             "Reserved HKID prefix letter (HKID_RESERVED_LETTER, a str)."),
     [] { return new_str(core::zh_pools().hkid_letter); }},
    {declare("twid_reserved_letter() -> str",
             "Reserved Taiwan ID letter (TWID_RESERVED_LETTER, a str)."),
     [] { return new_str(core::zh_pools().twid_letter); }},
    {declare("macau_reserved_lead() -> str",
             "Reserved Macau ID lead digit (MACAU_RESERVED_LEAD, a str)."),
     [] { return new_str(core::zh_pools().macau_lead); }},
    {declare("twarc_reserved_prefix() -> str",
             "Reserved Taiwan ARC prefix (TWARC_RESERVED_PREFIX, a str)."),
     [] { return new_str(core::zh_pools().twarc_prefix); }},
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

// The index pack expands to one define per EXPORTS entry. Each one takes that entry's declaration
// and pool as constant template arguments.
template <std::size_t... I>
constexpr auto functions(std::index_sequence<I...>) {
  return std::array{define<EXPORTS[I].decl, EXPORTS[I].pool>()...};
}

// constinit forces this array to be built at compile time, so it is already filled before any
// dynamic initialization runs.
constinit const auto FUNCTIONS = functions(std::make_index_sequence<std::size(EXPORTS)>());

}  // namespace

// The span refers to static storage, so it stays valid for the whole program.
std::span<const Function> data_exports() { return FUNCTIONS; }

}  // namespace vexil::py
