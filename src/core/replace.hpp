// The replace session: turns a text and its entities into redacted text and
// grows a key (replacement -> original) from which the originals come back.
// One session serves one replace call or a whole structured document.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entity.hpp"
#include "error.hpp"
#include "fakers.hpp"
#include "pseudonym.hpp"
#include "shake_rng.hpp"
#include "string_set.hpp"
#include "type_info.hpp"

namespace vexil::core {

// Fakers registered from outside the core, looked up by type on every
// attempt of the re-roll loop.
class CustomFakerRegistry {
 public:
  virtual ~CustomFakerRegistry() = default;
  // The fake of `value` from the faker registered for `type`, drawing from
  // `rng`; an error when none is registered or the faker fails.
  virtual Result<Fake> fake(std::string_view type, std::string_view value, ShakeRng& rng) const = 0;
};

struct ReplaceSettings {
  std::string person_prefix = "P";
  std::string org_prefix = "O";
  std::optional<std::string> unified_prefix;
  StringSet keep_whitelist;
};

class ReplaceSession {
 public:
  // `key` holds (replacement, original) entries of earlier calls; unseeded
  // pseudonyms draw from `os_draw`.
  ReplaceSession(std::span<const std::pair<std::string, std::string>> key, SaltArg salt,
                 ReplaceSettings settings, DrawBelow os_draw);

  // The redacted text. A failed call keeps whatever it recorded before the
  // failure, its temporary reservations included.
  Result<std::string> run(std::string_view text, std::span<const Entity> entities,
                          const StringMap<TypeInfo>& type_info,
                          const CustomFakerRegistry* custom_fakers);

  const StringMap<std::string>& key() const { return key_; }
  const StringMap<std::vector<std::string>>& aliases() const { return aliases_; }
  const std::vector<std::string>& mask_collisions() const { return mask_collisions_; }
  bool keep_downgraded() const { return keep_downgraded_; }

 private:
  void reserve_temporarily(std::string_view s);
  void reserve_pseudonym_shaped_tokens(std::string_view text, const StringMap<TypeInfo>& type_info);
  Result<std::string> replacement(const Entity& entity, std::string_view strategy,
                                  const TypeInfo* info, const CustomFakerRegistry* custom_fakers);
  Result<std::string> admit(std::string_view label, const Entity& entity, bool record_collisions);
  Result<std::string> pseudonym(const Entity& entity, const TypeInfo* info);
  Result<std::string> realistic(const Entity& entity, const TypeInfo* info,
                                const CustomFakerRegistry* custom_fakers);
  Result<std::string> fallback_pseudonym(const Entity& entity, const TypeInfo* info);
  Result<std::string> per_type_pseudonym(const Entity& entity, const TypeInfo* info);
  PseudonymGenerator make_generator(std::string prefix, std::optional<std::uint64_t> seed) const;
  PseudonymGenerator& person_generator();
  PseudonymGenerator& organization_generator();
  void record(const std::string& original, const std::string& replacement);
  void release_temporary_reservations();

  StringMap<std::string> key_;
  StringMap<std::string> reverse_;
  StringSet reserved_;
  std::vector<std::string> temporary_;
  std::optional<PseudonymGenerator> person_;
  std::optional<PseudonymGenerator> organization_;
  StringMap<PseudonymGenerator> per_type_;
  std::optional<std::uint64_t> pseudonym_seed_;
  SaltArg salt_;
  std::optional<std::string> resolved_salt_;
  ReplaceSettings settings_;
  DrawBelow os_draw_;
  StringMap<std::vector<std::string>> aliases_;
  std::vector<std::string> mask_collisions_;
  bool keep_downgraded_ = false;
};

}  // namespace vexil::core
