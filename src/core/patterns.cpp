// Pattern engine: built-in tables and their plans, the compiled-pattern
// cache, the match loop with validators, and the context test that demotes
// version numbers and arithmetic operands.
#include "patterns.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

#include "data.hpp"
#include "string_set.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

constexpr std::size_t CONTEXT_WINDOW = 45;  // bytes on each side of a match
// The literal pass over a text costs about as much as a few searches of
// cheap patterns: a scan with fewer filtered patterns searches them all.
constexpr std::size_t PREFILTER_MIN_PATTERNS = 4;
constexpr std::array<const char*, 9> TABLE_CODES = {"shared", "zh", "en", "ja", "ko",
                                                    "de",     "uk", "in", "br"};

PatternSpec read_pattern(const nlohmann::json& entry) {
  auto optional_string = [&](const char* key) -> std::optional<std::string> {
    if (!entry.contains(key)) return std::nullopt;
    return entry.at(key).get<std::string>();
  };
  PatternSpec spec;
  spec.type = entry.at("type_").get<std::string>();
  spec.pattern = entry.at("pattern").get<std::string>();
  spec.group = optional_string("group");
  spec.validator = optional_string("validator");
  spec.check_context = entry.value("check_context", false);
  spec.label = entry.at("label").get<std::string>();
  spec.description = entry.at("description").get<std::string>();
  spec.language_neutral = entry.value("language_neutral", false);
  spec.scan_pattern = optional_string("scan_pattern");
  return spec;
}

// What the engine compiles for each built-in pattern text: its scan form, or
// the text itself. Built-in texts run unmetered, whoever passes them.
const StringMap<std::string>& builtin_scan_forms() {
  static const auto forms = [] {
    StringMap<std::string> out;
    for (const auto& [code, table] : pattern_tables()) {
      for (const PatternSpec& spec : table) {
        const std::string& form = spec.scan_pattern.value_or(spec.pattern);
        auto [it, inserted] = out.emplace(spec.pattern, form);
        if (!inserted && it->second != form) {
          throw InternalFailure(code + ": one pattern text with two scan forms");
        }
      }
    }
    return out;
  }();
  return forms;
}

// A compiled pattern source and, for a table pattern, its literal filter.
struct Compiled {
  std::shared_ptr<const Regex> regex;
  const LiteralFilter* filter = nullptr;
};

// Every distinct pattern source is compiled once per process. Failed
// compilations are not kept, so each call reports them again.
Result<Compiled> cached_regex(const std::string& source) {
  static std::mutex mutex;
  static StringMap<Compiled> cache;
  {
    std::lock_guard lock(mutex);
    if (auto it = cache.find(source); it != cache.end()) return it->second;
  }
  const auto& forms = builtin_scan_forms();
  const auto builtin = forms.find(source);
  Compiled out;
  Result<std::shared_ptr<const Regex>> compiled;
  if (builtin != forms.end()) {
    out.filter = literal_filter(source);
    compiled = Regex::compile(builtin->second, PATTERN_STEP_LIMIT, /*metered=*/false,
                              /*windowed=*/out.filter && out.filter->windowed);
  } else {
    compiled = Regex::compile(source, PATTERN_STEP_LIMIT, /*metered=*/true);
  }
  if (!compiled) return fail("Invalid regex: " + compiled.error().message);
  out.regex = std::move(*compiled);
  std::lock_guard lock(mutex);
  cache.insert_or_assign(source, out);
  return out;
}

const Regex& context_before() {
  static const auto re = Regex::fixed(
      "patterns", "CONTEXT_BEFORE",
      R"((?i)(?:(?:^|[^A-Za-z0-9])(?:version|ver|v\.|order\s*#|product\s*code|serial\s*#|isbn|sku|calculate)|计算|订单号|编号|版本|序列号)\s*$)");
  return *re;
}

const Regex& context_after() {
  static const auto re = Regex::fixed("patterns", "CONTEXT_AFTER", R"(^\s*[/\*\+\-=%\^]\s*(\d))");
  return *re;
}

// The context test of one pattern's matches; keeps its scratch state across
// matches so that each test costs only its three short searches.
class ContextTest {
 public:
  // A metered continuation spends the scan's own work; an unmetered one
  // keeps its run memo apart, since its matches are never taken, and starts
  // each search with an empty memo, since each is a single anchored attempt
  // at a position of its own.
  ContextTest(const Regex& pattern, ScanState& scan)
      : before_(context_before()),
        after_(context_after()),
        continuation_(pattern, pattern.metered() ? &scan : &own_scan_) {}

  // False when the match at byte span [start, end) reads as a version or
  // order number (keyword just before) or as an operand of a calculation
  // (operator and a digit just after, unless the same pattern matches right
  // at that digit, as in a list of two values joined by a slash).
  Result<bool> allows(std::string_view text, ByteSpan span) {
    std::size_t before_start =
        floor_boundary(text, span.start > CONTEXT_WINDOW ? span.start - CONTEXT_WINDOW : 0);
    auto keyword = before_.search(text.substr(before_start, span.start - before_start), 0);
    if (!keyword || *keyword) return false;

    std::size_t after_end = ceil_boundary(text, std::min(text.size(), span.end + CONTEXT_WINDOW));
    auto operator_found = after_.search(text.substr(span.end, after_end - span.end), 0);
    if (!operator_found || !*operator_found) return true;

    std::size_t digit = span.end + after_.span(1).start;
    own_scan_ = ScanState{};
    auto same_kind = continuation_.search(text, digit, /*anchored=*/true);
    // Running out of work stops the scan rather than passing for "no
    // continuation".
    if (!same_kind && same_kind.error().message == WORK_LIMIT_MESSAGE) {
      return std::unexpected(same_kind.error());
    }
    return same_kind && *same_kind;
  }

 private:
  ScanState own_scan_;
  Matcher before_;
  Matcher after_;
  Matcher continuation_;
};

struct RawMatch {
  std::string_view type;
  ByteSpan span;
  double confidence;
};

std::unexpected<Error> aborted(const Error& error) {
  return fail("pattern scan aborted (backtrack/overflow): " + error.message);
}

// Appends every match of one plan entry, in text order. With `windows`
// (sorted, disjoint, inclusive ranges that hold every match start) each
// search only tries the starts of one window: the leftmost match from a
// position is the leftmost one of the first window that has one.
Result<void> scan_entry(std::string_view text, const PlanEntry& entry,
                        const std::vector<ByteSpan>* windows, std::vector<RawMatch>& out) {
  ScanState scan;
  Matcher matcher(*entry.regex, &scan);
  std::optional<ContextTest> context;
  if (entry.check_context) context.emplace(*entry.regex, scan);
  std::size_t position = 0;
  std::size_t window = 0;
  while (true) {
    std::size_t from = position;
    std::size_t start_limit = Matcher::NO_START_LIMIT;
    if (windows) {
      while (window < windows->size() && (*windows)[window].end < position) ++window;
      if (window == windows->size()) return {};
      from = std::max(position, (*windows)[window].start);
      start_limit = (*windows)[window].end;
    }
    auto found = matcher.search(text, from, /*anchored=*/false, start_limit);
    if (!found) return aborted(found.error());
    if (!*found && windows) {
      ++window;
      continue;
    }
    if (!*found) return {};
    const ByteSpan whole = matcher.span(0);
    const ByteSpan span =
        entry.group > 0 && matcher.took_part(entry.group) ? matcher.span(entry.group) : whole;
    // A validator's verdict is final; only unvalidated matches get the
    // context test.
    double confidence = 1.0;
    if (entry.validator) {
      if (!entry.validator(text.substr(span.start, span.end - span.start))) {
        confidence = LOW_CONFIDENCE;
      }
    } else if (context) {
      auto allowed = context->allows(text, span);
      if (!allowed) return aborted(allowed.error());
      if (!*allowed) confidence = LOW_CONFIDENCE;
    }
    out.push_back(RawMatch{entry.type, span, confidence});
    if (whole.end > whole.start) {
      position = whole.end;
    } else if (whole.start < text.size()) {
      position = whole.start + utf8_length(static_cast<unsigned char>(text[whole.start]));
    } else {
      return {};
    }
  }
}

// Sorts the matches of all patterns by start and turns them into entities.
std::vector<Entity> to_entities(std::string_view text, std::vector<RawMatch>& raw) {
  // Byte order equals character order, so sorting first lets one cursor
  // convert all offsets in a single forward sweep.
  std::stable_sort(raw.begin(), raw.end(), [](const RawMatch& a, const RawMatch& b) {
    return a.span.start < b.span.start;
  });
  CharCursor cursor(text);
  std::vector<Entity> entities;
  entities.reserve(raw.size());
  for (const RawMatch& m : raw) {
    Entity entity;
    entity.text.assign(text.substr(m.span.start, m.span.end - m.span.start));
    entity.type = m.type;
    entity.start = cursor.to_char(m.span.start);
    entity.end = cursor.to_char(m.span.end);
    entity.confidence = m.confidence;
    entities.push_back(std::move(entity));
  }
  return entities;
}

// The scan shared by both entry points: `entry_at(i)` yields the plan entry
// of pattern i, compiling it if need be, and `filter_at(i)` its literal
// filter (nullptr for none) without compiling anything. The literal pass
// runs once, when the first filtered pattern comes up, if enough follow.
template <class EntryAt, class FilterAt>
Result<std::vector<Entity>> scan(std::string_view text, std::size_t count, EntryAt entry_at,
                                 FilterAt filter_at, const CancelFlag* cancel, bool prefilter) {
  if (auto size = check_input_size(text); !size) return std::unexpected(size.error());
  if (text.empty() || count == 0) return std::vector<Entity>{};
  std::vector<RawMatch> raw;
  std::optional<Candidates> candidates;
  for (std::size_t i = 0; i < count; ++i) {
    if (cancel && cancel->is_set()) {
      return std::unexpected(Error{ErrorKind::Cancelled, CANCELLED_MESSAGE});
    }
    const LiteralFilter* filter = prefilter ? filter_at(i) : nullptr;
    if (filter && !candidates) {
      std::vector<const LiteralFilter*> wanted;
      for (std::size_t j = i; j < count; ++j) {
        if (const LiteralFilter* later = filter_at(j)) wanted.push_back(later);
      }
      if (wanted.size() < PREFILTER_MIN_PATTERNS) {
        prefilter = false;
        filter = nullptr;
      } else {
        candidates.emplace(text, wanted);
      }
    }
    if (filter && !candidates->possible(*filter)) continue;
    Result<PlanEntry> entry = entry_at(i);
    if (!entry) return std::unexpected(entry.error());
    const std::vector<ByteSpan>* windows = filter ? candidates->start_windows(*filter) : nullptr;
    if (auto scanned = scan_entry(text, *entry, windows, raw); !scanned) {
      return std::unexpected(scanned.error());
    }
  }
  return to_entities(text, raw);
}

}  // namespace

const std::vector<std::pair<std::string, PatternTable>>& pattern_tables() {
  static const auto tables = [] {
    std::vector<std::pair<std::string, PatternTable>> out;
    for (const char* code : TABLE_CODES) {
      const std::string stem = std::string("patterns/") + code;
      out.emplace_back(code, read_document(stem, [](const nlohmann::json& doc) {
                         PatternTable table;
                         for (const auto& entry : doc) table.push_back(read_pattern(entry));
                         return table;
                       }));
    }
    return out;
  }();
  return tables;
}

const PatternTable* pattern_table(std::string_view code) {
  for (const auto& [name, table] : pattern_tables()) {
    if (name == code) return &table;
  }
  return nullptr;
}

Result<PlanEntry> plan_entry(const PatternSpec& spec) {
  auto regex = cached_regex(spec.pattern);
  if (!regex) return std::unexpected(regex.error());
  PlanEntry entry;
  entry.type = spec.type;
  entry.group = spec.group ? regex->regex->group_number(*spec.group) : -1;
  entry.validator = spec.validator ? lookup_validator(*spec.validator) : nullptr;
  entry.check_context = spec.check_context;
  entry.regex = std::move(regex->regex);
  entry.filter = regex->filter;
  return entry;
}

const Plan* table_plan(std::string_view code) {
  static const auto plans = [] {
    std::vector<std::pair<std::string_view, Plan>> out;
    for (const auto& [name, table] : pattern_tables()) {
      Plan plan;
      for (std::size_t i = 0; i < table.size(); ++i) {
        auto entry = plan_entry(table[i]);
        if (!entry) {
          throw InternalFailure(name + ": pattern " + std::to_string(i) + " " +
                                entry.error().message);
        }
        plan.push_back(std::move(*entry));
      }
      out.emplace_back(name, std::move(plan));
    }
    return out;
  }();
  for (const auto& [name, plan] : plans) {
    if (name == code) return &plan;
  }
  return nullptr;
}

Result<std::vector<Entity>> scan_patterns(std::string_view text,
                                          std::span<const PatternSpec> patterns,
                                          const CancelFlag* cancel, bool prefilter) {
  // A caller's pattern is a table pattern when its text is one.
  return scan(
      text, patterns.size(), [&](std::size_t i) { return plan_entry(patterns[i]); },
      [&](std::size_t i) { return literal_filter(patterns[i].pattern); }, cancel, prefilter);
}

Result<std::vector<Entity>> scan_plan(std::string_view text, std::span<const PlanEntry> plan,
                                      const CancelFlag* cancel, bool prefilter) {
  return scan(
      text, plan.size(), [&](std::size_t i) -> Result<PlanEntry> { return plan[i]; },
      [&](std::size_t i) { return plan[i].filter; }, cancel, prefilter);
}

}  // namespace vexil::core
