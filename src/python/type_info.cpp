// Python face of build_type_info: reads the configuration and registry dicts
// entry by entry, runs the core layering, returns one settings dict per type;
// and the reader of those settings dicts, beside the writer it must match.
#include "type_info.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "../core/type_info.hpp"
#include "types.hpp"

namespace vexil::py {

namespace {

std::optional<std::string> optional_text(PyObject* dict, const char* key) {
  const Ref value = optional_item(dict, key);
  if (!value) return std::nullopt;
  return as_string(value.get());
}

std::optional<std::uint64_t> optional_count(PyObject* dict, const char* key) {
  const Ref value = optional_item(dict, key);
  if (!value) return std::nullopt;
  return as_u64(value.get());
}

core::TypeConfig as_type_config(PyObject* dict) {
  core::TypeConfig cfg;
  cfg.strategy = optional_text(dict, "strategy");
  // A present prefix overrides even when it is None: that is the empty prefix.
  if (has_item(dict, "prefix")) cfg.prefix = optional_text(dict, "prefix").value_or("");
  cfg.replacement = optional_text(dict, "replacement");
  cfg.label = optional_text(dict, "label");
  cfg.visible_prefix = optional_count(dict, "visible_prefix");
  cfg.visible_suffix = optional_count(dict, "visible_suffix");
  return cfg;
}

core::RegistryDefaults as_registry_defaults(PyObject* dict) {
  return {optional_text(dict, "strategy"), optional_text(dict, "prefix"),
          optional_text(dict, "category_label")};
}

// A dict of per-type dicts; entries whose key is not a str or whose value is
// not a dict are skipped. It reads a snapshot of the items, so a converter
// that runs Python code cannot disturb the walk.
template <class Convert>
core::StringMap<converted_item_t<Convert>> as_type_map(PyObject* obj, Convert convert) {
  core::StringMap<converted_item_t<Convert>> map;
  const DictItems items(obj);
  for (std::size_t i = 0; i < items.size(); ++i) {
    PyObject* key = items.key(i);
    PyObject* value = items.value(i);
    if (!PyUnicode_Check(key) || !PyDict_Check(value)) continue;
    std::string type = as_string(key);
    map.emplace(std::move(type), convert(value));
  }
  return map;
}

core::StringMap<core::TypeConfig> as_config(PyObject* obj) {
  return as_type_map(obj, as_type_config);
}

core::StringMap<core::RegistryDefaults> as_registry(PyObject* obj) {
  return as_type_map(obj, as_registry_defaults);
}

template <class T>
Ref optional_value(const std::optional<T>& value) {
  if (!value) return Ref::borrowed(Py_None);
  if constexpr (std::is_same_v<T, std::string>) {
    return new_str(*value);
  } else {
    return new_u64(*value);
  }
}

Ref record_dict(const core::TypeInfo& info) {
  Ref dict = Ref::checked(PyDict_New());
  auto set = [&](const char* key, Ref value) { set_item(dict.get(), key, std::move(value)); };
  set("strategy", new_str(info.strategy));
  set("default_strategy", new_str(info.default_strategy));
  set("prefix", new_str(info.prefix));
  set("prefix_overridden", new_bool(info.prefix_overridden));
  set("faker_name", optional_value(info.faker_name));
  set("custom_faker", new_bool(info.custom_faker));
  set("replacement", optional_value(info.replacement));
  set("label", optional_value(info.label));
  set("default_category_label", new_str(info.default_category_label));
  set("visible_prefix", optional_value(info.visible_prefix));
  set("visible_suffix", optional_value(info.visible_suffix));
  return dict;
}

constexpr Declaration BUILD = declare(
    "build_type_info(entities: Sequence[PatternMatch], "
    "config: dict[str, dict[str, Any]] | None = None, langs: Sequence[str] | None = None, "
    "registry_defaults: dict[str, dict[str, Any]] | None = None) -> dict[str, dict[str, Any]]",
    "Return the replacement settings of each PII type found in `entities`.\n\n"
    "Every field is settled on its own: the type's `config` entry first, then\n"
    "its `registry_defaults` entry, then the built-in tables. `langs` orders\n"
    "the faker look-up for the realistic strategy before \"shared\", \"zh\" and\n"
    "\"en\". `custom_faker` is always False here.");

Ref build_type_info(const Args<BUILD>& args) {
  const std::vector<core::Entity> entities = args.take<"entities">(as_entities);
  const auto config = args.take<"config">(as_config).value_or(core::StringMap<core::TypeConfig>{});
  const auto langs = args.take<"langs">(as_str_list).value_or(std::vector<std::string>{});
  const auto registry = args.take<"registry_defaults">(as_registry)
                            .value_or(core::StringMap<core::RegistryDefaults>{});

  std::vector<std::string_view> types;
  types.reserve(entities.size());
  for (const core::Entity& entity : entities) types.push_back(entity.type);
  const std::vector<std::string_view> lang_views(langs.begin(), langs.end());

  Ref result = Ref::checked(PyDict_New());
  for (const auto& [type, info] : core::build_type_info(types, config, lang_views, registry)) {
    Ref key = new_str(type);
    if (PyDict_SetItem(result.get(), key.get(), record_dict(info).get()) < 0) throw_python_error();
  }
  return result;
}

// The fields of a settings dict.
enum Field : std::uint8_t {
  STRATEGY,
  DEFAULT_STRATEGY,
  PREFIX,
  PREFIX_OVERRIDDEN,
  FAKER_NAME,
  CUSTOM_FAKER,
  REPLACEMENT,
  LABEL,
  DEFAULT_CATEGORY_LABEL,
  VISIBLE_PREFIX,
  VISIBLE_SUFFIX,
  FIELD_COUNT
};
// Literals: NUL-terminated, as a look-up by name needs them.
constexpr std::array<std::string_view, FIELD_COUNT> FIELD_NAMES{
    "strategy",    "default_strategy", "prefix", "prefix_overridden",      "faker_name",
    "custom_faker", "replacement",     "label",  "default_category_label", "visible_prefix",
    "visible_suffix"};

// The fields of one settings dict. Every redact call reads a whole type_info
// dict, so a dict is walked once instead of looked up once per field. The
// walk finds what the look-ups would when every key is an exact str (only
// then is a key equal to a field name exactly when it spells it) and every
// value a str, int, bool or None (whose conversion runs no Python code, so
// the borrowed values stay in the dict until they are read). Any other dict
// is looked up field by field.
class SettingsFields {
 public:
  explicit SettingsFields(PyObject* dict) : dict_(dict), walked_(walk(dict)) {}

  std::optional<std::string> text(Field field) const {
    const Ref value = get(field);
    if (!value) return std::nullopt;
    return as_string(value.get());
  }
  std::optional<std::uint64_t> count(Field field) const {
    const Ref value = get(field);
    if (!value) return std::nullopt;
    return as_u64(value.get());
  }
  std::optional<bool> flag(Field field) const {
    const Ref value = get(field);
    if (!value) return std::nullopt;
    return as_bool(value.get());
  }

 private:
  using Values = std::array<PyObject*, FIELD_COUNT>;  // borrowed; null when absent or None

  static bool plain(PyObject* value) {
    return value == Py_None || PyUnicode_CheckExact(value) || PyLong_CheckExact(value) ||
           PyBool_Check(value);
  }

  static std::optional<Values> walk(PyObject* dict) {
    Values values{};
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(dict, &position, &key, &value)) {
      if (!PyUnicode_CheckExact(key) || !plain(value)) return std::nullopt;
      if (!PyUnicode_IS_ASCII(key)) continue;  // no field name is
      const std::string_view name(static_cast<const char*>(PyUnicode_DATA(key)),
                                  static_cast<std::size_t>(PyUnicode_GET_LENGTH(key)));
      for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
        if (name == FIELD_NAMES[field]) {
          values[field] = value == Py_None ? nullptr : value;
          break;
        }
      }
    }
    return values;
  }

  Ref get(Field field) const {
    if (!walked_) return optional_item(dict_, FIELD_NAMES[field].data());
    PyObject* value = (*walked_)[field];
    return value ? Ref::borrowed(value) : Ref();
  }

  PyObject* dict_;
  std::optional<Values> walked_;
};

// One settings dict as the replace session reads it: a missing key (or None)
// takes the default a record without that field would have.
core::TypeInfo as_type_info(PyObject* dict) {
  const SettingsFields fields(dict);
  core::TypeInfo info;
  info.strategy = fields.text(STRATEGY).value_or("remove");
  info.default_strategy = fields.text(DEFAULT_STRATEGY).value_or("remove");
  info.prefix = fields.text(PREFIX).value_or("");
  info.prefix_overridden = fields.flag(PREFIX_OVERRIDDEN).value_or(false);
  info.faker_name = fields.text(FAKER_NAME);
  info.custom_faker = fields.flag(CUSTOM_FAKER).value_or(false);
  info.replacement = fields.text(REPLACEMENT);
  info.label = fields.text(LABEL);
  info.default_category_label = fields.text(DEFAULT_CATEGORY_LABEL).value_or("");
  info.visible_prefix = fields.count(VISIBLE_PREFIX);
  info.visible_suffix = fields.count(VISIBLE_SUFFIX);
  return info;
}

}  // namespace

namespace {

core::StringMap<core::TypeInfo> read_type_info_map(PyObject* obj, const core::StringSet* types_used,
                                                   bool prefixes_needed) {
  core::StringMap<core::TypeInfo> map;
  const DictItems items(obj);
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string type = as_string(items.key(i));
    if (!PyDict_Check(items.value(i))) {
      PyErr_Format(PyExc_TypeError, "type_info['%s'] must be a dict", type.c_str());
      throw_python_error();
    }
    if (!types_used || types_used->contains(type)) {
      map.insert_or_assign(std::move(type), as_type_info(items.value(i)));
    } else if (prefixes_needed) {
      core::TypeInfo info;
      info.prefix = optional_text(items.value(i), "prefix").value_or("");
      map.insert_or_assign(std::move(type), std::move(info));
    }
  }
  return map;
}

}  // namespace

core::StringMap<core::TypeInfo> as_type_info_map(PyObject* obj) {
  return read_type_info_map(obj, nullptr, true);
}

core::StringMap<core::TypeInfo> as_type_info_for(PyObject* obj, const core::StringSet& types_used,
                                                 bool prefixes_needed) {
  return read_type_info_map(obj, &types_used, prefixes_needed);
}

constinit const Function BUILD_TYPE_INFO = define<BUILD, build_type_info>();

}  // namespace vexil::py
