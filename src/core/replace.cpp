// The replace session: reserves what no replacement may equal, gives every
// distinct value one replacement by its type's strategy, records it in the
// key, and splices the replacements into the text.
#include "replace.hpp"

#include <algorithm>
#include <functional>
#include <ranges>
#include <set>
#include <variant>

#include "masks.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

// Bounds of the numeric code range given to every PseudonymGenerator that make_generator builds.
constexpr std::uint32_t CODE_LOW = 1;
constexpr std::uint32_t CODE_HIGH = 99999;
// Pseudonym-shaped tokens of the input are reserved at these digit counts.
constexpr std::size_t MIN_CODE_DIGITS = 5;
constexpr std::size_t MAX_CODE_DIGITS = 10;

// ASCII only: the bytes of a multi-byte UTF-8 character are neither digits nor letters here, so a
// Chinese character before a marker counts as a token boundary.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_alnum(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An integer salt as its two's-complement bits; a byte salt as its first
// eight bytes, big-endian, zero-padded on the right.
std::optional<std::uint64_t> pseudonym_seed(const SaltArg& salt) {
  // A negative integer keeps its bits, so -1 becomes 0xFFFFFFFFFFFFFFFF. Any other SaltArg
  // alternative gives nullopt, which makes every generator of the session draw from os_draw_.
  if (const auto* number = std::get_if<std::int64_t>(&salt)) {
    return static_cast<std::uint64_t>(*number);
  }
  if (const auto* bytes = std::get_if<std::string>(&salt)) {
    std::uint64_t seed = 0;
    for (std::size_t i = 0; i < sizeof seed; ++i) {
      // Bytes past the eighth are ignored and missing ones count as zero, so "ab" gives
      // 0x6162000000000000.
      const auto byte = i < bytes->size() ? static_cast<unsigned char>((*bytes)[i]) : 0U;
      seed = (seed << 8) | byte;
    }
    return seed;
  }
  return std::nullopt;
}

// An unseeded session stays unseeded for every offset. Seeded generators get their own stream per
// offset: +0 for persons, +1 for organizations and type_seed_offset per type.
std::optional<std::uint64_t> offset_seed(std::optional<std::uint64_t> seed, std::uint64_t offset) {
  if (!seed) return std::nullopt;
  return *seed + offset;  // wraps, as unsigned arithmetic does
}

// Character offsets, end exclusive; replacement points into the map that assemble receives, which
// outlives every Splice.
struct Splice {
  std::uint64_t start;
  std::uint64_t end;
  const std::string* replacement;
};

// Splices in descending start order, each on the text the previous left.
std::string splice_one_by_one(std::string_view text, std::span<const Splice> descending) {
  // Code points make character offsets direct indexes. A start past the end is clamped to the end,
  // and an end before the start becomes an insertion at the start. Because splices run from the
  // highest start down, each splice leaves the offsets of the ones still to come valid.
  std::u32string chars = code_points(text);
  for (const Splice& s : descending) {
    const std::size_t start = std::min<std::uint64_t>(s.start, chars.size());
    const std::size_t end = std::clamp<std::uint64_t>(s.end, start, chars.size());
    chars.replace(start, end - start, code_points(*s.replacement));
  }
  return to_utf8(chars);
}

// Splices spans that are ordered, disjoint and inside the text in one pass.
std::string splice_in_one_pass(std::string_view text, std::span<const Splice> ascending) {
  // This needs ascending, disjoint spans that lie inside the text, so s.start - chars never
  // underflows. advance_chars turns each character distance into a byte position counted from the
  // current cursor, so the text is walked once.
  std::string out;
  out.reserve(text.size());
  std::size_t byte = 0;
  std::uint64_t chars = 0;
  for (const Splice& s : ascending) {
    const std::size_t start = advance_chars(text, byte, s.start - chars);
    out += text.substr(byte, start - byte);
    out += *s.replacement;
    byte = advance_chars(text, start, s.end - s.start);
    chars = s.end;
  }
  out += text.substr(byte);
  return out;
}

// The stable sort by descending start keeps entities with equal starts in input order. Only the
// first entity for each (start, end) pair is spliced.
std::string assemble(std::string_view text, std::span<const Entity> entities,
                     const StringMap<std::string>& replaced) {
  std::vector<const Entity*> order;
  order.reserve(entities.size());
  for (const Entity& entity : entities) order.push_back(&entity);
  std::ranges::stable_sort(order, std::greater{}, &Entity::start);

  std::vector<Splice> descending;
  descending.reserve(order.size());
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  for (const Entity* entity : order) {
    if (!seen.emplace(entity->start, entity->end).second) continue;
    const auto it = replaced.find(entity->text);
    // run puts every entity's text into replaced before it calls assemble, so a miss here means
    // the two disagree.
    if (it == replaced.end()) throw InternalFailure("entity.text must have a replacement");
    descending.push_back({entity->start, entity->end, &it->second});
  }

  // Counted in characters because entity offsets are characters.
  const std::uint64_t length = char_count(text);
  bool disjoint = true;
  std::uint64_t previous_end = 0;
  // Read in ascending order, each span must start at or after the previous end, which lets
  // touching spans such as (0,2) and (2,4) pass while (0,3) and (2,4) fail. Each span must also
  // have start <= end and lie within the text. Any failure falls back to the clamping one-by-one
  // splice.
  for (const Splice& s : std::views::reverse(descending)) {
    disjoint = disjoint && previous_end <= s.start && s.start <= s.end && s.end <= length;
    previous_end = s.end;
  }
  if (!disjoint) return splice_one_by_one(text, descending);
  std::ranges::reverse(descending);
  return splice_in_one_pass(text, descending);
}

}  // namespace

// Both sides of every key entry are reserved, so no new replacement can equal an earlier
// replacement or an earlier original. A later entry with the same replacement overwrites the
// earlier one in key_.
ReplaceSession::ReplaceSession(std::span<const std::pair<std::string, std::string>> key,
                               SaltArg salt, ReplaceSettings settings, DrawBelow os_draw)
    : pseudonym_seed_(pseudonym_seed(salt)),
      salt_(std::move(salt)),
      settings_(std::move(settings)),
      os_draw_(std::move(os_draw)) {
  for (const auto& [replacement, original] : key) {
    key_.insert_or_assign(replacement, original);
    reverse_.insert_or_assign(original, replacement);
    reserved_.insert(replacement);
    reserved_.insert(original);
    // A bracketed pseudonym's code must stay taken too: the fresh generators
    // of this session do not load "[...]" entries, and handing the code out
    // again would overwrite the earlier entry's original in the key.
    if (replacement.size() > 2 && replacement.front() == '[' && replacement.back() == ']') {
      // "[P-12345]" reserves "P-12345" as well.
      reserved_.insert(replacement.substr(1, replacement.size() - 2));
    }
  }
}

Result<std::string> ReplaceSession::run(std::string_view text, std::span<const Entity> entities,
                                        const StringMap<TypeInfo>& type_info,
                                        const CustomFakerRegistry* custom_fakers) {
  // A failed call's reservations stay for good; they only make later
  // replacements more careful.
  temporary_.clear();
  // Entity texts and pseudonym-shaped tokens are reserved before any replacement is chosen, so no
  // generator can produce a string that already appears in this text.
  for (const Entity& entity : entities) reserve_temporarily(entity.text);
  reserve_pseudonym_shaped_tokens(text, type_info);

  StringMap<std::string> replaced;  // this call's text -> replacement
  for (const Entity& entity : entities) {
    // Repeated texts share the replacement chosen for their first occurrence.
    if (replaced.contains(entity.text)) continue;
    // Texts replaced by earlier calls or loaded from the key get the same replacement again.
    if (const auto it = reverse_.find(entity.text); it != reverse_.end()) {
      replaced.emplace(entity.text, it->second);
      continue;
    }
    const auto found = type_info.find(entity.type);
    const TypeInfo* info = found == type_info.end() ? nullptr : &found->second;
    std::string_view strategy = info ? std::string_view(info->strategy) : "remove";
    if (strategy == "keep") {
      if (entity.type == "self_reference" && settings_.keep_whitelist.contains(entity.text)) {
        // A whitelisted self reference maps to itself and is never recorded in the key.
        replaced.emplace(entity.text, entity.text);
        continue;
      }
      // Only a type's own info sets strategy to "keep" (an unknown type gets "remove"), so info is
      // non-null here.
      keep_downgraded_ = true;
      strategy = info->default_strategy;
    }
    Result<std::string> chosen = replacement(entity, strategy, info, custom_fakers);
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    // The replacement is recorded before the next entity so later generators see it as reserved.
    record(entity.text, *chosen);
    replaced.emplace(entity.text, std::move(*chosen));
  }
  // Released before assemble, which can throw InternalFailure.
  release_temporary_reservations();
  return assemble(text, entities, replaced);
}

void ReplaceSession::reserve_temporarily(std::string_view s) {
  // Only strings this call newly reserved are listed, so releasing them never drops a reservation
  // made earlier.
  if (reserved_.emplace(s).second) temporary_.emplace_back(s);
}

// Codes such as P-1234567 already in the input: no new pseudonym may equal
// one of them or a leading part of one.
void ReplaceSession::reserve_pseudonym_shaped_tokens(std::string_view text,
                                                     const StringMap<TypeInfo>& type_info) {
  // Every marker ends in '-', so a text without one has nothing to reserve.
  if (text.find('-') == std::string_view::npos) return;
  StringSet prefixes{settings_.person_prefix, settings_.org_prefix};
  if (settings_.unified_prefix) prefixes.insert(*settings_.unified_prefix);
  for (const auto& [type, info] : type_info) prefixes.insert(info.prefix);
  // An empty prefix would make the bare "-" a marker.
  prefixes.erase("");

  for (const std::string& prefix : prefixes) {
    const std::string marker = prefix + "-";
    std::size_t pos = text.find(marker);
    while (pos != std::string_view::npos) {
      std::size_t next = pos + 1;
      // The byte before the marker must not be an ASCII letter or digit, so "XP-12345" is not a
      // "P" code.
      if (pos == 0 || !is_ascii_alnum(text[pos - 1])) {
        const std::size_t digits = pos + marker.size();
        std::size_t run_end = digits;
        while (run_end < text.size() && is_ascii_digit(text[run_end])) ++run_end;
        const std::size_t run = run_end - digits;
        // A shorter run reserves nothing, and scanning resumes one byte after the marker start.
        if (run >= MIN_CODE_DIGITS) {
          // "P-1234567" (seven digits) reserves "P-12345", "P-123456" and "P-1234567".
          for (std::size_t i = MIN_CODE_DIGITS; i <= std::min(run, MAX_CODE_DIGITS); ++i) {
            reserve_temporarily(text.substr(pos, marker.size() + i));
          }
          next = run_end;
        }
      }
      pos = text.find(marker, next);
    }
  }
}

// Strategy names are compared in order; an unrecognised name yields "[REDACTED]". Only the mask,
// name_mask, landline_mask and category labels ask admit to record collisions.
Result<std::string> ReplaceSession::replacement(const Entity& entity, std::string_view strategy,
                                                const TypeInfo* info,
                                                const CustomFakerRegistry* custom_fakers) {
  const std::string_view value = entity.text;
  if (strategy == "pseudonym") return pseudonym(entity, info);
  if (strategy == "realistic") return realistic(entity, info, custom_fakers);
  if (strategy == "mask") {
    return admit(mask(value, entity.type, info->visible_prefix.value_or(0),
                      info->visible_suffix.value_or(0)),
                 entity, true);
  }
  if (strategy == "name_mask") return admit(mask_name(value), entity, true);
  if (strategy == "landline_mask") return admit(mask_landline(value), entity, true);
  if (strategy == "category") {
    const std::string label = !info         ? "[" + entity.type + "]"
                              : info->label ? *info->label
                                            : info->default_category_label;
    return admit(label, entity, true);
  }
  if (strategy == "remove") {
    // A type with a fixed replacement uses it; otherwise it gets a code from its own per-type
    // generator.
    if (info && info->replacement) return admit(*info->replacement, entity, false);
    return per_type_pseudonym(entity, info);
  }
  if (strategy == "remove_bracketed") {
    auto code = per_type_pseudonym(entity, info);
    if (!code) return code;
    // The constructor of a later session reserves the code inside the brackets again.
    return "[" + *code + "]";
  }
  return admit("[REDACTED]", entity, false);
}

Result<std::string> ReplaceSession::admit(std::string_view label, const Entity& entity,
                                          bool record_collisions) {
  // Passes reserved_ and temporary_ to admit_label, plus mask_collisions_ only when collisions are
  // to be recorded.
  const LabelLedger ledger{reserved_, temporary_, record_collisions ? &mask_collisions_ : nullptr};
  return admit_label(label, entity.type, entity.text, ledger);
}

// Organizations use the organization generator; every other type shares the person generator.
Result<std::string> ReplaceSession::pseudonym(const Entity& entity, const TypeInfo* info) {
  const bool organization = entity.type == "organization";
  if (info && info->prefix_overridden) {
    // The overriding prefix stays in use, also for later types, until
    // another override replaces it.
    (organization ? organization_ : person_) =
        make_generator(info->prefix, offset_seed(pseudonym_seed_, organization ? 1 : 0));
  }
  PseudonymGenerator& generator = organization ? organization_generator() : person_generator();
  return generator.get(entity.text, reserved_);
}

Result<std::string> ReplaceSession::realistic(const Entity& entity, const TypeInfo* info,
                                              const CustomFakerRegistry* custom_fakers) {
  Faker faker;
  // A built-in faker name takes precedence over a custom faker; a type with neither falls back to
  // a pseudonym.
  if (info && info->faker_name) {
    auto builtin = builtin_faker(*info->faker_name);
    if (!builtin) {
      return fail("realistic strategy: unknown faker '" + *info->faker_name + "' for type '" +
                  entity.type + "'");
    }
    faker = std::move(*builtin);
  } else if (info && info->custom_faker) {
    if (!custom_fakers) {
      return fail("realistic strategy: custom faker for '" + entity.type +
                  "' but no FakerFactory provided");
    }
    // Captures entity by reference; faker is called only inside generate_unique_fake below, while
    // entity is still alive.
    faker = [custom_fakers, &entity](std::string_view value, ShakeRng& rng) {
      return custom_fakers->fake(entity.type, value, rng);
    };
  } else {
    return fallback_pseudonym(entity, info);
  }

  // The salt is resolved once per session and cached for every later realistic replacement.
  if (!resolved_salt_) {
    auto salt = resolve_salt(salt_);
    if (!salt) return std::unexpected(std::move(salt.error()));
    resolved_salt_ = std::move(*salt);
  }
  // A failing faker fails the call; ten rejected fakes only mean a pseudonym.
  bool faker_failed = false;
  const Faker watched = [&](std::string_view value, ShakeRng& rng) {
    Result<Fake> fake = faker(value, rng);
    // Overwritten on each attempt, so the flag reflects the last faker call.
    faker_failed = !fake;
    return fake;
  };
  Result<Fake> fake =
      generate_unique_fake(watched, entity.text, entity.type, *resolved_salt_, reserved_);
  if (!fake) {
    if (faker_failed) return std::unexpected(std::move(fake.error()));
    return fallback_pseudonym(entity, info);
  }
  // Aliases are stored under the fake text, replacing any list an earlier fake with the same text
  // left.
  if (!fake->aliases.empty()) aliases_.insert_or_assign(fake->text, std::move(fake->aliases));
  return std::move(fake->text);
}

Result<std::string> ReplaceSession::fallback_pseudonym(const Entity& entity, const TypeInfo* info) {
  // Organizations fall back to the shared organization generator, other types to their per-type
  // generator.
  if (entity.type == "organization") return organization_generator().get(entity.text, reserved_);
  return per_type_pseudonym(entity, info);
}

Result<std::string> ReplaceSession::per_type_pseudonym(const Entity& entity, const TypeInfo* info) {
  auto it = per_type_.find(entity.type);
  if (it == per_type_.end()) {
    // Prefix precedence: the unified prefix, then the type's prefix, then the empty string when
    // the type has no info.
    std::string prefix = settings_.unified_prefix ? *settings_.unified_prefix
                         : info                   ? info->prefix
                                                  : std::string();
    auto seed = offset_seed(pseudonym_seed_, type_seed_offset(entity.type));
    it = per_type_.emplace(entity.type, make_generator(std::move(prefix), seed)).first;
  }
  return it->second.get(entity.text, reserved_);
}

PseudonymGenerator ReplaceSession::make_generator(std::string prefix,
                                                  std::optional<std::uint64_t> seed) const {
  // A seed gives a reproducible Mt19937 stream; without one, codes come from os_draw_.
  CodeSource source = seed ? CodeSource(std::in_place_type<Mt19937>, *seed) : CodeSource(os_draw_);
  PseudonymGenerator generator(std::move(prefix), CODE_LOW, CODE_HIGH, std::move(source));
  // Every key entry is passed to the new generator, this session's recorded ones included.
  for (const auto& [replacement, original] : key_) generator.load_key_entry(replacement, original);
  return generator;
}

// Built on first use; the organization generator uses seed + 1 so the two seeded streams differ.
PseudonymGenerator& ReplaceSession::person_generator() {
  if (!person_) {
    person_ =
        make_generator(settings_.unified_prefix.value_or(settings_.person_prefix), pseudonym_seed_);
  }
  return *person_;
}

PseudonymGenerator& ReplaceSession::organization_generator() {
  if (!organization_) {
    organization_ = make_generator(settings_.unified_prefix.value_or(settings_.org_prefix),
                                   offset_seed(pseudonym_seed_, 1));
  }
  return *organization_;
}

void ReplaceSession::record(const std::string& original, const std::string& replacement) {
  // Both directions are updated and the replacement is reserved for the rest of the session.
  reverse_.insert_or_assign(original, replacement);
  reserved_.insert(replacement);
  key_.insert_or_assign(replacement, original);
}

// Originals that were replaced stay reserved, and so does anything that
// stands in the key; the rest was reserved for this call only.
void ReplaceSession::release_temporary_reservations() {
  for (const std::string& s : temporary_) {
    // An entity text that was replaced stays in reverse_, so it remains reserved for later calls
    // of the session.
    if (!reverse_.contains(s) && !key_.contains(s)) reserved_.erase(s);
  }
  temporary_.clear();
}

}  // namespace vexil::core
