// Declarations of what the module exposes. Each is one line of the module's
// type stub in Python syntax (a function without `def`, `Class.method(...)`,
// a constructor `Class(...)`, an attribute `Class.name: type`, an exception
// `class Name(Base)`), parsed here at compile time. Argument parsing, text
// signatures and defaults read it; tools/gen_stub.py copies the same lines into
// src/vexil_redact/_core.pyi, so the three never disagree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vexil::py {

inline constexpr std::size_t MAX_PARAMS = 16;

struct Param {
  std::string_view name;
  std::string_view type;          // the annotation
  std::string_view default_text;  // as written; empty when the parameter is required
  bool keyword_only = false;

  constexpr bool has_default() const { return !default_text.empty(); }
  // Such a parameter takes None as "not given", default or not.
  constexpr bool admits_none() const { return type.ends_with("| None"); }
};

enum class DeclarationKind { Callable, Attribute, ExceptionClass };

struct Declaration {
  DeclarationKind kind = DeclarationKind::Callable;
  std::string_view owner;  // the class of a method, constructor or attribute
  std::string_view name;
  std::array<Param, MAX_PARAMS> param_slots{};
  std::size_t param_count = 0;
  std::string_view type;  // the return type, the attribute's type or the base class
  const char* doc = "";

  constexpr std::span<const Param> params() const { return {param_slots.data(), param_count}; }
  constexpr bool is_constructor() const {
    return kind == DeclarationKind::Callable && owner == name;
  }
  constexpr bool is_method() const {
    return kind == DeclarationKind::Callable && !owner.empty() && owner != name;
  }
  constexpr bool is_function() const { return kind == DeclarationKind::Callable && owner.empty(); }

  // The position of a parameter; an unknown name does not compile.
  consteval std::size_t index(std::string_view param) const;
};

namespace declaration_detail {

// Not constexpr: reaching it during constant evaluation is the compile
// error, and the diagnostic shows the message.
inline void malformed(const char*) {}

consteval void require(bool ok, const char* what) {
  if (!ok) malformed(what);
}

constexpr bool is_word_char(char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

consteval bool is_identifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s) {
    if (!is_word_char(c)) return false;
  }
  return true;
}

consteval std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The first `c` of `s` outside brackets and quotes, or npos.
consteval std::size_t find_top_level(std::string_view s, char c) {
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char ch = s[i];
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == c && depth == 0) {
      return i;
    } else if (ch == '"' || ch == '\'') {
      quote = ch;
    } else if (ch == '(' || ch == '[' || ch == '{') {
      ++depth;
    } else if (ch == ')' || ch == ']' || ch == '}') {
      --depth;
    }
  }
  require(depth == 0 && !quote, "unbalanced brackets or quotes");
  return std::string_view::npos;
}

consteval Param parse_param(std::string_view item, bool keyword_only) {
  Param p;
  p.keyword_only = keyword_only;
  if (const std::size_t eq = find_top_level(item, '='); eq != std::string_view::npos) {
    p.default_text = trim(item.substr(eq + 1));
    item = trim(item.substr(0, eq));
    require(p.has_default(), "a parameter with '=' but no default");
  }
  const std::size_t colon = item.find(':');
  require(colon != std::string_view::npos, "every parameter states its type");
  p.name = trim(item.substr(0, colon));
  p.type = trim(item.substr(colon + 1));
  require(is_identifier(p.name) && !p.type.empty(), "a parameter needs a name and a type");
  require(p.default_text != "None" || p.admits_none(), "a None default needs a type '... | None'");
  return p;
}

consteval void parse_params(std::string_view list, Declaration& d) {
  bool keyword_only = false;
  bool positional_default = false;
  while (!trim(list).empty()) {
    const std::size_t comma = find_top_level(list, ',');
    const std::string_view item = trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (item == "*") {
      require(!keyword_only, "a second '*'");
      keyword_only = true;
      continue;
    }
    require(d.param_count < MAX_PARAMS, "more parameters than MAX_PARAMS");
    const Param p = parse_param(item, keyword_only);
    for (const Param& earlier : d.params()) require(earlier.name != p.name, "a repeated parameter");
    if (!keyword_only) {
      require(p.has_default() || !positional_default, "a required parameter after a default");
      positional_default = positional_default || p.has_default();
    }
    d.param_slots[d.param_count++] = p;
  }
}

// `class Name(Base)`
consteval Declaration parse_exception_class(std::string_view text) {
  Declaration d;
  d.kind = DeclarationKind::ExceptionClass;
  const std::size_t open = text.find('(');
  require(open != std::string_view::npos && text.ends_with(")"), "an exception needs a base");
  d.name = trim(text.substr(0, open));
  d.type = trim(text.substr(open + 1, text.size() - open - 2));
  require(is_identifier(d.name) && is_identifier(d.type), "an exception needs a name and a base");
  return d;
}

}  // namespace declaration_detail

// Parses one declaration; a malformed one does not compile.
consteval Declaration declare(std::string_view text, const char* doc = "") {
  using namespace declaration_detail;
  text = trim(text);
  if (text.starts_with("class ")) {
    Declaration d = parse_exception_class(text.substr(6));
    d.doc = doc;
    return d;
  }
  Declaration d;
  d.doc = doc;
  std::size_t head = 0;
  while (head < text.size() && (is_word_char(text[head]) || text[head] == '.')) ++head;
  d.name = text.substr(0, head);
  if (const std::size_t dot = d.name.find('.'); dot != std::string_view::npos) {
    d.owner = d.name.substr(0, dot);
    d.name = d.name.substr(dot + 1);
    require(is_identifier(d.owner), "a malformed class name");
  }
  require(is_identifier(d.name), "a malformed name");
  std::string_view rest = trim(text.substr(head));
  if (rest.starts_with(":")) {
    d.kind = DeclarationKind::Attribute;
    d.type = trim(rest.substr(1));
    require(!d.type.empty(), "an attribute states its type");
    return d;
  }
  require(rest.starts_with("("), "a callable needs its parameter list");
  rest.remove_prefix(1);
  const std::size_t close = find_top_level(rest, ')');
  require(close != std::string_view::npos, "an unclosed parameter list");
  parse_params(rest.substr(0, close), d);
  rest = trim(rest.substr(close + 1));
  if (rest.empty()) {
    // Only a constructor has no return type: it returns its class.
    require(d.owner.empty(), "a method states its return type");
    d.owner = d.name;
    return d;
  }
  require(rest.starts_with("->"), "a return type follows '->'");
  d.type = trim(rest.substr(2));
  require(!d.type.empty(), "a return type follows '->'");
  return d;
}

consteval std::size_t Declaration::index(std::string_view param) const {
  for (std::size_t i = 0; i < param_count; ++i) {
    if (param_slots[i].name == param) return i;
  }
  declaration_detail::require(false, "no parameter of that name");
  return 0;
}

// A parameter name as a template argument: args.take<"text">(as_text).
template <std::size_t N>
struct ParamName {
  char chars[N]{};
  consteval ParamName(const char (&name)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = name[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

namespace declaration_detail {

template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

consteval std::uint64_t parse_digits(std::string_view s) {
  require(!s.empty(), "a number without digits");
  std::uint64_t value = 0;
  for (char c : s) {
    require(c >= '0' && c <= '9' && value <= (std::numeric_limits<std::uint64_t>::max() - 9) / 10,
            "a malformed or too large number");
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace declaration_detail

// A default as written in a declaration ("P", 0, 1.0, (1, 99999), True), as the
// type the parameter's converter returns.
template <class T>
consteval T parse_literal(std::string_view text) {
  using namespace declaration_detail;
  text = trim(text);
  if constexpr (std::is_same_v<T, std::string_view>) {
    require(text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
                text.back() == text.front() && text.find('\\') == std::string_view::npos,
            "a str default is a quoted literal without escapes");
    return text.substr(1, text.size() - 2);
  } else if constexpr (std::is_same_v<T, bool>) {
    require(text == "True" || text == "False", "a bool default is True or False");
    return text == "True";
  } else if constexpr (std::is_integral_v<T>) {
    const bool negative = text.starts_with("-");
    const std::uint64_t magnitude = parse_digits(negative ? text.substr(1) : text);
    require(!negative || std::is_signed_v<T>, "a negative default for an unsigned parameter");
    require(magnitude <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()),
            "a default out of the parameter's range");
    return negative ? static_cast<T>(-static_cast<T>(magnitude)) : static_cast<T>(magnitude);
  } else if constexpr (std::is_floating_point_v<T>) {
    const std::size_t point = text.find('.');
    require(point != std::string_view::npos, "a float default is written with a '.'");
    const std::string_view fraction = text.substr(point + 1);
    std::uint64_t scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    // One division of exact integers rounds once, as the interpreter does.
    const std::uint64_t digits = parse_digits(text.substr(0, point)) * scale +
                                 (fraction.empty() ? 0 : parse_digits(fraction));
    require(digits < (std::uint64_t{1} << 53), "a float default with too many digits");
    return static_cast<T>(digits) / static_cast<T>(scale);
  } else if constexpr (IsPair<T>::value) {
    require(text.starts_with("(") && text.ends_with(")"), "a pair default is a tuple");
    const std::string_view inner = text.substr(1, text.size() - 2);
    const std::size_t comma = find_top_level(inner, ',');
    require(comma != std::string_view::npos, "a pair default has two items");
    return {parse_literal<typename T::first_type>(inner.substr(0, comma)),
            parse_literal<typename T::second_type>(inner.substr(comma + 1))};
  } else {
    static_assert(sizeof(T) == 0, "no literal form for this converter's result");
  }
}

}  // namespace vexil::py
