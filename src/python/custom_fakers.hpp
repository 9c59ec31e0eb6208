// Custom fakers written in Python, as the replace session's registry: each
// attempt calls the callable registered for the type with (value, ShakeRng).
#pragma once

#include "../core/replace.hpp"
#include "frame.hpp"

namespace vexil::py {

// Reads a dict of type name -> callable; calls Python, so it needs the lock.
class PythonFakers final : public core::CustomFakerRegistry {
 public:
  explicit PythonFakers(PyObject* fakers) : fakers_(fakers) {}

  core::Result<core::Fake> fake(std::string_view type, std::string_view value,
                                core::ShakeRng& rng) const override;

 private:
  PyObject* fakers_;  // borrowed: the caller's argument, alive for the call
};

}  // namespace vexil::py
