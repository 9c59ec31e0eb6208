// Python face of language detection.
#include "languages.hpp"

#include "../core/languages.hpp"

namespace vexil::py {

namespace {

constexpr Declaration DETECT = declare("detect_languages(text: str) -> list[str]");

// Passes the text straight to the core detector and returns its result as a list of str, in the
// core's order.
Ref detect_languages(const Args<DETECT>& args) {
  return str_list(core::detect_languages(args.take<"text">(as_text)));
}

}  // namespace

constinit const Function DETECT_LANGUAGES = define<DETECT, detect_languages>();

}  // namespace vexil::py
