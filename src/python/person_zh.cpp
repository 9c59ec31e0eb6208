// Python face of the Chinese person-name detector: the inputs are copied
// into core values and the detection runs with the interpreter lock released.
#include "person_zh.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "../core/person_data.hpp"
#include "../core/person_zh.hpp"
#include "person_detection.hpp"
#include "types.hpp"

namespace vexil::py {

namespace {

// The docstring spells out the scores, the 50 and 150 character windows and the 0.8 default
// threshold. It is only text, so it stays right only while it matches the core detector it
// describes.
constexpr Declaration DETECT = declare(
    "detect_person_names_zh(text: str, pii_entities: Sequence[PatternMatch] | None = None, "
    "known_names: Sequence[str] | None = None, threshold: float | None = None) "
    "-> list[PatternMatch]",
    "Find Chinese personal names in text, as `person` entities sorted by start.\n\n"
    "Every run of a surname followed by one to three ideographs gives candidate\n"
    "names of two to five characters. A candidate scores 0.6 for a role or address\n"
    "word just before it (客户, 联系人, 我叫), 0.5 for each of an honorific, a\n"
    "possessive personal-data word (的手机) and a bracketed mobile number just\n"
    "after it, and 0.5 or 0.3 when one of `pii_entities` lies within 50 or 150\n"
    "characters (the earliest such entity in the list decides, self references\n"
    "aside); any evidence adds a length prior of 0.3 to 0.5, capped at 1.0,\n"
    "while a name without evidence scores 0. The longest candidate per start\n"
    "that reaches `threshold` (default 0.8) is kept, with its score as\n"
    "confidence; two names written back to back after a role word are split.\n"
    "Every occurrence of a `known_names` entry is reported with confidence 1.0.");

}  // namespace

// Pairs this declaration with core::detect_person_names_zh through the shared detect_person_names
// template, so only the declaration and the core function are specific to Chinese. constinit makes
// the Function constant-initialized, so it exists before any dynamic initialization that refers to
// it.
constinit const Function DETECT_PERSON_NAMES_ZH =
    define<DETECT, detect_person_names<DETECT, core::detect_person_names_zh>>();

}  // namespace vexil::py
