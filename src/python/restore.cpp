/*
 * Python bindings for putting originals back into redacted text. Each function copies its text,
 * converts the key and the optional aliases into core entries, runs the core restore with the
 * interpreter lock released, and only afterwards builds Python values, with event kinds and
 * outcomes turned into strings through fixed tables. StructuredRestorer compiles one
 * RestoreSession at construction. restore_cell uses the session under an exclusive borrow, wipe
 * and close clear it, and the alias_collisions getter reads it under a shared borrow.
 */
#include "restore.hpp"

#include <optional>
#include <string>
#include <vector>

#include "../core/restore.hpp"
#include "../core/restore_guarded.hpp"
#include "../core/text.hpp"
#include "../core/token_alternation.hpp"
#include "../core/whole_tokens.hpp"
#include "classes.hpp"

namespace vexil::py {

namespace {

using KeyEntries = std::vector<core::KeyEntry>;
using AliasEntries = std::vector<core::AliasEntry>;

// Converts a dict of fake to a sequence of spellings into AliasEntry values.
AliasEntries as_aliases(PyObject* obj) { return as_dict_of(obj, as_string, as_str_list); }

// An absent aliases argument becomes nullopt, and a present one becomes a span over the caller's
// vector. That vector must outlive the core call, which it does because it lives in the calling
// frame.
std::optional<std::span<const core::AliasEntry>> alias_span(
    const std::optional<AliasEntries>& aliases) {
  return aliases ? std::optional<std::span<const core::AliasEntry>>(*aliases) : std::nullopt;
}

constexpr Declaration RESTORE_DECL = declare(
    "restore(text: str, key: dict[str, str], aliases: dict[str, Sequence[str]] | None = None, "
    "display_marker: str | None = None) -> tuple[str, dict[str, list[str]]]",
    "Put the originals of key (fake -> original) back into text; return\n"
    "(restored, {'alias_collisions': [...]}).\n\n"
    "aliases maps fakes to other spellings that restore too; an alias claimed\n"
    "for two originals goes to the fake first in byte order and is listed in\n"
    "alias_collisions. With display_marker (a marker or a preset name), the\n"
    "markers right after fakes are removed first. The interpreter lock is\n"
    "released.");

Ref restore(const Args<RESTORE_DECL>& args) {
  // Copied first, because the core call below runs without the lock.
  const std::string owned(args.take<"text">(as_text));
  const KeyEntries key = args.take<"key">(as_str_pairs);
  const auto aliases = args.take<"aliases">(as_aliases);
  const auto marker = args.take<"display_marker">(as_string);
  auto result = without_lock([&] {
    return core::restore_full(owned, key, alias_span(aliases),
                              marker ? std::optional<std::string_view>(*marker) : std::nullopt);
  });
  // unwrap runs after without_lock has returned, so a reported failure is handled with the lock
  // held again.
  core::RestoreResult restored = unwrap(std::move(result));
  Ref signals = Ref::checked(PyDict_New());
  set_item(signals.get(), "alias_collisions", str_list(restored.alias_collisions));
  return tuple_of(new_str(restored.restored), std::move(signals));
}

constexpr Declaration RESTORE_GUARDED_DECL = declare(
    "restore_guarded(text: str, key: dict[str, str], aliases: dict[str, Sequence[str]] | None = "
    "None, display_marker: str | None = None, nonce: str | None = None, scope: Sequence[str] | "
    "None = None) -> tuple[str, list[str], list[dict[str, Any]], str]",
    "Restore like restore(), but only a text that echoes nonce, and only the\n"
    "fakes named in scope; return (restored, alias_collisions, events, outcome).\n\n"
    "The nonce (16 characters at least) must end the text, behind white space\n"
    "and wrapping punctuation, or stand alone on a line; otherwise the text\n"
    "comes back unchanged with one 'provenance_failed' event and the outcome\n"
    "'blocked'. Otherwise the nonce is removed and out-of-scope tokens stay as\n"
    "they are; events ({'kind', 'count', 'tokens'}) report them, a scope that\n"
    "names no fake of the key, and alias collisions; the outcome is 'partial'\n"
    "when out-of-scope tokens were left, else 'complete'. Without a nonce the\n"
    "scope is ignored and the call is restore() with no events. The\n"
    "interpreter lock is released.");

// Text forms, in the order of the core's enumerations.
constexpr const char* KIND_NAMES[] = {"guard_no_anchor", "provenance_failed",
                                      "empty_key_with_scope", "out_of_scope_pseudonym",
                                      "alias_collision"};
// Indexed by the core outcome cast to size_t, so this order must match the core enumeration, and
// each enumerator needs an entry here. KIND_NAMES follows the same rule for event kinds.
constexpr const char* OUTCOME_NAMES[] = {"blocked", "partial", "complete"};

// Builds {'kind', 'count', 'tokens'}; tokens is None when the event carries no detail list.
Ref event_dict(const core::GuardEvent& event) {
  Ref dict = Ref::checked(PyDict_New());
  set_item(dict.get(), "kind", new_str(KIND_NAMES[static_cast<std::size_t>(event.kind)]));
  set_item(dict.get(), "count", new_u64(event.count));
  set_item(dict.get(), "tokens", event.detail ? str_list(*event.detail) : Ref::borrowed(Py_None));
  return dict;
}

Ref restore_guarded(const Args<RESTORE_GUARDED_DECL>& args) {
  const std::string owned(args.take<"text">(as_text));
  const KeyEntries key = args.take<"key">(as_str_pairs);
  const auto aliases = args.take<"aliases">(as_aliases);
  const auto marker = args.take<"display_marker">(as_string);
  const auto nonce = args.take<"nonce">(as_string);
  const auto scope = args.take<"scope">(as_str_list);
  std::optional<core::Anchor> anchor;
  // An anchor exists only when a nonce is given. A scope without a nonce is dropped here, which is
  // how the call falls back to plain restore with no events. A nonce with an empty scope list
  // still yields an anchor, with an empty scope.
  if (nonce) {
    anchor.emplace();
    anchor->nonce = *nonce;
    // scope is a set, so duplicate names collapse into one.
    if (scope) anchor->scope.insert(scope->begin(), scope->end());
  }
  auto result = without_lock([&] {
    return core::restore_full_guarded(
        owned, key, alias_span(aliases),
        marker ? std::optional<std::string_view>(*marker) : std::nullopt, anchor);
  });
  core::RestoreResult restored = unwrap(std::move(result));
  // Events keep the core's order. The outcome string comes from the same index rule as the event
  // kinds.
  return tuple_of(new_str(restored.restored), str_list(restored.alias_collisions),
                  list_of(restored.events, event_dict),
                  new_str(OUTCOME_NAMES[static_cast<std::size_t>(restored.outcome)]));
}

constexpr Declaration WHOLE_TOKENS_DECL = declare(
    "_find_whole_tokens(text: str, tokens: Sequence[str], alternation: bool = False) -> "
    "list[tuple[int, int]]",
    "Test entry: the (start, end) character spans where tokens stand as whole\n"
    "words, found by the marked automaton or, with alternation, by the\n"
    "word-guarded chunked alternation.");

// Test entry. The core reports byte offsets, which CharCursor turns into character offsets. Unlike
// the restore functions, this one keeps the interpreter lock throughout.
Ref find_whole_tokens(const Args<WHOLE_TOKENS_DECL>& args) {
  const std::string_view text = args.take<"text">(as_text);
  const std::vector<std::string> tokens = args.take<"tokens">(as_str_list);
  const bool alternation = args.take<"alternation">(as_bool);
  // The views point into tokens, which stays alive until the matches are converted.
  const std::vector<std::string_view> views(tokens.begin(), tokens.end());
  std::vector<core::TokenMatch> matches;
  if (alternation) {
    // build returns a Result. If it fails, unwrap stops the call before any matching is done.
    matches = unwrap(core::TokenAlternation::build(views, core::TokenGuard::Words)).find_all(text);
  } else {
    matches = core::find_whole_tokens(text, views);
  }
  core::CharCursor cursor(text);
  return list_of(matches, [&](const core::TokenMatch& match) {
    // start is stored in a variable first because C++ leaves the evaluation order of function
    // arguments unspecified. Storing it fixes its conversion before the conversion of end.
    const auto start = cursor.to_char(match.start);
    return tuple_of(new_u64(start), new_u64(cursor.to_char(match.end)));
  });
}

constexpr Declaration ALTERNATION_DECL = declare(
    "_restore_with_alternation(text: str, key: dict[str, str], "
    "aliases: dict[str, Sequence[str]] | None = None) -> str",
    "Test entry: restore() without a marker, matching the tokens with chunked\n"
    "longest-first alternations instead of the automaton.");

Ref restore_with_alternation(const Args<ALTERNATION_DECL>& args) {
  const std::string owned(args.take<"text">(as_text));
  const KeyEntries key = args.take<"key">(as_str_pairs);
  const auto aliases = args.take<"aliases">(as_aliases);
  // Matches the tokens by alternation instead of the automaton. No marker stripping takes place,
  // and the lock is released as in restore().
  auto restored =
      without_lock([&] { return core::restore_with_alternation(owned, key, alias_span(aliases)); });
  return new_str(unwrap(std::move(restored)));
}

// ---- StructuredRestorer ---------------------------------------------------

Boxed<core::RestoreSession>& as_restorer(PyObject* obj) { return boxed<core::RestoreSession>(obj); }

constexpr Declaration CONSTRUCTOR = declare(
    "StructuredRestorer(key: dict[str, str], aliases: dict[str, Sequence[str]] | None = None)",
    "One restore session reused across the cells of a structured document.\n\n"
    "The key and its aliases are merged and compiled once; restore_cell then\n"
    "gives what restore() gives for the same key without a display marker.");

// The key and aliases are merged and compiled here, once. If build fails, unwrap stops the
// constructor before new_boxed, so no object is created.
PyObject* restorer_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
  return guarded([&] {
    const Args<CONSTRUCTOR> a(args, kwargs);
    const KeyEntries key = a.take<"key">(as_str_pairs);
    const auto aliases = a.take<"aliases">(as_aliases);
    return new_boxed(cls, unwrap(core::RestoreSession::build(key, alias_span(aliases))));
  });
}

constexpr Declaration RESTORE_CELL =
    declare("StructuredRestorer.restore_cell(text: str) -> str",
            "Restore one cell; the interpreter lock is released.\n\n"
            "Display markers are not stripped. Raises RuntimeError when the restorer\n"
            "is already in use.");

// The exclusive borrow is taken before the lock is released. A wipe or another restore_cell on
// this object during the unlocked run therefore finds the flag taken instead of touching the
// session.
Ref restorer_restore_cell(PyObject* self, const Args<RESTORE_CELL>& args) {
  const std::string_view text = args.take<"text">(as_text);
  BorrowFlag::Exclusive borrow(as_restorer(self).borrow);
  const core::RestoreSession& session = as_restorer(self).value;
  // Copied so that the unlocked restore never reads the Python string.
  const std::string owned(text);
  auto restored = without_lock([&] { return session.restore(owned); });
  return new_str(unwrap(std::move(restored)));
}

constexpr Declaration WIPE =
    declare("StructuredRestorer.wipe() -> None",
            "Drop the key, the compiled tokens and the collision list; restore_cell then\n"
            "returns its input unchanged.");
constexpr Declaration CLOSE = declare("StructuredRestorer.close() -> None", "The same as wipe().");

// One template serves both wipe and close. The declaration parameter gives each its own name and
// docstring, while both share this body and return None.
template <const Declaration& D>
Ref restorer_wipe(PyObject* self, const Args<D>&) {
  BorrowFlag::Exclusive borrow(as_restorer(self).borrow);
  as_restorer(self).value.wipe();
  return Ref::borrowed(Py_None);
}

constexpr Declaration ALIAS_COLLISIONS =
    declare("StructuredRestorer.alias_collisions: list[str]",
            "A copy of the aliases that lost their claim when the key was merged,\n"
            "one entry per losing claim.");

// A shared borrow is held while the collision list is copied into a new Python list.
PyObject* restorer_alias_collisions(PyObject* self, void*) {
  return guarded([&] {
    BorrowFlag::Shared borrow(as_restorer(self).borrow);
    return str_list(as_restorer(self).value.alias_collisions());
  });
}

}  // namespace

// constinit makes these Functions constant-initialized, so they are ready before any dynamic
// initialization.
constinit const Function RESTORE = define<RESTORE_DECL, restore>();
constinit const Function RESTORE_GUARDED = define<RESTORE_GUARDED_DECL, restore_guarded>();
constinit const Function RESTORE_WITH_ALTERNATION =
    define<ALTERNATION_DECL, restore_with_alternation>();
constinit const Function FIND_WHOLE_TOKENS = define<WHOLE_TOKENS_DECL, find_whole_tokens>();

// The statics create the type once. wipe and close are two entries over the same body, and the
// getset array ends with the empty terminator entry.
PyTypeObject* structured_restorer_type() {
  static PyMethodDef methods[] = {
      table_entry(define<RESTORE_CELL, restorer_restore_cell>()),
      table_entry(define<WIPE, restorer_wipe<WIPE>>()),
      table_entry(define<CLOSE, restorer_wipe<CLOSE>>()),
      {},
  };
  static PyGetSetDef attributes[] = {
      getter_entry(ALIAS_COLLISIONS, restorer_alias_collisions),
      {},
  };
  static PyTypeObject* cls = new_boxed_class<core::RestoreSession>(
      CONSTRUCTOR, restorer_new, methods, {{Py_tp_getset, attributes}});
  return cls;
}

}  // namespace vexil::py
