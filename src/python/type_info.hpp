// Python face of the per-type replacement settings.
#pragma once

#include "../core/type_info.hpp"
#include "frame.hpp"

namespace vexil::py {

extern const Function BUILD_TYPE_INFO;

// A type_info argument: type name -> settings dict in the shape
// build_type_info returns; a value that is not a dict is a TypeError.
core::StringMap<core::TypeInfo> as_type_info_map(PyObject* obj);

}  // namespace vexil::py
