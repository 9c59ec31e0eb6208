// The embedded risk document: compliance facts per (language, type), the
// PIPL sensitive types and the display order of PIPL articles, read once and
// indexed for the look-ups of the risk assessment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "string_set.hpp"

namespace vexil::core {

struct ComplianceMeta {
  std::vector<std::string> pipl_articles;
  bool gdpr_special_category = false;
  bool gdpr_art10 = false;
  std::optional<std::string> hipaa_phi_category;
};

struct RiskData {
  StringSet pipl_sensitive_pi;
  StringMap<std::int64_t> pipl_sort_order;

  // The record of `type` for `lang`, else the first record of `type` in
  // document order, else none.
  const ComplianceMeta* find(std::string_view lang, std::string_view type) const;

  std::vector<ComplianceMeta> records;         // document order
  StringMap<std::size_t> first_by_lang_name;  // "<lang>\0<name>" -> record
  StringMap<std::size_t> first_by_name;
};

// Built on first use; a broken document is an InternalFailure.
const RiskData& risk_data();

}  // namespace vexil::core
