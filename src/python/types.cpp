// PatternMatch: an immutable Python object over one entity record, with
// value equality on (text, type, start, end) and a process-independent hash.
#include "types.hpp"

#include <charconv>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "classes.hpp"

namespace vexil::py {

namespace {

// Instance layout that the member descriptors read by offsetof; text and type hold owned
// references, and each of the other fields is stored as given.
struct PatternMatchObject {
  PyObject_HEAD PyObject* text;  // exact str objects
  PyObject* type;
  unsigned long long start;
  unsigned long long end;
  double confidence;
  unsigned char layer;
};

constexpr Declaration CONSTRUCTOR = declare(
    "PatternMatch(text: str, type_: str, start: int, end: int, confidence: float = 1.0, "
    "layer: int = 0)",
    "A PII match detected by regex pattern.\n\n"
    "Wraps the core entity record: matched text, type name, character offsets\n"
    "(end exclusive), confidence and detection layer.");

PatternMatchObject* as_object(PyObject* obj) { return reinterpret_cast<PatternMatchObject*>(obj); }

// PyObject_TypeCheck also accepts subclasses, which exist because the class is created with
// Py_TPFLAGS_BASETYPE.
bool is_pattern_match(PyObject* obj) { return PyObject_TypeCheck(obj, pattern_match_type()); }

// A str argument as an exact str with the same characters (subclasses are
// not kept); as_text refuses other types and lone surrogates.
Ref as_exact_str(PyObject* obj) {
  as_text(obj);
  if (PyUnicode_CheckExact(obj)) return Ref::borrowed(obj);
  return Ref::checked(PyUnicode_FromObject(obj));
}

// Every argument is converted before tp_alloc, so a bad argument raises before any instance
// exists; the text and type references move into the fields only after allocation has succeeded.
PyObject* pattern_match_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
  return guarded([&] {
    const Args<CONSTRUCTOR> a(args, kwargs);
    Ref text = a.take<"text">(as_exact_str);
    Ref type = a.take<"type_">(as_exact_str);
    const auto start = a.take<"start">(as_u64);
    const auto end = a.take<"end">(as_u64);
    const double confidence = a.take<"confidence">(as_float);
    const auto layer = a.take<"layer">(as_u8);
    Ref self = Ref::checked(cls->tp_alloc(cls, 0));
    PatternMatchObject* m = as_object(self.get());
    m->text = text.release();
    m->type = type.release();
    m->start = start;
    m->end = end;
    m->confidence = confidence;
    m->layer = layer;
    return self;
  });
}

// The fields are released with Py_XDECREF because they may be null. The class is released after
// tp_free, since instances of a heap type hold a reference to it.
void pattern_match_dealloc(PyObject* self) {
  PatternMatchObject* m = as_object(self);
  Py_XDECREF(m->text);
  Py_XDECREF(m->type);
  PyTypeObject* cls = Py_TYPE(self);
  cls->tp_free(self);
  Py_DECREF(cls);
}

// Only == and != between two PatternMatch objects are handled; any other operator or operand type
// gets NotImplemented. Confidence and layer are ignored, so equality agrees with the hash.
PyObject* pattern_match_richcompare(PyObject* a, PyObject* b, int op) {
  if ((op != Py_EQ && op != Py_NE) || !is_pattern_match(a) || !is_pattern_match(b)) {
    Py_RETURN_NOTIMPLEMENTED;
  }
  PatternMatchObject* x = as_object(a);
  PatternMatchObject* y = as_object(b);
  bool equal = x->start == y->start && x->end == y->end;
  // Offsets are compared first, and the strings only while the result is still equal. For example,
  // ('a', 'X', 0, 1) against ('a', 'Y', 0, 1) matches on offsets and text but fails on type, so !=
  // gives True.
  for (auto [p, q] : {std::pair{x->text, y->text}, std::pair{x->type, y->type}}) {
    if (!equal) break;
    int same = PyUnicode_Compare(p, q);
    // PyUnicode_Compare also returns -1 on error, so only a pending exception separates a failure
    // from "less than".
    if (same == -1 && PyErr_Occurred()) return nullptr;
    equal = same == 0;
  }
  return PyBool_FromLong(equal == (op == Py_EQ));
}

// The view points into the str's cached UTF-8 buffer and stays valid only while that str is alive.
std::string_view utf8_of(PyObject* str) {
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(str, &size);  // checked encodable at construction
  return {utf8, static_cast<std::size_t>(size)};
}

Py_hash_t pattern_match_hash(PyObject* self) {
  PatternMatchObject* m = as_object(self);
  const auto h = static_cast<Py_hash_t>(
      core::entity_hash(utf8_of(m->text), utf8_of(m->type), m->start, m->end));
  // tp_hash reserves -1 to signal an error, so a real hash of -1 is mapped to -2.
  return h == -1 ? -2 : h;
}

// Shortest round-trip digits, written positionally: 1.0 -> "1", 0.3 -> "0.3".
std::string format_confidence(double value) {
  char buffer[512];
  // Fixed format with no precision gives the shortest round-trip digits without an exponent, so
  // 1e20 becomes "100000000000000000000". 512 bytes is enough for the 309 integer digits of the
  // largest double.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

// The text is built in UTF-8 and converted to str once by new_str, giving, for example,
// PatternMatch(text='x', type='T', start=0, end=1, confidence=1, layer=0).
PyObject* pattern_match_repr(PyObject* self) {
  return guarded([&] {
    PatternMatchObject* m = as_object(self);
    std::string out = "PatternMatch(text='";
    out += utf8_of(m->text);
    out += "', type='";
    out += utf8_of(m->type);
    out += "', start=" + std::to_string(m->start) + ", end=" + std::to_string(m->end) +
           ", confidence=" + format_confidence(m->confidence) +
           ", layer=" + std::to_string(m->layer) + ")";
    return new_str(out);
  });
}

constexpr Declaration TEXT = declare("PatternMatch.text: str", "The matched text.");
constexpr Declaration TYPE = declare("PatternMatch.type: str", "The PII type name.");
constexpr Declaration START =
    declare("PatternMatch.start: int", "Start offset in characters (inclusive).");
constexpr Declaration END =
    declare("PatternMatch.end: int", "End offset in characters (exclusive).");
constexpr Declaration CONFIDENCE =
    declare("PatternMatch.confidence: float", "Confidence of the detection.");
constexpr Declaration LAYER =
    declare("PatternMatch.layer: int", "The detection layer that produced the match.");

// A static array with a zeroed sentinel entry. Each descriptor type must match its field:
// ULONGLONG for the offsets and UBYTE for layer. Py_T_OBJECT_EX raises AttributeError when the
// field is null.
PyMemberDef* pattern_match_members() {
  static PyMemberDef members[] = {
      member_entry(TEXT, Py_T_OBJECT_EX, offsetof(PatternMatchObject, text)),
      member_entry(TYPE, Py_T_OBJECT_EX, offsetof(PatternMatchObject, type)),
      member_entry(START, Py_T_ULONGLONG, offsetof(PatternMatchObject, start)),
      member_entry(END, Py_T_ULONGLONG, offsetof(PatternMatchObject, end)),
      member_entry(CONFIDENCE, Py_T_DOUBLE, offsetof(PatternMatchObject, confidence)),
      member_entry(LAYER, Py_T_UBYTE, offsetof(PatternMatchObject, layer)),
      {nullptr, 0, 0, 0, nullptr}};
  return members;
}

// Fills a fresh instance directly, skipping pattern_match_new and its argument checks. It takes
// ownership of text and adds its own reference to type, so the caller can share one type str
// across many matches.
Ref new_pattern_match(Ref text, PyObject* type, const core::Entity& e) {
  PyTypeObject* cls = pattern_match_type();
  Ref self = Ref::checked(cls->tp_alloc(cls, 0));
  PatternMatchObject* m = as_object(self.get());
  m->text = text.release();
  m->type = Py_NewRef(type);
  m->start = e.start;
  m->end = e.end;
  m->confidence = e.confidence;
  m->layer = e.layer;
  return self;
}

}  // namespace

// The class is built on the first call and kept in a function-local static. All behaviour comes
// through slots, not methods.
PyTypeObject* pattern_match_type() {
  static PyMethodDef no_methods[] = {{}};
  static PyTypeObject* cls = new_class(
      CONSTRUCTOR, sizeof(PatternMatchObject), pattern_match_new, pattern_match_dealloc, no_methods,
      {{Py_tp_richcompare, reinterpret_cast<void*>(pattern_match_richcompare)},
       {Py_tp_hash, reinterpret_cast<void*>(pattern_match_hash)},
       {Py_tp_repr, reinterpret_cast<void*>(pattern_match_repr)},
       {Py_tp_members, pattern_match_members()}},
      Py_TPFLAGS_BASETYPE);
  return cls;
}

core::Entity as_entity(PyObject* obj) {
  // A null obj is reported as a type mismatch, the same as a wrong type.
  if (!obj || !is_pattern_match(obj)) raise_type_mismatch(obj, "PatternMatch");
  PatternMatchObject* m = as_object(obj);
  // The strings are copied, so the Entity does not depend on the Python object staying alive.
  return core::Entity{std::string(utf8_of(m->text)),
                      std::string(utf8_of(m->type)),
                      m->start,
                      m->end,
                      m->confidence,
                      m->layer};
}

std::vector<core::Entity> as_entities(PyObject* obj) { return as_list_of(obj, as_entity); }

// The list is sized up front and each slot is filled once; PyList_SET_ITEM takes over the released
// reference.
Ref entity_list(const std::vector<core::Entity>& entities) {
  Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(entities.size())));
  // Entities of one call share few type names: make each str once.
  std::unordered_map<std::string_view, Ref> types;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const core::Entity& e = entities[i];
    // Keys are views into the entities' own strings, which outlive the map. For example, types
    // EMAIL, EMAIL, PHONE create two type strs; the map's references are dropped on return, and
    // each match keeps its own.
    auto [slot, inserted] = types.try_emplace(e.type);
    if (inserted) slot->second = new_str(e.type);
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i),
                    new_pattern_match(new_str(e.text), slot->second.get(), e).release());
  }
  return list;
}

}  // namespace vexil::py
