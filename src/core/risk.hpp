// The privacy-risk summary of a set of found types: a score from the highest
// sensitivity level plus bonuses for risky combinations, a level, reasons,
// and the PIPL, GDPR and HIPAA categories the types touch.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexil::core {

// A found type with the sensitivity level the caller gave it: 1 low,
// 2 medium, 3 high, 4 critical (other values are "unknown").
struct RiskEntity {
  std::string type;
  std::int64_t level;
};

struct RiskAssessment {
  double score = 0.0;
  std::string level;
  std::vector<RiskEntity> entities;
  std::vector<std::string> reasons;
  std::vector<std::string> pipl_articles;
  bool gdpr_special_category = false;
  std::vector<std::string> hipaa_phi_categories;
  bool gdpr_art10 = false;
};

RiskAssessment assess_risk(std::vector<RiskEntity> entities, std::string_view lang);

}  // namespace vexil::core
