// The body both person-name faces share: copy the arguments, detect without
// the interpreter lock, hand back PatternMatch objects.
#pragma once

#include <string>
#include <vector>

#include "../core/entity.hpp"
#include "../core/person_data.hpp"
#include "frame.hpp"
#include "types.hpp"

namespace vexil::py {

// `Detect` is a core detector (text, pii_entities, known_names, threshold).
template <const Declaration& D, auto Detect>
Ref detect_person_names(const Args<D>& args) {
  const std::string text(args.template take<"text">(as_text));
  const auto pii_entities =
      args.template take<"pii_entities">(as_entities).value_or(std::vector<core::Entity>{});
  const auto known_names =
      args.template take<"known_names">(as_str_list).value_or(std::vector<std::string>{});
  const double threshold =
      args.template take<"threshold">(as_float).value_or(core::SCORE_THRESHOLD);
  const auto found =
      without_lock([&] { return Detect(text, pii_entities, known_names, threshold); });
  return entity_list(found);
}

}  // namespace vexil::py
