/*
 * Exposes fast-mode redaction to Python in a single call. The arguments are parsed into core
 * values and one replace session is built from the key, salt, prefixes and keep whitelist. The
 * core redaction then runs against that session. Afterwards the session is read back into the
 * returned key, aliases, keep_downgraded flag and mask collisions, so these reflect everything the
 * run recorded. With custom fakers the run stays under the interpreter lock; otherwise the text is
 * copied and the run happens with the lock released.
 */
#include "redact_l1.hpp"

#include <optional>
#include <string>
#include <vector>

#include "../core/redact_l1.hpp"
#include "../core/text.hpp"
#include "custom_fakers.hpp"
#include "pseudonym.hpp"
#include "replace.hpp"
#include "shake_rng.hpp"
#include "type_info.hpp"

namespace vexil::py {

namespace {

constexpr Declaration REDACT = declare(
    "redact_l1(text: str, lang: Sequence[str], known_names: Sequence[str] | None = None, *, "
    "type_info: dict[str, dict[str, Any]], salt: int | bytes | bytearray | None = None, "
    "key: dict[str, str] | None = None, person_prefix: str = \"P\", org_prefix: str = \"O\", "
    "unified_prefix: str | None = None, keep_whitelist: set[str] | frozenset[str], "
    "types: set[str] | frozenset[str] | None = None, "
    "types_exclude: set[str] | frozenset[str] | None = None, "
    "custom_fakers: dict[str, Callable[[str, ShakeRng], tuple[str, list[str]]]] | None = None) "
    "-> tuple[str, dict[str, str], dict[str, list[str]], bool, list[str]]",
    "Detect and replace the personal data of text in one call.\n\n"
    "Runs detect_l1, merges its five entity parts (self-references only when\n"
    "the text earns that trust), keeps the types `types` allows (or, without\n"
    "it, those `types_exclude` does not name), re-admits detections a dropped\n"
    "entity had swallowed, and replaces them as replace() would with the same\n"
    "settings. For English (first code \"en\") the verbs after redacted\n"
    "first-person pronouns are made to agree. Returns (redacted, key, aliases,\n"
    "keep_downgraded, mask_collisions). The interpreter lock is released\n"
    "unless custom_fakers are given.");

Ref redact_l1(const Args<REDACT>& args) {
  const std::string_view text = args.take<"text">(as_text);
  const auto langs = args.take<"lang">(as_str_list);
  const auto known_names = args.take<"known_names">(as_str_list);
  const auto type_info = args.take<"type_info">(as_type_info_map);
  // A missing salt becomes a default-constructed SaltArg, so the session always receives a salt
  // value.
  core::SaltArg salt = args.take<"salt">(as_salt).value_or(core::SaltArg{});
  const auto key = args.take<"key">(as_str_pairs);
  const std::string_view person_prefix = args.take<"person_prefix">(as_text);
  const std::string_view org_prefix = args.take<"org_prefix">(as_text);
  const auto unified_prefix = args.take<"unified_prefix">(as_text);
  core::StringSet keep_whitelist = args.take<"keep_whitelist">(as_str_set);
  // Both filter fields stay optional. Per the docstring, types decides when it is given, and
  // types_exclude applies only when it is not.
  core::TypeFilter filter;
  filter.types = args.take<"types">(as_str_set);
  filter.types_exclude = args.take<"types_exclude">(as_str_set);
  const auto custom_fakers = args.take<"custom_fakers">(as_dict);
  // Refused before the copy the released lock needs, however large the text.
  unwrap(core::check_input_size(text));

  // These empty vectors are used when key or known_names is absent. They are declared before the
  // session and the lambda, so they live as long as both of them.
  const std::vector<std::pair<std::string, std::string>> no_key;
  const std::vector<std::string> no_names;
  core::ReplaceSession session(
      key ? *key : no_key, std::move(salt),
      replace_settings(person_prefix, org_prefix, unified_prefix, std::move(keep_whitelist)),
      secrets_randbelow);
  // run captures everything by reference. Both branches below call it within this frame, so langs,
  // filter, session and type_info are still alive when it runs.
  const auto run = [&](std::string_view subject, const core::CustomFakerRegistry* fakers) {
    return core::redact_l1(subject, langs, known_names ? *known_names : no_names, filter, session,
                           type_info, fakers);
  };
  core::Result<std::string> redacted;
  if (custom_fakers) {
    // Custom fakers are Python callables: the lock stays held.
    const PythonFakers fakers(*custom_fakers);
    redacted = run(text, &fakers);
  } else {
    const std::string owned(text);
    // Only the owned copy crosses into the unlocked region; the string_view into the Python object
    // does not.
    redacted = without_lock([&] { return run(owned, nullptr); });
  }
  // Every part of the result except the redacted text is read from the session after the run, so
  // the key holds the given entries as well as those added by this call.
  return tuple_of(new_str(unwrap(std::move(redacted))), key_dict(session), aliases_dict(session),
                  new_bool(session.keep_downgraded()), str_list(session.mask_collisions()));
}

}  // namespace

// constinit makes the Function constant-initialized, so it is ready before any dynamic
// initialization.
constinit const Function REDACT_L1 = define<REDACT, redact_l1>();

}  // namespace vexil::py
