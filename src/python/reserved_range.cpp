/*
 * Exposes the reserved-range scanner to Python. One function lists the scanner's rows as (name,
 * expression) pairs. The other scans a text for values those rows match: it copies the text,
 * optionally applies per-row overrides, runs the scan with the interpreter lock released, and
 * turns each hit into a (start, end, name) tuple.
 */
#include "reserved_range.hpp"

#include <optional>
#include <string>
#include <vector>

#include "../core/reserved_range.hpp"

namespace vexil::py {

namespace {

constexpr Declaration PATTERNS =
    declare("reserved_range_patterns() -> list[tuple[str, str]]",
            "Return the 21 (name, expression) rows of the reserved-range scanner, in\n"
            "scan order, with the shipped fake pools.");

Ref reserved_range_patterns() {
  // Rows are emitted in the order the core returns them, which is scan order according to the
  // docstring.
  return list_of(core::reserved_range_patterns(), [](const core::ReservedPattern& row) {
    return tuple_of(new_str(row.name), new_str(row.expression));
  });
}

constexpr Declaration SCAN = declare(
    "scan_for_pollution(text: str, overrides: dict[str, Sequence[str]] | None = None) -> "
    "list[tuple[int, int, str]]",
    "Find reserved-range values (fakes) in text: (start, end, row name) with\n"
    "character offsets, left to right, never overlapping; at one start the\n"
    "earlier row wins.\n\n"
    "overrides maps row names to literal texts that replace the row's\n"
    "expression; an empty list removes the row; unknown names are ignored.\n"
    "The interpreter lock is released.");

Ref scan_for_pollution(const Args<SCAN>& args) {
  // The text is copied before the lock is released, so the scan never touches the Python string.
  const std::string owned(args.take<"text">(as_text));
  const auto overrides =
      args.take<"overrides">([](PyObject* obj) { return as_dict_of(obj, as_string, as_str_list); });
  const std::vector<core::PollutionHit> hits = without_lock([&] {
    return overrides ? core::scan_for_pollution(owned, *overrides)
                     : core::scan_for_pollution(owned);
  });
  return list_of(hits, [](const core::PollutionHit& hit) {
    // start and end are the offsets the core reports, passed through unchanged.
    return tuple_of(new_u64(hit.start), new_u64(hit.end), new_str(hit.name));
  });
}

}  // namespace

constinit const Function RESERVED_RANGE_PATTERNS = define<PATTERNS, reserved_range_patterns>();
constinit const Function SCAN_FOR_POLLUTION = define<SCAN, scan_for_pollution>();

}  // namespace vexil::py
