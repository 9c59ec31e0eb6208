// Python face of the per-type replacement settings.
#pragma once

#include "../core/type_info.hpp"
#include "frame.hpp"

namespace vexil::py {

extern const Function BUILD_TYPE_INFO;

// A type_info argument: type name -> settings dict in the shape
// build_type_info returns; a value that is not a dict is a TypeError.
core::StringMap<core::TypeInfo> as_type_info_map(PyObject* obj);

// The same, reading in full only the settings of the types one call
// replaces: of the others a replace session needs only the prefix, and only
// when the text holds a "-" (`prefixes_needed`). Every value is still
// checked to be a dict.
core::StringMap<core::TypeInfo> as_type_info_for(PyObject* obj, const core::StringSet& types_used,
                                                 bool prefixes_needed);

}  // namespace vexil::py
