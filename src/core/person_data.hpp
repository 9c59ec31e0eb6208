// The name pools and word lists of the person detectors, read once per
// process from the embedded documents "zh_person", "en_person" and
// "en_common_words" and shared read-only by every call.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "string_set.hpp"

namespace vexil::core {

// The score a generated name must reach when the caller gives no threshold.
inline constexpr double SCORE_THRESHOLD = 0.8;

// A set of words of one to three characters, each packed into one integer
// and kept sorted: an eighth of the memory of a hash set of strings for the
// tens of thousands of short Chinese words the detectors look up.
class ShortWordSet {
 public:
  ShortWordSet() = default;
  // Fails (InternalFailure naming `owner`) on a word of another length.
  ShortWordSet(const std::vector<std::u32string>& words, std::string_view owner);

  bool contains(std::u32string_view word) const;

 private:
  std::vector<std::uint64_t> packed_;
};

struct ZhPersonData {
  std::u32string surnames;                        // the single-character surnames
  std::vector<std::u32string> compound_surnames;  // the two-character ones
  ShortWordSet not_names;     // words that begin with a surname but are no names
  ShortWordSet common_words;  // common two-character words

  // Asked of every character of a text, so answered from one bit per code
  // point of the Basic Multilingual Plane, where every surname lies.
  bool is_surname(char32_t c) const { return c < PLANE && surname_bits[c]; }
  bool begins_compound_surname(char32_t c) const { return c < PLANE && compound_initial_bits[c]; }
  bool is_compound_surname(std::u32string_view two) const;

  static constexpr char32_t PLANE = 0x10000;
  std::bitset<PLANE> surname_bits;
  std::bitset<PLANE> compound_initial_bits;
};

struct EnPersonData {
  StringSet given_names;   // exact, case-sensitive
  StringSet surnames;      // exact, case-sensitive
  StringSet common_words;  // lower case
  StringSet titles;        // lower case, without a full stop ("mr", "dr", ...)
};

const ZhPersonData& zh_person_data();
const EnPersonData& en_person_data();

}  // namespace vexil::core
