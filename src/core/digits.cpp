/*
 * Tells which characters act as digits. Chinese numerals are looked up by binary search in a table
 * sorted by code point. Any other character is judged by ASCII range or by the Unicode general
 * category that utf8proc reports.
 */
#include "digits.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <iterator>

namespace vexil::core {

namespace {

struct ChineseNumeral {
  char32_t numeral;
  char digit;
};

// Ordered by code point.
constexpr ChineseNumeral CHINESE_NUMERALS[] = {
    {0x3007, '0'}, {0x4E00, '1'}, {0x4E03, '7'}, {0x4E09, '3'}, {0x4E5D, '9'},
    {0x4E8C, '2'}, {0x4E94, '5'}, {0x4F0D, '5'}, {0x516B, '8'}, {0x516D, '6'},
    {0x53C1, '3'}, {0x56DB, '4'}, {0x58F9, '1'}, {0x634C, '8'}, {0x67D2, '7'},
    {0x7396, '9'}, {0x8086, '4'}, {0x8D30, '2'}, {0x9646, '6'}, {0x96F6, '0'}};

// Checks at compile time the order that lower_bound in chinese_numeral_digit depends on.
static_assert(std::ranges::is_sorted(CHINESE_NUMERALS, {}, &ChineseNumeral::numeral));

}  // namespace

char chinese_numeral_digit(char32_t c) {
  const auto found = std::ranges::lower_bound(CHINESE_NUMERALS, c, {}, &ChineseNumeral::numeral);
  // lower_bound yields the first entry not below `c`, and only an exact hit counts. For example,
  // 0x4E00 gives '1', while 0x4E01 lands on 0x4E03 and gives 0.
  return found != std::end(CHINESE_NUMERALS) && found->numeral == c ? found->digit : 0;
}

bool is_number_char(char32_t c) {
  // ASCII skips the category lookup, and only '0' to '9' pass.
  if (c < 0x80) return c >= '0' && c <= '9';
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category == UTF8PROC_CATEGORY_ND || category == UTF8PROC_CATEGORY_NL ||
         category == UTF8PROC_CATEGORY_NO;
}

bool is_decimal_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ND;
}

}  // namespace vexil::core
