// Python face of entity merging and coverage restoration. These calls are
// short sweeps over entities already in memory, so the lock stays held.
#include "merger.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../core/coverage.hpp"
#include "../core/merger.hpp"
#include "types.hpp"

namespace vexil::py {

namespace {

constexpr Declaration MERGE =
    declare("merge_entities(entities: Sequence[PatternMatch]) -> list[PatternMatch]",
            "Merge overlapping entities: longer spans win, then higher confidence.\n\n"
            "Returns a new non-overlapping list in sweep order (by start, longer\n"
            "first, each entity compared with the last one kept).");

Ref merge_entities(const Args<MERGE>& args) {
  // The second core argument is left default-constructed ({}), while merge_entities_with_text
  // hands the core the text; the entities go in as a temporary.
  return entity_list(core::merge_entities(args.take<"entities">(as_entities), {}));
}

constexpr Declaration MERGE_WITH_TEXT = declare(
    "merge_entities_with_text(entities: Sequence[PatternMatch], text: str) -> list[PatternMatch]",
    "Merge overlapping entities with self-reference and person-layer priority.\n\n"
    "A losing entity is cut down to the non-blank part of `text` that the\n"
    "winner leaves uncovered instead of being dropped. The result is sorted by\n"
    "start when a `self_reference` entity is present, else in sweep order.");

Ref merge_entities_with_text(const Args<MERGE_WITH_TEXT>& args) {
  // Taken by value so the vector can be moved into the core merge; text stays a view into the
  // argument, read while the lock is held.
  auto entities = args.take<"entities">(as_entities);
  const std::string_view text = args.take<"text">(as_text);
  return entity_list(core::merge_entities_with_text(std::move(entities), text));
}

constexpr Declaration RESTORE = declare(
    "restore_lost_coverage(pre_merge: Sequence[PatternMatch], "
    "merged_spans: Sequence[tuple[int, int]], filtered: Sequence[PatternMatch], "
    "types: set[str] | frozenset[str] | None, types_exclude: set[str] | frozenset[str] | None, "
    "drop_self_reference: bool, text: str) -> tuple[list[PatternMatch], list[str]]",
    "Re-admit detections absorbed by merging whose absorber was filtered out.\n\n"
    "Returns (entities, restored_types): `filtered` merged with every pre-merge\n"
    "entity that passes the type filter, lies inside a merged span and inside\n"
    "no kept entity; restored_types lists their type names sorted, once each.");

// Reads the seven arguments in signature order and builds a TypeFilter from types, types_exclude
// and drop_self_reference. It then passes pre_merge and merged_spans by reference and filtered by
// move to the core, which returns entities and restored type names together.
Ref restore_lost_coverage(const Args<RESTORE>& args) {
  const auto pre_merge = args.take<"pre_merge">(as_entities);
  const auto merged_spans = args.take<"merged_spans">(as_spans);
  // Moved into the core below, which merges the restored entities into it.
  auto filtered = args.take<"filtered">(as_entities);
  core::TypeFilter filter;
  filter.types = args.take<"types">(as_str_set);
  filter.types_exclude = args.take<"types_exclude">(as_str_set);
  filter.drop_self_reference = args.take<"drop_self_reference">(as_bool);
  const std::string_view text = args.take<"text">(as_text);
  auto restored =
      core::restore_lost_coverage(pre_merge, merged_spans, std::move(filtered), filter, text);
  // Builds the 2-tuple: the merged entities as PatternMatch objects and the restored type names as
  // str, in the core's order.
  return tuple_of(entity_list(restored.entities), str_list(restored.restored_types));
}

}  // namespace

constinit const Function MERGE_ENTITIES = define<MERGE, merge_entities>();
constinit const Function MERGE_ENTITIES_WITH_TEXT =
    define<MERGE_WITH_TEXT, merge_entities_with_text>();
constinit const Function RESTORE_LOST_COVERAGE = define<RESTORE, restore_lost_coverage>();

}  // namespace vexil::py
