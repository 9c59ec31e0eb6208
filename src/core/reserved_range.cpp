#include "reserved_range.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <set>

#include "error.hpp"
#include "fake_pools.hpp"
#include "regex.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

std::string alternation_of(std::span<const std::string> texts) {
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += '|';
    out += escape_literal(text);
  }
  return out;
}

std::vector<ReservedPattern> build_patterns() {
  const ZhPools& zh = zh_pools();
  std::set<std::string> districts;  // distinct, in byte order
  for (const City& city : zh.cities) districts.insert(city.district);
  const std::vector<std::string> district_list(districts.begin(), districts.end());
  return {
      {"phone_zh", R"((?<!\d)19999\d{6}(?!\d))"},
      {"phone_landline_zh", R"((?<!\d)099-?\d{8}(?!\d))"},
      {"id_number_zh", R"((?<!\d)999\d{14}[\dX](?!\d))"},
      {"bank_card_zh", R"((?<!\d)999999\d{10}(?!\d))"},
      {"passport_zh", R"((?<![A-Z])[EG]99999\d{3}(?![0-9A-Z]))"},
      {"hk_id_zh", R"((?<![A-Z]))" + zh.hkid_letter + R"(\d{6}\((?:\d|X)\))"},
      {"tw_id_zh", R"((?<![A-Za-z0-9]))" + zh.twid_letter + R"(\d{9}(?!\d))"},
      {"macau_id_zh", R"((?<!\d))" + zh.macau_lead + R"(/\d{6}/\d(?!\d))"},
      {"taiwan_arc_zh", R"((?<![A-Za-z0-9]))" + zh.twarc_prefix + R"(\d{8}(?!\d))"},
      {"license_plate_zh", "[测领][A-Z]99999"},
      {"person_zh", alternation_of(zh.names)},
      {"address_zh", "滨海市(?:" + alternation_of(district_list) + ")"},
      {"phone_en", R"(\(555\)\s*555-01\d{2})"},
      {"ssn_en", R"((?<!\d)999-\d{2}-\d{4}(?!\d))"},
      {"credit_card_en", R"((?<!\d)999999\d{10}(?!\d))"},
      {"person_en", alternation_of(en_pools().names)},
      {"address_en", alternation_of(en_pools().addresses)},
      {"email_shared", R"(@example\.(?:com|org|net)\b)"},
      {"ipv4_shared", R"((?<!\d)(?:192\.0\.2|198\.51\.100|203\.0\.113)\.\d{1,3}(?!\d))"},
      {"ipv6_shared", R"(\b2001:db8::[0-9a-fA-F]{1,4}\b)"},
      {"mac_shared", R"((?<![0-9A-Fa-f:])00:00:5E:00:53:[0-9A-Fa-f]{2}(?![0-9A-Fa-f:]))"},
  };
}

// A row to scan for: its name is that of a canonical row, which outlives
// every hit.
struct Row {
  std::string_view name;
  std::string expression;
};

// The rows as one alternation of named groups, as a failure report shows
// them.
std::string source_of(std::span<const Row> rows) {
  std::string source;
  for (const Row& row : rows) {
    if (!source.empty()) source += '|';
    source += "(?P<" + std::string(row.name) + ">" + row.expression + ")";
  }
  return source;
}

// The rows scanned as one alternation of named groups would be: the
// leftmost start where a row matches, there the earliest such row. Each row
// runs as its own expression, so that each is searched with its own first
// characters instead of every row being tried at every character; each
// row's next match is kept until the scan passes its start.
class Scanner {
 public:
  // Fails with the engine's message when a row does not compile.
  static Result<Scanner> compile(std::span<const Row> rows) {
    Scanner scanner;
    for (const Row& row : rows) {
      auto regex = Regex::compile(row.expression, FIXED_STEP_LIMIT, /*metered=*/false);
      if (!regex) return std::unexpected(regex.error());
      scanner.rows_.emplace_back(row.name, std::move(*regex));
    }
    return scanner;
  }

  std::vector<PollutionHit> scan(std::string_view text) const {
    struct Next {
      explicit Next(const Regex& regex) : matcher(regex) {}
      Matcher matcher;
      std::optional<ByteSpan> span;  // nullopt once the row has no match left
      bool searched = false;
    };
    std::vector<std::unique_ptr<Next>> next;
    for (const auto& row : rows_) next.push_back(std::make_unique<Next>(*row.second));
    CharCursor cursor(text);
    std::vector<PollutionHit> hits;
    for (std::size_t position = 0; position < text.size();) {
      std::size_t best = rows_.size();
      for (std::size_t i = 0; i < next.size(); ++i) {
        Next& row = *next[i];
        if (!row.searched || (row.span && row.span->start < position)) {
          row.searched = true;
          const auto found = row.matcher.search(text, position);
          if (!found) return hits;  // a run-time failure ends the scan
          row.span = *found ? std::optional(row.matcher.span()) : std::nullopt;
        }
        if (row.span && (best == rows_.size() || row.span->start < next[best]->span->start))
          best = i;
      }
      if (best == rows_.size()) break;
      const ByteSpan span = *next[best]->span;
      // No row matches the empty text: every expression needs a character.
      if (span.end == span.start) throw InternalFailure("reserved_range: an empty hit");
      hits.push_back({cursor.to_char(span.start), cursor.to_char(span.end), rows_[best].first});
      position = span.end;
    }
    return hits;
  }

 private:
  std::vector<std::pair<std::string_view, std::shared_ptr<const Regex>>> rows_;  // in row order
};

std::vector<Row> canonical_rows() {
  std::vector<Row> rows;
  for (const ReservedPattern& row : reserved_range_patterns())
    rows.push_back({row.name, row.expression});
  return rows;
}

const Scanner& default_scanner() {
  static const Scanner scanner = [] {
    const std::vector<Row> rows = canonical_rows();
    auto compiled = Scanner::compile(rows);
    if (!compiled) {
      throw InternalFailure("reserved_range: regex compile failed: " + compiled.error().message +
                            "\n\nPattern: " + source_of(rows));
    }
    return std::move(*compiled);
  }();
  return scanner;
}

// The canonical rows with the overrides applied. Empty texts name no value
// and are left out (they would match between every two characters).
std::vector<Row> overridden_rows(std::span<const PatternOverride> overrides) {
  std::vector<Row> rows;
  for (Row& row : canonical_rows()) {
    const auto found = std::ranges::find(overrides, row.name, &PatternOverride::first);
    if (found == overrides.end()) {
      rows.push_back(std::move(row));
      continue;
    }
    std::vector<std::string> texts;
    std::ranges::copy_if(found->second, std::back_inserter(texts),
                         [](const std::string& text) { return !text.empty(); });
    if (!texts.empty()) rows.push_back({row.name, alternation_of(texts)});
  }
  return rows;
}

}  // namespace

const std::vector<ReservedPattern>& reserved_range_patterns() {
  static const std::vector<ReservedPattern> patterns = build_patterns();
  return patterns;
}

std::vector<PollutionHit> scan_for_pollution(std::string_view text) {
  return default_scanner().scan(text);
}

std::vector<PollutionHit> scan_for_pollution(std::string_view text,
                                             std::span<const PatternOverride> overrides) {
  const std::vector<Row> rows = overridden_rows(overrides);
  if (rows.empty()) return {};
  // The caller's texts enter only as escaped literals, so the rows run in
  // linear time like the canonical ones: they are not metered, and a long
  // text is never cut short by a work limit.
  auto scanner = Scanner::compile(rows);
  if (!scanner) return {};
  return scanner->scan(text);
}

}  // namespace vexil::core
