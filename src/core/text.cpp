// UTF-8 helpers: input ceiling, ASCII detection, conversions between byte
// positions and character offsets.
#include "text.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string>

namespace vexil::core {

// Measures bytes, not characters. A text of exactly MAX_INPUT_SIZE bytes passes, and one byte more
// fails with a message that names both numbers.
Result<void> check_input_size(std::string_view text) {
  if (text.size() > MAX_INPUT_SIZE) {
    return fail("input too large: " + std::to_string(text.size()) +
                " bytes exceeds MAX_INPUT_SIZE " + std::to_string(MAX_INPUT_SIZE));
  }
  return {};
}

bool is_ascii(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  std::uint64_t high = 0;
  // ORs the whole text into one 64-bit word, eight bytes per step and then the tail byte by byte.
  // memcpy reads the eight bytes without any alignment requirement. Any byte with its top bit set
  // leaves a 0x80 bit in some lane of the final mask. An empty text counts as ASCII.
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    high |= word;
  }
  for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080ULL) == 0;
}

bool is_valid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  for (std::size_t pos = 0; pos < text.size();) {
    utf8proc_int32_t c = 0;
    const auto length =
        utf8proc_iterate(bytes + pos, static_cast<utf8proc_ssize_t>(text.size() - pos), &c);
    // A malformed sequence gives a negative length and stops the scan at once. Rejecting zero as
    // well keeps `pos` from never advancing. An empty text is valid.
    if (length <= 0) return false;
    pos += static_cast<std::size_t>(length);
  }
  return true;
}

std::u32string code_points(std::string_view text) {
  std::u32string chars(text.size(), U'\0');  // never more characters than bytes
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    // ASCII bytes skip decode_utf8; for longer characters decode_utf8 reads the lead byte's length
    // and moves `pos` past the character itself.
    if (byte < 0x80) {
      chars[n++] = byte;
      ++pos;
    } else {
      chars[n++] = decode_utf8(text, pos);
    }
  }
  chars.resize(n);
  return chars;
}

// Picks one to four bytes by range. For example U+00E9 is below 0x800, so it becomes 0xC0|0x03 =
// 0xC3 followed by 0x80|0x29 = 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string to_utf8(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size() * 3);
  for (const char32_t c : chars) append_utf8(out, c);
  return out;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  // Each byte that is not a continuation byte starts exactly one character, so counting those
  // bytes counts characters without decoding them.
  for (char c : text) n += !is_continuation_byte(static_cast<unsigned char>(c));
  return n;
}

std::size_t advance_chars(std::string_view text, std::size_t pos, std::uint64_t count) {
  for (; count > 0 && pos < text.size(); --count) {
    // Steps by the lead byte's stated length without inspecting the following bytes. A character
    // cut off at the end can push `pos` past the text, which the min below clamps.
    pos += utf8_length(static_cast<unsigned char>(text[pos]));
  }
  return std::min(pos, text.size());
}

std::optional<std::int64_t> parse_decimal(std::string_view digits) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Both a parse error and an overflow set `ec`. The end check rejects trailing characters, and an
  // empty view fails to parse. For a signed type, from_chars also accepts a leading '-'.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string zero_padded(std::int64_t value, std::size_t width) {
  // The magnitude as unsigned, so the most negative value needs no negation.
  const std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  const std::size_t sign = value < 0 ? 1 : 0;
  // Worked example: -42 at width 5 has digits "42" and sign 1. Since 2+1 < 5, two zeros are added
  // to give "0042", and the sign then gives "-0042".
  if (digits.size() + sign < width) digits.insert(0, width - sign - digits.size(), '0');
  if (sign) digits.insert(0, 1, '-');
  return digits;
}

bool is_white_space(char32_t c) {
  // The table must stay in ascending order for binary_search to work. The static_assert pins the
  // count at 25.
  constexpr char32_t WHITE_SPACE[] = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085,
                                      0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                      0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                      0x2029, 0x202F, 0x205F, 0x3000};
  static_assert(std::size(WHITE_SPACE) == 25);
  return std::ranges::binary_search(WHITE_SPACE, c);
}

bool is_python_space(char32_t c) { return is_white_space(c) || (c >= 0x1C && c <= 0x1F); }

std::string erase_all(std::string_view text, std::string_view needle) {
  if (needle.empty()) return std::string(text);
  std::string out;
  std::size_t copied = 0;
  // Each search resumes at `copied`, just past the previous occurrence, so overlapping occurrences
  // are not removed. For example, erasing "aa" from "aaa" leaves "a".
  for (std::size_t found = text.find(needle); found != std::string_view::npos;
       found = text.find(needle, copied)) {
    out.append(text, copied, found - copied);
    copied = found + needle.size();
  }
  out.append(text, copied);
  return out;
}

std::size_t floor_boundary(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  while (pos > 0 && is_continuation_byte(static_cast<unsigned char>(text[pos]))) --pos;
  return pos;
}

std::size_t ceil_boundary(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_continuation_byte(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos < text.size() ? pos : text.size();
}

CharCursor::CharCursor(std::string_view text) : CharCursor(text, is_ascii(text)) {}

// Counts only the bytes between the remembered position and `byte`, adding when moving forward and
// subtracting when moving back. For example, with the cursor at byte 10 and character 8,
// to_char(4) subtracts the characters in [4,10). Byte size() is accepted as the end of the text.
std::uint64_t CharCursor::to_char(std::size_t byte) {
  if (ascii_) return byte;
  if (byte > text_.size() ||
      (byte < text_.size() && is_continuation_byte(static_cast<unsigned char>(text_[byte])))) {
    throw InternalFailure("byte offset " + std::to_string(byte) +
                          " is not on a character boundary");
  }
  if (byte >= byte_) {
    chars_ += char_count(text_.substr(byte_, byte - byte_));
  } else {
    chars_ -= char_count(text_.substr(byte, byte_ - byte));
  }
  byte_ = byte;
  return chars_;
}

ByteIndex::ByteIndex(std::string_view text) : ByteIndex(text, is_ascii(text)) {}

std::size_t ByteIndex::to_byte(std::uint64_t chars) {
  if (ascii_) return static_cast<std::size_t>(std::min<std::uint64_t>(chars, text_.size()));
  // Worked example: character 130 lies in slot 130/64 = 2. Checkpoints are added only up to that
  // slot, and the last 130%64 = 2 characters are walked from checkpoint 2. Reaching the text's end
  // before the slot exists returns the end early.
  const std::uint64_t slot = chars / STRIDE;
  while (checkpoints_.size() <= slot) {
    if (checkpoints_.back() == text_.size()) return text_.size();
    checkpoints_.push_back(advance_chars(text_, checkpoints_.back(), STRIDE));
  }
  return advance_chars(text_, checkpoints_[slot], chars % STRIDE);
}

}  // namespace vexil::core
