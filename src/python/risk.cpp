/*
 * Bridges the core privacy risk assessment to Python. Each entity arrives as a (type, level)
 * tuple, and the list and the language go to core::assess_risk. The assessment comes back as an
 * eight-item tuple whose order follows the declared return type. The returned entities list is
 * rebuilt from the assessment, not echoed from the input.
 */
#include "risk.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "../core/risk.hpp"

namespace vexil::py {

namespace {

// A two-item tuple: the type as a string, then the level as a signed 64-bit integer.
core::RiskEntity as_risk_entity(PyObject* obj) {
  const auto items = as_tuple(obj, 2);
  std::string type = as_string(items[0]);
  return {std::move(type), as_i64(items[1])};
}

Ref new_i64(std::int64_t value) { return Ref::checked(PyLong_FromLongLong(value)); }

constexpr Declaration ASSESS = declare(
    "assess_risk(entities: Sequence[tuple[str, int]], lang: str) -> "
    "tuple[float, str, list[tuple[str, int]], list[str], list[str], bool, list[str], bool]",
    "Score the privacy risk of found types; entities are (type, level) pairs with\n"
    "level 1 low, 2 medium, 3 high, 4 critical.\n\n"
    "Return (score, level, entities, reasons, pipl_articles,\n"
    "gdpr_special_category, hipaa_phi_categories, gdpr_art10): a score from 0 to\n"
    "1 (the highest level times 0.25, plus bonuses for several serious types,\n"
    "a self-reference next to sensitive data and a quasi-identifier pair),\n"
    "its level (none, low, medium, high, critical), the reasons, and the\n"
    "compliance categories of the types for the text's language lang.");

Ref assess_risk(const Args<ASSESS>& args) {
  auto entities = args.take<"entities">([](PyObject* obj) { return as_list_of(obj, as_risk_entity); });
  const std::string_view lang = args.take<"lang">(as_text);
  const core::RiskAssessment risk = core::assess_risk(std::move(entities), lang);
  Ref pairs = list_of(risk.entities, [](const core::RiskEntity& entity) {
    return tuple_of(new_str(entity.type), new_i64(entity.level));
  });
  // Item order must stay in step with the declaration's return type, since Python callers unpack
  // it by position.
  return tuple_of(Ref::checked(PyFloat_FromDouble(risk.score)), new_str(risk.level),
                  std::move(pairs), str_list(risk.reasons), str_list(risk.pipl_articles),
                  new_bool(risk.gdpr_special_category), str_list(risk.hipaa_phi_categories),
                  new_bool(risk.gdpr_art10));
}

}  // namespace

constinit const Function ASSESS_RISK = define<ASSESS, assess_risk>();

}  // namespace vexil::py
