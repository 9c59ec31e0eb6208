/*
 * Adds and removes the display marker that follows fakes. The marker is resolved first: nullopt
 * gives the default, a preset name gives its text, and anything else is used as is. Marking and
 * stripping both find the fakes with TokenMatcher, leftmost and longest first. Both then rebuild
 * the text by copying the stretches between matches.
 */
#include "display_marker.hpp"

#include <vector>

#include "text.hpp"
#include "token_matcher.hpp"

namespace vexil::core {

namespace {

struct Preset {
  std::string_view name;
  std::string_view marker;
};

constexpr Preset PRESETS[] = {
    {"circled_f", "ⓕ"},  {"superscript_s", "ˢ"}, {"asterisk", "*"},
    {"chinese", "(假)"}, {"none", ""},
};

constexpr std::string_view DEFAULT_MARKER = "ⓕ";

// Where the fakes stand in `text`, leftmost and longest first.
std::vector<TokenMatch> find_fakes(std::string_view text, std::span<const std::string> fakes) {
  const std::vector<std::string_view> tokens(fakes.begin(), fakes.end());
  // No digit guard, so a fake next to digits is still found.
  return TokenMatcher(tokens, /*digit_guard=*/false).find_all(text);
}

}  // namespace

std::string resolve_marker(std::optional<std::string_view> marker) {
  if (!marker) return std::string(DEFAULT_MARKER);
  for (const Preset& preset : PRESETS) {
    if (preset.name == *marker) return std::string(preset.marker);
  }
  // An unknown name is the marker itself, so "#" marks with "#".
  return std::string(*marker);
}

std::string mark_for_display(std::string_view text, std::span<const std::string> fakes,
                             std::optional<std::string_view> marker) {
  const std::string m = resolve_marker(marker);
  // With no fakes, or an empty marker such as the `none` preset, the text is returned unchanged.
  if (fakes.empty() || m.empty()) return std::string(text);
  std::string out;
  std::size_t copied = 0;
  for (const TokenMatch& match : find_fakes(text, fakes)) {
    out.append(text, copied, match.end - copied);
    // An existing marker is not doubled, so marking "张三ⓕ" for fake 张三 leaves it as it was.
    if (!text.substr(match.end).starts_with(m)) out += m;
    copied = match.end;
  }
  out.append(text, copied);
  return out;
}

std::string strip_display_markers(std::string_view text, std::optional<std::string_view> marker) {
  // Removes every occurrence, whether or not it follows a fake.
  return erase_all(text, resolve_marker(marker));
}

std::string strip_markers_after_fakes(std::string_view text, std::span<const std::string> fakes,
                                      std::optional<std::string_view> marker) {
  const std::string m = resolve_marker(marker);
  // Without a marker in the text there is nothing to strip and no need to
  // look for the fakes.
  if (fakes.empty() || m.empty() || text.find(m) == std::string_view::npos) {
    return std::string(text);
  }
  std::string out;
  std::size_t copied = 0;
  for (const TokenMatch& match : find_fakes(text, fakes)) {
    // A fake inside a marker just removed goes with the marker.
    if (match.start < copied) continue;
    out.append(text, copied, match.end - copied);
    copied = match.end;
    // Example: "张三ⓕ李四" with fake 张三 becomes "张三李四".
    if (text.substr(match.end).starts_with(m)) copied += m.size();
  }
  out.append(text, copied);
  return out;
}

}  // namespace vexil::core
