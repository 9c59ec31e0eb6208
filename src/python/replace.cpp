// replace() runs one fresh session; StructuredRedactor keeps one session,
// guarded by a borrow flag, across the cells of a CSV or JSON document.
#include "replace.hpp"

#include <string>
#include <utility>
#include <vector>

#include "../core/replace.hpp"
#include "../core/text.hpp"
#include "classes.hpp"
#include "custom_fakers.hpp"
#include "pseudonym.hpp"
#include "shake_rng.hpp"
#include "type_info.hpp"
#include "types.hpp"

namespace vexil::py {

// Copies the prefix views into owned strings, so the settings outlive the Python arguments. An
// absent unified_prefix stays nullopt rather than becoming an empty string.
core::ReplaceSettings replace_settings(std::string_view person_prefix, std::string_view org_prefix,
                                       std::optional<std::string_view> unified_prefix,
                                       core::StringSet keep_whitelist) {
  return {std::string(person_prefix), std::string(org_prefix),
          unified_prefix ? std::optional<std::string>(*unified_prefix) : std::nullopt,
          std::move(keep_whitelist)};
}

// PyDict_SetItem takes its own references to the key and the value, so the temporary Refs can be
// dropped after each insert. A failed insert is reported through throw_python_error. If two
// entries share a replacement, the later one overwrites the earlier.
Ref key_dict(const core::ReplaceSession& session) {
  Ref dict = Ref::checked(PyDict_New());
  for (const auto& [replacement, original] : session.key()) {
    const Ref key = new_str(replacement);
    if (PyDict_SetItem(dict.get(), key.get(), new_str(original).get()) < 0) throw_python_error();
  }
  return dict;
}

// Each fake maps to a newly built list of its other spellings.
Ref aliases_dict(const core::ReplaceSession& session) {
  Ref dict = Ref::checked(PyDict_New());
  for (const auto& [fake, aliases] : session.aliases()) {
    const Ref key = new_str(fake);
    if (PyDict_SetItem(dict.get(), key.get(), str_list(aliases).get()) < 0) throw_python_error();
  }
  return dict;
}

namespace {

using KeyEntries = std::vector<std::pair<std::string, std::string>>;

// The type_info converter of one call: settings in full for the types of
// its entities, prefixes of the others only where a code could be written.
auto settings_for(std::string_view text, std::span<const core::Entity> entities) {
  // A set, so a type that appears on many entities is recorded once.
  core::StringSet types_used;
  for (const core::Entity& entity : entities) types_used.insert(entity.type);
  // Codes are written as prefix, '-' and digits, as in P-00042. A text with no '-' anywhere
  // therefore cannot contain one, and the prefixes of types absent from entities need not be
  // converted. For example, in "Call Bob" only the types of the given entities are read.
  const bool prefixes_needed = text.find('-') != std::string_view::npos;
  // The converter owns its set, moved in, so it does not depend on the local variables of this
  // function.
  return [types_used = std::move(types_used), prefixes_needed](PyObject* obj) {
    return as_type_info_for(obj, types_used, prefixes_needed);
  };
}

// Gathers the session's two post-run signals under the fixed key names that the docstring lists.
Ref signals_dict(const core::ReplaceSession& session) {
  Ref dict = Ref::checked(PyDict_New());
  set_item(dict.get(), "keep_downgraded", new_bool(session.keep_downgraded()));
  set_item(dict.get(), "mask_collisions", str_list(session.mask_collisions()));
  return dict;
}

constexpr Declaration REPLACE_DECL = declare(
    "replace(text: str, entities: Sequence[PatternMatch], *, "
    "salt: int | bytes | bytearray | None = None, key: dict[str, str] | None = None, "
    "type_info: dict[str, dict[str, Any]], person_prefix: str = \"P\", org_prefix: str = \"O\", "
    "unified_prefix: str | None = None, keep_whitelist: set[str] | frozenset[str], "
    "custom_fakers: dict[str, Callable[[str, ShakeRng], tuple[str, list[str]]]] | None = None) "
    "-> tuple[str, dict[str, str], dict[str, list[str]], dict[str, Any]]",
    "Replace every entity of text; return (redacted, key, aliases, signals).\n\n"
    "key maps each replacement to the original it stands for and grows from\n"
    "the given key; the same text always gets the same replacement. aliases\n"
    "maps realistic fakes to their other spellings; signals holds\n"
    "keep_downgraded and mask_collisions. The interpreter lock is released\n"
    "unless custom_fakers (type -> callable(value, ShakeRng) returning\n"
    "(fake, aliases)) are given.");

// Runs each call on a new session, so nothing carries from one replace() to the next except what
// the caller passes back in key.
Ref replace(const Args<REPLACE_DECL>& args) {
  const std::string_view text = args.take<"text">(as_text);
  // The size check comes before entities and type_info are converted, so an oversized text is
  // refused before that work is done.
  unwrap(core::check_input_size(text));
  const std::vector<core::Entity> entities = args.take<"entities">(as_entities);
  core::SaltArg salt = args.take<"salt">(as_salt).value_or(core::SaltArg{});
  const KeyEntries key = args.take<"key">(as_str_pairs).value_or(KeyEntries{});
  // The type_info converter is built from text and entities, so entities must already be taken at
  // this point.
  const auto type_info = args.take<"type_info">(settings_for(text, entities));
  const std::string_view person_prefix = args.take<"person_prefix">(as_text);
  const std::string_view org_prefix = args.take<"org_prefix">(as_text);
  const auto unified_prefix = args.take<"unified_prefix">(as_text);
  core::StringSet keep_whitelist = args.take<"keep_whitelist">(as_str_set);
  const auto custom_fakers = args.take<"custom_fakers">(as_dict);

  core::ReplaceSession session(
      key, std::move(salt),
      replace_settings(person_prefix, org_prefix, unified_prefix, std::move(keep_whitelist)),
      secrets_randbelow);
  core::Result<std::string> redacted;
  if (custom_fakers) {
    // Custom fakers are Python callables: the lock stays held.
    const PythonFakers fakers(*custom_fakers);
    // fakers is declared in this branch and outlives the run that receives its address.
    redacted = session.run(text, entities, type_info, &fakers);
  } else {
    const std::string owned(text);
    // The owned copy keeps the text valid while the lock is released; the view into the Python
    // string is not used there.
    redacted = without_lock([&] { return session.run(owned, entities, type_info, nullptr); });
  }
  // key_dict, aliases_dict and signals_dict are read only after the run, so they include what this
  // call recorded.
  return tuple_of(new_str(unwrap(std::move(redacted))), key_dict(session), aliases_dict(session),
                  signals_dict(session));
}

// ---- StructuredRedactor ---------------------------------------------------

Boxed<core::ReplaceSession>& as_redactor(PyObject* obj) { return boxed<core::ReplaceSession>(obj); }

constexpr Declaration CONSTRUCTOR = declare(
    "StructuredRedactor(*, salt: int | bytes | bytearray | None = None, "
    "key: dict[str, str] | None = None, person_prefix: str = \"P\", org_prefix: str = \"O\", "
    "unified_prefix: str | None = None, keep_whitelist: set[str] | frozenset[str])",
    "One replace session kept across the cells of a structured document.\n\n"
    "The key, the reserved strings and the pseudonym generators grow with every\n"
    "redact_cell call, so a value gets the same replacement in every cell; read\n"
    "the key once at the end with into_key.");

// Builds the session the same way replace() does, but keeps it in the boxed object. A key given
// here is present before the first redact_cell call.
PyObject* redactor_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
  return guarded([&] {
    const Args<CONSTRUCTOR> a(args, kwargs);
    core::SaltArg salt = a.take<"salt">(as_salt).value_or(core::SaltArg{});
    const KeyEntries key = a.take<"key">(as_str_pairs).value_or(KeyEntries{});
    const std::string_view person_prefix = a.take<"person_prefix">(as_text);
    const std::string_view org_prefix = a.take<"org_prefix">(as_text);
    const auto unified_prefix = a.take<"unified_prefix">(as_text);
    core::StringSet keep_whitelist = a.take<"keep_whitelist">(as_str_set);
    return new_boxed(
        cls, core::ReplaceSession(key, std::move(salt),
                                  replace_settings(person_prefix, org_prefix, unified_prefix,
                                                   std::move(keep_whitelist)),
                                  secrets_randbelow));
  });
}

constexpr Declaration REDACT_CELL = declare(
    "StructuredRedactor.redact_cell(text: str, entities: Sequence[PatternMatch], "
    "type_info: dict[str, dict[str, Any]], "
    "custom_fakers: dict[str, Callable[[str, ShakeRng], tuple[str, list[str]]]] | None = None) "
    "-> str",
    "Replace every entity of one cell against the shared session; return the\n"
    "redacted cell.\n\n"
    "A failed call keeps what it recorded before failing. Raises RuntimeError\n"
    "when the redactor is already in use.");

// All arguments, including type_info, are converted before the exclusive borrow is taken, so a
// conversion error never holds the flag. Unlike replace(), the text is not copied and the run
// keeps the interpreter lock.
Ref redactor_redact_cell(PyObject* self, const Args<REDACT_CELL>& args) {
  const std::string_view text = args.take<"text">(as_text);
  const std::vector<core::Entity> entities = args.take<"entities">(as_entities);
  const auto type_info = args.take<"type_info">(settings_for(text, entities));
  const auto custom_fakers = args.take<"custom_fakers">(as_dict);
  BorrowFlag::Exclusive borrow(as_redactor(self).borrow);
  // The optional keeps the PythonFakers wrapper alive until run returns, so the pointer passed as
  // &*fakers stays valid for the whole call.
  const std::optional<PythonFakers> fakers =
      custom_fakers ? std::optional<PythonFakers>(*custom_fakers) : std::nullopt;
  return new_str(
      unwrap(as_redactor(self).value.run(text, entities, type_info, fakers ? &*fakers : nullptr)));
}

constexpr Declaration INTO_KEY =
    declare("StructuredRedactor.into_key() -> dict[str, str]",
            "Return a copy of the key: replacement -> original. The session goes on.");

// Takes the exclusive borrow even though it only reads, so it cannot overlap a redact_cell call on
// the same object. The session stays usable afterwards.
Ref redactor_into_key(PyObject* self, const Args<INTO_KEY>&) {
  BorrowFlag::Exclusive borrow(as_redactor(self).borrow);
  return key_dict(as_redactor(self).value);
}

constexpr Declaration KEEP_DOWNGRADED =
    declare("StructuredRedactor.keep_downgraded: bool",
            "Whether a keep entity had to be given its type's default strategy.");
// A type name can appear more than once, with one entry per label that needed a suffix.
constexpr Declaration MASK_COLLISIONS =
    declare("StructuredRedactor.mask_collisions: list[str]",
            "A copy of the type names, one per mask or category label that needed a suffix.");
constexpr Declaration ALIASES =
    declare("StructuredRedactor.aliases: dict[str, list[str]]",
            "A copy of the map from realistic fakes to their other spellings.");

// A read-only attribute computed from the session under a shared borrow.
template <auto Read>
PyObject* read_session(PyObject* self, void*) {
  // The getter holds a shared borrow only while Read builds its copy, and the returned Python
  // object does not refer back to the session.
  return guarded([&] {
    BorrowFlag::Shared borrow(as_redactor(self).borrow);
    return Read(as_redactor(self).value);
  });
}

Ref keep_downgraded(const core::ReplaceSession& session) {
  return new_bool(session.keep_downgraded());
}

Ref mask_collisions(const core::ReplaceSession& session) {
  return str_list(session.mask_collisions());
}

}  // namespace

// constinit makes the Function constant-initialized, so it is ready before any dynamic
// initialization.
constinit const Function REPLACE = define<REPLACE_DECL, replace>();

// The statics create the type once. Each getset entry has only a getter, so the three attributes
// are read-only, and every array ends with an empty terminator entry.
PyTypeObject* structured_redactor_type() {
  static PyMethodDef methods[] = {table_entry(define<REDACT_CELL, redactor_redact_cell>()),
                                  table_entry(define<INTO_KEY, redactor_into_key>()),
                                  {}};
  static PyGetSetDef attributes[] = {
      getter_entry(KEEP_DOWNGRADED, read_session<keep_downgraded>),
      getter_entry(MASK_COLLISIONS, read_session<mask_collisions>),
      getter_entry(ALIASES, read_session<aliases_dict>),
      {},
  };
  static PyTypeObject* cls = new_boxed_class<core::ReplaceSession>(
      CONSTRUCTOR, redactor_new, methods, {{Py_tp_getset, attributes}});
  return cls;
}

}  // namespace vexil::py
