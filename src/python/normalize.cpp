// Python face of text normalization: normalize_text and
// map_spans_to_original, both holding the interpreter lock.
#include "normalize.hpp"

#include <climits>

#include "../core/normalize.hpp"

namespace vexil::py {

namespace {

constexpr Declaration NORMALIZE =
    declare("normalize_text(text: str) -> tuple[str, list[int] | None]",
            "Normalize text for PII detection; return (normalized, offset_map).\n\n"
            "Drops invisible characters and accents, folds look-alike letters, dashes,\n"
            "full-width, circled and other compatibility forms and Chinese-numeral\n"
            "digit runs. offset_map[i] is the index in `text` of the character that\n"
            "produced normalized[i]; it is None when nothing changed.");

Ref normalize_text(const Args<NORMALIZE>& args) {
  const std::string_view text = args.take<"text">(as_text);
  auto normalized = core::normalize(text, /*fold_digit_runs=*/true);
  // An empty optional means nothing changed: the input comes back as a new str, with None as the
  // map.
  if (!normalized) return tuple_of(new_str(text), Ref::borrowed(Py_None));
  // Each offset map entry becomes a Python int, index-aligned with the characters of the
  // normalized text.
  return tuple_of(new_str(normalized->text), list_of(normalized->offset_map, new_u64));
}

// A mapped end is an entry plus one, so the largest 64-bit value is refused
// as the interpreter refuses any wider one.
std::uint64_t as_map_entry(PyObject* obj) {
  const std::uint64_t entry = as_u64(obj);
  // For example, an entry of 2**64 - 1 is refused here with OverflowError, while 2**64 - 2 is
  // accepted, since its end of 2**64 - 1 still fits.
  if (entry == ULLONG_MAX) {
    PyErr_SetString(PyExc_OverflowError, "int too big to convert");
    throw_python_error();
  }
  return entry;
}

// Reads the offset map as a list through as_list_of, checking every entry with as_map_entry.
std::vector<std::uint64_t> as_offset_map(PyObject* obj) { return as_list_of(obj, as_map_entry); }

constexpr Declaration MAP_SPANS = declare(
    "map_spans_to_original(spans: Sequence[tuple[int, int]], offset_map: Sequence[int] | None, "
    "original_len: int) -> list[tuple[int, int]]",
    "Map (start, end) spans of normalized text back to the original text.\n\n"
    "offset_map is the map normalize_text returned (None leaves the spans\n"
    "unchanged); a position it does not cover maps to original_len.");

// Each span is mapped on its own by the core and returned as a (start, end) tuple, in input order;
// original_len is the position given to offsets the map does not cover.
Ref map_spans_to_original(const Args<MAP_SPANS>& args) {
  const auto spans = args.take<"spans">(as_spans);
  const auto offset_map = args.take<"offset_map">(as_offset_map);
  const std::uint64_t original_len = args.take<"original_len">(as_u64);
  return list_of(spans, [&](const core::CharSpan& span) {
    const auto [start, end] = core::map_span_to_original(span, offset_map, original_len);
    return tuple_of(new_u64(start), new_u64(end));
  });
}

}  // namespace

constinit const Function NORMALIZE_TEXT = define<NORMALIZE, normalize_text>();
constinit const Function MAP_SPANS_TO_ORIGINAL = define<MAP_SPANS, map_spans_to_original>();

}  // namespace vexil::py
