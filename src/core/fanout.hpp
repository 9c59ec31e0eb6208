// Candidate views: re-written forms of a scanned text in which numbers that
// the patterns would miss become visible. Chinese numerals written among
// digits ("一三八0013八000") are folded to digits, all of them or all but
// one, and digit runs that normalization closed up over removed characters
// are opened with a space again. Each view maps its characters back to input
// characters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexil::core {

struct CandidateView {
  std::string text;  // UTF-8
  // View character → input character; nullopt means the scanned text's own
  // map (the view keeps every character in place).
  std::optional<std::vector<std::uint64_t>> index_map;
};

// The views of `scanned`, in scan order: all numerals folded; for each of
// the first four numeral positions, all folded but that one; then the gap
// view. `offset_map` maps scanned characters to input characters (nullopt
// when normalization left the input unchanged). No views when the text has
// no Chinese numeral next to a number and no closed-up digit run.
//
// A view with no position folded would read exactly as the scanned text and
// find exactly what it found, so it is never built.
std::vector<CandidateView> candidate_views(
    std::u32string_view scanned, std::optional<std::span<const std::uint64_t>> offset_map);

}  // namespace vexil::core
