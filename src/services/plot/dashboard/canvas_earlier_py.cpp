// The Canvas method tables of the earlier build's two files. Their methods
// are the current ones with shorter parameter lists (no trailing `name`; the
// second file also drops the group parameters) and, in `annotate_at`, `name`
// for the pin name: each reads its own list and hands the arguments on by
// keyword to the current method.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/classes.hpp"
#include "platform/python/named_entry.hpp"
#include "services/plot/dashboard/canvas_py.hpp"

namespace korv::canvas {
namespace {

using py::Ref;

// One method of an earlier table with its own parameter list. `forward`
// holds the current build's name of each parameter, where it differs.
struct CutMethod {
  // Also the key by which call_cut and table find the current method, so it must match that
  // method's name exactly.
  const char* name;
  // The defaults appear in this text alone; nothing here applies them.
  const char* doc;
  // Thirteen slots, as many as the argument array in call_cut; a longer list needs both enlarged.
  std::array<const char*, 13> params;
  // Written by hand next to each list: it must equal the number of names in params, since call_cut
  // reads exactly that many.
  int count;
  // The first `required` parameters have no default: 5 for place means chart, x, y, w and h.
  int required;
  // Null means the name is the same in both builds. For annotate_at, {nullptr, "pin_name"} renames
  // the second parameter and leaves the rest alone.
  std::array<const char*, 13> forward{};
};

// A linear search by text. It also runs while the tables below are filled at load, where a name
// without a current method throws out of a static initialiser and ends the program.
const py::Item& current_item(const char* name) {
  for (const py::Item& it : current_canvas_items())
    if (std::strcmp(it.name, name) == 0) return it;
  // Reached when a table or kEarlierOrder names a method that the current list does not have.
  throw py::Fault(std::string("no Canvas method ") + name);
}

// Checks the arguments against the earlier list, so that an unknown or surplus one is judged by
// that list, then calls the current method with everything as keywords. Position therefore does
// not matter: the current method may have its parameters in another order or have more of them.
Ref call_cut(const CutMethod& m, PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  // Starts as nulls, because a null after parsing is how the loop below recognises an argument the
  // caller left out.
  PyObject* v[13] = {};
  const py::ParamSpec spec{m.name, m.params.data(), m.count, m.required, m.count};
  py::parse_args(spec, args, nargs, kw, v);
  std::vector<PyObject*> given;
  std::vector<const char*> names;
  for (int i = 0; i < m.count; ++i) {
    // Omitted arguments are not forwarded, so the current method applies its own defaults. line(0,
    // 0, 9, 9, width=2) forwards x1, y1, x2, y2 and width, and nothing for color or dash.
    if (!v[i]) continue;
    // A renamed text parameter is checked under its own name.
    if (m.forward[std::size_t(i)]) (void)py::as_str(v[i], m.params[std::size_t(i)]);
    given.push_back(v[i]);
    // given and names grow together: names[i] must belong to given[i], as the call pairs them by
    // position.
    names.push_back(m.forward[std::size_t(i)] ? m.forward[std::size_t(i)] : m.params[std::size_t(i)]);
  }
  Ref kwnames = Ref::steal(PyTuple_New(Py_ssize_t(names.size())));
  if (!kwnames) throw py::ErrorAlreadySet();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A new reference, which PyTuple_SET_ITEM takes over, so it is not released here. If interning
    // fails halfway, the Ref frees the partly filled tuple.
    PyObject* key = PyUnicode_InternFromString(names[i]);
    if (!key) throw py::ErrorAlreadySet();
    PyTuple_SET_ITEM(kwnames.get(), Py_ssize_t(i), key);
  }
  // Vectorcall layout: zero positional arguments, then the keyword values in the order of the
  // kwnames tuple.
  PyObject* r = current_item(m.name).fast(self, given.data(), 0, kwnames.get());
  if (!r) throw py::ErrorAlreadySet();
  return Ref::steal(r);
}

// The "($self ...)\n--\n\n" form is what CPython splits off a docstring as the text signature.
// `params` has to begin with a comma, since it follows $self directly.
#define SIG(name, params) name "($self" params ")\n--\n\n"

// Static storage lets the table's address serve as a template argument for cut_entry. Methods
// absent here, such as pin or build, are taken from the current list by table().
constexpr CutMethod kCut[] = {
    {"place", SIG("place", ", chart, x, y, w, h, rotation=0.0, opacity=1.0, clip=\"\", group=\"\""),
     {"chart", "x", "y", "w", "h", "rotation", "opacity", "clip", "group"}, 9, 5},
    {"connect",
     SIG("connect",
         ", from_ref, from_name, to_ref, to_name, color=\"#ffffff\", width=1.5, opacity=0.8, bend=0.0, layer=\"fg\""),
     {"from_ref", "from_name", "to_ref", "to_name", "color", "width", "opacity", "bend", "layer"}, 9, 4},
    {"annotate_at",
     SIG("annotate_at", ", chart_ref, name, text, offset_x=60.0, offset_y=..., color=\"#ffffff\", size=12.0, "
                        "line_dash=\"3,4\", line_width=1.0, bg=\"\", layer=\"fg\""),
     {"chart_ref", "name", "text", "offset_x", "offset_y", "color", "size", "line_dash", "line_width", "bg", "layer"},
     11, 3, {nullptr, "pin_name"}},
    {"text",
     SIG("text", ", content, x, y, size=24.0, color=\"#ffffff\", weight=\"normal\", anchor=\"start\", rotation=0.0, "
                 "letter_spacing=0.0, font=\"sans-serif\", opacity=1.0, layer=\"fg\""),
     {"content", "x", "y", "size", "color", "weight", "anchor", "rotation", "letter_spacing", "font", "opacity",
      "layer"},
     12, 3},
    {"line",
     SIG("line", ", x1, y1, x2, y2, color=\"#ffffff\", width=1.5, dash=\"\", opacity=1.0, cap=\"round\", "
                 "layer=\"fg\", hover_group=\"\""),
     {"x1", "y1", "x2", "y2", "color", "width", "dash", "opacity", "cap", "layer", "hover_group"}, 11, 4},
    {"curve",
     SIG("curve", ", points, color=\"#ffffff\", width=1.5, opacity=1.0, tension=1.0, fill=\"none\", layer=\"fg\""),
     {"points", "color", "width", "opacity", "tension", "fill", "layer"}, 7, 1},
    {"connector",
     SIG("connector", ", x1, y1, x2, y2, color=\"#ffffff\", width=1.5, opacity=1.0, bend=0.5, layer=\"fg\""),
     {"x1", "y1", "x2", "y2", "color", "width", "opacity", "bend", "layer"}, 9, 4},
    {"circle",
     SIG("circle", ", cx, cy, r, fill=\"none\", stroke=\"#ffffff\", stroke_width=1.5, opacity=1.0, layer=\"fg\", "
                   "hover_group=\"\""),
     {"cx", "cy", "r", "fill", "stroke", "stroke_width", "opacity", "layer", "hover_group"}, 9, 3},
    {"ring",
     SIG("ring", ", cx, cy, inner_r, outer_r, fill=\"#ffffff\", stroke=\"none\", stroke_width=0.0, opacity=1.0, "
                 "layer=\"fg\""),
     {"cx", "cy", "inner_r", "outer_r", "fill", "stroke", "stroke_width", "opacity", "layer"}, 9, 4},
    {"rect",
     SIG("rect", ", x, y, w, h, fill=\"none\", stroke=\"#ffffff\", stroke_width=1.5, rx=0.0, opacity=1.0, "
                 "rotation=0.0, layer=\"fg\""),
     {"x", "y", "w", "h", "fill", "stroke", "stroke_width", "rx", "opacity", "rotation", "layer"}, 11, 4},
    {"polygon",
     SIG("polygon", ", points, fill=\"none\", stroke=\"#ffffff\", stroke_width=1.5, opacity=1.0, layer=\"fg\""),
     {"points", "fill", "stroke", "stroke_width", "opacity", "layer"}, 6, 1},
    {"path", SIG("path", ", d, fill=\"none\", stroke=\"#ffffff\", stroke_width=1.5, opacity=1.0, layer=\"fg\""),
     {"d", "fill", "stroke", "stroke_width", "opacity", "layer"}, 6, 1},
    {"arrow",
     SIG("arrow", ", x1, y1, x2, y2, color=\"#ffffff\", width=1.5, head_size=4.0, opacity=1.0, layer=\"fg\""),
     {"x1", "y1", "x2", "y2", "color", "width", "head_size", "opacity", "layer"}, 9, 4},
    {"annotate",
     SIG("annotate", ", text, ax, ay, tx, ty, color=\"#ffffff\", size=13.0, line_dash=\"\", line_width=1.0, "
                     "bg=\"\", layer=\"fg\""),
     {"text", "ax", "ay", "tx", "ty", "color", "size", "line_dash", "line_width", "bg", "layer"}, 11, 5},
};

// The second file: no canvas groups.
constexpr CutMethod kPlainCut[] = {
    {"place", SIG("place", ", chart, x, y, w, h, rotation=0.0, opacity=1.0, clip=\"\""),
     {"chart", "x", "y", "w", "h", "rotation", "opacity", "clip"}, 8, 5},
    {"line",
     SIG("line",
         ", x1, y1, x2, y2, color=\"#ffffff\", width=1.5, dash=\"\", opacity=1.0, cap=\"round\", layer=\"fg\""),
     {"x1", "y1", "x2", "y2", "color", "width", "dash", "opacity", "cap", "layer"}, 10, 4},
    {"circle",
     SIG("circle",
         ", cx, cy, r, fill=\"none\", stroke=\"#ffffff\", stroke_width=1.5, opacity=1.0, layer=\"fg\""),
     {"cx", "cy", "r", "fill", "stroke", "stroke_width", "opacity", "layer"}, 8, 3},
};

// A method slot receives no hint of which row it stands for, so each row gets a function of its
// own with the row fixed at compile time. Being noexcept, it ends the program if an exception gets
// past named_door.
template <const CutMethod* Table, std::size_t I>
PyObject* cut_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  // Long enough for the longest name here: "Canvas.annotate_at()" takes 20 characters. snprintf
  // would cut a longer one and still terminate it.
  char subject[64];
  std::snprintf(subject, sizeof subject, "Canvas.%s()", Table[I].name);
  return py::named_door(subject, [&] { return call_cut(Table[I], self, args, nargs, kw); });
}

template <const CutMethod* Table, std::size_t... I>
constexpr std::array<py::Item, sizeof...(I)> cut_items(std::index_sequence<I...>) {
  return {py::method(Table[I].name, Table[I].doc, &cut_entry<Table, I>)...};
}

constexpr auto kCutItems = cut_items<kCut>(std::make_index_sequence<std::size(kCut)>());
constexpr auto kPlainCutItems = cut_items<kPlainCut>(std::make_index_sequence<std::size(kPlainCut)>());

// Method order of the earlier class.
constexpr const char* kEarlierOrder[] = {"place",    "set_group",  "pin",      "pin_frac", "pin_xy",  "attach_bar",
                                         "attach_scatter", "connect", "annotate_at", "text", "line", "curve",
                                         "connector", "circle",   "ring",     "rect",     "polygon", "path",
                                         "arrow",    "annotate",   "gradient", "build"};

// An earlier table: its own forms where it has them, else the current item.
template <std::size_t N>
std::vector<py::Item> table(std::span<const py::Item> own, const std::array<const char*, N>& order) {
  // The order list decides the content: an item in `own` whose name is not in `order` is left out
  // without a message.
  std::vector<py::Item> out;
  out.reserve(N);
  for (const char* name : order) {
    // The own form is looked for first, so it hides the current method of the same name.
    auto it = std::find_if(own.begin(), own.end(), [&](const py::Item& i) { return std::strcmp(i.name, name) == 0; });
    out.push_back(it != own.end() ? *it : current_item(name));
  }
  return out;
}

// Guards the fixed sizes below: std::copy does not check its target, and a longer list would be
// written past the end of the array.
static_assert(std::size(kEarlierOrder) == 22);

std::array<const char*, 22> earlier_order() {
  std::array<const char*, 22> o{};
  std::copy(std::begin(kEarlierOrder), std::end(kEarlierOrder), o.begin());
  return o;
}

// One name fewer than the earlier list. The 21 depends on set_group standing in kEarlierOrder
// exactly once; otherwise copy_if would write a 22nd name.
std::array<const char*, 21> plain_order() {
  std::array<const char*, 21> o{};
  std::copy_if(std::begin(kEarlierOrder), std::end(kEarlierOrder), o.begin(),
               [](const char* n) { return std::strcmp(n, "set_group") != 0; });
  return o;
}

// Three layers: the plain forms of place, line and circle, then the other eleven rows of kCut, and
// last, inside table(), the current items for the seven names left.
std::vector<py::Item> plain_items() {
  std::vector<py::Item> own(kPlainCutItems.begin(), kPlainCutItems.end());
  for (const py::Item& it : kCutItems)
    if (std::none_of(own.begin(), own.end(), [&](const py::Item& o) { return std::strcmp(o.name, it.name) == 0; }))
      own.push_back(it);
  return table(own, plain_order());
}

// Filled at load, before any type is made; the current items are constant.
const std::vector<py::Item> kEarlierItems = table(kCutItems, earlier_order());
// The definition order of these six objects matters. Within a file they are initialised from top
// to bottom, the blocks take data() and size() of vectors already filled, and the registrars take
// finished blocks.
const std::vector<py::Item> kPlainItems = plain_items();
const py::ClassMethodBlock kEarlierBlock{kEarlierItems.data(), kEarlierItems.size(), nullptr, 0};
const py::ClassMethodBlock kPlainBlock{kPlainItems.data(), kPlainItems.size(), nullptr, 0};
// The registrar is given the block object itself, whose address canvas_item_in_build later
// compares.
py::BlockRegistrar<CanvasRecord> reg_earlier(kEarlierBlock);
py::BlockRegistrar<CanvasRecord> reg_plain(kPlainBlock);

}  // namespace
}  // namespace korv::canvas

namespace korv {

// Each build takes the items of its own block; the current block's
// constructor slot serves all three.
bool canvas_item_in_build(const py::ClassMethodBlock& block, const py::Item&) {
  // Blocks are told apart by address, not by content, so a copy of a block would count as one of
  // the current build. The item is ignored: a block is taken or refused whole.
  const bool earlier = &block == &canvas::kEarlierBlock, plain = &block == &canvas::kPlainBlock;
  switch (build::this_build()) {
    case build::Build::earlier: return earlier;
    case build::Build::earlier_plain: return plain;
    case build::Build::current: break;
  }
  // Any block other than the two above belongs to the current build, including those registered
  // elsewhere.
  return !earlier && !plain;
}

}  // namespace korv
