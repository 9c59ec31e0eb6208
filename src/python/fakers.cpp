// Python face of the built-in fakers: table look-ups and one call of the
// re-roll loop, all with the interpreter lock held.
#include "fakers.hpp"

#include <string>

#include "../core/fakers.hpp"

namespace vexil::py {

namespace {

constexpr Declaration NAME =
    declare("builtin_faker_name(type_: str, lang: str) -> str | None",
            "Return the built-in faker name for an exact (type, language) pair, or None.\n\n"
            "The language is \"zh\", \"en\" or \"shared\"; no fallback between them happens here.");

Ref builtin_faker_name(const Args<NAME>& args) {
  const std::string_view type = args.take<"type_">(as_text);
  const std::string_view lang = args.take<"lang">(as_text);
  auto name = core::builtin_faker_name(type, lang);
  // A missing name returns None through a new strong reference, so the caller's Ref owns it as it
  // would own a fresh str.
  return name ? new_str(*name) : Ref::borrowed(Py_None);
}

constexpr Declaration NAMES =
    declare("builtin_faker_names() -> list[str]",
            "Return the names of the 22 built-in fakers, in table order.");

// This function declares no parameters and its body takes no Args; call still builds Args, which
// rejects any argument passed.
Ref builtin_faker_names() { return str_list(core::builtin_faker_names()); }

constexpr Declaration UNIQUE = declare(
    "generate_unique_fake(faker_name: str, value: str, type_: str, salt: bytes, "
    "used: set[str] | frozenset[str]) -> tuple[str, list[str]]",
    "Return (fake, aliases) from a built-in faker, re-rolled until unique.\n\n"
    "Up to ten attempts, seeded from value, value#0, value#0#1, ...; the first\n"
    "fake that differs from the value and is not in `used` wins. `used` is\n"
    "not changed.");

Ref generate_unique_fake(const Args<UNIQUE>& args) {
  const std::string_view name = args.take<"faker_name">(as_text);
  const std::string_view value = args.take<"value">(as_text);
  const std::string_view type = args.take<"type_">(as_text);
  const std::string_view salt = args.take<"salt">(as_bytes);
  // The set is copied into a core StringSet, so the core loop never touches the Python set and the
  // caller's set stays as it was.
  const core::StringSet used = args.take<"used">(as_str_set);
  // An unknown faker name comes back as a core error; unwrap raises the mapped Python exception
  // and unwinds before any faking starts.
  const core::Faker faker = unwrap(core::resolve_faker(name));
  core::Fake fake = unwrap(core::generate_unique_fake(faker, value, type, salt, used));

  // PyTuple_Pack takes its own references; the temporary Refs then drop theirs, and if either
  // conversion throws, the one already built is freed.
  return tuple_of(new_str(fake.text), str_list(fake.aliases));
}

}  // namespace

constinit const Function BUILTIN_FAKER_NAME = define<NAME, builtin_faker_name>();
constinit const Function BUILTIN_FAKER_NAMES = define<NAMES, builtin_faker_names>();
constinit const Function GENERATE_UNIQUE_FAKE = define<UNIQUE, generate_unique_fake>();

}  // namespace vexil::py
