// Python face of the hints. Hint objects are the package's own class, built
// by keyword and read back duck-typed, so callers may pass any objects with
// `type` and `data`.
#include "hints.hpp"

#include <optional>
#include <variant>

#include "types.hpp"

namespace vexil::py {

namespace {

// Merges several lambdas into one visitor whose call operators overload on their parameter types,
// so std::visit in hint_data runs the lambda for whichever alternative the hint holds.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Reads a named attribute from any object, so hints are read duck-typed and need not be instances
// of the package's Hint class.
Ref attribute(PyObject* obj, const char* name) {
  return Ref::checked(PyObject_GetAttrString(obj, name));
}

// Looks the key up through PyObject_GetItem rather than a dict call, so a hint's data may be any
// mapping; the key is built as a temporary str.
Ref item(PyObject* mapping, const char* key) {
  Ref name = new_str(key);
  return Ref::checked(PyObject_GetItem(mapping, name.get()));
}

// Builds the data dict of one hint by visiting its variant, and each alternative writes its own
// keys; for example, a PiiDensity gives level as a name string and count as an int. The
// text_intent and self_reference_tier keys match what as_hint reads back, so produced hints can be
// passed in again.
Ref hint_data(const core::Hint& hint) {
  Ref dict = Ref::checked(PyDict_New());
  auto set = [&](const char* key, Ref value) { set_item(dict.get(), key, std::move(value)); };
  std::visit(
      Overloaded{
          [&](const core::PiiDensity& d) {
            set("level", new_str(core::density_level_name(d.level)));
            set("count", new_u64(d.count));
          },
          [&](const core::NearMissFormat& d) {
            set("original_type", new_str(d.original_type));
            set("text", new_str(d.text));
          },
          [&](const core::TextIntent& d) { set("intent", new_str(core::intent_name(d.intent))); },
          [&](const core::SelfReferenceTier& d) {
            set("tier", new_u64(d.tier));
            set("has_kinship", new_bool(d.has_kinship));
          },
      },
      hint.data);
  return dict;
}

// Kinds other than the two the consumers understand carry nothing.
std::optional<core::Hint> as_hint(PyObject* obj) {
  // Both attributes are fetched before the kind is checked, so every object in the sequence must
  // carry them, even one whose kind is then skipped.
  Ref type = attribute(obj, "type");
  Ref data = attribute(obj, "data");
  const std::string_view kind = as_text(type.get());
  if (kind == "text_intent") {
    const auto intent = core::intent_from_name(as_text(item(data.get(), "intent").get()));
    // An intent outside the known four never decides, so dropping it is exact.
    if (!intent) return std::nullopt;
    return core::Hint{core::TextIntent{*intent}};
  }
  if (kind == "self_reference_tier") {
    const auto tier = as_u8(item(data.get(), "tier").get());
    const bool has_kinship = as_bool(item(data.get(), "has_kinship").get());
    return core::Hint{core::SelfReferenceTier{tier, has_kinship}};
  }
  return std::nullopt;
}

// Keeps only the hints as_hint recognises, in input order; an empty sequence, or one with no
// recognised kind, gives an empty vector.
std::vector<core::Hint> as_hints(PyObject* obj) {
  const SequenceItems seq(obj);
  std::vector<core::Hint> hints;
  for (PyObject* hint : seq.items()) {
    if (auto read = as_hint(hint)) hints.push_back(std::move(*read));
  }
  return hints;
}

constexpr Declaration PRODUCE = declare(
    "produce_hints_l1(entities: Sequence[PatternMatch], text: str, "
    "near_misses: Sequence[PatternMatch] | None = None) -> list[Hint]",
    "Compute the L1 hints of a text from its entities and near misses.\n\n"
    "Returns vexil_redact._types.Hint objects: pii_density, the near misses no\n"
    "entity of another type overlaps, self_reference_tier (only with a\n"
    "self_reference entity), text_intent.");

Ref produce_hints_l1(const Args<PRODUCE>& args) {
  const auto entities = args.take<"entities">(as_entities);
  const std::string_view text = args.take<"text">(as_text);
  // A missing or None near_misses becomes an empty list, so the core sees no near misses and gives
  // none back as hints.
  const auto near_misses =
      args.take<"near_misses">(as_entities).value_or(std::vector<core::Entity>{});
  return hint_list(core::produce_hints_l1(entities, text, near_misses));
}

constexpr Declaration THRESHOLD =
    declare("get_person_threshold(hints: Sequence[Hint]) -> float",
            "Person-name threshold for these hints: 1.2 for an instruction text, else 0.8.\n\n"
            "The first text_intent hint saying instruction or narrative decides.");

Ref get_person_threshold(const Args<THRESHOLD>& args) {
  // The hints pass through as_hints first, so only text_intent and self_reference_tier objects
  // reach the core; the returned double becomes a Python float.
  return Ref::checked(PyFloat_FromDouble(core::get_person_threshold(args.take<"hints">(as_hints))));
}

constexpr Declaration FILTER = declare(
    "filter_self_reference(entities: Sequence[PatternMatch], hints: Sequence[Hint]) "
    "-> list[PatternMatch]",
    "Keep self_reference entities only when the first tier hint says tier 1.");

Ref filter_self_reference(const Args<FILTER>& args) {
  // Taken by value and moved into the core filter, which returns the kept entities for conversion
  // back to PatternMatch objects.
  auto entities = args.take<"entities">(as_entities);
  const auto hints = args.take<"hints">(as_hints);
  return entity_list(core::filter_self_reference(std::move(entities), hints));
}

}  // namespace

// Turns core hints into vexil_redact._types.Hint objects, importing the module and looking up the
// class on every call. Each Hint gets type, data, region and source_layer by keyword; region is a
// (start, end) tuple, and source_layer is the int 1, shared by all. The list is sized up front and
// filled slot by slot.
Ref hint_list(const std::vector<core::Hint>& hints) {
  Ref module = Ref::checked(PyImport_ImportModule("vexil_redact._types"));
  Ref cls = attribute(module.get(), "Hint");
  Ref names = Ref::checked(Py_BuildValue("(ssss)", "type", "data", "region", "source_layer"));
  Ref source_layer = new_u64(1);
  Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(hints.size())));
  for (std::size_t i = 0; i < hints.size(); ++i) {
    const core::Hint& hint = hints[i];
    Ref type = new_str(core::hint_type_name(hint));
    Ref data = hint_data(hint);
    Ref region = Ref::checked(Py_BuildValue("(KK)", static_cast<unsigned long long>(hint.start),
                                            static_cast<unsigned long long>(hint.end)));
    PyObject* values[] = {type.get(), data.get(), region.get(), source_layer.get()};
    // Zero positional arguments: all four values are keyword values, matched in order to the names
    // in the tuple.
    Ref object = Ref::checked(PyObject_Vectorcall(cls.get(), values, 0, names.get()));
    // PyList_SET_ITEM steals the reference, hence release(), so the Ref does not drop it again.
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), object.release());
  }
  return list;
}

constinit const Function PRODUCE_HINTS_L1 = define<PRODUCE, produce_hints_l1>();
constinit const Function GET_PERSON_THRESHOLD = define<THRESHOLD, get_person_threshold>();
constinit const Function FILTER_SELF_REFERENCE = define<FILTER, filter_self_reference>();

}  // namespace vexil::py
