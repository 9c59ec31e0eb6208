// PseudonymGenerator: a session object over the core generator, guarded by
// an exclusive borrow; unseeded draws call back into Python's secrets module.
#include "pseudonym.hpp"

#include <string>
#include <utility>
#include <vector>

#include "../core/pseudonym.hpp"
#include "classes.hpp"

namespace vexil::py {

namespace {

// The failure travels as InternalFailure through the core, possibly across a
// released lock: no Python exception may stay set behind it.
[[noreturn]] void draw_failure(const char* what) {
  // The pending Python error is thrown away, so its message is lost and only the short what text
  // travels on.
  PyErr_Clear();
  throw core::InternalFailure(what);
}

}  // namespace

// Returns a value in [0, n) from secrets.randbelow for the core's unseeded draws; n goes to Python
// as an unsigned long long ("K"). The function returns only on success: a failed import, a failed
// call, a non-int result or a value above 32 bits each end in draw_failure.
std::uint32_t secrets_randbelow(std::uint64_t n) {
  // Takes the interpreter lock for the whole scope, because the core may call this while the lock
  // is released.
  Locked locked;
  // Looked up on every draw (a sys.modules hit) so the call always reaches
  // the current secrets.randbelow.
  Ref secrets(PyImport_ImportModule("secrets"));
  if (!secrets) draw_failure("import secrets failed");
  Ref result(
      PyObject_CallMethod(secrets.get(), "randbelow", "K", static_cast<unsigned long long>(n)));
  if (!result) draw_failure("secrets.randbelow failed");
  // PyLong_Check also accepts int subclasses such as bool.
  if (!PyLong_Check(result.get())) draw_failure("randbelow result not u32");
  const unsigned long long value = PyLong_AsUnsignedLongLong(result.get());
  // A negative int makes PyLong_AsUnsignedLongLong raise OverflowError, which PyErr_Occurred
  // catches. A value that converts but is too large fails the bound instead: with n = 2^40 a draw
  // of 5000000000 converts fine but is above 4294967295.
  if (PyErr_Occurred() || value > std::numeric_limits<std::uint32_t>::max()) {
    draw_failure("randbelow result not u32");
  }
  return static_cast<std::uint32_t>(value);
}

namespace {

Boxed<core::PseudonymGenerator>& as_generator(PyObject* obj) {
  return boxed<core::PseudonymGenerator>(obj);
}

// Requires a tuple of exactly two items, each converted to u32, in the order (low, high).
std::pair<std::uint32_t, std::uint32_t> as_code_range(PyObject* obj) {
  const auto items = as_tuple(obj, 2);
  return {as_u32(items[0]), as_u32(items[1])};
}

constexpr Declaration CONSTRUCTOR = declare(
    "PseudonymGenerator(*, prefix: str = \"P\", code_range: tuple[int, int] = (1, 99999), "
    "seed: int | None = None, existing_key: dict[str, str] | None = None)",
    "Hand out pseudonyms such as P-00042: prefix, '-' and a code of at least\n"
    "five digits.\n\n"
    "The same original always gets the same pseudonym and no two originals\n"
    "share one. With a seed, codes follow random.Random(seed).randint over\n"
    "code_range; without one they come from secrets.randbelow. When 1000 draws\n"
    "in a row hit taken codes the upper bound grows tenfold. existing_key maps\n"
    "pseudonyms to originals; entries of this prefix are reused and never\n"
    "handed out again.");

// Reads the keyword arguments, chooses a code source and loads the existing key before boxing.
// Because of that order, the Python object never exists without its loaded key entries.
PyObject* generator_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
  return guarded([&] {
    const Args<CONSTRUCTOR> a(args, kwargs);
    const std::string_view prefix = a.take<"prefix">(as_text);
    const auto [low, high] = a.take<"code_range">(as_code_range);
    const auto seed = a.take<"seed">(as_u64);
    const auto key = a.take<"existing_key">(as_str_pairs);
    // The optional is tested, not its value, so seed=0 still counts as a given seed and gives the
    // deterministic Mt19937 source. Only an absent seed routes draws through secrets_randbelow.
    core::CodeSource source = seed ? core::CodeSource(std::in_place_type<core::Mt19937>, *seed)
                                   : core::CodeSource(core::DrawBelow(secrets_randbelow));
    core::PseudonymGenerator generator(std::string(prefix), low, high, std::move(source));
    if (key) {
      // Entries are fed in dict iteration order.
      for (const auto& [pseudonym, original] : *key) generator.load_key_entry(pseudonym, original);
    }
    return new_boxed(cls, std::move(generator));
  });
}

constexpr Declaration GET =
    declare("PseudonymGenerator.get(entity: str) -> str",
            "Return the pseudonym of entity, drawing a new code the first time.\n\n"
            "Raises RuntimeError when the generator is already in use.");

// The entity is parsed before the exclusive borrow is taken, so a bad argument never holds the
// flag. reserved is local and starts empty on every call, so nothing the core adds to it carries
// over to the next get.
Ref generator_get(PyObject* self, const Args<GET>& args) {
  const std::string_view entity = args.take<"entity">(as_text);
  BorrowFlag::Exclusive borrow(as_generator(self).borrow);
  core::StringSet reserved;
  return new_str(unwrap(as_generator(self).value.get(entity, reserved)));
}

}  // namespace

// The function-local statics build the type once, on the first call. The method table ends with
// the empty entry that CPython needs as its terminator.
PyTypeObject* pseudonym_generator_type() {
  static PyMethodDef methods[] = {table_entry(define<GET, generator_get>()), {}};
  static PyTypeObject* cls =
      new_boxed_class<core::PseudonymGenerator>(CONSTRUCTOR, generator_new, methods);
  return cls;
}

}  // namespace vexil::py
