// Guarded restore: restores a model's answer only when it echoes the
// request's nonce (provenance), and then only the fakes the request may see
// (scope). Out-of-scope tokens stay as they are and are reported as events;
// the caller decides what the events mean.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error.hpp"
#include "restore.hpp"
#include "string_set.hpp"

namespace vexil::core {

// A nonce shorter than this (in characters) never proves provenance.
inline constexpr std::size_t MIN_NONCE_CHARS = 16;

struct Anchor {
  std::string nonce;
  StringSet scope;  // the fakes that may be restored; empty: none
};

// Without an anchor, restore_full. With one: a text that does not echo the
// nonce comes back unchanged with the outcome Blocked; otherwise the nonce
// is removed and only in-scope tokens are restored.
Result<RestoreResult> restore_full_guarded(std::string_view text, std::span<const KeyEntry> key,
                                           std::optional<std::span<const AliasEntry>> aliases,
                                           std::optional<std::string_view> display_marker,
                                           const std::optional<Anchor>& anchor);

}  // namespace vexil::core
