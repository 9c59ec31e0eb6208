// Masks star the hidden characters of a value; collision suffixes keep
// labels unique.
#include "masks.hpp"

#include "text.hpp"

namespace vexil::core {

namespace {

constexpr std::size_t LANDLINE_TAIL = 3;

// Twenty circled numbers ① … ⑳, three UTF-8 bytes each.
constexpr std::string_view CIRCLED = "①②③④⑤⑥⑦⑧⑨⑩⑪⑫⑬⑭⑮⑯⑰⑱⑲⑳";
constexpr std::size_t CIRCLED_BYTES = 3;
constexpr int FIRST_NUMBERED_SUFFIX = 21;
constexpr int LAST_NUMBERED_SUFFIX = 9999;

// The first `head` and last `tail` characters of a text of `n` characters
// with a star for every character between them; needs n >= head + tail.
std::string keep_ends(std::string_view text, std::size_t n, std::size_t head, std::size_t tail) {
  std::string out(text.substr(0, advance_chars(text, 0, head)));
  out.append(n - head - tail, '*');
  out += text.substr(advance_chars(text, 0, n - tail));
  return out;
}

}  // namespace

std::string mask_name(std::string_view value) {
  const std::size_t n = char_count(value);
  const std::size_t kept = n <= 1 ? 0 : (n <= 3 ? 1 : 2);
  return keep_ends(value, n, kept, 0);
}

std::string mask_landline(std::string_view value) {
  std::string_view area;
  std::string_view rest = value;
  if (const std::size_t dash = value.find('-'); dash != std::string_view::npos) {
    area = value.substr(0, dash + 1);
    rest = value.substr(dash + 1);
  } else if (!value.empty() && value[0] == '0') {
    // 010 and 021 style numbers have two-digit area codes after the 0.
    const bool short_area = value.size() > 1 && (value[1] == '1' || value[1] == '2');
    const std::size_t cut = advance_chars(value, 0, short_area ? 3 : 4);
    area = value.substr(0, cut);
    rest = value.substr(cut);
  }
  const std::size_t n = char_count(rest);
  if (n <= LANDLINE_TAIL) return std::string(value);
  return std::string(area) + keep_ends(rest, n, 0, LANDLINE_TAIL);
}

Result<std::string> resolve_collision(std::string_view label, const StringSet& used) {
  std::string candidate(label);
  if (!used.contains(candidate)) return candidate;
  for (std::size_t i = 0; i < CIRCLED.size(); i += CIRCLED_BYTES) {
    candidate.resize(label.size());
    candidate += CIRCLED.substr(i, CIRCLED_BYTES);
    if (!used.contains(candidate)) return candidate;
  }
  for (int i = FIRST_NUMBERED_SUFFIX; i <= LAST_NUMBERED_SUFFIX; ++i) {
    candidate.resize(label.size());
    candidate += '(' + std::to_string(i) + ')';
    if (!used.contains(candidate)) return candidate;
  }
  return fail("too many collisions");
}

}  // namespace vexil::core
