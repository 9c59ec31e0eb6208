#include "restore.hpp"

#include <optional>
#include <string>
#include <vector>

#include "../core/restore.hpp"
#include "classes.hpp"

namespace vexil::py {

namespace {

using KeyEntries = std::vector<core::KeyEntry>;
using AliasEntries = std::vector<core::AliasEntry>;

AliasEntries as_aliases(PyObject* obj) { return as_dict_of(obj, as_string, as_str_list); }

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
  const std::string owned(args.take<"text">(as_text));
  const KeyEntries key = args.take<"key">(as_str_pairs);
  const auto aliases = args.take<"aliases">(as_aliases);
  const auto marker = args.take<"display_marker">(as_string);
  auto result = without_lock([&] {
    return core::restore_full(owned, key, alias_span(aliases),
                              marker ? std::optional<std::string_view>(*marker) : std::nullopt);
  });
  core::RestoreResult restored = unwrap(std::move(result));
  Ref signals = Ref::checked(PyDict_New());
  set_item(signals.get(), "alias_collisions", str_list(restored.alias_collisions));
  return tuple_of(new_str(restored.restored), std::move(signals));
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

Ref restorer_restore_cell(PyObject* self, const Args<RESTORE_CELL>& args) {
  const std::string_view text = args.take<"text">(as_text);
  BorrowFlag::Exclusive borrow(as_restorer(self).borrow);
  const core::RestoreSession& session = as_restorer(self).value;
  const std::string owned(text);
  auto restored = without_lock([&] { return session.restore(owned); });
  return new_str(unwrap(std::move(restored)));
}

constexpr Declaration WIPE =
    declare("StructuredRestorer.wipe() -> None",
            "Drop the key, the compiled tokens and the collision list; restore_cell then\n"
            "returns its input unchanged.");
constexpr Declaration CLOSE = declare("StructuredRestorer.close() -> None", "The same as wipe().");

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

PyObject* restorer_alias_collisions(PyObject* self, void*) {
  return guarded([&] {
    BorrowFlag::Shared borrow(as_restorer(self).borrow);
    return str_list(as_restorer(self).value.alias_collisions());
  });
}

}  // namespace

constinit const Function RESTORE = define<RESTORE_DECL, restore>();
constinit const Function RESTORE_WITH_ALTERNATION =
    define<ALTERNATION_DECL, restore_with_alternation>();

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
