// Python face of masks and collision suffixes: mask_name, mask_landline and
// resolve_collision, each a thin call into the core holding the lock.
#include "masks.hpp"

#include "../core/masks.hpp"

namespace vexil::py {

namespace {

constexpr Declaration LANDLINE =
    declare("mask_landline(value: str) -> str",
            "Mask a landline number, keeping its area code and last three characters.\n\n"
            "The area code runs up to and including the first '-'; without one, a\n"
            "number starting with 0 has a 3-character area code when its second\n"
            "character is 1 or 2 (010, 021) and a 4-character one otherwise. A rest of\n"
            "three characters or fewer leaves the value unchanged.");

// The value goes straight to the core mask, and the masked string comes back as a new str; no lock
// is released.
Ref mask_landline(const Args<LANDLINE>& args) {
  return new_str(core::mask_landline(args.take<"value">(as_text)));
}

constexpr Declaration COLLISION =
    declare("resolve_collision(label: str, used: set[str] | frozenset[str]) -> str",
            "Return label, or label with the first suffix that makes it unused.\n\n"
            "Suffixes are tried in order: ① to ⑳, then (21) to (9999). `used` is\n"
            "not changed. Raises ValueError when every suffix is taken.");

Ref resolve_collision(const Args<COLLISION>& args) {
  const std::string_view label = args.take<"label">(as_text);
  // Read into a core StringSet before the search, so the core works on its own set, not the Python
  // object.
  const core::StringSet used = args.take<"used">(as_str_set);
  // unwrap passes the chosen label on, or turns the core's failure, when every suffix is taken,
  // into the raised Python error.
  return new_str(unwrap(core::resolve_collision(label, used)));
}

constexpr Declaration NAME =
    declare("mask_name(value: str) -> str",
            "Mask a person name, keeping its first character, or its first two from\n"
            "four characters on.\n\n"
            "Only the length counts: 张三 -> 张*, 李小明 -> 李**, 欧阳小明 -> 欧阳**.");

// Only the value's length decides how much is kept; the core does the masking, and the result is
// returned as a new str.
Ref mask_name(const Args<NAME>& args) {
  return new_str(core::mask_name(args.take<"value">(as_text)));
}

}  // namespace

constinit const Function MASK_LANDLINE = define<LANDLINE, mask_landline>();
constinit const Function RESOLVE_COLLISION = define<COLLISION, resolve_collision>();
constinit const Function MASK_NAME = define<NAME, mask_name>();

}  // namespace vexil::py
