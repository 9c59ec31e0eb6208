#include "person_zh.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include "person_data.hpp"
#include "proximity.hpp"
#include "regex.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

using Chars = std::u32string_view;

// Characters that end a run without belonging to a name (particles, verbs).
constexpr Chars FUNCTION_CHARS =
    U"的了在是有和与把被让从到给向因为而又也都就才会能要可将已完开做吗呢吧啊哦呀嘛啦哈嗯着过去来";
// The first characters of the honorifics of HONORIFIC_SUFFIX.
constexpr Chars HONORIFIC_INITIALS = U"先女老教医同师经总主院局部校董阿叔哥姐弟妹志";

constexpr char32_t IDEOGRAPH_FIRST = U'\u4e00';
constexpr char32_t IDEOGRAPH_LAST = U'\u9fff';
constexpr std::size_t MAX_GIVEN_NAME = 3;  // ideographs after the surname in one run
constexpr std::uint64_t CONTEXT_WIDTH = 20;
constexpr std::size_t SPLIT_WINDOW = 8;
constexpr ProximityTier PROXIMITY_TIERS[] = {{50, 0.5}, {150, 0.3}};
constexpr double PREFIX_WEIGHT = 0.6;
constexpr double SUFFIX_WEIGHT = 0.5;

// A role or address word ending the text before a name.
constexpr const char* CONTEXT_PREFIX =
    R"((?:客户|患者|用户|旅客|车主|联系人|收件人|寄件人|登记人|开户人|申请人|报案人|委托人|当事人|嫌疑人|负责人|经办人|签收人|担保人|受益人|借款人|持卡人|被保险人|投保人|参会人员|主治医生|医生|护士|教授|老板|同事|朋友|同学|姓名|乘客|住户|业主|租户|房东|我是|我叫|这是|那是|找|叫做|叫作|本人|通知|转告|联系|致电|询问)[：:\s\x1c-\x1f]?$)";
// An honorific right after a name.
constexpr const char* HONORIFIC_SUFFIX =
    R"(^(?:先生|女士|老师|教授|医生|同学|师傅|经理|总监|主任|院长|局长|部长|校长|董事长|同志|阿姨|叔叔|哥|姐|弟|妹))";
// A possessive personal-data word right after a name (its phone, its ID card).
constexpr const char* PII_SUFFIX =
    R"(^(?:的(?:手机|电话|身份证|银行卡|账[户号]|地址|邮[箱件]|护照|车牌)|[，,](?:身份证|电话|手机|银行卡)))";
// A mobile number in brackets right after a name.
constexpr const char* PAREN_PHONE = R"(^[（(][\s\x1c-\x1f]*1[3-9]\d{9})";

struct Expressions {
  std::shared_ptr<const Regex> context_prefix = fixed("_CONTEXT_PREFIX", CONTEXT_PREFIX);
  std::shared_ptr<const Regex> honorific_suffix = fixed("_HONORIFIC_SUFFIX", HONORIFIC_SUFFIX);
  std::shared_ptr<const Regex> pii_suffix = fixed("_PII_SUFFIX", PII_SUFFIX);
  std::shared_ptr<const Regex> paren_phone = fixed("_PAREN_PHONE", PAREN_PHONE);

  static std::shared_ptr<const Regex> fixed(std::string_view role, std::string_view source) {
    return Regex::fixed("person_zh", role, source);
  }
};

const Expressions& expressions() {
  static const Expressions compiled;
  return compiled;
}

bool is_ideograph(char32_t c) { return c >= IDEOGRAPH_FIRST && c <= IDEOGRAPH_LAST; }
bool is_function_char(char32_t c) { return FUNCTION_CHARS.find(c) != Chars::npos; }
bool is_honorific_initial(char32_t c) { return HONORIFIC_INITIALS.find(c) != Chars::npos; }

// A text as characters and as UTF-8 at once: the scan walks the characters,
// the fixed expressions run on slices of the UTF-8 form.
class Text {
 public:
  // `starts` holds where each character starts in `utf8`, then its end.
  Text(Chars chars, std::string_view utf8, std::span<const std::size_t> starts)
      : chars_(chars), utf8_(utf8), starts_(starts) {}

  static std::vector<std::size_t> char_starts(std::string_view utf8) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      if (!is_continuation_byte(static_cast<unsigned char>(utf8[i]))) starts.push_back(i);
    }
    starts.push_back(utf8.size());
    return starts;
  }

  Chars chars() const { return chars_; }
  std::size_t size() const { return chars_.size(); }
  char32_t operator[](std::size_t i) const { return chars_[i]; }
  Chars chars(std::size_t from, std::size_t count) const { return chars_.substr(from, count); }

  // The UTF-8 form of characters [from, to), clamped to the text.
  std::string_view utf8(std::size_t from, std::size_t to) const {
    to = std::min(to, size());
    from = std::min(from, to);
    return utf8_.substr(starts_[from], starts_[to] - starts_[from]);
  }
  // The UTF-8 form of `slice`, a view into this text's characters.
  std::string_view utf8(Chars slice) const {
    const auto from = static_cast<std::size_t>(slice.data() - chars_.data());
    return utf8(from, from + slice.size());
  }

  // Characters [from, from + count) as a text of their own.
  Text sub(std::size_t from, std::size_t count) const {
    count = std::min(count, size() - from);
    return {chars_.substr(from, count), utf8_, starts_.subspan(from, count + 1)};
  }

 private:
  Chars chars_;
  std::string_view utf8_;
  std::span<const std::size_t> starts_;
};

// The fixed expressions with this call's scratch state. A search stopped by
// its step limit counts as no match.
class Evidence {
 public:
  Evidence()
      : prefix_(*expressions().context_prefix),
        honorific_(*expressions().honorific_suffix),
        pii_(*expressions().pii_suffix),
        phone_(*expressions().paren_phone) {}

  bool role_word_before(std::string_view before) { return matches(prefix_, before); }
  bool honorific_after(std::string_view after) { return matches(honorific_, after); }
  bool personal_data_after(std::string_view after) { return matches(pii_, after); }
  bool phone_after(std::string_view after) { return matches(phone_, after); }

  // Characters of the honorific at the start of `utf8`, 0 when none.
  std::size_t honorific_length(std::string_view utf8) {
    if (!matches(honorific_, utf8)) return 0;
    const ByteSpan span = honorific_.span(0);
    return char_count(utf8.substr(span.start, span.end - span.start));
  }

 private:
  static bool matches(Matcher& matcher, std::string_view utf8) {
    return matcher.search(utf8, 0).value_or(false);
  }

  Matcher prefix_;
  Matcher honorific_;
  Matcher pii_;
  Matcher phone_;
};

struct Candidate {
  std::uint64_t start;
  std::uint64_t end;
  std::uint64_t size() const { return end - start; }
};

// Builds the candidates of one text: the runs of a surname followed by one
// to three ideographs, each cut and checked against the not-names list.
class CandidateGenerator {
 public:
  CandidateGenerator(const Text& text, Evidence& evidence)
      : text_(text), evidence_(evidence), data_(zh_person_data()), recorded_(text.size()) {}

  // All candidates, sorted by start. The two passes walk the text the way the
  // non-overlapping, left-to-right matches of the compound run
  // "(?:<compound surnames>)[\u{4e00}-\u{9fff}]{1,3}" and then the single run
  // "[<surnames>][\u{4e00}-\u{9fff}]{1,3}" would, one step per character.
  std::vector<Candidate> run() && {
    for (std::size_t i = 0; i + 2 < text_.size();) {
      if (data_.begins_compound_surname(text_[i]) && is_ideograph(text_[i + 2]) &&
          data_.is_compound_surname(text_.chars(i, 2))) {
        const std::size_t end = run_end(i + 2);
        from_run(i, end, /*compound=*/true);
        i = end;
      } else {
        ++i;
      }
    }
    // A single run inside a compound candidate ("马光" in "司马光") is part
    // of that name: `reach` is the furthest end of the compound candidates
    // that start at or before the run.
    const std::size_t compound_count = candidates_.size();
    std::size_t next = 0;
    std::uint64_t reach = 0;
    for (std::size_t i = 0; i + 1 < text_.size();) {
      if (data_.is_surname(text_[i]) && is_ideograph(text_[i + 1])) {
        const std::size_t end = run_end(i + 1);
        for (; next < compound_count && candidates_[next].start <= i; ++next) {
          reach = std::max(reach, candidates_[next].end);
        }
        if (!recorded_[i] && reach < end) from_run(i, end, /*compound=*/false);
        i = end;
      } else {
        ++i;
      }
    }
    std::ranges::stable_sort(candidates_, {}, &Candidate::start);
    return std::move(candidates_);
  }

 private:
  // End of the run of up to MAX_GIVEN_NAME ideographs from `from`.
  std::size_t run_end(std::size_t from) const {
    std::size_t end = from;
    while (end < text_.size() && end - from < MAX_GIVEN_NAME && is_ideograph(text_[end])) ++end;
    return end;
  }

  // Length of the honorific starting with the character at `at` and going on
  // with the (up to) two characters from `rest`; 0 when there is none.
  std::size_t honorific(std::size_t at, std::size_t rest) {
    if (!is_honorific_initial(text_[at])) return 0;
    if (rest == at + 1) return evidence_.honorific_length(text_.utf8(at, at + 3));
    probe_ = text_.utf8(at, at + 1);
    probe_ += text_.utf8(rest, rest + 2);
    return evidence_.honorific_length(probe_);
  }

  bool is_not_name(std::size_t start, std::size_t size) const {
    return data_.not_names.contains(text_.chars(start, size));
  }

  // The candidates of the run [p, run_end): the longest plausible name F,
  // its first three characters T3 and its first two T2, in that order.
  void from_run(std::size_t p, std::size_t run_end, bool compound) {
    std::size_t n = run_end - p;
    while (n > 2 && is_function_char(text_[p + n - 1])) --n;
    if (n == 2 && is_function_char(text_[p + 1])) return;
    // A three-character name ending in the start of an honorific is the
    // surname and given name before it (张伟姐); the honorific goes on with
    // the text after the whole run, trailing function characters included.
    if (n == 3 && honorific(p + 2, run_end) > 0) n = 2;
    if (recorded_[p]) return;

    std::size_t k = n;
    if (const std::size_t title = honorific(p + 1, p + 2); title > 0) {
      k = std::min(1 + title, n);  // a surname with a title (王先生) stays whole
    } else {
      for (std::size_t i = 2; i < n; ++i) {
        if (is_function_char(text_[p + i]) || honorific(p + i, p + i + 1) > 0) {
          k = i;
          break;
        }
      }
    }
    if (k < 2) return;

    const bool two_check = (k == 3 || k == 4) && !compound;
    const bool two_vetoed = two_check && is_not_name(p, 2);
    const std::size_t before = candidates_.size();
    if (!two_vetoed && !is_not_name(p, k)) candidates_.push_back({p, p + k});
    if (k == 4 && !compound && !two_vetoed && !is_not_name(p, 3)) {
      candidates_.push_back({p, p + 3});
    }
    if (two_check && !two_vetoed) candidates_.push_back({p, p + 2});
    if (candidates_.size() > before) recorded_[p] = true;
  }

  const Text& text_;
  Evidence& evidence_;
  const ZhPersonData& data_;
  std::vector<bool> recorded_;  // starts that already gave candidates
  std::vector<Candidate> candidates_;
  std::string probe_;
};

// The spans of the known names found, for containment and overlap queries
// by bisection.
class KnownSpans {
 public:
  void add(std::uint64_t start, std::uint64_t end) { spans_.push_back({start, end}); }

  void seal() {
    std::ranges::sort(spans_, {}, &Candidate::start);
    std::uint64_t furthest = 0;
    for (Candidate& span : spans_) span.end = furthest = std::max(furthest, span.end);
  }

  // Whether one known span holds all of [start, end).
  bool contains(std::uint64_t start, std::uint64_t end) const {
    return furthest_end(std::ranges::upper_bound(spans_, start, {}, &Candidate::start)) >= end;
  }

  // Whether a known span shares a character with [start, end).
  bool overlaps(std::uint64_t start, std::uint64_t end) const {
    const auto first_after = std::ranges::lower_bound(spans_, end, {}, &Candidate::start);
    return first_after != spans_.begin() && furthest_end(first_after) > start;
  }

 private:
  // The furthest end of the spans before `stop` (0 when there are none).
  std::uint64_t furthest_end(std::vector<Candidate>::const_iterator stop) const {
    return stop == spans_.begin() ? 0 : std::prev(stop)->end;
  }

  std::vector<Candidate> spans_;  // by start; `end` is the running maximum
};

double length_prior(std::uint64_t size) {
  if (size <= 2) return 0.3;
  return size == 3 ? 0.4 : 0.5;
}

struct ScoredName {
  Candidate span;
  double score;
};

class Detector {
 public:
  Detector(const Text& text, std::span<const Entity> pii_entities, double threshold)
      : text_(text), data_(zh_person_data()), proximity_(pii_entities), threshold_(threshold) {}

  std::vector<Entity> run(std::span<const std::string> known_names) && {
    find_known(known_names);
    const std::vector<Candidate> candidates = CandidateGenerator(text_, evidence_).run();
    for (auto group = candidates.begin(); group != candidates.end();) {
      const auto group_end = std::find_if(
          group, candidates.end(), [&](const Candidate& c) { return c.start != group->start; });
      choose({group, group_end});
      group = group_end;
    }
    std::ranges::stable_sort(out_, {}, &Entity::start);
    return std::move(out_);
  }

 private:
  void find_known(std::span<const std::string> known_names) {
    out_ = find_known_names(text_.utf8(0, text_.size()), known_names);
    for (const Entity& known : out_) known_.add(known.start, known.end);
    known_.seal();
  }

  static Entity person(std::string text, std::uint64_t start, std::uint64_t end,
                       double confidence) {
    return {std::move(text), "person", start, end, confidence, 0};
  }

  void emit(Candidate span, double score) {
    out_.push_back(
        person(std::string(text_.utf8(span.start, span.end)), span.start, span.end, score));
  }

  bool is_common_word(std::uint64_t start, std::uint64_t size) const {
    return data_.common_words.contains(text_.chars(start, size));
  }

  // The candidates of one start that reach the threshold, longest first.
  // The common-word fallbacks keep a two-character name when the longer one
  // ends in an ordinary word.
  void choose(std::span<const Candidate> group) {
    const std::uint64_t start = group.front().start;
    const bool role_word = evidence_.role_word_before(
        text_.utf8(context_window(text_.chars(), start, start, CONTEXT_WIDTH).before));
    std::vector<ScoredName> kept;
    for (const Candidate& candidate : group) {
      if (known_.contains(candidate.start, candidate.end)) continue;
      const double score = score_of(candidate, role_word);
      if (score >= threshold_) kept.push_back({candidate, score});
    }
    if (kept.empty()) return;
    std::ranges::stable_sort(kept, std::greater{},
                             [](const ScoredName& n) { return n.span.size(); });
    ScoredName best = kept.front();
    const auto two = std::ranges::find(kept, std::uint64_t{2},
                                       [](const ScoredName& n) { return n.span.size(); });
    if (two != kept.end() && ends_in_common_word(best.span, role_word)) best = *two;
    split_or_whole(best, role_word);
  }

  bool ends_in_common_word(Candidate name, bool role_word) const {
    if (name.size() == 4) return !role_word && is_common_word(name.end - 2, 2);
    if (name.size() != 3) return false;
    // The last character with the one or two after it (张伟明天: 明天).
    const std::uint64_t from = name.end - 1;
    const std::uint64_t size = std::min<std::uint64_t>(3, text_.size() - from);
    return size >= 2 && (is_common_word(from, 2) || (size >= 3 && is_common_word(from, 3)));
  }

  double score_of(Candidate candidate, bool role_word) {
    const std::string_view after = text_.utf8(
        context_window(text_.chars(), candidate.start, candidate.end, CONTEXT_WIDTH).after);
    double score = role_word ? PREFIX_WEIGHT : 0.0;
    if (evidence_.honorific_after(after)) score += SUFFIX_WEIGHT;
    if (evidence_.personal_data_after(after)) score += SUFFIX_WEIGHT;
    if (evidence_.phone_after(after)) score += SUFFIX_WEIGHT;
    score += proximity_.signal(candidate.start, candidate.end, PROXIMITY_TIERS);
    // Length alone never makes a name.
    if (score == 0) return 0;
    return tenths_score(score + length_prior(candidate.size()));
  }

  // Emits `name`, or the two names written back to back in it (联系人张伟李娜).
  void split_or_whole(ScoredName name, bool role_word) {
    if (const auto second = second_name(name.span, role_word)) {
      emit({name.span.start, second->start}, name.score);
      emit(*second, name.score);
    } else {
      emit(name.span, name.score);
    }
  }

  // The second name that starts inside `name`, when a role word introduces
  // it, it starts with a single surname and no known name stands in the way.
  std::optional<Candidate> second_name(Candidate name, bool role_word) {
    const std::uint64_t s = name.start;
    if ((name.size() != 3 && name.size() != 4) || !role_word ||
        data_.is_compound_surname(text_.chars(s, 2))) {
      return std::nullopt;
    }
    for (std::uint64_t k = 2; k < name.size(); ++k) {
      if (data_.not_names.contains(text_.chars(s, k)) ||
          data_.not_names.contains(text_.chars(s, 2))) {
        continue;
      }
      const Text window = text_.sub(s + k, SPLIT_WINDOW);
      const std::vector<Candidate> found = CandidateGenerator(window, evidence_).run();
      std::optional<Candidate> longest;
      for (const Candidate& c : found) {
        if (c.start == 0 && (!longest || c.size() >= longest->size())) longest = c;
      }
      if (!longest) continue;
      const std::uint64_t surname = data_.is_compound_surname(window.chars(0, 2)) ? 2 : 1;
      const std::uint64_t given = s + k + surname;
      if (given + 1 < text_.size() && is_common_word(given, 1)) continue;
      const Candidate second{s + k, s + k + longest->size()};
      if (known_.overlaps(second.start, second.end)) return std::nullopt;
      return second;
    }
    return std::nullopt;
  }

  const Text& text_;
  const ZhPersonData& data_;
  ProximityIndex proximity_;
  double threshold_;
  Evidence evidence_;
  KnownSpans known_;
  std::vector<Entity> out_;  // known names first, then the generated ones
};

}  // namespace

std::vector<Entity> find_known_names(std::string_view text, std::span<const std::string> names) {
  std::vector<Entity> found;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const std::uint64_t name_length = char_count(name);
    // Byte matches of a UTF-8 name in UTF-8 text fall on character
    // boundaries, so the search runs on the bytes.
    const std::boyer_moore_searcher searcher(name.begin(), name.end());
    CharCursor cursor(text);
    for (auto at = text.begin();;) {
      const auto [match, match_end] = searcher(at, text.end());
      if (match == text.end()) break;
      const std::uint64_t start = cursor.to_char(static_cast<std::size_t>(match - text.begin()));
      found.push_back(Entity{name, "person", start, start + name_length, 1.0, 0});
      at = match_end;
    }
  }
  return found;
}

std::vector<Entity> detect_person_names_zh(std::string_view text,
                                           std::span<const Entity> pii_entities,
                                           std::span<const std::string> known_names,
                                           double threshold) {
  if (text.empty()) return {};
  const std::u32string chars = code_points(text);
  const std::vector<std::size_t> starts = Text::char_starts(text);
  const Text whole(chars, text, starts);
  return Detector(whole, pii_entities, threshold).run(known_names);
}

}  // namespace vexil::core
