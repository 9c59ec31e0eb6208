#include "fanout.hpp"

#include "digits.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

constexpr std::size_t LEAVE_ONE_OUT_VIEWS = 4;

// Positions of the Chinese numerals in the runs directly before or after a
// number character, ascending. Worked out per maximal run of numerals, in
// linear time: a number character next to the run takes all of it; a numeral
// that is a number itself (〇) takes the rest of its run on both sides, so it
// is taken only when another one stands in the same run.
std::vector<std::size_t> numeral_positions(std::u32string_view text) {
  const std::size_t n = text.size();
  std::vector<std::size_t> positions;
  for (std::size_t start = 0; start < n;) {
    if (!chinese_numeral_digit(text[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    std::size_t numbers = 0;
    std::size_t number_at = 0;
    for (; end < n && chinese_numeral_digit(text[end]); ++end) {
      if (is_number_char(text[end])) {
        ++numbers;
        number_at = end;
      }
    }
    const bool next_to_number =
        (start > 0 && is_number_char(text[start - 1])) || (end < n && is_number_char(text[end]));
    if (next_to_number || numbers >= 2) {
      for (std::size_t i = start; i < end; ++i) positions.push_back(i);
    } else if (numbers == 1) {
      for (std::size_t i = start; i < end; ++i) {
        if (i != number_at) positions.push_back(i);
      }
    }
    start = end;
  }
  return positions;
}

std::string folded(std::u32string_view text, std::span<const std::size_t> positions,
                   std::optional<std::size_t> kept) {
  std::u32string view(text);
  for (const std::size_t position : positions) {
    if (position != kept)
      view[position] = static_cast<char32_t>(chinese_numeral_digit(text[position]));
  }
  return to_utf8(view);
}

// Positions i where normalization removed input characters between two
// digit-like scanned characters i and i + 1.
std::vector<std::size_t> gap_positions(std::u32string_view text,
                                       std::span<const std::uint64_t> map) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i + 1 < text.size() && i + 1 < map.size(); ++i) {
    if (map[i + 1] > map[i] + 1 && is_digit_like(text[i]) && is_digit_like(text[i + 1])) {
      positions.push_back(i);
    }
  }
  return positions;
}

CandidateView gap_view(std::u32string_view text, std::span<const std::uint64_t> map,
                       std::span<const std::size_t> gaps) {
  CandidateView view;
  view.index_map.emplace();
  view.text.reserve(text.size() * 3 + gaps.size());
  view.index_map->reserve(text.size() + gaps.size());
  std::size_t next_gap = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    append_utf8(view.text, text[i]);
    const std::uint64_t origin = i < map.size() ? map[i] : map.back();
    view.index_map->push_back(origin);
    if (next_gap < gaps.size() && gaps[next_gap] == i) {
      view.text += ' ';
      view.index_map->push_back(origin + 1);
      ++next_gap;
    }
  }
  return view;
}

}  // namespace

std::vector<CandidateView> candidate_views(
    std::u32string_view scanned, std::optional<std::span<const std::uint64_t>> offset_map) {
  std::vector<CandidateView> views;
  const std::vector<std::size_t> numerals = numeral_positions(scanned);
  if (!numerals.empty()) {
    views.push_back({folded(scanned, numerals, std::nullopt), std::nullopt});
    for (std::size_t k = 0; k < numerals.size() && k < LEAVE_ONE_OUT_VIEWS; ++k) {
      views.push_back({folded(scanned, numerals, numerals[k]), std::nullopt});
    }
  }
  if (offset_map) {
    const std::vector<std::size_t> gaps = gap_positions(scanned, *offset_map);
    if (!gaps.empty()) views.push_back(gap_view(scanned, *offset_map, gaps));
  }
  return views;
}

}  // namespace vexil::core
