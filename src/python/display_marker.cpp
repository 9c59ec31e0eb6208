/*
 * Binds three core display-marker functions to Python. Each body reads its arguments by declared
 * name through Args, hands them to the matching core call and returns that call's text as a new
 * str. The three Function values at the end pair each declaration with its body so that the module
 * can list them.
 */
#include "display_marker.hpp"

#include <optional>
#include <string_view>

#include "../core/display_marker.hpp"

namespace vexil::py {

namespace {

constexpr Declaration RESOLVE =
    declare("resolve_marker(marker: str | None) -> str",
            "The display marker meant by marker: None is the default 'ⓕ', a preset name\n"
            "(circled_f, superscript_s, asterisk, chinese, none) its marker, any other\n"
            "text itself.");

Ref resolve_marker(const Args<RESOLVE>& args) {
  // The marker parameter admits None, so take yields an empty optional for None or an omitted
  // argument, and core resolves that case itself.
  return new_str(core::resolve_marker(args.take<"marker">(as_text)));
}

constexpr Declaration MARK =
    declare("mark_for_display(text: str, key_fakes: Sequence[str], marker: str | None) -> str",
            "Append the marker after every fake of text that does not carry it yet\n"
            "(the longest fake at a position); marking twice marks once.");

Ref mark_for_display(const Args<MARK>& args) {
  const std::string_view text = args.take<"text">(as_text);
  // The fakes are copied into owned strings because sequence items may be freed once read; the
  // text and marker stay views into the argument objects, which live for the whole call.
  const auto fakes = args.take<"key_fakes">(as_str_list);
  return new_str(core::mark_for_display(text, fakes, args.take<"marker">(as_text)));
}

constexpr Declaration STRIP =
    declare("strip_display_markers(text: str, marker: str | None) -> str",
            "Remove every occurrence of the marker from text, wherever it stands.");

Ref strip_display_markers(const Args<STRIP>& args) {
  const std::string_view text = args.take<"text">(as_text);
  return new_str(core::strip_display_markers(text, args.take<"marker">(as_text)));
}

}  // namespace

constinit const Function RESOLVE_MARKER = define<RESOLVE, resolve_marker>();
constinit const Function MARK_FOR_DISPLAY = define<MARK, mark_for_display>();
constinit const Function STRIP_DISPLAY_MARKERS = define<STRIP, strip_display_markers>();

}  // namespace vexil::py
