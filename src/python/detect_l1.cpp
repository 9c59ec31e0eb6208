/*
 * Implements the detect_l1 function exposed to Python. It reads the arguments laid out by the
 * declaration, refuses oversized text, copies the text into C++ storage, and runs core::detect_l1
 * with the interpreter lock released. The result's seven parts are then converted into one Python
 * tuple. A missing known_names becomes an empty list, and a missing cancel token becomes a null
 * flag pointer.
 */
#include "detect_l1.hpp"

#include <optional>
#include <string>
#include <vector>

#include "../core/detect_l1.hpp"
#include "../core/text.hpp"
#include "hints.hpp"
#include "patterns.hpp"
#include "types.hpp"

namespace vexil::py {

namespace {

constexpr Declaration DETECT = declare(
    "detect_l1(text: str, lang: Sequence[str], known_names: Sequence[str] | None = None, *, "
    "cancel_token: CancelToken | None = None) -> tuple[list[PatternMatch], list[PatternMatch], "
    "list[PatternMatch], list[PatternMatch], list[PatternMatch], list[Hint], list[PatternMatch]]",
    "Run the fast detection of one text; return its seven raw, unmerged parts.\n\n"
    "(layer1, person, regions, job_titles, framework, hints, near_misses):\n"
    "accepted pattern matches of the shared table, the tables named in `lang`\n"
    "and the language-neutral entries of the others, plus what the candidate\n"
    "views of digit runs add; person names (Chinese and English for \"zh\" and\n"
    "\"en\", else only `known_names`); for \"zh\" the location, job-title and\n"
    "medical/hobby detections; the hints; and the matches that failed their\n"
    "validator or context test. All offsets are characters of `text`, except\n"
    "the near misses', which are those of the normalized text. A tripped\n"
    "`cancel_token` raises ScanAborted.");

Ref detect_l1(const Args<DETECT>& args) {
  const std::string_view text = args.take<"text">(as_text);
  const auto langs = args.take<"lang">(as_str_list);
  const auto known_names = args.take<"known_names">(as_str_list);
  // The flag is an optional; it is passed on as a pointer, which is null when no token was given.
  const std::optional<core::CancelFlag> cancel = args.take<"cancel_token">(as_cancel_flag);
  // Refused before the copy the released lock needs, however large the text.
  unwrap(core::check_input_size(text));
  // `text` borrows the Python string's buffer. Once the lock is dropped, only this owned copy is
  // read.
  const std::string owned(text);
  // An empty list stands in for a known_names of None; it lives on this frame, so it outlives the
  // call inside the lambda.
  const std::vector<std::string> no_names;
  auto found = without_lock([&] {
    return core::detect_l1(owned, langs, known_names ? *known_names : no_names,
                           cancel ? &*cancel : nullptr);
  });
  // Unwrapping happens after without_lock has returned, so any core failure, cancellation
  // included, is raised as a Python exception with the lock held again.
  core::L1Detection detection = unwrap(std::move(found));
  // The tuple order matches the seven parts listed in the docstring, with hints converted by
  // hint_list and the other six parts by entity_list.
  return tuple_of(entity_list(detection.layer1), entity_list(detection.person),
                  entity_list(detection.regions), entity_list(detection.job_titles),
                  entity_list(detection.framework), hint_list(detection.hints),
                  entity_list(detection.near_misses));
}

}  // namespace

// This binds the parsed declaration to its handler at compile time.
constinit const Function DETECT_L1 = define<DETECT, detect_l1>();

}  // namespace vexil::py
