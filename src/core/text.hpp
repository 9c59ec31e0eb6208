// UTF-8 helpers shared by the core: the input ceiling, ASCII checks and the
// two conversions between byte positions and character offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace vexil::core {

inline constexpr std::size_t MAX_INPUT_SIZE = 1048576;

// Refuses a text longer than MAX_INPUT_SIZE bytes of UTF-8.
Result<void> check_input_size(std::string_view text);

bool is_ascii(std::string_view text);

// Whether bytes from outside Python (an environment variable) are UTF-8.
bool is_valid_utf8(std::string_view text);

inline bool is_continuation_byte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length in bytes of the UTF-8 character that starts with `lead`.
inline std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The code point starting at byte `pos`; advances `pos` past it. Inline:
// scans call it for every character.
inline char32_t decode_utf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const std::size_t length = utf8_length(lead);
  constexpr unsigned char payload[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = lead & payload[length];
  std::size_t i = 1;
  for (; i < length && pos + i < text.size(); ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  pos += i;
  return c;
}

// The code points of a UTF-8 text, and back.
std::u32string code_points(std::string_view text);
std::string to_utf8(std::u32string_view chars);
void append_utf8(std::string& out, char32_t c);

// Number of characters (code points) of a UTF-8 text.
std::size_t char_count(std::string_view text);

// The byte position `count` characters after byte `pos` (the end of the text
// when it is shorter).
std::size_t advance_chars(std::string_view text, std::size_t pos, std::uint64_t count);

// A whole text of ASCII digits as a signed 64-bit number; any other
// character (a non-ASCII digit, say) or an overflow gives nothing.
std::optional<std::int64_t> parse_decimal(std::string_view digits);

// Decimal with at least `width` characters, zero-padded after any sign.
std::string zero_padded(std::int64_t value, std::size_t width);

// Membership in the Unicode White_Space property (25 code points).
bool is_white_space(char32_t c);

// Python's str.isspace(): White_Space and the four information separators
// U+001C-U+001F.
bool is_python_space(char32_t c);

// Nearest character boundary at or before / at or after `pos`.
std::size_t floor_boundary(std::string_view text, std::size_t pos);
std::size_t ceil_boundary(std::string_view text, std::size_t pos);

enum class TrimSide { Front = 1, Back = 2, Both = 3 };

// The text without the characters for which `drop` holds at its front, its
// back or both ends.
template <class Drop>
std::string_view trim_if(std::string_view text, Drop drop, TrimSide side = TrimSide::Both) {
  std::size_t begin = 0;
  if (side != TrimSide::Back) {
    for (std::size_t next = 0; begin < text.size(); begin = next) {
      if (!drop(decode_utf8(text, next))) break;
    }
  }
  std::size_t end = text.size();
  if (side != TrimSide::Front) {
    while (end > begin) {
      const std::size_t last = floor_boundary(text, end - 1);
      std::size_t next = last;
      if (!drop(decode_utf8(text, next))) break;
      end = last;
    }
  }
  return text.substr(begin, end - begin);
}

// The text without White_Space characters at either end.
inline std::string_view trim_white_space(std::string_view text) {
  return trim_if(text, is_white_space);
}

// The text with every occurrence of `needle` (found left to right, never
// overlapping) removed; an empty needle removes nothing.
std::string erase_all(std::string_view text, std::string_view needle);

// Converts byte positions of one text into character offsets. It remembers
// the last conversion, so positions converted in increasing order cost only
// the distance between them; all-ASCII texts skip counting entirely.
class CharCursor {
 public:
  explicit CharCursor(std::string_view text);
  CharCursor(std::string_view text, bool ascii) : text_(text), ascii_(ascii) {}

  // `byte` must lie on a character boundary (InternalFailure otherwise).
  std::uint64_t to_char(std::size_t byte);

 private:
  std::string_view text_;
  bool ascii_;
  std::size_t byte_ = 0;
  std::uint64_t chars_ = 0;
};

// Converts character offsets of one text into byte positions. It remembers
// where every STRIDE-th character starts, as far as conversions have reached,
// so offsets converted in increasing order cost only the distance between
// them and any other offset fewer than STRIDE steps; all-ASCII texts skip
// walking entirely.
class ByteIndex {
 public:
  explicit ByteIndex(std::string_view text);
  ByteIndex(std::string_view text, bool ascii) : text_(text), ascii_(ascii) {}

  // Where character `chars` starts; the end of the text when it has no
  // such character.
  std::size_t to_byte(std::uint64_t chars);

 private:
  static constexpr std::uint64_t STRIDE = 64;

  std::string_view text_;
  bool ascii_;
  std::vector<std::size_t> checkpoints_{0};  // byte position of character i * STRIDE
};

}  // namespace vexil::core
