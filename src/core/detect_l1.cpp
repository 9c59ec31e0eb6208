/*
 * Runs the fast detection of one text. The input is normalized, then scanned with a pattern plan
 * that is cached per language list, and the candidate views add further detections; hints and a
 * person threshold are derived from that. Person names are then found in a second rendering, and
 * for Chinese the attribute detectors run as well. Input moves every entity found in a rendering
 * back to input character offsets through that rendering's offset map and re-cuts its text from
 * the input. Only near misses keep scanned offsets. Cancellation is checked inside scan_plan and
 * by poll between stages, and any failure returns nothing partial.
 */
#include "detect_l1.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

#include "evidence_detector.hpp"
#include "fanout.hpp"
#include "normalize.hpp"
#include "occupation.hpp"
#include "person_en.hpp"
#include "person_zh.hpp"
#include "regions.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

// The tables whose language-neutral entries join every scan, in scan order.
constexpr std::string_view TABLE_CODES[] = {"zh", "en", "ja", "ko", "de", "uk", "in", "br"};

// Exact, case-sensitive membership by linear search; the lists are short.
bool requested(std::span<const std::string> langs, std::string_view code) {
  for (const std::string& lang : langs) {
    if (lang == code) return true;
  }
  return false;
}

// Language lists whose plan is kept; past that the cache starts over.
constexpr std::size_t MAX_CACHED_PLANS = 32;

// The `shared` table, each requested table in the given order, then the
// language-neutral entries of every table not requested.
Plan build_l1_plan(std::span<const std::string> langs) {
  // Example: langs {"en"} gives all of `shared`, all of `en`, then only the language-neutral
  // entries of zh, ja, ko, de, uk, in and br.
  Plan plan;
  auto append = [&plan](std::string_view code, bool neutral_only) {
    const Plan* entries = table_plan(code);
    // A code with no plan adds nothing, which is how unknown `langs` codes are ignored.
    if (!entries) return;
    const PatternTable& table = *pattern_table(code);
    for (std::size_t i = 0; i < entries->size(); ++i) {
      // The plan's entries are taken to line up with the table's rows, so row i's flag filters
      // entry i.
      if (!neutral_only || table[i].language_neutral) plan.push_back((*entries)[i]);
    }
  };
  append("shared", false);
  for (const std::string& code : langs) {
    // `shared` was already added in full, so listing it again would duplicate its entries.
    if (code != "shared") append(code, false);
  }
  for (const std::string_view code : TABLE_CODES) {
    if (!requested(langs, code)) append(code, true);
  }
  return plan;
}

// The plan of `langs`, built once per language list: the built-in tables and
// their plans never change within a process, so neither does it.
std::shared_ptr<const Plan> l1_plan(std::span<const std::string> langs) {
  static std::mutex mutex;
  // Keyed by the whole list in its given order, so {"zh","en"} and {"en","zh"} are cached
  // separately; std::less<> allows transparent lookup.
  static std::map<std::vector<std::string>, std::shared_ptr<const Plan>, std::less<>> plans;
  std::vector<std::string> key(langs.begin(), langs.end());
  {
    const std::lock_guard lock(mutex);
    if (const auto found = plans.find(key); found != plans.end()) return found->second;
  }
  // Built outside the lock so that other callers are not held up. Two threads may build the same
  // list at once; both plans are equal, and insert_or_assign keeps the later one.
  auto plan = std::make_shared<const Plan>(build_l1_plan(langs));
  const std::lock_guard lock(mutex);
  // No eviction order is kept: once 32 lists are cached, everything is dropped and caching starts
  // over.
  if (plans.size() >= MAX_CACHED_PLANS) plans.clear();
  plans.insert_or_assign(std::move(key), plan);
  return plan;
}

using OffsetMap = std::optional<std::span<const std::uint64_t>>;

OffsetMap map_of(const std::optional<NormalizedText>& normalized) {
  // No rendering means the raw text was scanned, so its offsets already are input offsets.
  if (!normalized) return std::nullopt;
  return std::span<const std::uint64_t>(normalized->offset_map);
}

// The input text, for moving entities found in a rendering of it back to its
// own offsets and characters.
class Input {
 public:
  // The ByteIndex turns character offsets into byte offsets for slice, and length is counted in
  // characters.
  explicit Input(std::string_view text) : text_(text), bytes_(text), length_(char_count(text)) {}

  std::uint64_t length() const { return length_; }

  // The characters [start, end) (empty when the span is inverted).
  std::string slice(std::uint64_t start, std::uint64_t end) {
    if (end <= start) return {};
    const std::size_t from = bytes_.to_byte(start);
    return std::string(text_.substr(from, bytes_.to_byte(end) - from));
  }

  // `entity` moved from a rendering with offset map `map` to input offsets,
  // its text re-cut from the input.
  Entity moved(Entity entity, OffsetMap map) {
    // Without a map the entity already carries input offsets and its text is already the input's.
    if (!map) return entity;
    const auto [start, end] = map_span_to_original({entity.start, entity.end}, map, length_);
    entity.start = start;
    entity.end = end;
    entity.text = slice(start, end);
    return entity;
  }

 private:
  std::string_view text_;
  ByteIndex bytes_;
  std::uint64_t length_;
};

Result<void> poll(const CancelFlag* cancel) {
  if (cancel && cancel->is_set())
    return std::unexpected(Error{ErrorKind::Cancelled, CANCELLED_MESSAGE});
  return {};
}

// Runs the pattern set over every candidate view and appends to `layer1`
// each accepted detection not already listed (same type and input span).
Result<void> add_view_detections(std::u32string_view scanned, OffsetMap scanned_map,
                                 const Plan& plan, Input& input, std::vector<Entity>& layer1,
                                 const CancelFlag* cancel) {
  const std::vector<CandidateView> views = candidate_views(scanned, scanned_map);
  if (views.empty()) return {};
  // Seeded with the existing layer-1 entities, so a view finding the same type and input span adds
  // nothing; the set also suppresses repeats between views.
  std::set<std::tuple<std::string, std::uint64_t, std::uint64_t>> seen;
  for (const Entity& entity : layer1) seen.emplace(entity.type, entity.start, entity.end);
  std::size_t added = 0;
  for (const CandidateView& view : views) {
    auto found = scan_plan(view.text, plan, cancel);
    if (!found) return std::unexpected(std::move(found.error()));
    // A view with its own index map is mapped through that; otherwise its offsets are taken as the
    // scanned text's.
    const OffsetMap map = view.index_map ? OffsetMap(*view.index_map) : scanned_map;
    for (Entity& match : *found) {
      // Only full-confidence matches count here; views contribute no near misses.
      if (match.confidence < 1.0) continue;
      const auto [start, end] = map_span_to_original({match.start, match.end}, map, input.length());
      if (!seen.emplace(match.type, start, end).second) continue;
      match.start = start;
      match.end = end;
      match.text = input.slice(start, end);
      layer1.push_back(std::move(match));
      ++added;
    }
  }
  const char* trace = std::getenv("VEXIL_FANOUT_TRACE");
  // Only reported when something was added and the variable holds valid UTF-8.
  if (added > 0 && trace && is_valid_utf8(trace)) {
    std::fprintf(stderr, "vexil-redact: fan-out added %zu detection(s) from candidate views\n",
                 added);
  }
  return {};
}

// Layer 0 is treated as unset and becomes 1; any other layer is kept.
void set_layer_one(std::vector<Entity>& entities) {
  for (Entity& entity : entities) {
    if (entity.layer == 0) entity.layer = 1;
  }
}

}  // namespace

Result<L1Detection> detect_l1(std::string_view text, std::span<const std::string> langs,
                              std::span<const std::string> known_names, const CancelFlag* cancel) {
  // The size check comes before any normalization or scanning work.
  if (auto size = check_input_size(text); !size) return std::unexpected(std::move(size.error()));
  L1Detection out;
  Input input(text);
  const bool zh = requested(langs, "zh");
  const bool en = requested(langs, "en");
  // Person detection runs when names are supplied or when zh or en is requested.
  const bool persons_wanted = !known_names.empty() || zh || en;

  // Both renderings from one cleaning pass when the person detectors will
  // need the second.
  Renderings renderings;
  if (persons_wanted) {
    // One cleaning pass yields both the scan and the person renderings; otherwise only the scan
    // rendering is made.
    renderings = normalize_renderings(text);
  } else {
    renderings.scan = normalize(text, true);
  }
  const std::optional<NormalizedText>& scan_rendering = renderings.scan;
  const std::string_view scanned = scan_rendering ? std::string_view(scan_rendering->text) : text;
  const OffsetMap scanned_map = map_of(scan_rendering);
  // Holding the shared_ptr keeps the plan alive even if another thread clears the cache meanwhile.
  const std::shared_ptr<const Plan> plan_owner = l1_plan(langs);
  const Plan& plan = *plan_owner;
  auto matches = scan_plan(scanned, plan, cancel);
  if (!matches) return std::unexpected(std::move(matches.error()));
  std::vector<Entity> accepted;
  // Confidence 1.0 is accepted; anything lower becomes a near miss and stays in scanned offsets.
  for (Entity& match : *matches) {
    (match.confidence >= 1.0 ? accepted : out.near_misses).push_back(std::move(match));
  }
  // `accepted` keeps scanned offsets, because it is passed as evidence to the person and attribute
  // detectors; layer1 gets moved copies.
  for (const Entity& match : accepted) out.layer1.push_back(input.moved(match, scanned_map));
  if (auto added =
          add_view_detections(code_points(scanned), scanned_map, plan, input, out.layer1, cancel);
      !added) {
    return std::unexpected(std::move(added.error()));
  }
  set_layer_one(out.layer1);
  // The hints see the input text, the layer-1 entities in input offsets and the near misses; the
  // person threshold is taken from them.
  out.hints = produce_hints_l1(out.layer1, text, out.near_misses);
  const double threshold = get_person_threshold(out.hints);

  // Without person work the hints and layer 1 are the whole result.
  if (!persons_wanted) return out;
  if (auto polled = poll(cancel); !polled) return std::unexpected(std::move(polled.error()));
  const std::optional<NormalizedText>& person_rendering = renderings.person;
  const std::string_view person_text =
      person_rendering ? std::string_view(person_rendering->text) : text;
  const OffsetMap person_map = map_of(person_rendering);
  std::vector<std::string> names;
  names.reserve(known_names.size());
  for (const std::string& name : known_names) {
    // Names are normalized like the person rendering so that they compare with it; a name that
    // normalize returns nothing for is kept as given.
    std::optional<NormalizedText> normalized = normalize(name, false);
    names.push_back(normalized ? std::move(normalized->text) : name);
  }
  std::vector<Entity> persons;
  // With neither zh nor en requested, only the supplied names are looked for.
  if (!zh && !en) persons = find_known_names(person_text, names);
  if (zh) {
    // The zh result is assigned and the en result is appended, so with both languages the person
    // list holds Chinese names first.
    persons = detect_person_names_zh(person_text, accepted, names, threshold);
    if (auto polled = poll(cancel); !polled) return std::unexpected(std::move(polled.error()));
  }
  if (en) {
    std::vector<Entity> english = detect_person_names_en(person_text, accepted, names, threshold);
    persons.insert(persons.end(), std::make_move_iterator(english.begin()),
                   std::make_move_iterator(english.end()));
  }
  set_layer_one(persons);
  for (Entity& person : persons) out.person.push_back(input.moved(std::move(person), person_map));
  // The attribute detectors are Chinese-only.
  if (!zh) return out;

  // The attribute detectors, each after a poll, over the person rendering.
  const std::u32string person_chars = code_points(person_text);
  // Each detector is preceded by a poll; its entities are forced to layer 1 and moved through the
  // person rendering's map into `part`.
  const auto attributes = [&](auto detector, std::vector<Entity>& part) -> Result<void> {
    if (auto polled = poll(cancel); !polled) return std::unexpected(std::move(polled.error()));
    for (Entity& entity : detector(person_chars, accepted)) {
      entity.layer = 1;
      part.push_back(input.moved(std::move(entity), person_map));
    }
    return {};
  };
  // Adapts framework to the two-argument detector shape, with zh fixed to true.
  const auto chinese_framework = [](std::u32string_view chars, std::span<const Entity> evidence) {
    return framework(chars, evidence, true);
  };
  // Runs in a fixed order, regions then occupation then framework; the first failure stops the
  // rest.
  if (auto found = attributes(regions, out.regions); !found) return std::unexpected(found.error());
  if (auto found = attributes(occupation, out.job_titles); !found) {
    return std::unexpected(found.error());
  }
  if (auto found = attributes(chinese_framework, out.framework); !found) {
    return std::unexpected(found.error());
  }
  return out;
}

}  // namespace vexil::core
