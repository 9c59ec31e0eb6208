// The bridge from the replace session to fakers written in Python. Their
// failures become core errors: no Python exception stays set behind them.
#include "custom_fakers.hpp"

#include <string>

#include "classes.hpp"
#include "shake_rng.hpp"

namespace vexil::py {

namespace {

// str(obj) as UTF-8; a str() that fails or yields lone surrogates must not
// replace the error being reported.
std::string text_of(PyObject* obj) {
  const Ref text(PyObject_Str(obj));
  const Ref bytes(text ? PyUnicode_AsEncodedString(text.get(), "utf-8", "backslashreplace")
                       : nullptr);
  if (!bytes) {
    PyErr_Clear();
    return "<unprintable>";
  }
  return {PyBytes_AS_STRING(bytes.get()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.get()))};
}

// The pending exception as "<message>" or "<TypeName>: <message>", cleared.
std::string take_exception_text(bool with_type) {
  const Ref error(PyErr_GetRaisedException());
  std::string text;
  if (with_type) {
    const Ref name(PyType_GetName(Py_TYPE(error.get())));
    if (!name) PyErr_Clear();
    text = (name ? text_of(name.get()) : std::string("<unprintable>")) + ": ";
  }
  return text + text_of(error.get());
}

core::Fake as_fake(PyObject* result) {
  const auto items = as_tuple(result, 2);
  return {as_string(items[0]), as_str_list(items[1])};
}

}  // namespace

core::Result<core::Fake> PythonFakers::fake(std::string_view type, std::string_view value,
                                            core::ShakeRng& rng) const {
  Ref result;
  try {
    Ref name = new_str(type);
    PyObject* callable = nullptr;
    const int found = PyDict_GetItemRef(fakers_, name.get(), &callable);
    if (found < 0) throw_python_error();
    if (found == 0) {
      return core::fail("no custom faker registered for type '" + std::string(type) + "'");
    }
    const Ref held(callable);
    const Ref text = new_str(value);
    const Ref generator = new_boxed(shake_rng_type(), rng);
    result =
        Ref::checked(PyObject_CallFunctionObjArgs(callable, text.get(), generator.get(), nullptr));
  } catch (const PythonError&) {
    return core::fail(take_exception_text(true));
  }
  try {
    return as_fake(result.get());
  } catch (const PythonError&) {
    return core::fail("faker_reserved must return (str, list[str]): " + take_exception_text(false));
  }
}

}  // namespace vexil::py
