// Frame implementation: argument matching with the interpreter's wording,
// converters, exception classes and error mapping, borrow flags.
#include "frame.hpp"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace vexil::py {

namespace {

// The name and doc of this declaration become the ScanAborted class in create_exception_classes,
// which also checks at compile time that its stated base is Exception.
constexpr Declaration SCAN_ABORTED = declare(
    "class ScanAborted(Exception)", "cooperative-cancellation abort of an L1 detection scan");

// Both stay null until create_exception_classes succeeds, so raising either class needs the module
// to have been executed first.
PyObject* scan_aborted = nullptr;      // process-wide, created at module exec
PyObject* internal_failure = nullptr;  // process-wide, created at module exec

// guarded catches the PythonError thrown here and returns NULL with the TypeError set.
[[noreturn]] void raise_type_error(const std::string& message) {
  PyErr_SetString(PyExc_TypeError, message.c_str());
  throw_python_error();
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'" as the interpreter lists names.
std::string quoted_list(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With three names, i=1 adds ", " and i=2 adds ", and ", which gives 'a', 'b', and 'c'; with
    // exactly two names the only separator is " and ".
    if (i > 0) out += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    out += '\'';
    out += names[i];
    out += '\'';
  }
  return out;
}

std::string plural(std::size_t n, const char* word) {
  // For example, plural(1, "argument") gives "1 argument" and plural(3, "argument") gives "3
  // arguments".
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

void throw_python_error() { throw PythonError{}; }

// ---- argument parsing -----------------------------------------------------

std::string docstring(const Declaration& decl) {
  std::string out(decl.name);
  out += '(';
  bool first = true;
  auto separator = [&] {
    if (!first) out += ", ";
    first = false;
  };
  if (decl.is_method()) {
    separator();
    out += "$self";
  }
  bool star_written = false;
  for (const Param& p : decl.params()) {
    // The bare '*' is written once, just before the first keyword-only parameter.
    if (p.keyword_only && !star_written) {
      separator();
      out += '*';
      star_written = true;
    }
    separator();
    out += p.name;
    if (p.has_default()) {
      out += '=';
      out += p.default_text;
    }
  }
  // The line holding only "--" followed by a blank line is where the interpreter splits a text
  // signature from the rest of the docstring.
  out += ")\n--\n\n";
  out += decl.doc;
  return out;
}

ArgumentList::ArgumentList(const Declaration& decl, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames)
    : decl_(decl) {
  // PyVectorcall_NARGS strips the offset flag from nargs; the keyword values follow the positional
  // ones in the same array.
  match(args, PyVectorcall_NARGS(nargs), kwnames, args + PyVectorcall_NARGS(nargs));
}

ArgumentList::ArgumentList(const Declaration& decl, PyObject* tuple, PyObject* dict) : decl_(decl) {
  // The dict is turned into a kwnames tuple plus a parallel array of values, so both call forms go
  // through the same match. The values are borrowed from the dict.
  std::vector<PyObject*> kwvalues;
  Ref kwnames;
  if (dict && PyDict_GET_SIZE(dict) > 0) {
    kwnames = Ref::checked(PyTuple_New(PyDict_GET_SIZE(dict)));
    Py_ssize_t pos = 0, i = 0;
    PyObject *key, *value;
    while (PyDict_Next(dict, &pos, &key, &value)) {
      PyTuple_SET_ITEM(kwnames.get(), i++, Py_NewRef(key));
      kwvalues.push_back(value);
    }
  }
  match(&PyTuple_GET_ITEM(tuple, 0), PyTuple_GET_SIZE(tuple), kwnames.get(), kwvalues.data());
}

void ArgumentList::match(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                         PyObject* const* kwvalues) {
  const std::span<const Param> params = decl_.params();
  const std::string name(decl_.name);
  std::size_t positional = 0, positional_required = 0;
  for (const Param& p : params) {
    if (p.keyword_only) continue;
    ++positional;
    if (!p.has_default()) ++positional_required;
  }
  const auto given = static_cast<std::size_t>(nargs);
  // For example, with two positional parameters of which one is required and three arguments
  // given, the message reads "f() takes from 1 to 2 positional arguments but 3 were given".
  if (given > positional) {
    std::string takes = positional_required == positional
                            ? plural(positional, "positional argument")
                            : "from " + std::to_string(positional_required) + " to " +
                                  std::to_string(positional) + " positional arguments";
    raise_type_error(name + "() takes " + takes + " but " + std::to_string(given) +
                     (given == 1 ? " was" : " were") + " given");
  }
  // The positional arguments fill the first slots by index; each slot left null means the argument
  // was not given.
  for (std::size_t i = 0; i < given; ++i) v_[i] = args[i];

  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    Py_ssize_t key_len = 0;
    // A key that is not a str, or one whose UTF-8 form fails, is reported as the same TypeError
    // once its own error is cleared.
    const char* key_utf8 = PyUnicode_Check(key) ? PyUnicode_AsUTF8AndSize(key, &key_len) : nullptr;
    if (!key_utf8) {
      PyErr_Clear();
      raise_type_error(name + "() keywords must be strings");
    }
    std::size_t found = params.size();
    // Any parameter, positional or keyword-only, can be named here; the search is linear over at
    // most MAX_PARAMS entries.
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (params[i].name == std::string_view(key_utf8, key_len)) found = i;
    }
    if (found == params.size()) {
      raise_type_error(name + "() got an unexpected keyword argument '" + key_utf8 + "'");
    }
    // A slot that is already filled, by a positional argument or an earlier keyword, is a
    // duplicate.
    if (v_[found]) {
      raise_type_error(name + "() got multiple values for argument '" + key_utf8 + "'");
    }
    v_[found] = kwvalues[k];
  }

  // Missing positional parameters are reported before keyword-only ones, and only the first group
  // with gaps raises. For example, "f() missing 2 required positional arguments: 'a' and 'b'".
  for (bool keyword_only : {false, true}) {
    std::vector<std::string_view> missing;
    for (std::size_t i = 0; i < params.size(); ++i) {
      const Param& p = params[i];
      if (p.keyword_only == keyword_only && !p.has_default() && !v_[i]) missing.push_back(p.name);
    }
    if (!missing.empty()) {
      raise_type_error(name + "() missing " +
                       plural(missing.size(), keyword_only ? "required keyword-only argument"
                                                           : "required positional argument") +
                       ": " + quoted_list(missing));
    }
  }
}

void ArgumentList::add_processing_note(std::size_t i) const {
  // This takes the pending exception off the thread, so the add_note call runs with no error set.
  PyObject* exc = PyErr_GetRaisedException();
  if (!exc) return;
  const std::string note = "while processing '" + std::string(decl_.params()[i].name) + "'";
  PyObject* result = PyObject_CallMethod(exc, "add_note", "s", note.c_str());
  if (result) {
    Py_DECREF(result);
    PyErr_SetRaisedException(exc);
  } else {
    // The error raised by add_note stays set in place of the original.
    Py_DECREF(exc);  // the failure to add a note replaces the original error
  }
}

// ---- converters ---------------------------------------------------------

void raise_type_mismatch(PyObject* obj, const char* expected) {
  // An omitted argument (nullptr) is worded the same as an explicit None.
  if (obj == Py_None || obj == nullptr) {
    raise_type_error(std::string("'None' is not an instance of '") + expected + "'");
  }
  raise_type_error(std::string("'") + Py_TYPE(obj)->tp_name + "' object is not an instance of '" +
                   expected + "'");
}

std::string_view as_text(PyObject* obj) {
  if (!obj || !PyUnicode_Check(obj)) raise_type_mismatch(obj, "str");
  Py_ssize_t size = 0;
  // The UTF-8 buffer is cached inside the str object, so the view lasts as long as obj does.
  const char* utf8 = PyUnicode_AsUTF8AndSize(obj, &size);
  if (!utf8) throw_python_error();  // lone surrogate: UnicodeEncodeError
  return {utf8, static_cast<std::size_t>(size)};
}

std::string as_string(PyObject* obj) { return std::string(as_text(obj)); }

namespace {

// The argument as a Python int (new reference), through __index__.
Ref index_of(PyObject* obj) {
  if (!obj || !PyIndex_Check(obj)) raise_type_mismatch(obj, "int");
  // PyNumber_Index accepts any object with __index__, bool included, and may run Python code.
  return Ref::checked(PyNumber_Index(obj));
}

}  // namespace

std::int64_t as_i64(PyObject* obj) {
  Ref value = index_of(obj);
  long long v = PyLong_AsLongLong(value.get());
  // Because -1 is a valid result, only a pending error (such as OverflowError for values out of
  // range) marks a failure.
  if (v == -1 && PyErr_Occurred()) throw_python_error();
  return v;
}

std::uint64_t as_u64(PyObject* obj) {
  Ref value = index_of(obj);
  unsigned long long v = PyLong_AsUnsignedLongLong(value.get());
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw_python_error();
  return v;
}

namespace {

// An unsigned integer of at most `max`; a wider value fails with the
// message the interpreter uses for narrow integer conversions.
std::uint64_t as_bounded(PyObject* obj, std::uint64_t max) {
  Ref value = index_of(obj);
  int overflow = 0;
  // Values beyond long long set the overflow flag instead of raising. For example, as_u8 of 256
  // gives v=256 > 0xFF, and of -1 gives v<0; both end in the same OverflowError.
  const long long v = PyLong_AsLongLongAndOverflow(value.get(), &overflow);
  if (v == -1 && PyErr_Occurred()) throw_python_error();
  if (overflow != 0 || v < 0 || static_cast<std::uint64_t>(v) > max) {
    PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
    throw_python_error();
  }
  return static_cast<std::uint64_t>(v);
}

}  // namespace

std::uint8_t as_u8(PyObject* obj) { return static_cast<std::uint8_t>(as_bounded(obj, 0xFF)); }

std::uint32_t as_u32(PyObject* obj) {
  return static_cast<std::uint32_t>(as_bounded(obj, 0xFFFFFFFF));
}

double as_float(PyObject* obj) {
  // An exact float returns at once. Other objects go through PyFloat_AsDouble (via __float__ or
  // __index__), and its TypeError is replaced by the common mismatch message, while any other
  // error passes through.
  if (obj && PyFloat_Check(obj)) return PyFloat_AS_DOUBLE(obj);
  if (!obj || obj == Py_None) raise_type_mismatch(obj, "float");
  double v = PyFloat_AsDouble(obj);
  if (v == -1.0 && PyErr_Occurred()) {
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
      PyErr_Clear();
      raise_type_mismatch(obj, "float");
    }
    throw_python_error();
  }
  return v;
}

bool as_bool(PyObject* obj) {
  // Only the True and False singletons pass here; the ints 0 and 1 are rejected.
  if (obj == Py_True) return true;
  if (obj == Py_False) return false;
  if (obj) {
    // NumPy booleans are accepted without importing NumPy.
    std::string_view type_name = Py_TYPE(obj)->tp_name;
    // NumPy booleans are matched by their type name, so NumPy never has to be imported.
    if (type_name == "numpy.bool" || type_name == "numpy.bool_") {
      int truth = PyObject_IsTrue(obj);
      if (truth < 0) throw_python_error();
      return truth != 0;
    }
  }
  raise_type_mismatch(obj, "bool");
}

std::string_view as_bytes(PyObject* obj) {
  if (!obj || !PyBytes_Check(obj)) raise_type_mismatch(obj, "bytes");
  // This is a view into the bytes object's own buffer, valid only while that object lives.
  return {PyBytes_AS_STRING(obj), static_cast<std::size_t>(PyBytes_GET_SIZE(obj))};
}

PyObject* as_dict(PyObject* obj) {
  if (!obj || !PyDict_Check(obj)) raise_type_mismatch(obj, "dict");
  return obj;
}

std::vector<std::pair<std::string, std::string>> as_str_pairs(PyObject* obj) {
  return as_dict_of(obj, as_string, as_string);
}

core::StringSet as_str_set(PyObject* obj) {
  // PyAnySet_Check accepts set and frozenset as well as their subclasses.
  if (!obj || !PyAnySet_Check(obj)) raise_type_mismatch(obj, "set");
  core::StringSet out;
  out.reserve(static_cast<std::size_t>(PySet_GET_SIZE(obj)));
  Ref iterator = Ref::checked(PyObject_GetIter(obj));
  // PyIter_Next returns NULL both at the end and on error, so the check after the loop tells the
  // two apart.
  while (PyObject* raw = PyIter_Next(iterator.get())) {
    Ref item(raw);
    out.emplace(as_text(item.get()));
  }
  if (PyErr_Occurred()) throw_python_error();
  return out;
}

SequenceItems::SequenceItems(PyObject* obj) {
  // A str is itself a sequence, so it is refused here rather than read as a list of characters.
  if (obj && PyUnicode_Check(obj)) raise_type_error("'str' object cannot be taken as a list");
  if (!obj || !PySequence_Check(obj)) raise_type_mismatch(obj, "Sequence");
  // The tuple snapshot keeps the items alive and unchanged while the converters run.
  items_ = Ref::checked(PySequence_Tuple(obj));
}

// PyDict_Items builds a new list of (key, value) tuples, so later changes to the dict cannot touch
// the pairs being read.
DictItems::DictItems(PyObject* obj) : items_(Ref::checked(PyDict_Items(as_dict(obj)))) {}

std::span<PyObject* const> as_tuple(PyObject* obj, std::size_t length) {
  if (!obj || !PyTuple_Check(obj)) raise_type_mismatch(obj, "tuple");
  const auto size = static_cast<std::size_t>(PyTuple_GET_SIZE(obj));
  if (size != length) {
    // For example, a 3-tuple passed as a span raises "expected tuple of length 2, but got tuple of
    // length 3".
    PyErr_Format(PyExc_ValueError, "expected tuple of length %zu, but got tuple of length %zu",
                 length, size);
    throw_python_error();
  }
  return {&PyTuple_GET_ITEM(obj, 0), size};
}

std::pair<std::uint64_t, std::uint64_t> as_span(PyObject* obj) {
  const auto items = as_tuple(obj, 2);
  // Each end goes through as_u64, so a negative end raises OverflowError.
  return {as_u64(items[0]), as_u64(items[1])};
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> as_spans(PyObject* obj) {
  return as_list_of(obj, as_span);
}

namespace {

// The str object of a fixed key name, made once per process and kept: a
// look-up by name would build and hash a new str every time. Keyed by the
// name's address (the names are literals). The mutex guards only the map;
// no Python code runs while it is held.
PyObject* key_object(const char* name) {
  static std::mutex mutex;
  static std::unordered_map<const char*, PyObject*> made;
  {
    // The first look-up and the insert are locked separately, because PyUnicode_InternFromString
    // is a Python call and must not run under the mutex.
    std::lock_guard lock(mutex);
    if (const auto found = made.find(name); found != made.end()) return found->second;
  }
  PyObject* object = PyUnicode_InternFromString(name);
  if (!object) throw_python_error();
  std::lock_guard lock(mutex);
  const auto [slot, inserted] = made.emplace(name, object);
  // When another thread stored the same name first, this copy is dropped and the stored one is
  // returned. Stored objects are never released.
  if (!inserted) Py_DECREF(object);
  return slot->second;
}

}  // namespace

Ref required_item(PyObject* dict, const char* key) {
  PyObject* value = nullptr;
  // PyDict_GetItemRef returns 1 with a strong reference in value, 0 when the key is absent and -1
  // on error.
  int found = PyDict_GetItemRef(dict, key_object(key), &value);
  if (found < 0) throw_python_error();
  if (found == 0) {
    // The KeyError carries the missing key as a str.
    Ref name = Ref::checked(PyUnicode_FromString(key));
    PyErr_SetObject(PyExc_KeyError, name.get());
    throw_python_error();
  }
  return Ref(value);
}

bool has_item(PyObject* dict, const char* key) {
  const int found = PyDict_Contains(dict, key_object(key));
  if (found < 0) throw_python_error();
  return found == 1;
}

Ref optional_item(PyObject* dict, const char* key) {
  PyObject* value = nullptr;
  if (PyDict_GetItemRef(dict, key_object(key), &value) < 0) throw_python_error();
  Ref held(value);
  // When the key is absent, value is null and held is empty; when the value is None, held releases
  // it as it goes out of scope and an empty Ref is returned.
  return value == Py_None ? Ref() : std::move(held);
}

// ---- results and errors -------------------------------------------------

Ref new_str(std::string_view utf8) {
  // Bytes that are not valid UTF-8 raise UnicodeDecodeError, which checked turns into PythonError.
  return Ref::checked(
      PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), nullptr));
}

Ref new_u64(std::uint64_t value) { return Ref::checked(PyLong_FromUnsignedLongLong(value)); }

// borrowed adds a reference to the singleton, so the Ref owns it like any other result.
Ref new_bool(bool value) { return Ref::borrowed(value ? Py_True : Py_False); }

void set_item(PyObject* dict, const char* key, Ref value) {
  // The dict takes its own reference; the value Ref drops its reference when the function returns.
  if (PyDict_SetItemString(dict, key, value.get()) < 0) throw_python_error();
}

void raise_core_error(const core::Error& error) {
  switch (error.kind) {
    case core::ErrorKind::Cancelled:
      // This needs create_exception_classes to have run, since scan_aborted is null before then.
      PyErr_SetString(scan_aborted, error.message.c_str());
      break;
    case core::ErrorKind::Value:
      PyErr_SetString(PyExc_ValueError, error.message.c_str());
      break;
  }
  throw_python_error();
}

// This only sets the error and does not throw; guarded returns NULL right after calling it.
void raise_internal_failure(const char* what) { PyErr_SetString(internal_failure, what); }

bool create_exception_classes() {
  // Each class is made once per process and kept, so a later call with both classes already made
  // just returns true.
  if (!internal_failure) {
    internal_failure = PyErr_NewExceptionWithDoc(
        "vexil_redact._core.InternalFailure",
        "Raised when the native core fails an internal invariant.\n\n"
        "Like SystemExit it derives from BaseException, so handlers for Exception\n"
        "do not swallow it; it normally propagates to the top.",
        PyExc_BaseException, nullptr);
    // On failure the error set by PyErr_NewExceptionWithDoc stays pending.
    if (!internal_failure) return false;
  }
  if (!scan_aborted) {
    static_assert(SCAN_ABORTED.type == "Exception");
    const std::string name = "vexil_redact._core." + std::string(SCAN_ABORTED.name);
    scan_aborted =
        PyErr_NewExceptionWithDoc(name.c_str(), SCAN_ABORTED.doc, PyExc_Exception, nullptr);
    if (!scan_aborted) {
      // This replaces whatever error the failed creation left.
      PyErr_SetString(PyExc_RuntimeError, "Failed to initialize new exception type.");
      return false;
    }
  }
  return true;
}

// This returns null until create_exception_classes has succeeded.
PyObject* scan_aborted_class() { return scan_aborted; }

// ---- borrow flags -------------------------------------------------------

BorrowFlag::Shared::Shared(BorrowFlag& flag) : flag_(flag) {
  int state = flag_.state_.load();
  do {
    if (state < 0) {
      PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
      throw_python_error();
    }
  } while (!flag_.state_.compare_exchange_weak(state, state + 1));
}

BorrowFlag::Exclusive::Exclusive(BorrowFlag& flag) : flag_(flag) {
  int expected = 0;
  // The only allowed move is from 0 to -1; any shared borrow, or another exclusive one, makes this
  // fail.
  if (!flag_.state_.compare_exchange_strong(expected, -1)) {
    PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
    throw_python_error();
  }
}

}  // namespace vexil::py
