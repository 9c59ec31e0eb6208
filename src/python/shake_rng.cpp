// Python face of salts and seeds, and the ShakeRng class through which
// custom fakers draw from the same stream as the built-in ones.
#include "shake_rng.hpp"

#include <string>

#include "classes.hpp"

namespace vexil::py {

namespace {

Ref new_bytes(std::string_view bytes) {
  return Ref::checked(
      PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

constexpr Declaration SALT =
    declare("resolve_salt(salt: int | bytes | bytearray | None = None) -> bytes",
            "Return the effective salt bytes of a salt argument.\n\n"
            "An int gives its 8-byte big-endian two's complement, bytes and bytearray\n"
            "their contents; None reads VEXIL_REDACT_PSEUDONYM_SALT afresh and fails\n"
            "when it is unset, empty or not UTF-8.");

Ref resolve_salt(const Args<SALT>& args) {
  // An omitted or None salt becomes an empty SaltArg, which makes core::resolve_salt read the
  // environment variable; the unset, empty or non-UTF-8 cases come back through unwrap.
  const core::SaltArg salt = args.take<"salt">(as_salt).value_or(core::SaltArg{});
  return new_bytes(unwrap(core::resolve_salt(salt)));
}

constexpr Declaration SEED =
    declare("seed_from_value(value: str, type_: str, salt: bytes) -> bytes",
            "Return the 32-byte seed of one value: HMAC-SHA256 keyed with salt over\n"
            "\"<type_>:<value>\".");

Ref seed_from_value(const Args<SEED>& args) {
  const std::string_view value = args.take<"value">(as_text);
  const std::string_view type = args.take<"type_">(as_text);
  const std::string_view salt = args.take<"salt">(as_bytes);
  const core::Seed seed = core::seed_from_value(value, type, salt);
  // The 32 seed bytes are viewed as chars only to build the bytes object.
  return new_bytes({reinterpret_cast<const char*>(seed.data()), seed.size()});
}

constexpr Declaration OFFSET =
    declare("type_seed_offset(type_: str) -> int",
            "Return the per-type pseudonym seed offset, 0..9999: the first four bytes\n"
            "of SHA-256(type_), big-endian, modulo 10000.");

Ref type_seed_offset(const Args<OFFSET>& args) {
  return new_u64(core::type_seed_offset(args.take<"type_">(as_text)));
}

// ---- ShakeRng -------------------------------------------------------------

Boxed<core::ShakeRng>& as_rng(PyObject* obj) { return boxed<core::ShakeRng>(obj); }

constexpr Declaration CONSTRUCTOR =
    declare("ShakeRng(seed: bytes)",
            "Deterministic generator over the SHAKE-256 output of a seed.\n\n"
            "Custom fakers receive one and draw from exactly the stream the built-in\n"
            "fakers use; every draw consumes whole bytes, in call order.");

PyObject* rng_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
  return guarded([&] {
    // The seed is read before the generator is built, and the generator is moved into a new
    // instance of cls, so a subclass gets its own type.
    const std::string_view seed = Args<CONSTRUCTOR>(args, kwargs).take<"seed">(as_bytes);
    return new_boxed(cls, core::ShakeRng(seed));
  });
}

constexpr Declaration RANDINT =
    declare("ShakeRng.randint(a: int, b: int) -> int",
            "Return a uniform integer in [a, b], both ends included (signed 64-bit).\n\n"
            "Takes k big-endian bytes, k being the bytes needed for b - a, and draws\n"
            "again while they fall in the biased tail.");

// Each draw takes the generator exclusively: two threads interleaving their
// draws would each get a stream nobody can replay.
Ref rng_randint(PyObject* self, const Args<RANDINT>& args) {
  BorrowFlag::Exclusive borrow(as_rng(self).borrow);
  const std::int64_t low = args.take<"a">(as_i64);
  const std::int64_t high = args.take<"b">(as_i64);
  // Checked before any draw: randint(5, 4) raises ValueError "randint: empty range [5, 4]" and
  // leaves the stream untouched, while randint(3, 3) is a valid one-value range.
  if (high < low) {
    const std::string message =
        "randint: empty range [" + std::to_string(low) + ", " + std::to_string(high) + "]";
    PyErr_SetString(PyExc_ValueError, message.c_str());
    throw_python_error();
  }
  return Ref::checked(PyLong_FromLongLong(as_rng(self).value.randint(low, high)));
}

constexpr Declaration CHOICE =
    declare("ShakeRng.choice(seq: Sequence[Any]) -> Any",
            "Return seq[randint(0, len(seq) - 1)].\n\n"
            "An empty sequence raises IndexError without consuming the stream.");

Ref rng_choice(PyObject* self, const Args<CHOICE>& args) {
  BorrowFlag::Exclusive borrow(as_rng(self).borrow);
  // Any object may be a sequence, None included: errors of len() and of
  // item access reach the caller unchanged.
  PyObject* seq = args.take<"seq">(as_any);
  // For an object without a length, PyObject_Length returns -1 with an error set, and that error
  // is raised as is.
  const Py_ssize_t length = PyObject_Length(seq);
  if (length < 0) throw_python_error();
  if (length == 0) {
    PyErr_SetString(PyExc_IndexError, "Cannot choose from an empty sequence");
    throw_python_error();
  }
  // A 3-item list draws randint(0, 2); the Python int index then goes through PyObject_GetItem, so
  // any object with integer __getitem__ works, not just lists.
  Ref index = Ref::checked(PyLong_FromLongLong(as_rng(self).value.randint(0, length - 1)));
  return Ref::checked(PyObject_GetItem(seq, index.get()));
}

}  // namespace

// Bytes and bytearray are copied; anything else must pass PyNumber_Index, so an int, an int
// subclass or an object with __index__ is taken, while a float or str fails.
core::SaltArg as_salt(PyObject* obj) {
  if (PyBytes_Check(obj)) {
    return std::string(PyBytes_AS_STRING(obj), static_cast<std::size_t>(PyBytes_GET_SIZE(obj)));
  }
  if (PyByteArray_Check(obj)) {
    return std::string(PyByteArray_AS_STRING(obj),
                       static_cast<std::size_t>(PyByteArray_GET_SIZE(obj)));
  }
  Ref number(PyNumber_Index(obj));
  // A failed PyNumber_Index gives a null Ref with an error set, and PyLong_AsLongLong sets
  // OverflowError outside the signed 64-bit range; both show as -1 with an error, while a real -1
  // has none and passes.
  const long long value = number ? PyLong_AsLongLong(number.get()) : -1;
  if (value == -1 && PyErr_Occurred()) {
    // The underlying error is cleared and replaced with one TypeError naming the accepted types.
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "salt must be int, bytes, or None");
    throw_python_error();
  }
  return std::int64_t{value};
}

constinit const Function RESOLVE_SALT = define<SALT, resolve_salt>();
constinit const Function SEED_FROM_VALUE = define<SEED, seed_from_value>();
constinit const Function TYPE_SEED_OFFSET = define<OFFSET, type_seed_offset>();

PyTypeObject* shake_rng_type() {
  // Built on the first call and kept in function-local statics; the trailing {} ends the method
  // table as CPython requires, and the class refers to the table for the life of the process.
  static PyMethodDef methods[] = {
      table_entry(define<RANDINT, rng_randint>()), table_entry(define<CHOICE, rng_choice>()), {}};
  static PyTypeObject* cls = new_boxed_class<core::ShakeRng>(CONSTRUCTOR, rng_new, methods);
  return cls;
}

}  // namespace vexil::py
