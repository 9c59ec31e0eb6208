// Access to the embedded documents: each is parsed once per process, on
// first use; a document that fails to parse stays broken and every use
// reports the same internal failure naming it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "error.hpp"

namespace vexil::core {

// The parsed document stored under `stem` ("hints", "fakers/zh", "patterns/zh").
const nlohmann::json& document(std::string_view stem);

// The name a document goes by in failure messages: a pattern table's
// language code, otherwise "data/<stem>".
std::string document_display_name(std::string_view stem);

// Runs `read` over a parsed document; a schema fault becomes an internal
// failure naming the document.
template <class Read>
auto read_document(std::string_view stem, Read&& read) {
  try {
    return read(document(stem));
  } catch (const nlohmann::json::exception& e) {
    throw InternalFailure(document_display_name(stem) + ": " + e.what());
  }
}

}  // namespace vexil::core
