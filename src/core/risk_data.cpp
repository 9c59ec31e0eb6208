// Loading of the "risk_data" document.
#include "risk_data.hpp"

#include <nlohmann/json.hpp>

#include "data.hpp"

namespace vexil::core {

namespace {

using nlohmann::json;

// The NUL separator keeps ("ab", "c") and ("a", "bc") from sharing a key.
std::string lang_name_key(std::string_view lang, std::string_view name) {
  std::string key(lang);
  key += '\0';
  key += name;
  return key;
}

// A missing "pipl_articles" throws from at(). Missing flags default to false, and a missing HIPAA
// category leaves the optional empty.
ComplianceMeta read_meta(const json& record) {
  ComplianceMeta meta;
  meta.pipl_articles = record.at("pipl_articles").get<std::vector<std::string>>();
  meta.gdpr_special_category = record.value("gdpr_special_category", false);
  meta.gdpr_art10 = record.value("gdpr_art10", false);
  if (record.contains("hipaa_phi_category")) {
    meta.hipaa_phi_category = record.at("hipaa_phi_category").get<std::string>();
  }
  return meta;
}

RiskData build() {
  return read_document("risk_data", [](const json& doc) {
    RiskData data;
    for (const json& record : doc.at("types")) {
      const auto& lang = record.at("lang").get_ref<const std::string&>();
      const auto& name = record.at("name").get_ref<const std::string&>();
      // The index is taken before push_back, so it names the record appended next.
      const std::size_t index = data.records.size();
      data.records.push_back(read_meta(record));
      // try_emplace keeps the first index when a key repeats; later duplicates stay stored but
      // cannot be found.
      data.first_by_lang_name.try_emplace(lang_name_key(lang, name), index);
      data.first_by_name.try_emplace(name, index);
    }
    for (const json& name : doc.at("pipl_sensitive_pi")) {
      data.pipl_sensitive_pi.insert(name.get<std::string>());
    }
    for (const json& entry : doc.at("pipl_sort_order")) {
      // Each entry is an [article, rank] pair; the first rank given for an article wins.
      data.pipl_sort_order.try_emplace(entry.at(0).get<std::string>(), entry.at(1).get<std::int64_t>());
    }
    return data;
  });
}

}  // namespace

const ComplianceMeta* RiskData::find(std::string_view lang, std::string_view type) const {
  auto found = first_by_lang_name.find(lang_name_key(lang, type));
  if (found == first_by_lang_name.end()) {
    // This falls back to the first record of the type in any language.
    found = first_by_name.find(type);
    if (found == first_by_name.end()) return nullptr;
  }
  return &records[found->second];
}

const RiskData& risk_data() {
  // The function-local static is built once, even across threads; if build throws, the next call
  // tries again.
  static const RiskData data = build();
  return data;
}

}  // namespace vexil::core
