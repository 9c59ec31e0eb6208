#include "person_data.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "data.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

using nlohmann::json;

CodePointSet code_point_set(const json& words) {
  CodePointSet set;
  set.reserve(words.size());
  for (const json& word : words) set.insert(code_points(word.get_ref<const std::string&>()));
  return set;
}

StringSet string_set(const json& words) {
  StringSet set;
  set.reserve(words.size());
  for (const json& word : words) set.insert(word.get<std::string>());
  return set;
}

constexpr const char* TITLES[] = {
    "mr",        "mrs",    "ms",      "mx",       "miss", "dr",  "prof", "professor", "sir",
    "madam",     "madame", "rev",     "reverend", "hon",  "fr",  "st",   "capt",      "captain",
    "lt",        "sgt",    "gen",     "col",      "maj",  "sen", "rep",  "gov",       "pres",
    "president", "judge",  "officer", "dame",     "lord", "lady"};

}  // namespace

bool ZhPersonData::is_compound_surname(std::u32string_view two) const {
  return std::ranges::find(compound_surnames, two) != compound_surnames.end();
}

const ZhPersonData& zh_person_data() {
  static const ZhPersonData data = read_document("zh_person", [](const json& doc) {
    ZhPersonData d;
    d.surnames = code_points(doc.at("surnames").get_ref<const std::string&>());
    for (const json& name : doc.at("compound_surnames")) {
      d.compound_surnames.push_back(code_points(name.get_ref<const std::string&>()));
    }
    for (const char32_t c : d.surnames) {
      if (c >= ZhPersonData::PLANE)
        throw InternalFailure("data/zh_person: a surname beyond the BMP");
      d.surname_bits.set(c);
    }
    for (const std::u32string& name : d.compound_surnames) {
      if (name.size() != 2 || name[0] >= ZhPersonData::PLANE) {
        throw InternalFailure("data/zh_person: a compound surname that is not two BMP characters");
      }
      d.compound_initial_bits.set(name[0]);
    }
    d.not_names = code_point_set(doc.at("not_names"));
    d.common_words = code_point_set(doc.at("common_words"));
    return d;
  });
  return data;
}

const EnPersonData& en_person_data() {
  static const EnPersonData data = [] {
    EnPersonData d = read_document("en_person", [](const json& doc) {
      EnPersonData pools;
      pools.given_names = string_set(doc.at("given_names"));
      pools.surnames = string_set(doc.at("surnames"));
      return pools;
    });
    d.common_words = read_document("en_common_words",
                                   [](const json& doc) { return string_set(doc.at("words")); });
    d.titles = StringSet(std::begin(TITLES), std::end(TITLES));
    return d;
  }();
  return data;
}

}  // namespace vexil::core
