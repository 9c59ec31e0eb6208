// Test entry of the Chinese attribute detectors (regions, occupation and the
// medical and hobby evidence). In use they run inside the L1 sequence; this
// entry runs one of them alone, with the lock released.
#include "attributes.hpp"

#include <string>
#include <vector>

#include "../core/evidence_detector.hpp"
#include "../core/occupation.hpp"
#include "../core/regions.hpp"
#include "../core/text.hpp"
#include "types.hpp"

namespace vexil::py {

namespace {

using Detector = std::vector<core::Entity> (*)(std::u32string_view, std::span<const core::Entity>);

std::vector<core::Entity> framework_zh(std::u32string_view text,
                                       std::span<const core::Entity> evidence) {
  return core::framework(text, evidence, /*zh=*/true);
}

core::Result<Detector> detector_named(std::string_view name) {
  if (name == "regions") return core::regions;
  if (name == "occupation") return core::occupation;
  if (name == "framework") return framework_zh;
  return core::fail("detector must be 'regions', 'occupation' or 'framework'");
}

constexpr Declaration DETECT = declare(
    "_detect_attributes(text: str, evidence: Sequence[PatternMatch], detector: str) -> "
    "list[PatternMatch]",
    "Test entry: run one Chinese attribute detector alone.\n\n"
    "`detector` is 'regions' (location), 'occupation' (job_title) or 'framework'\n"
    "(medical, then hobby); `evidence` holds the pattern matches whose\n"
    "identifiers add proximity weight. Offsets are those of `text`.");

Ref detect_attributes(const Args<DETECT>& args) {
  const std::string_view text = args.take<"text">(as_text);
  const auto evidence = args.take<"evidence">(as_entities);
  const Detector detector = unwrap(detector_named(args.take<"detector">(as_text)));
  unwrap(core::check_input_size(text));
  const std::string owned(text);
  auto entities = without_lock([&] { return detector(core::code_points(owned), evidence); });
  return entity_list(entities);
}

}  // namespace

constinit const Function DETECT_ATTRIBUTES = define<DETECT, detect_attributes>();

}  // namespace vexil::py
