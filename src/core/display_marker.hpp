// Display markers: a short text appended after every fake when a redacted
// text is shown to a person ("张三ⓕ"), so that fakes are recognisable, and
// removed again before restoring.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexil::core {

// nullopt -> "ⓕ"; a preset name (circled_f, superscript_s, asterisk,
// chinese, none) -> its marker; any other text is the marker itself.
std::string resolve_marker(std::optional<std::string_view> marker);

// `text` with the marker after every fake that does not carry it already
// (longest fake first at a position), so marking twice marks once.
std::string mark_for_display(std::string_view text, std::span<const std::string> fakes,
                             std::optional<std::string_view> marker);

// `text` without any occurrence of the marker.
std::string strip_display_markers(std::string_view text, std::optional<std::string_view> marker);

// `text` without the markers that directly follow a fake; others stay.
std::string strip_markers_after_fakes(std::string_view text, std::span<const std::string> fakes,
                                      std::optional<std::string_view> marker);

}  // namespace vexil::core
