// Python face of the pattern engine: match_patterns and CancelToken.
#include "patterns.hpp"

#include <string>

#include "../core/data.hpp"
#include "../core/text.hpp"
#include "classes.hpp"
#include "types.hpp"

namespace vexil::py {

namespace {

// A pattern dict, read key by key; unknown keys are ignored.
core::PatternSpec as_pattern_spec(PyObject* obj) {
  PyObject* dict = as_dict(obj);
  core::PatternSpec spec;
  spec.pattern = as_text(required_item(dict, "pattern").get());
  spec.type = as_text(required_item(dict, "type").get());
  // Only the True singleton counts: a missing key, False, 1 or any other truthy value leaves
  // check_context off.
  spec.check_context = optional_item(dict, "check_context").get() == Py_True;
  // A missing or non-str value becomes nullopt rather than an error, so a group or validator of
  // another type is silently ignored.
  auto optional_str = [dict](const char* key) -> std::optional<std::string> {
    const Ref value = optional_item(dict, key);
    if (!value || !PyUnicode_Check(value.get())) return std::nullopt;
    return std::string(as_text(value.get()));
  };
  spec.group = optional_str("group");
  spec.validator = optional_str("validator");
  return spec;
}

std::vector<core::PatternSpec> as_pattern_specs(PyObject* obj) {
  return as_list_of(obj, as_pattern_spec);
}

constexpr Declaration MATCH =
    declare("match_patterns(text: str, patterns: Sequence[dict[str, Any]]) -> list[PatternMatch]",
            "Run all regex patterns against text, return sorted matches.\n\n"
            "Each pattern dict must have `type` and `pattern`; it may have\n"
            "`check_context` (bool) and `group` (str). Validate callbacks are not run\n"
            "here: the caller must filter.");

// One body serves both entries: PREFILTER is true for match_patterns and false for the unfiltered
// test entry, and DECL picks the signature the arguments are parsed against.
template <const Declaration& DECL, bool PREFILTER>
Ref match_patterns(const Args<DECL>& args) {
  const std::string_view text = args.template take<"text">(as_text);
  const auto specs = args.template take<"patterns">(as_pattern_specs);
  // Refused before the copy the released lock needs, however large the text.
  unwrap(core::check_input_size(text));
  // The scan reads this owned copy, not the view into the Python str, while the interpreter lock
  // is released.
  const std::string owned(text);
  auto entities =
      without_lock([&] { return core::scan_patterns(owned, specs, nullptr, PREFILTER); });
  // unwrap runs after without_lock has returned, turning a core failure into the raised Python
  // error, or passing the matches on for conversion.
  return entity_list(unwrap(std::move(entities)));
}

constexpr Declaration UNFILTERED = declare(
    "_match_patterns_unfiltered(text: str, patterns: Sequence[dict[str, Any]]) -> "
    "list[PatternMatch]",
    "Test entry: match_patterns() without the literal prefilter, every pattern\n"
    "searched over the whole text.");

// One table entry as a pattern dict: flags and optional fields appear only
// when set, so every dict is also valid input for match_patterns.
Ref pattern_dict(const core::PatternSpec& entry) {
  Ref dict = Ref::checked(PyDict_New());
  auto set = [&](const char* key, Ref value) { set_item(dict.get(), key, std::move(value)); };
  set("type", new_str(entry.type));
  set("label", new_str(entry.label));
  set("pattern", new_str(entry.pattern));
  set("description", new_str(entry.description));
  if (entry.check_context) set("check_context", new_bool(true));
  if (entry.group) set("group", new_str(*entry.group));
  if (entry.validator) set("validator", new_str(*entry.validator));
  if (entry.language_neutral) set("language_neutral", new_bool(true));
  return dict;
}

constexpr Declaration BUILTIN =
    declare("builtin_patterns(lang: str) -> list[dict[str, str | bool]]",
            "Return the built-in pattern dicts of one language table.\n\n"
            "The core is the single source of these tables; an unknown language code\n"
            "gives an empty list.");

Ref builtin_patterns(const Args<BUILTIN>& args) {
  // An empty static table stands in for an unknown language, so list_of always has a table to
  // iterate and returns an empty list when pattern_table gives null.
  static const core::PatternTable no_table;
  const core::PatternTable* table = core::pattern_table(args.take<"lang">(as_text));
  return list_of(table ? *table : no_table, pattern_dict);
}

// ---- CancelToken ----------------------------------------------------------

constexpr Declaration TOKEN =
    declare("CancelToken()",
            "Cooperative-cancellation handle for a single detection scan.\n\n"
            "cancel() may be called from another thread; the scan then ends with\n"
            "ScanAborted at its next poll. Use one token for one scan only: a shared\n"
            "token would abort unrelated scans.");

// Args<TOKEN> is built only to check the call, since the constructor takes no arguments; the new
// token then boxes a default-constructed CancelFlag.
PyObject* token_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
  return guarded([&] {
    Args<TOKEN>(args, kwargs);
    return new_boxed(cls, core::CancelFlag());
  });
}

// Both methods take shared borrows only, so cancel() from another thread
// never conflicts with a scan holding the token.
constexpr Declaration CANCEL =
    declare("CancelToken.cancel() -> None",
            "Trip the token. Idempotent; the next scan poll returns `ScanAborted`.");

Ref cancel(PyObject* self, const Args<CANCEL>&) {
  BorrowFlag::Shared borrow(boxed<core::CancelFlag>(self).borrow);
  // Trips the flag in place; values handed out by as_cancel_flag share it with the token, which is
  // how a running scan sees the cancel.
  boxed<core::CancelFlag>(self).value.trip();
  return Ref::borrowed(Py_None);
}

constexpr Declaration IS_CANCELLED =
    declare("CancelToken.is_cancelled() -> bool", "Whether cancel() was called on this token.");

Ref is_cancelled(PyObject* self, const Args<IS_CANCELLED>&) {
  BorrowFlag::Shared borrow(boxed<core::CancelFlag>(self).borrow);
  return new_bool(boxed<core::CancelFlag>(self).value.is_set());
}

}  // namespace

constinit const Function MATCH_PATTERNS = define<MATCH, match_patterns<MATCH, true>>();
constinit const Function MATCH_PATTERNS_UNFILTERED =
    define<UNFILTERED, match_patterns<UNFILTERED, false>>();
constinit const Function BUILTIN_PATTERNS = define<BUILTIN, builtin_patterns>();

// Type-checks the object against CancelToken, raising a type mismatch for any other object, then
// returns the boxed flag by value.
core::CancelFlag as_cancel_flag(PyObject* obj) {
  if (!PyObject_TypeCheck(obj, cancel_token_type())) raise_type_mismatch(obj, "CancelToken");
  return boxed<core::CancelFlag>(obj).value;
}

PyTypeObject* cancel_token_type() {
  // Static, because the type keeps pointers into this array; the empty {} entry ends the method
  // table.
  static PyMethodDef methods[] = {
      table_entry(define<CANCEL, cancel>()), table_entry(define<IS_CANCELLED, is_cancelled>()), {}};
  // Created on the first call and reused; a function-local static is initialised once, even under
  // concurrent first calls.
  static PyTypeObject* cls = new_boxed_class<core::CancelFlag>(TOKEN, token_new, methods);
  return cls;
}

}  // namespace vexil::py
