// What counts as a digit beyond ASCII: Chinese numerals and the characters
// Unicode classes as numbers.
#pragma once

namespace vexil::core {

// The ASCII digit a Chinese numeral (〇 零 一 壹 ... 九 玖) stands for, or 0
// when `c` is none.
char chinese_numeral_digit(char32_t c);

// A character of General Category Nd, Nl or No (ASCII digits included).
bool is_number_char(char32_t c);

// A character of General Category Nd (what \d matches in Unicode mode).
bool is_decimal_digit(char32_t c);

// A number character or a Chinese numeral.
inline bool is_digit_like(char32_t c) { return is_number_char(c) || chinese_numeral_digit(c); }

}  // namespace vexil::core
