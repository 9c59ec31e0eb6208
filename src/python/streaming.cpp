// All seven run with the interpreter lock held: they are short.
#include "streaming.hpp"

#include <optional>
#include <string_view>

#include "../core/streaming.hpp"

namespace vexil::py {

namespace {

// A (start, end, type) tuple; only the two positions are used, but the type
// must be a str like everywhere else.
core::StreamSpan as_stream_span(PyObject* obj) {
  // The tuple must have three items; the type is converted only so that a non-str raises, and its
  // value is discarded.
  const auto items = as_tuple(obj, 3);
  const core::StreamSpan span{as_u64(items[0]), as_u64(items[1])};
  as_text(items[2]);
  return span;
}

// Absent becomes Python None, present an int; the two opener-start functions use it.
Ref optional_index(std::optional<std::uint64_t> index) {
  return index ? new_u64(*index) : Ref::borrowed(Py_None);
}

constexpr Declaration CUT = declare(
    "streaming_context_cut(text: str, spans: Sequence[tuple[int, int, str]], ctx_len: int, "
    "max_buffer: int, w: int, force_flush: bool) -> tuple[int, bool]",
    "Return (cut, redetect): where the buffer text may be emitted up to.\n\n"
    "The first ctx_len characters were emitted before and stay as left context;\n"
    "cut == ctx_len means hold. A cut is the last sentence boundary at least w\n"
    "characters before the end, moved left until no span (start, end, type)\n"
    "straddles it; failing that, once the buffer reaches max_buffer, a forced\n"
    "drain keeps the last 256 characters back. redetect is true when the drain\n"
    "falls inside an entity that reaches into the context: detect the emitted\n"
    "slice [ctx_len, cut) again on its own. force_flush emits everything.");

Ref streaming_context_cut(const Args<CUT>& args) {
  const std::string_view text = args.take<"text">(as_text);
  // Every span is converted before any cut is computed, so an item that is not a three-tuple
  // raises first.
  const auto spans = args.take<"spans">([](PyObject* obj) { return as_list_of(obj, as_stream_span); });
  // The counts are unsigned; a returned cut equal to ctx_len means hold, so with ctx_len = 40 a
  // cut of 95 emits text[40:95] and a cut of 40 emits nothing.
  const auto cut = core::context_cut(text, spans, args.take<"ctx_len">(as_u64),
                                     args.take<"max_buffer">(as_u64), args.take<"w">(as_u64),
                                     args.take<"force_flush">(as_bool));
  return tuple_of(new_u64(cut.cut), new_bool(cut.redetect));
}

constexpr Declaration POSSIBLE = declare(
    "streaming_emit_possible(text: str, ctx_len: int, max_buffer: int, w: int, "
    "force_flush: bool) -> bool",
    "Return False only when streaming_context_cut is certain to hold, so that\n"
    "detecting the buffer can be skipped; spans are not needed for that.");

Ref streaming_emit_possible(const Args<POSSIBLE>& args) {
  const std::string_view text = args.take<"text">(as_text);
  // Needs no spans, so it can run before detection; only a False answer is certain, and True
  // merely means the full cut must be computed.
  return new_bool(core::emit_possible(text, args.take<"ctx_len">(as_u64),
                                      args.take<"max_buffer">(as_u64), args.take<"w">(as_u64),
                                      args.take<"force_flush">(as_bool)));
}

constexpr Declaration SPLIT = declare(
    "streaming_restorer_split(buffer: str) -> tuple[str, str]",
    "Return (complete, residual): the buffer up to its last sentence boundary,\n"
    "to be restored now, and the rest, to be kept; ('', buffer) without one.");

Ref streaming_restorer_split(const Args<SPLIT>& args) {
  // Both halves are rebuilt as new str objects; e.g. "ab\ncd" splits into ("ab\n", "cd").
  const auto [complete, residual] = core::restorer_split(args.take<"buffer">(as_text));
  return tuple_of(new_str(complete), new_str(residual));
}

constexpr Declaration BOUNDARY = declare(
    "streaming_last_boundary_index(text: str) -> int",
    "Return the index just after the last sentence boundary of text, or -1.\n\n"
    "A line feed, 。, ！, ？ or ； ends a sentence anywhere; . ! ? ; only when a\n"
    "space, tab or line feed follows them within the text.");

Ref streaming_last_boundary_index(const Args<BOUNDARY>& args) {
  const auto index = core::last_boundary_index(args.take<"text">(as_text));
  // Absence becomes -1 here, not None as in the opener-start functions: "ab\ncd" gives 3, just
  // after the line feed, while "a.b" and "a." give -1 since no whitespace follows the period.
  return index ? new_u64(*index) : Ref::checked(PyLong_FromLong(-1));
}

constexpr Declaration CEILING = declare(
    "streaming_effective_max_buffer(combined: str, base: int) -> int",
    "Return the force-flush ceiling for the buffer combined: base, plus 11000\n"
    "while it holds a private-key begin marker, plus 8192 while a token is\n"
    "arriving at its end or a closed one longer than 256 bytes is in it\n"
    "(saturating at the largest 64-bit value).");

Ref streaming_effective_max_buffer(const Args<CEILING>& args) {
  const std::string_view combined = args.take<"combined">(as_text);
  // E.g. base 4096 gives 15096 while a begin marker is open, and 23288 if a token is also arriving
  // at the end; the sum saturates instead of wrapping.
  return new_u64(core::effective_max_buffer(combined, args.take<"base">(as_u64)));
}

constexpr Declaration JWT = declare(
    "streaming_unclosed_jwt_opener_start(combined: str) -> int | None",
    "Return where a token run reaching the end of combined starts (at its\n"
    "'eyJ'), or None when there is none or it is already a complete token.");

Ref streaming_unclosed_jwt_opener_start(const Args<JWT>& args) {
  // E.g. a buffer ending in an unfinished run whose 'eyJ' starts at index 12 gives 12.
  return optional_index(core::unclosed_jwt_opener_start(args.take<"combined">(as_text)));
}

constexpr Declaration PEM = declare(
    "streaming_unclosed_pem_opener_start(combined: str) -> int | None",
    "Return where the last private-key begin marker of combined starts when no\n"
    "end marker follows it, else None.");

Ref streaming_unclosed_pem_opener_start(const Args<PEM>& args) {
  // None also when an end marker follows the last begin marker, so a closed key with nothing open
  // after it gives None.
  return optional_index(core::unclosed_pem_opener_start(args.take<"combined">(as_text)));
}

}  // namespace

// constinit makes each of these constant-initialized, so the extern declarations in the header can
// be read from other files' static initializers without an order problem.
constinit const Function STREAMING_CONTEXT_CUT = define<CUT, streaming_context_cut>();
constinit const Function STREAMING_EMIT_POSSIBLE = define<POSSIBLE, streaming_emit_possible>();
constinit const Function STREAMING_RESTORER_SPLIT = define<SPLIT, streaming_restorer_split>();
constinit const Function STREAMING_LAST_BOUNDARY_INDEX =
    define<BOUNDARY, streaming_last_boundary_index>();
constinit const Function STREAMING_EFFECTIVE_MAX_BUFFER =
    define<CEILING, streaming_effective_max_buffer>();
constinit const Function STREAMING_UNCLOSED_JWT_OPENER_START =
    define<JWT, streaming_unclosed_jwt_opener_start>();
constinit const Function STREAMING_UNCLOSED_PEM_OPENER_START =
    define<PEM, streaming_unclosed_pem_opener_start>();

}  // namespace vexil::py
