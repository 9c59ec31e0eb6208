// The pattern engine: runs a list of regular-expression patterns over one
// text with validators and the context test, and returns sorted entities.
// Built-in tables are compiled once per process into plans; caller-supplied
// patterns go through the same compile cache, one plan entry at a time.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entity.hpp"
#include "error.hpp"
#include "prefilter.hpp"
#include "regex.hpp"
#include "validators.hpp"

namespace vexil::core {

// One pattern: what the engine reads (the first five fields) and, for the
// entries of the built-in tables, their description and scan form.
struct PatternSpec {
  std::string type;
  std::string pattern;
  std::optional<std::string> group;
  std::optional<std::string> validator;
  bool check_context = false;
  // Built-in table entries only.
  std::string label;
  std::string description;
  bool language_neutral = false;
  // An expression with exactly the matches of `pattern` that runs in time
  // linear in the text; the engine runs it instead of `pattern`.
  std::optional<std::string> scan_pattern;
};

using PatternTable = std::vector<PatternSpec>;

// The nine built-in tables ("shared", "zh", "en", "ja", "ko", "de", "uk", "in",
// "br") in that order, all parsed together on first use.
const std::vector<std::pair<std::string, PatternTable>>& pattern_tables();

// The table of a language code (exact match), or nullptr.
const PatternTable* pattern_table(std::string_view code);

// A pattern ready to run: its compiled expression, the number of its named
// group (-1 for the whole match) and its validator, all resolved once.
struct PlanEntry {
  std::string_view type;  // points into the PatternSpec it was built from
  std::shared_ptr<const Regex> regex;
  int group = -1;
  Validator validator = nullptr;
  bool check_context = false;
  const LiteralFilter* filter = nullptr;  // table patterns only
};

using Plan = std::vector<PlanEntry>;

// Compiles one pattern through the process-wide cache; fails with "Invalid
// regex: ..." when it does not compile.
Result<PlanEntry> plan_entry(const PatternSpec& spec);

// The plan of a built-in table, built once per process; nullptr for an
// unknown code.
const Plan* table_plan(std::string_view code);

// A cancellation flag shared by its clones; once tripped it stays tripped.
class CancelFlag {
 public:
  void trip() const { flag_->store(true, std::memory_order_relaxed); }
  bool is_set() const { return flag_->load(std::memory_order_relaxed); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

inline constexpr double LOW_CONFIDENCE = 0.3;
inline constexpr const char* CANCELLED_MESSAGE = "detection cancelled";

// Matches of all patterns, sorted stably by start. Fails when the text is too
// large, a pattern does not compile, a scan aborts (step, stack or work
// limit), or `cancel` is tripped at the start of a pattern; no partial result
// then. Each pattern is compiled just before its scan, so an empty text or
// list compiles nothing. Table patterns go through the literal prefilter
// unless `prefilter` is false (for tests: the results are the same).
Result<std::vector<Entity>> scan_patterns(std::string_view text,
                                          std::span<const PatternSpec> patterns,
                                          const CancelFlag* cancel = nullptr,
                                          bool prefilter = true);

// The same scan over ready plan entries.
Result<std::vector<Entity>> scan_plan(std::string_view text, std::span<const PlanEntry> plan,
                                      const CancelFlag* cancel = nullptr, bool prefilter = true);

}  // namespace vexil::core
