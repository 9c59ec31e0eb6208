// Where a streaming buffer may be cut: sentence boundaries, safe emit cuts
// that never split a detected entity, a private key or a token still
// arriving, and a bounded forced drain. All positions are character indices.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace vexil::core {

inline constexpr std::uint64_t EVIDENCE_CONTEXT_WINDOW = 128;  // right context detectors need
inline constexpr std::uint64_t CARRY_WINDOW = 256;             // kept back by a forced drain
inline constexpr std::uint64_t PEM_EXTRA = 11000;              // ceiling raise for a private key
inline constexpr std::uint64_t JWT_EXTRA = 8192;               // ceiling raise for a token

// A detected (or pending) entity of the buffer, end exclusive.
struct StreamSpan {
  std::uint64_t start;
  std::uint64_t end;
};

struct EmitCut {
  std::uint64_t cut;
  bool redetect;  // the slice must be detected again on its own
};

// The last sentence boundary of the text, or nothing.
std::optional<std::uint64_t> last_boundary_index(std::string_view text);

// (complete, residual): the text up to its last sentence boundary and the
// rest; everything is residual when there is no boundary.
std::pair<std::string_view, std::string_view> restorer_split(std::string_view buffer);

// The safe emit cut of a buffer whose first `ctx_len` characters were
// already emitted; `cut == ctx_len` means hold.
EmitCut context_cut(std::string_view text, std::span<const StreamSpan> spans,
                    std::uint64_t ctx_len, std::uint64_t max_buffer, std::uint64_t w,
                    bool force_flush);

// False only when context_cut is certain to hold, whatever the spans.
bool emit_possible(std::string_view text, std::uint64_t ctx_len, std::uint64_t max_buffer,
                   std::uint64_t w, bool force_flush);

// The force-flush ceiling: `base`, raised while a private key or a long
// token may still be in the buffer (saturating).
std::uint64_t effective_max_buffer(std::string_view combined, std::uint64_t base);

// Where a token still arriving at the end of the text starts.
std::optional<std::uint64_t> unclosed_jwt_opener_start(std::string_view combined);

// Where the last private-key begin marker starts when no end marker follows it.
std::optional<std::uint64_t> unclosed_pem_opener_start(std::string_view combined);

}  // namespace vexil::core
