// Embedded document loader: one once-only slot per document.
#include "data.hpp"

#include <memory>
#include <mutex>

#include "embedded_documents.hpp"

namespace vexil::core {

namespace {

// After call_once runs, either `value` holds the parsed document or `value` is empty and `error`
// holds the message.
struct Slot {
  std::once_flag once;
  std::optional<nlohmann::json> value;
  std::string error;
};

// Linear search over the embedded table; an unknown stem is an internal failure, not a parse
// error.
std::size_t document_index(std::string_view stem) {
  for (std::size_t i = 0; i < EMBEDDED_DOCUMENT_COUNT; ++i) {
    if (EMBEDDED_DOCUMENTS[i].stem == stem) return i;
  }
  throw InternalFailure("no embedded document " + std::string(stem));
}

}  // namespace

std::string document_display_name(std::string_view stem) {
  constexpr std::string_view table_prefix = "patterns/";
  // "patterns/zh" gives "zh"; "hints" gives "data/hints".
  if (stem.starts_with(table_prefix)) return std::string(stem.substr(table_prefix.size()));
  return "data/" + std::string(stem);
}

const nlohmann::json& document(std::string_view stem) {
  // There is one slot per embedded document, indexed like EMBEDDED_DOCUMENTS and created on first
  // call.
  static const std::unique_ptr<Slot[]> slots(new Slot[EMBEDDED_DOCUMENT_COUNT]);
  const std::size_t index = document_index(stem);
  Slot& slot = slots[index];
  std::call_once(slot.once, [&] {
    const EmbeddedDocument& embedded = EMBEDDED_DOCUMENTS[index];
    nlohmann::json parsed;
    try {
      parsed = nlohmann::json::parse(embedded.text);
    } catch (const nlohmann::json::exception& e) {
      slot.error = document_display_name(stem) + ": " + e.what();
      return;
    }
    slot.value.emplace(std::move(parsed));
  });
  // A failed parse is never retried: every later call throws the stored message.
  if (!slot.value) throw InternalFailure(slot.error);
  return *slot.value;
}

}  // namespace vexil::core
