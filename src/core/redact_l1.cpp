/*
 * Runs L1 detection on a text and joins its five entity lists into one, then merges them, drops
 * self-references the hints don't trust and applies the caller's filter. When the filter rejects
 * some entity, a copy taken before the merge lets coverage lost with a dropped absorber be
 * restored. The kept entities go through one session replace. English texts then get grammar
 * normalization against the originals in the session key.
 */
#include "redact_l1.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "detect_l1.hpp"
#include "grammar.hpp"
#include "hints.hpp"
#include "merger.hpp"

namespace vexil::core {

namespace {

// The five entity parts of a detection, in order, as one list.
std::vector<Entity> combined_entities(L1Detection& detection) {
  // layer1 is moved in first so it leads the list. The other parts are moved in after it, so they
  // are left in a moved-from state.
  std::vector<Entity> all = std::move(detection.layer1);
  for (std::vector<Entity>* part :
       {&detection.person, &detection.regions, &detection.job_titles, &detection.framework}) {
    all.insert(all.end(), std::make_move_iterator(part->begin()),
               std::make_move_iterator(part->end()));
  }
  return all;
}

}  // namespace

Result<std::string> redact_l1(std::string_view text, std::span<const std::string> langs,
                              std::span<const std::string> known_names, TypeFilter filter,
                              ReplaceSession& session, const StringMap<TypeInfo>& type_info,
                              const CustomFakerRegistry* custom_fakers) {
  auto detected = detect_l1(text, langs, known_names);
  if (!detected) return std::unexpected(std::move(detected.error()));
  L1Detection& detection = *detected;
  std::vector<Entity> combined = combined_entities(detection);
  filter.drop_self_reference = !self_references_trusted(detection.hints);

  // What the merge swallows may come back when the filter drops its absorber.
  std::optional<std::vector<Entity>> pre_merge;
  // The copy is taken only when some entity fails the filter; if every entity passes, nothing the
  // merge swallowed can be lost.
  if (!std::ranges::all_of(combined, [&](const Entity& e) { return filter.passes(e); })) {
    pre_merge = combined;
  }
  std::vector<Entity> merged =
      filter_self_reference(merge_entities_with_text(std::move(combined), text), detection.hints);
  std::vector<Entity> kept;
  for (const Entity& entity : merged) {
    if (filter.passes(entity)) kept.push_back(entity);
  }
  if (pre_merge) {
    // The spans of all merged entities are passed, including those the filter dropped.
    std::vector<CharSpan> merged_spans;
    merged_spans.reserve(merged.size());
    for (const Entity& entity : merged) merged_spans.emplace_back(entity.start, entity.end);
    kept = restore_lost_coverage(*pre_merge, merged_spans, std::move(kept), filter, text).entities;
  }

  auto redacted = session.run(text, kept, type_info, custom_fakers);
  if (!redacted) return std::unexpected(std::move(redacted.error()));
  // Normalization runs only when the first language is "en"; an empty langs list returns the
  // redacted text unchanged.
  if (langs.empty() || langs.front() != "en") return redacted;
  std::vector<std::string> originals;
  originals.reserve(session.key().size());
  // Only the originals are passed, in the key's iteration order.
  for (const auto& [replacement, original] : session.key()) originals.push_back(original);
  return normalize_grammar_en(*redacted, originals);
}

}  // namespace vexil::core
