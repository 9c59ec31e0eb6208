/*
 * Builds a privacy-risk summary from found types. An empty list returns at once with level "none"
 * and score 0. Otherwise score_entities starts from the highest level times LEVEL_STEP and adds
 * bonuses for risky combinations, writing reasons as it goes. assess_risk caps that score at 1.0,
 * takes the level from it and rounds the stored score to two decimals. add_compliance then reads
 * each entity's compliance record from the shared risk_data, which is built once.
 */
#include "risk.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "risk_data.hpp"
#include "string_set.hpp"

namespace vexil::core {

namespace {

// Each level is worth 0.25, so level 4 alone already scores 1.0.
constexpr double LEVEL_STEP = 0.25;
constexpr double MULTIPLE_SERIOUS_BONUS = 0.1;
constexpr double SELF_REFERENCE_BONUS = 0.15;
constexpr double QUASI_IDENTIFIER_BONUS = 0.1;
constexpr std::int64_t SERIOUS_LEVEL = 3;
constexpr std::int64_t UNLISTED_ARTICLE = 999;

// Types that, next to a self-reference, tie the text to its writer even when
// they are not PIPL sensitive.
constexpr std::array<std::string_view, 3> SELF_LINKED_TYPES = {"phone", "id_number", "bank_card"};

// Pairs that single a person out together; the first pair found is reported.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> QUASI_IDENTIFIER_PAIRS = {{
    {"address", "date_of_birth"},
    {"date_of_birth", "phone"},
    {"address", "phone"},
}};

std::string_view level_name(std::int64_t level) {
  switch (level) {
    case 1: return "low";
    case 2: return "medium";
    case 3: return "high";
    case 4: return "critical";
    default: return "unknown";
  }
}

std::string_view level_of_score(double score) {
  if (score < 0.3) return "low";
  if (score < 0.6) return "medium";
  if (score < 0.85) return "high";
  return "critical";
}

// Reasons and score bonuses; returns the unclamped score.
double score_entities(const std::vector<RiskEntity>& entities, std::vector<std::string>& reasons) {
  const RiskData& data = risk_data();
  // entities must not be empty; assess_risk returns before calling this when they are.
  std::int64_t highest = entities.front().level;
  StringSet seen_reasons;
  StringSet serious;
  std::set<std::string_view> types;  // ascending byte order
  for (const RiskEntity& entity : entities) {
    highest = std::max(highest, entity.level);
    std::string reason = entity.type + " (" + std::string(level_name(entity.level)) + ")";
    // Equal reasons are reported once, in the order they first appear.
    if (seen_reasons.insert(reason).second) reasons.push_back(std::move(reason));
    // serious holds types rather than entities, so the same high type seen twice does not earn the
    // multiple bonus.
    if (entity.level >= SERIOUS_LEVEL) serious.insert(entity.type);
    types.insert(entity.type);
  }
  // Example: highest level 3 gives 0.75, and two serious types add 0.1, making 0.85, which is
  // "critical".
  double score = static_cast<double>(highest) * LEVEL_STEP;
  if (serious.size() >= 2) {
    reasons.emplace_back("multiple high/critical entities detected");
    score += MULTIPLE_SERIOUS_BONUS;
  }
  const auto self_linked = [&](std::string_view type) {
    return data.pipl_sensitive_pi.contains(type) || std::ranges::find(SELF_LINKED_TYPES, type) !=
                                                        SELF_LINKED_TYPES.end();
  };
  // Both a "self_reference" entity and at least one self-linked type must be present.
  if (types.contains("self_reference") && std::ranges::any_of(types, self_linked)) {
    reasons.emplace_back("self-reference amplification: PII directly linked to user");
    score += SELF_REFERENCE_BONUS;
  }
  // The break means at most one quasi-identifier bonus, even if all three pairs match.
  for (const auto& [a, b] : QUASI_IDENTIFIER_PAIRS) {
    if (types.contains(a) && types.contains(b)) {
      // The two names are printed in byte order.
      const auto [first, second] = std::minmax(a, b);
      reasons.push_back("quasi-identifier combination: " + std::string(first) + " + " +
                        std::string(second));
      score += QUASI_IDENTIFIER_BONUS;
      break;
    }
  }
  return score;
}

void add_compliance(RiskAssessment& out, std::string_view lang) {
  const RiskData& data = risk_data();
  std::set<std::string> articles;  // ascending byte order
  std::set<std::string> hipaa;
  for (const RiskEntity& entity : out.entities) {
    const ComplianceMeta* meta = data.find(lang, entity.type);
    if (!meta) continue;
    articles.insert(meta->pipl_articles.begin(), meta->pipl_articles.end());
    out.gdpr_special_category = out.gdpr_special_category || meta->gdpr_special_category;
    out.gdpr_art10 = out.gdpr_art10 || meta->gdpr_art10;
    if (meta->hipaa_phi_category) hipaa.insert(*meta->hipaa_phi_category);
  }
  out.pipl_articles.assign(articles.begin(), articles.end());
  // Ordered by the document's rank. Unlisted articles take rank 999, and the stable sort keeps
  // equal ranks in byte order.
  std::ranges::stable_sort(out.pipl_articles, {}, [&](const std::string& article) {
    const auto found = data.pipl_sort_order.find(article);
    return found == data.pipl_sort_order.end() ? UNLISTED_ARTICLE : found->second;
  });
  out.hipaa_phi_categories.assign(hipaa.begin(), hipaa.end());
}

}  // namespace

RiskAssessment assess_risk(std::vector<RiskEntity> entities, std::string_view lang) {
  RiskAssessment out;
  if (entities.empty()) {
    out.level = "none";
    return out;
  }
  // The cap cuts off any bonus once the score reaches 1.0, as it does for a level-4 entity.
  const double score = std::min(score_entities(entities, out.reasons), 1.0);
  // The level is read from the unrounded score; halves round away from zero.
  out.level = level_of_score(score);
  out.score = std::round(score * 100) / 100;
  out.entities = std::move(entities);
  add_compliance(out, lang);
  return out;
}

}  // namespace vexil::core
