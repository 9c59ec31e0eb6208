/*
 * Loads the person detectors' name pools and word lists and builds fast lookups from them: bitsets
 * over the Basic Multilingual Plane for Chinese surnames and compound-surname initials, sorted
 * packed integers for short Chinese word lists, and string sets for the English pools.
 * zh_person_data and en_person_data each build a function-local static on their first call, and
 * every later call returns that same read-only object. A surname beyond the BMP, a compound
 * surname that is not two BMP characters, or a listed word longer than three characters throws
 * InternalFailure during that first build.
 */
#include "person_data.hpp"

#include <algorithm>
#include <optional>
#include <nlohmann/json.hpp>

#include "data.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

using nlohmann::json;

std::vector<std::u32string> code_point_list(const json& words) {
  std::vector<std::u32string> list;
  list.reserve(words.size());
  for (const json& word : words) list.push_back(code_points(word.get_ref<const std::string&>()));
  return list;
}

constexpr std::size_t MOST_CHARS = 3;

// Each character one above its code point in 21 bits of its own, 0 for none:
// words of different lengths never share a key.
std::optional<std::uint64_t> pack(std::u32string_view word) {
  // Three 21-bit fields fill 63 bits, and the largest code point plus one still fits in 21 bits.
  // For example, "ab" packs to ('a'+1)<<42 | ('b'+1)<<21 | 0.
  if (word.empty() || word.size() > MOST_CHARS) return std::nullopt;
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < MOST_CHARS; ++i) {
    key = key << 21 | (i < word.size() ? static_cast<std::uint64_t>(word[i]) + 1 : 0);
  }
  return key;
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

ShortWordSet::ShortWordSet(const std::vector<std::u32string>& words, std::string_view owner) {
  packed_.reserve(words.size());
  for (const std::u32string& word : words) {
    const auto key = pack(word);
    if (!key) throw InternalFailure(std::string(owner) + ": a word of more than three characters");
    packed_.push_back(*key);
  }
  // Sorting lets contains use binary search. The unique pass drops duplicate words, which would
  // otherwise occupy space without changing any answer.
  std::ranges::sort(packed_);
  const auto [first, last] = std::ranges::unique(packed_);
  packed_.erase(first, last);
  packed_.shrink_to_fit();
}

bool ShortWordSet::contains(std::u32string_view word) const {
  const auto key = pack(word);
  // A word that is empty or too long gets no key, so contains answers false instead of throwing.
  return key && std::ranges::binary_search(packed_, *key);
}

bool ZhPersonData::is_compound_surname(std::u32string_view two) const {
  // This is a linear scan over the compound-surname list.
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
      // Checked before bitset::set so that an out-of-range character fails with a named message.
      if (c >= ZhPersonData::PLANE)
        throw InternalFailure("data/zh_person: a surname beyond the BMP");
      d.surname_bits.set(c);
    }
    for (const std::u32string& name : d.compound_surnames) {
      // Only the first character is bounded, because it is the only one entered in a bitset.
      if (name.size() != 2 || name[0] >= ZhPersonData::PLANE) {
        throw InternalFailure("data/zh_person: a compound surname that is not two BMP characters");
      }
      d.compound_initial_bits.set(name[0]);
    }
    d.not_names = ShortWordSet(code_point_list(doc.at("not_names")), "data/zh_person not_names");
    d.common_words =
        ShortWordSet(code_point_list(doc.at("common_words")), "data/zh_person common_words");
    return d;
  });
  return data;
}

const EnPersonData& en_person_data() {
  // The immediately invoked lambda merges two documents and the fixed title table into one static
  // object.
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
