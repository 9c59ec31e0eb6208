// The extension module: function table, classes, exceptions and the build
// identifier, added by one multi-phase exec step.
#include <string>
#include <vector>

#include "attributes.hpp"
#include "classes.hpp"
#include "data.hpp"
#include "detect_l1.hpp"
#include "display_marker.hpp"
#include "fakers.hpp"
#include "frame.hpp"
#include "grammar.hpp"
#include "hints.hpp"
#include "languages.hpp"
#include "masks.hpp"
#include "merger.hpp"
#include "normalize.hpp"
#include "patterns.hpp"
#include "person_en.hpp"
#include "person_zh.hpp"
#include "pseudonym.hpp"
#include "redact_l1.hpp"
#include "replace.hpp"
#include "reserved_range.hpp"
#include "restore.hpp"
#include "restore_safety.hpp"
#include "risk.hpp"
#include "shake_rng.hpp"
#include "streaming.hpp"
#include "type_info.hpp"
#include "types.hpp"

namespace vexil::py {

namespace {

constexpr Declaration BUILD = declare("__build__: str");
// Exported as the module's __build__ string constant; the Declaration supplies only the attribute
// name.
constexpr const char* BUILD_ID =
    "0.8.22+4c1f7a9e0d3b58c26e9f1a7b3d5c0e8f2a4b6c9d1e3f5a7b9c0d2e4f6a8b1c3d";

// Module functions in registration order.
PyMethodDef* function_table() {
  // Built once by the lambda on the first call and kept in a function-local static, so the pointer
  // handed to Python stays valid for the life of the process, and later calls return the same
  // array.
  static std::vector<PyMethodDef> table = [] {
    // clang-format off
    std::vector<PyMethodDef> methods = {
        table_entry(DETECT_LANGUAGES),
        table_entry(RESOLVE_MARKER),
        table_entry(MARK_FOR_DISPLAY),
        table_entry(STRIP_DISPLAY_MARKERS),
        table_entry(SCAN_FOR_POLLUTION),
        table_entry(ASSESS_RISK),
        table_entry(RESOLVE_SALT),
        table_entry(TYPE_SEED_OFFSET),
        table_entry(MASK_LANDLINE),
        table_entry(RESOLVE_COLLISION),
        table_entry(MASK_NAME),
        table_entry(BUILTIN_FAKER_NAME),
        table_entry(GENERATE_UNIQUE_FAKE),
        table_entry(MERGE_ENTITIES),
        table_entry(MERGE_ENTITIES_WITH_TEXT),
        table_entry(DETECT_PERSON_NAMES_EN),
        table_entry(DETECT_PERSON_NAMES_ZH),
        table_entry(SCORE_PERSON_CANDIDATES_EN),
        table_entry(NORMALIZE_GRAMMAR_EN),
        table_entry(BUILD_TYPE_INFO),
        table_entry(REPLACE),
        table_entry(RESTORE_GUARDED),
        table_entry(CHECK_RESTORE_SAFETY),
        table_entry(RESTORE),
        table_entry(MATCH_PATTERNS),
        table_entry(BUILTIN_PATTERNS),
        table_entry(NORMALIZE_TEXT),
        table_entry(MAP_SPANS_TO_ORIGINAL),
        table_entry(PRODUCE_HINTS_L1),
        table_entry(GET_PERSON_THRESHOLD),
        table_entry(FILTER_SELF_REFERENCE),
        table_entry(RESTORE_LOST_COVERAGE),
        table_entry(DETECT_L1),
        table_entry(REDACT_L1),
        table_entry(SEED_FROM_VALUE),
        table_entry(STREAMING_CONTEXT_CUT),
        table_entry(STREAMING_EMIT_POSSIBLE),
        table_entry(STREAMING_RESTORER_SPLIT),
        table_entry(STREAMING_LAST_BOUNDARY_INDEX),
        table_entry(STREAMING_EFFECTIVE_MAX_BUFFER),
        table_entry(STREAMING_UNCLOSED_JWT_OPENER_START),
        table_entry(STREAMING_UNCLOSED_PEM_OPENER_START),
        // functions without arguments
        table_entry(RESERVED_RANGE_PATTERNS),
        table_entry(BUILTIN_FAKER_NAMES),
        table_entry(SELF_REF_PRONOUNS),
        // private test entries
        table_entry(DETECT_ATTRIBUTES),
        table_entry(RESTORE_WITH_ALTERNATION),
        table_entry(FIND_WHOLE_TOKENS),
        table_entry(MATCH_PATTERNS_UNFILTERED),
    };
    // clang-format on
    for (const Function& function : data_exports()) methods.push_back(table_entry(function));
    // The all-null entry ends the table, as PyModule_AddFunctions expects, so it must come after
    // the data exports appended just above.
    methods.push_back({nullptr, nullptr, 0, nullptr});
    return methods;
  }();
  return table.data();
}

// A null class pointer is reported as -1 without touching the module; otherwise PyModule_AddType
// adds the class under its own name.
int add_class(PyObject* module, PyTypeObject* cls) {
  return cls ? PyModule_AddType(module, cls) : -1;
}

// Runs for each module object created by multi-phase init. Each step returns -1 at its first
// failure, so the import raises with the error already set. The ScanAborted class is read only
// after create_exception_classes has succeeded.
int exec_module(PyObject* module) {
  // BUILD.name is copied into a std::string to obtain a null-terminated C string for the name.
  if (PyModule_AddStringConstant(module, std::string(BUILD.name).c_str(), BUILD_ID) < 0) return -1;
  if (add_class(module, pattern_match_type()) < 0) return -1;
  // The function table is added here, after the PatternMatch class, rather than through the module
  // definition, whose method slot is null.
  if (PyModule_AddFunctions(module, function_table()) < 0) return -1;
  if (add_class(module, structured_redactor_type()) < 0) return -1;
  if (add_class(module, structured_restorer_type()) < 0) return -1;
  if (add_class(module, cancel_token_type()) < 0) return -1;
  if (add_class(module, pseudonym_generator_type()) < 0) return -1;
  if (add_class(module, shake_rng_type()) < 0) return -1;
  if (!create_exception_classes()) return -1;
  return add_class(module, reinterpret_cast<PyTypeObject*>(scan_aborted_class()));
}

// Py_MOD_GIL_NOT_USED declares to free-threaded builds that the module can run without the GIL, so
// importing it does not turn the GIL back on.
PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
    {0, nullptr},
};

// m_size 0 keeps no per-module state, and m_methods is null because exec_module adds the function
// table itself.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_core",
    "High-performance, pure-function core of vexil_redact.",
    0,
    nullptr,
    slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

}  // namespace vexil::py

// PyModuleDef_Init returns the definition itself; the interpreter then runs the slots, so
// exec_module does the real setup.
PyMODINIT_FUNC PyInit__core() { return PyModuleDef_Init(&vexil::py::module_def); }
