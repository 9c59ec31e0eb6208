// Heap class and method-table construction shared by every class.
#include "classes.hpp"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace vexil::py {

namespace {

// Docstrings live as long as the classes that point at them.
const char* keep(std::string text) {
  // The mutex lets concurrent callers append at once, and the deque never moves an element it
  // already holds, so every pointer returned earlier keeps pointing at its own text even when the
  // string is short enough to be stored inline.
  static std::mutex mutex;
  static std::deque<std::string> kept;
  std::lock_guard lock(mutex);
  return kept.emplace_back(std::move(text)).c_str();
}

}  // namespace

// The name and docstring are copied into kept storage because CPython holds these pointers for the
// class's life. The call pointer is cast through a plain function pointer to PyCFunction, and
// METH_FASTCALL | METH_KEYWORDS tells CPython to call it with the vectorcall signature.
PyMethodDef table_entry(const Function& function) {
  return {keep(std::string(function.decl->name)),
          reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function.call)),
          METH_FASTCALL | METH_KEYWORDS, keep(docstring(*function.decl))};
}

PyMemberDef member_entry(const Declaration& attribute, int type, Py_ssize_t offset) {
  return {keep(std::string(attribute.name)), type, offset, Py_READONLY, attribute.doc};
}

PyGetSetDef getter_entry(const Declaration& attribute, getter get) {
  return {keep(std::string(attribute.name)), get, nullptr, attribute.doc, nullptr};
}

PyTypeObject* new_class(const Declaration& constructor, Py_ssize_t basic_size, newfunc tp_new,
                        destructor tp_dealloc, PyMethodDef* methods,
                        std::initializer_list<PyType_Slot> extra, unsigned long extra_flags) {
  // CPython takes the text before the last dot as the class's __module__ and the rest as its name.
  const char* name = keep("vexil_redact._core." + std::string(constructor.name));
  std::vector<PyType_Slot> slots = {
      {Py_tp_doc, const_cast<char*>(keep(docstring(constructor)))},
      {Py_tp_new, reinterpret_cast<void*>(tp_new)},
      {Py_tp_dealloc, reinterpret_cast<void*>(tp_dealloc)},
      {Py_tp_methods, methods},
  };
  // Extra slots follow the four fixed ones; the zeroed slot after them ends the list, as
  // PyType_Spec requires.
  slots.insert(slots.end(), extra);
  slots.push_back({0, nullptr});
  PyType_Spec spec{
      name, static_cast<int>(basic_size), 0,
      static_cast<unsigned int>(Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | extra_flags),
      slots.data()};
  // A failed PyType_FromSpec returns null with the Python error set; that null is passed straight
  // to the caller.
  return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
}

}  // namespace vexil::py
