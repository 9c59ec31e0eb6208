// The binding frame every module function and method plugs into: owned
// references, declarative signatures driving vector-call parsing, argument
// converters, the one place mapping core errors to exceptions, lock release
// and per-instance borrow flags.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../core/error.hpp"
#include "../core/string_set.hpp"
#include "declaration.hpp"

namespace vexil::py {

// Thrown once a Python exception has been set; the call's outermost frame
// turns it into a NULL return.
struct PythonError {};

[[noreturn]] void throw_python_error();

// An owned (strong) reference.
class Ref {
 public:
  Ref() = default;
  explicit Ref(PyObject* owned) : obj_(owned) {}
  // Takes a new reference from a C API call; NULL means an exception is set.
  static Ref checked(PyObject* owned) {
    if (!owned) throw_python_error();
    return Ref(owned);
  }
  static Ref borrowed(PyObject* obj) { return Ref(Py_NewRef(obj)); }
  Ref(Ref&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    std::swap(obj_, other.obj_);
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Py_XDECREF(obj_); }

  PyObject* get() const { return obj_; }
  PyObject* release() { return std::exchange(obj_, nullptr); }
  explicit operator bool() const { return obj_ != nullptr; }

 private:
  PyObject* obj_ = nullptr;
};

// ---- argument parsing -----------------------------------------------------

// "name(a, b=None, *, c)\n--\n\n<doc>" for a function or constructor;
// a method's starts "name($self, ...".
std::string docstring(const Declaration& decl);

// The arguments of one call matched to a declaration's parameters (borrowed
// from the caller, which keeps them alive for the call; nullptr where an
// argument was not given).
class ArgumentList {
 protected:
  ArgumentList(const Declaration& decl, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
  // For tp_new-style calls: a tuple and an optional dict.
  ArgumentList(const Declaration& decl, PyObject* tuple, PyObject* dict);

  // The argument as given, or nullptr when it was omitted or None.
  PyObject* given(std::size_t i) const { return v_[i] == Py_None ? nullptr : v_[i]; }

  // A failed conversion carries the note "while processing '<parameter>'".
  template <class Convert>
  auto convert_at(std::size_t i, Convert convert) const {
    try {
      return convert(v_[i]);
    } catch (const PythonError&) {
      add_processing_note(i);
      throw;
    }
  }

 private:
  void match(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject* const* kwvalues);
  void add_processing_note(std::size_t i) const;

  const Declaration& decl_;
  std::array<PyObject*, MAX_PARAMS> v_{};
};

// The arguments of a call of `D`, taken by parameter name: a name `D` does not
// declare does not compile.
template <const Declaration& D>
class Args : ArgumentList {
 public:
  Args(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)
      : ArgumentList(D, args, nargs, kwnames) {}
  Args(PyObject* tuple, PyObject* dict) : ArgumentList(D, tuple, dict) {}

  // Converts the argument of parameter `Name`. Where the declared type admits
  // None, None or an omitted argument gives std::nullopt; where the parameter
  // has another default, an omitted argument (or None) gives that default,
  // read from the declaration.
  template <ParamName Name, class Convert>
  auto take(Convert convert) const {
    static constexpr std::size_t i = D.index(Name.view());
    static constexpr Param param = D.params()[i];
    using T = std::remove_cvref_t<decltype(convert(nullptr))>;
    if constexpr (param.admits_none()) {
      return given(i) ? std::optional<T>(convert_at(i, convert)) : std::nullopt;
    } else if constexpr (param.has_default()) {
      static constexpr T fallback = parse_literal<T>(param.default_text);
      return given(i) ? convert_at(i, convert) : fallback;
    } else {
      return convert_at(i, convert);
    }
  }
};

// ---- converters (each raises TypeError and throws PythonError) ----------

[[noreturn]] void raise_type_mismatch(PyObject* obj, const char* expected);

// The UTF-8 form of a str, borrowed from the object: only for arguments,
// which the caller keeps alive for the whole call.
std::string_view as_text(PyObject* obj);
// The same, copied: for str values read out of lists and dicts.
std::string as_string(PyObject* obj);
std::int64_t as_i64(PyObject* obj);
std::uint64_t as_u64(PyObject* obj);
std::uint8_t as_u8(PyObject* obj);
std::uint32_t as_u32(PyObject* obj);
double as_float(PyObject* obj);
bool as_bool(PyObject* obj);
std::string_view as_bytes(PyObject* obj);
PyObject* as_dict(PyObject* obj);                       // borrowed, checked to be a dict
inline PyObject* as_any(PyObject* obj) { return obj; }  // any argument, borrowed
core::StringSet as_str_set(PyObject* obj);

// Whether a converted value points into the Python object it was read from.
template <class T>
inline constexpr bool borrows = std::is_pointer_v<T> || std::ranges::view<T>;
template <class A, class B>
inline constexpr bool borrows<std::pair<A, B>> = borrows<A> || borrows<B>;
template <class T>
inline constexpr bool borrows<std::optional<T>> = borrows<T>;
template <class T>
inline constexpr bool borrows<std::vector<T>> = borrows<T>;

// What `Convert` makes of an item of a list or dict. An item may be freed as
// soon as it is read (a sequence can build a fresh str on every access, a
// hook can empty the container), so the result must own its data.
template <class Convert>
struct ItemConverter {
  using type = std::remove_cvref_t<decltype(std::declval<Convert&>()(nullptr))>;
  static_assert(!borrows<type>,
                "an item converter must return owned values (as_string, not as_text)");
};
template <class Convert>
using converted_item_t = typename ItemConverter<Convert>::type;

// A list argument: any sequence but str. Its items are taken into a tuple
// first, so converters that run Python code (an __index__, a property) cannot
// change or free them while they are read.
class SequenceItems {
 public:
  explicit SequenceItems(PyObject* obj);
  std::span<PyObject* const> items() const {
    return {&PyTuple_GET_ITEM(items_.get(), 0),
            static_cast<std::size_t>(PyTuple_GET_SIZE(items_.get()))};
  }

 private:
  Ref items_;
};

// Applies `convert` to every element of a list argument.
template <class Convert>
std::vector<converted_item_t<Convert>> as_list_of(PyObject* obj, Convert convert) {
  SequenceItems seq(obj);
  std::vector<converted_item_t<Convert>> out;
  out.reserve(seq.items().size());
  for (PyObject* item : seq.items()) out.push_back(convert(item));
  return out;
}

// The (key, value) items of a dict argument, taken into a list first for the
// same reason as SequenceItems.
class DictItems {
 public:
  explicit DictItems(PyObject* obj);
  std::size_t size() const { return static_cast<std::size_t>(PyList_GET_SIZE(items_.get())); }
  PyObject* key(std::size_t i) const { return PyTuple_GET_ITEM(item(i), 0); }
  PyObject* value(std::size_t i) const { return PyTuple_GET_ITEM(item(i), 1); }

 private:
  PyObject* item(std::size_t i) const {
    return PyList_GET_ITEM(items_.get(), static_cast<Py_ssize_t>(i));
  }
  Ref items_;
};

// The (key, value) pairs of a dict argument, each side converted.
template <class ConvertKey, class ConvertValue>
std::vector<std::pair<converted_item_t<ConvertKey>, converted_item_t<ConvertValue>>> as_dict_of(
    PyObject* obj, ConvertKey convert_key, ConvertValue convert_value) {
  const DictItems items(obj);
  std::vector<std::pair<converted_item_t<ConvertKey>, converted_item_t<ConvertValue>>> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto key = convert_key(items.key(i));
    out.emplace_back(std::move(key), convert_value(items.value(i)));
  }
  return out;
}

// A list of str (any sequence but a str itself), copied.
inline std::vector<std::string> as_str_list(PyObject* obj) { return as_list_of(obj, as_string); }

// The (key, value) pairs of a dict of str to str.
std::vector<std::pair<std::string, std::string>> as_str_pairs(PyObject* obj);

// The items of a tuple argument of exactly `length` elements (borrowed):
// another type is a TypeError, another length a ValueError.
std::span<PyObject* const> as_tuple(PyObject* obj, std::size_t length);

// A (start, end) pair of non-negative integers, and a list of them.
std::pair<std::uint64_t, std::uint64_t> as_span(PyObject* obj);
std::vector<std::pair<std::uint64_t, std::uint64_t>> as_spans(PyObject* obj);

// Values of a record-shaped dict, held for as long as the caller needs them
// (a later look-up may run a key's __eq__, which can drop them from the
// dict): a missing required key is a KeyError.
Ref required_item(PyObject* dict, const char* key);
Ref optional_item(PyObject* dict, const char* key);  // null if absent or None
bool has_item(PyObject* dict, const char* key);      // present, even as None

// ---- results and errors -------------------------------------------------

Ref new_str(std::string_view utf8);
Ref new_u64(std::uint64_t value);
Ref new_bool(bool value);

// dict[key] = value.
void set_item(PyObject* dict, const char* key, Ref value);

// A new list with one converted element per item of `items`.
template <class Items, class Convert>
Ref list_of(const Items& items, Convert convert) {
  Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(std::size(items))));
  Py_ssize_t i = 0;
  for (const auto& item : items) PyList_SET_ITEM(list.get(), i++, convert(item).release());
  return list;
}

template <class Strings>
Ref str_list(const Strings& items) {
  return list_of(items, [](const auto& s) { return new_str(s); });
}

// A new tuple of the given values (each reference is consumed).
template <class... Values>
Ref tuple_of(Values... values) {
  return Ref::checked(PyTuple_Pack(sizeof...(Values), values.get()...));
}

// Raises the exception for a core error and throws PythonError.
[[noreturn]] void raise_core_error(const core::Error& error);

template <class T>
T unwrap(core::Result<T>&& result) {
  if (!result) raise_core_error(result.error());
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// Runs a call body: PythonError becomes NULL, core internal failures become
// InternalFailure, exhausted memory becomes MemoryError.
template <class Body>
PyObject* guarded(Body&& body) noexcept;

void raise_internal_failure(const char* what);

// The process-wide exception classes, created once at module execution.
bool create_exception_classes();
PyObject* scan_aborted_class();

// ---- functions and methods ------------------------------------------------

using FastCall = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

// A module function or method: its declaration and its vector-call entry.
struct Function {
  const Declaration* decl;
  FastCall call;
};

template <const Declaration& D, auto Impl>
PyObject* call(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&] {
    const Args<D> a(args, nargs, kwnames);
    if constexpr (D.is_method()) {
      return Impl(self, a);
    } else if constexpr (std::is_invocable_v<decltype(Impl), const Args<D>&>) {
      return Impl(a);
    } else {
      return Impl();  // takes no arguments: Args refused any
    }
  });
}

// Binds a body to its declaration. A method's body is Ref(PyObject* self,
// const Args<D>&); a function's is Ref(const Args<D>&), or Ref() when it has
// no parameters.
template <const Declaration& D, auto Impl>
constexpr Function define() {
  static_assert(D.is_function() || D.is_method(), "constructors are tp_new slots");
  static_assert(!D.type.empty(), "a function states its return type");
  return {&D, call<D, Impl>};
}

// ---- lock release and borrow flags --------------------------------------

// Releases the interpreter lock for its lifetime; touch no Python object
// while it lives.
class Unlocked {
 public:
  Unlocked() : state_(PyEval_SaveThread()) {}
  ~Unlocked() { PyEval_RestoreThread(state_); }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

 private:
  PyThreadState* state_;
};

// Holds the interpreter lock for its lifetime, whether or not the calling
// thread already had it (for callbacks that may run inside Unlocked).
class Locked {
 public:
  Locked() : state_(PyGILState_Ensure()) {}
  ~Locked() { PyGILState_Release(state_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  PyGILState_STATE state_;
};

// Runs `work` with the interpreter lock released.
template <class Work>
auto without_lock(Work&& work) {
  Unlocked unlocked;
  return work();
}

// Per-instance borrow state of a session object: many shared borrows or one
// exclusive borrow. A conflict fails at once with RuntimeError.
class BorrowFlag {
 public:
  class Shared {
   public:
    explicit Shared(BorrowFlag& flag);
    ~Shared() { flag_.state_.fetch_sub(1); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

   private:
    BorrowFlag& flag_;
  };
  class Exclusive {
   public:
    explicit Exclusive(BorrowFlag& flag);
    ~Exclusive() { flag_.state_.store(0); }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

   private:
    BorrowFlag& flag_;
  };

 private:
  std::atomic<int> state_{0};  // >0 shared borrows, -1 exclusive
};

// ---- implementation of guarded ------------------------------------------

template <class Body>
PyObject* guarded(Body&& body) noexcept {
  try {
    return body().release();
  } catch (const PythonError&) {
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    raise_internal_failure(e.what());
  } catch (...) {
    raise_internal_failure("unknown internal failure");
  }
  return nullptr;
}

}  // namespace vexil::py
