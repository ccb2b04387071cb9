// Handles: attributes, sequences, lists, tuples, mappings and dicts, texts,
// modules, calls and the interpreter services.
#include "python/vtlopy/vtlopy_mod.h"

namespace vtlo {

using vtlopy_detail::make_str;

// ---------------------------------------------------------------------------
// OBJECT

int32_t OBJECT::getattribute(OBJECT& result, std::string_view name) const {
    // The result is emptied before anything else, so it stays empty on every failing path. It must
    // be a different handle from this one, or the next test finds an empty handle.
    result.destroy();
    if (!py_pointer_) return empty_handle_error();
    PyObject* n = make_str(name);
    if (!n) return -1;
    PyObject* r = PyObject_GetAttr(py_pointer_, n);
    // The name is released here whether or not the attribute was found. PyObject_GetAttr already
    // gives a new reference, so adopt follows without an increment.
    Py_DECREF(n);
    result.adopt(r);
    return r ? 0 : -1;
}

// Both handles must be filled. PyObject_SetAttr takes over no reference, so the value handle still
// owns its own afterwards.
int32_t OBJECT::setattr(std::string_view name, const OBJECT& value) const {
    if (!py_pointer_ || !value.get()) return empty_handle_error();
    PyObject* n = make_str(name);
    if (!n) return -1;
    int32_t st = PyObject_SetAttr(py_pointer_, n, value.get());
    Py_DECREF(n);
    return st;
}

int32_t OBJECT::delattr(std::string_view name) const {
    if (!py_pointer_) return empty_handle_error();
    PyObject* n = make_str(name);
    if (!n) return -1;
    // A null value tells PyObject_SetAttr to remove the attribute.
    int32_t st = PyObject_SetAttr(py_pointer_, n, nullptr);
    Py_DECREF(n);
    return st;
}

// ---------------------------------------------------------------------------
// Sequences

int32_t SEQUENCE::len(int32_t& n) const {
    if (!py_pointer_) return empty_handle_error();
    return vtlopy_detail::narrow_count(n, PyObject_Length(py_pointer_));
}
// A length is never negative, so -1 can only mean failure, and n then holds -1. An empty handle
// returns earlier and leaves n as it was.
int32_t SEQUENCE::len_i64(int64_t& n) const {
    if (!py_pointer_) return empty_handle_error();
    n = PyObject_Length(py_pointer_);
    return n == -1 ? -1 : 0;
}
// Counts by Python equality, not identity: in the list [1, 1.0, 2] the value 1 occurs 2 times.
int32_t SEQUENCE::count(int32_t& n, const OBJECT& value) const {
    if (!py_pointer_ || !value.get()) return empty_handle_error();
    return vtlopy_detail::narrow_count(n, PySequence_Count(py_pointer_, value.get()));
}
int32_t SEQUENCE::count_i64(int64_t& n, const OBJECT& value) const {
    if (!py_pointer_ || !value.get()) return empty_handle_error();
    n = PySequence_Count(py_pointer_, value.get());
    return n == -1 ? -1 : 0;
}
// Gives the first 0-based position that compares equal: in [5, 7, 7] the value 7 is at 1. An
// absent value is an error here, so contains is the call to use when absence is expected.
int32_t SEQUENCE::index(int32_t& pos, const OBJECT& value) const {
    if (!py_pointer_ || !value.get()) return empty_handle_error();
    return vtlopy_detail::narrow_count(pos, PySequence_Index(py_pointer_, value.get()));
}
int32_t SEQUENCE::index_i64(int64_t& pos, const OBJECT& value) const {
    if (!py_pointer_ || !value.get()) return empty_handle_error();
    pos = PySequence_Index(py_pointer_, value.get());
    return pos == -1 ? -1 : 0;
}
int32_t SEQUENCE::contains(bool& found, const OBJECT& value) const {
    found = false;
    if (!py_pointer_ || !value.get()) return empty_handle_error();
    int r = PySequence_Contains(py_pointer_, value.get());
    // PySequence_Contains has three answers: 1 found, 0 absent, -1 a comparison or iteration that
    // raised. Only the last is a failure; found is then still false.
    if (r == -1) return -1;
    found = r == 1;
    return 0;
}

int32_t LIST::copy(LIST& result) const {
    result.destroy();
    if (!py_pointer_) return empty_handle_error();
    // PySequence_List builds a new outer list whose elements are the same objects, so appending to
    // the copy leaves this list alone but changing a shared element shows in both.
    result.adopt(PySequence_List(py_pointer_));
    return result.get() ? 0 : -1;
}
// Sorts in place by Python's less-than. Elements that cannot be compared raise, and the list may
// then be left partly reordered.
int32_t LIST::sort() const {
    if (!py_pointer_) return empty_handle_error();
    return PyList_Sort(py_pointer_);
}
int32_t LIST::reverse() const {
    if (!py_pointer_) return empty_handle_error();
    return PyList_Reverse(py_pointer_);
}
namespace {
// Shared by LIST::add and TUPLE::add. The operands stay unchanged and the result is a new
// reference. Python joins only like with like here: a list with a tuple raises TypeError.
int32_t concat(PyObject* self, OBJECT& result, const OBJECT& other) {
    result.destroy();
    if (!self || !other.get()) return empty_handle_error();
    result.adopt(PySequence_Concat(self, other.get()));
    return result.get() ? 0 : -1;
}
}  // namespace
int32_t LIST::add(OBJECT& result, const OBJECT& other) const { return concat(py_pointer_, result, other); }
int32_t LIST::insert(int32_t index, const OBJECT& value) const { return insert_i64(index, value); }
// PyList_Insert accepts any position: a negative one counts from the end and one out of range is
// clamped. In a list of 3, index -1 inserts before the last element and index 10 appends.
int32_t LIST::insert_i64(int64_t index, const OBJECT& value) const {
    if (!py_pointer_ || !value.get()) return empty_handle_error();
    return PyList_Insert(py_pointer_, static_cast<Py_ssize_t>(index), value.get());
}
int32_t LIST::delitem(int32_t index) const { return delitem_i64(index); }
// Unlike an insertion, a deletion out of range raises IndexError. Negative positions count from
// the end, so -1 removes the last element.
int32_t LIST::delitem_i64(int64_t index) const {
    if (!py_pointer_) return empty_handle_error();
    return PySequence_DelItem(py_pointer_, static_cast<Py_ssize_t>(index));
}

int32_t TUPLE::add(OBJECT& result, const OBJECT& other) const { return concat(py_pointer_, result, other); }
bool TUPLE::all_set() const {
    // The type test must come first, because the PyTuple_GET_ macros read the object without
    // checking it. An empty handle gives false, which is why TUPLE::release tests for null
    // separately.
    if (!py_pointer_ || !ref_is_tuple(py_pointer_)) return false;
    for (Py_ssize_t i = 0, n = PyTuple_GET_SIZE(py_pointer_); i < n; ++i)
        if (!PyTuple_GET_ITEM(py_pointer_, i)) return false;
    // A tuple of length 0 gets here without a single test and counts as fully set.
    return true;
}

int32_t list_create(LIST& result) {
    // No destroy is needed first: adopt releases the old object, and a null from a failed creation
    // leaves the handle empty.
    result.adopt(PyList_New(0));
    return result.get() ? 0 : -1;
}
int32_t list_create(LIST& result, const OBJECT& iterable) {
    result.destroy();
    if (!iterable.get()) return empty_handle_error();
    result.adopt(PySequence_List(iterable.get()));
    return result.get() ? 0 : -1;
}
// The new tuple has null in every slot. Each one must be filled through setitem before Python code
// sees the tuple; all_set tells whether that is done.
int32_t tuple_create_i64(TUPLE& result, int64_t length) {
    result.adopt(PyTuple_New(static_cast<Py_ssize_t>(length)));
    return result.get() ? 0 : -1;
}
int32_t tuple_create(TUPLE& result, int32_t length) { return tuple_create_i64(result, length); }
int32_t tuple_create(TUPLE& result, const OBJECT& iterable) {
    result.destroy();
    if (!iterable.get()) return empty_handle_error();
    // For an exact tuple PySequence_Tuple returns the same object with one more reference, not a
    // copy. Such a result is shared, so its slots must not be refilled with setitem.
    result.adopt(PySequence_Tuple(iterable.get()));
    return result.get() ? 0 : -1;
}

int32_t sequence_getitem_object(const SEQUENCE& s, OBJECT& out, int32_t index) { return s.getitem(out, index); }
int32_t sequence_len(const SEQUENCE& s, int32_t& n) { return s.len(n); }
// PyTuple_SetItem consumes the reference it is given, even when it fails. TUPLE::setitem therefore
// makes an extra one from the value, and the caller's handle keeps its own.
int32_t tuple_setitem_object(const TUPLE& t, int32_t index, const OBJECT& value) { return t.setitem(index, value); }
int32_t tuple_setitem_int32(const TUPLE& t, int32_t index, int32_t value) { return t.setitem(index, value); }
// A Python float is a double, so the value is widened and its single-precision rounding becomes
// visible: 0.1f reads back as 0.10000000149011612.
int32_t tuple_setitem_real32(const TUPLE& t, int32_t index, float value) { return t.setitem(index, value); }
int32_t tuple_setitem_string(const TUPLE& t, int32_t index, std::string_view value) {
    return t.setitem(index, value);
}
// PyList_Append adds its own reference, in contrast to the tuple slot write, so with_value
// releases the temporary item after the call.
int32_t list_append_object(const LIST& l, const OBJECT& value) { return l.append(value); }
int32_t list_append_logical(const LIST& l, bool value) { return l.append(value); }
int32_t list_append_string(const LIST& l, std::string_view value) { return l.append(value); }

// ---------------------------------------------------------------------------
// Mappings and dicts

int32_t MAPPING::len(int32_t& n) const {
    if (!py_pointer_) return empty_handle_error();
    return vtlopy_detail::narrow_count(n, PyObject_Length(py_pointer_));
}
int32_t MAPPING::len_i64(int64_t& n) const {
    if (!py_pointer_) return empty_handle_error();
    n = PyObject_Length(py_pointer_);
    return n == -1 ? -1 : 0;
}
int32_t MAPPING::contains(bool& found, const OBJECT& key) const {
    found = false;
    if (!py_pointer_ || !key.get()) return empty_handle_error();
    // PyMapping_HasKey swallows whatever the lookup raises, so past the handle test the status is
    // 0 and an unhashable key looks the same as a missing one.
    found = PyMapping_HasKey(py_pointer_, key.get()) == 1;
    return 0;
}

// There is no status to return, so an empty handle is passed over without raising an exception.
void DICT::clear() const {
    if (py_pointer_) PyDict_Clear(py_pointer_);
}
int32_t DICT::copy(DICT& result) const {
    result.destroy();
    if (!py_pointer_) return empty_handle_error();
    result.adopt(PyDict_Copy(py_pointer_));
    return result.get() ? 0 : -1;
}
// The list is a snapshot: keys added to or removed from the dict later do not show in it. That
// makes it suitable for a loop that changes the dict.
int32_t DICT::keys(LIST& result) const {
    result.destroy();
    if (!py_pointer_) return empty_handle_error();
    result.adopt(PyDict_Keys(py_pointer_));
    return result.get() ? 0 : -1;
}
int32_t DICT::items(LIST& result) const {
    result.destroy();
    if (!py_pointer_) return empty_handle_error();
    result.adopt(PyDict_Items(py_pointer_));
    return result.get() ? 0 : -1;
}
int32_t DICT::values(LIST& result) const {
    result.destroy();
    if (!py_pointer_) return empty_handle_error();
    result.adopt(PyDict_Values(py_pointer_));
    return result.get() ? 0 : -1;
}
int32_t DICT::setdefault(OBJECT& out, const OBJECT& key, const OBJECT& def) const {
    out.destroy();
    if (!py_pointer_ || !key.get() || !def.get()) return empty_handle_error();
    // The lookup goes through the object protocol, so a dict subclass with __missing__ can supply
    // the item itself and the default is then not stored.
    PyObject* item = PyObject_GetItem(py_pointer_, key.get());
    if (item) {
        out.adopt(item);
        return 0;
    }
    // The default is handed out before the error is examined, so the output holds it even when
    // this method goes on to return -1. The increment is needed because adopt takes over a
    // reference.
    Py_INCREF(def.get());
    out.adopt(def.get());
    // Only a KeyError means that the key is absent. Any other error, such as an unhashable key,
    // stays pending and nothing is stored. The KeyError must be gone before the next Python call.
    if (!vtlopy_detail::keyerror_pending_cleared()) return -1;
    return PyObject_SetItem(py_pointer_, key.get(), def.get());
}

int32_t dict_create(DICT& result) {
    result.adopt(PyDict_New());
    return result.get() ? 0 : -1;
}
int32_t dict_setdefault(const DICT& d, OBJECT& out, const OBJECT& key, const OBJECT& def) {
    return d.setdefault(out, key, def);
}

// The type of the output selects the conversion inside MAPPING::getitem. A missing key gives -1
// with its KeyError pending; DICT::get is the lookup that takes a default.
int32_t dict_getitem_str_object(const MAPPING& m, OBJECT& out, std::string_view key) { return m.getitem(out, key); }
// A number has no reset step, so when the key is missing the output keeps its earlier value. Check
// the status before using it.
int32_t dict_getitem_str_int32(const MAPPING& m, int32_t& out, std::string_view key) { return m.getitem(out, key); }
int32_t dict_getitem_str_real32(const MAPPING& m, float& out, std::string_view key) { return m.getitem(out, key); }
int32_t dict_getitem_str_logical(const MAPPING& m, bool& out, std::string_view key) { return m.getitem(out, key); }
int32_t dict_getitem_str_string(const MAPPING& m, std::string& out, std::string_view key) {
    return m.getitem(out, key);
}
int32_t dict_setitem_str_object(const MAPPING& m, std::string_view key, const OBJECT& value) {
    return m.setitem(key, value);
}
// MAPPING::setitem makes the key first and the value second, and releases both after the store. If
// the value cannot be made, the mapping is not touched.
int32_t dict_setitem_str_int32(const MAPPING& m, std::string_view key, int32_t value) { return m.setitem(key, value); }
int32_t dict_setitem_str_real32(const MAPPING& m, std::string_view key, float value) { return m.setitem(key, value); }
int32_t dict_setitem_str_logical(const MAPPING& m, std::string_view key, bool value) { return m.setitem(key, value); }
int32_t dict_setitem_str_chars(const MAPPING& m, std::string_view key, const CHARS_IN& value) {
    return m.setitem(key, value);
}
int32_t dict_setitem_str_string(const MAPPING& m, std::string_view key, std::string_view value) {
    return m.setitem(key, value);
}

// ---------------------------------------------------------------------------
// Texts, bytes and modules

namespace {
// Ends a creation by turning the made object into a status. It raises nothing itself, so a null
// must come with the exception already pending.
int32_t fill(OBJECT& result, PyObject* made) {
    result.adopt(made);
    return made ? 0 : -1;
}
}  // namespace

int32_t bytes_create(OBJECT& result, std::string_view text) {
    result.destroy();
    // The size is passed explicitly, so zero bytes inside the text are kept and no UTF-8 check
    // takes place.
    return fill(result, PyBytes_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}
int32_t bytes_create(OBJECT& result, const CHARS_IN& chars) {
    result.destroy();
    // The pointer starts as null and the status of the conversion is not needed: a null pointer
    // afterwards is what fill reports as failure.
    PyObject* r = nullptr;
    bytes_ref_from_chars(r, chars);
    return fill(result, r);
}
int32_t str_create(OBJECT& result, std::string_view text) {
    result.destroy();
    return fill(result, make_str(text));
}
int32_t str_create(OBJECT& result, const CHARS_IN& chars) {
    result.destroy();
    return fill(result, make_str(chars));
}
int32_t text_create(OBJECT& result, std::string_view text) { return str_create(result, text); }
int32_t text_create(OBJECT& result, const CHARS_IN& chars) { return str_create(result, chars); }

int32_t import_module(MODULE_PY& result, std::string_view name) {
    result.destroy();
    // The name without its trailing blanks, trimmed here: the binding layer
    // links Python alone, not the run-time layer's text helpers.
    size_t end = name.find_last_not_of(' ');
    // For "numpy" followed by two blanks, end is 4 and the first 5 characters are kept. A name of
    // blanks only gives npos and becomes an empty text. The copy also supplies the terminating
    // zero that a string_view does not promise.
    std::string c(end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1));
    // For a dotted name this returns the innermost module, so "os.path" gives the path module and
    // not os.
    return fill(result, PyImport_ImportModule(c.c_str()));
}

// ---------------------------------------------------------------------------
// Calls

namespace {
// PyObject_Call with an empty tuple / dict standing in for absent arguments.
PyObject* call_with(PyObject* callable, PyObject* args, PyObject* kwargs) {
    // These two hold only what is created here. Arguments from the caller are borrowed and must
    // not be released at the end.
    PyObject* own_args = nullptr;
    PyObject* own_kwargs = nullptr;
    if (!args) {
        own_args = PyTuple_New(0);
        if (!own_args) return nullptr;
        args = own_args;
    }
    if (!kwargs) {
        own_kwargs = PyDict_New();
        if (!own_kwargs) {
            // The empty tuple may already exist at this point and would leak without this release.
            Py_XDECREF(own_args);
            return nullptr;
        }
        kwargs = own_kwargs;
    }
    PyObject* r = PyObject_Call(callable, args, kwargs);
    Py_XDECREF(own_kwargs);
    Py_XDECREF(own_args);
    return r;
}
// A null pointer means an absent argument, but a pointer to an empty handle is an error. Without
// this test its null object would reach call_with and be taken for absent.
bool args_ok(const TUPLE* args, const DICT* kwargs) {
    return (!args || args->get()) && (!kwargs || kwargs->get());
}
}  // namespace

int32_t call_object(OBJECT& result, const OBJECT& callable, const TUPLE& args, const DICT& kwargs) {
    result.destroy();
    if (!callable.get() || !args.get() || !kwargs.get()) return empty_handle_error();
    return fill(result, call_with(callable.get(), args.get(), kwargs.get()));
}
int32_t call_object(OBJECT& result, const OBJECT& callable, const TUPLE& args) {
    result.destroy();
    if (!callable.get() || !args.get()) return empty_handle_error();
    return fill(result, call_with(callable.get(), args.get(), nullptr));
}
int32_t call_object(OBJECT& result, const OBJECT& callable, const DICT& kwargs) {
    result.destroy();
    if (!callable.get() || !kwargs.get()) return empty_handle_error();
    return fill(result, call_with(callable.get(), nullptr, kwargs.get()));
}
int32_t call_object(OBJECT& result, const OBJECT& callable) {
    result.destroy();
    if (!callable.get()) return empty_handle_error();
    return fill(result, call_with(callable.get(), nullptr, nullptr));
}

int32_t call_method(OBJECT& result, const OBJECT& obj, std::string_view name, const TUPLE* args,
                    const DICT* kwargs) {
    result.destroy();
    if (!args_ok(args, kwargs)) return empty_handle_error();
    OBJECT attr;
    // The lookup raises for an empty object handle or an unknown name. The result was emptied
    // above and stays so; attr keeps the bound method alive during the call.
    int32_t st = obj.getattribute(attr, name);
    if (st != 0) return st;
    return fill(result, call_with(attr.get(), args ? args->get() : nullptr, kwargs ? kwargs->get() : nullptr));
}

int32_t call_method_no_result(const OBJECT& obj, std::string_view name, const TUPLE* args, const DICT* kwargs) {
    // The temporary handle releases the returned object when it goes out of scope.
    OBJECT r;
    return call_method(r, obj, name, args, kwargs);
}

// ---------------------------------------------------------------------------
// Interpreter services

int32_t call_and_discard_kwargs(const OBJECT& callable, const TUPLE* args, const DICT* kwargs) {
    // The handles are tested before the call, so a -1 from here means the callable was never
    // started.
    if (!callable.get() || !args_ok(args, kwargs)) return empty_handle_error();
    PyObject* r = call_with(callable.get(), args ? args->get() : nullptr, kwargs ? kwargs->get() : nullptr);
    if (!r) return -1;
    Py_DECREF(r);
    return 0;
}

int32_t call_and_discard(const OBJECT& callable, const TUPLE* args) {
    return call_and_discard_kwargs(callable, args, nullptr);
}

int32_t print_object(const OBJECT& obj, const DICT* kwargs) {
    if (!obj.get() || (kwargs && !kwargs->get())) return empty_handle_error();
    PyObject* builtins = PyEval_GetBuiltins();
    if (!builtins) {
        raise_exception(RuntimeError, "vtlopy: the builtins dictionary is not available");
        return -1;
    }
    // The entry is looked up at each call and is borrowed, so a replaced builtins print takes
    // effect and nothing is released here.
    PyObject* print = PyDict_GetItemString(builtins, "print");
    if (!print) {
        if (!PyErr_Occurred()) raise_exception(RuntimeError, "vtlopy: print is not available");
        return -1;
    }
    PyObject* t = PyTuple_New(1);
    if (!t) return -1;
    // The tuple slot consumes one reference, while obj must keep its own, hence the increment. If
    // the store fails the item is already released, and only the tuple is left to drop.
    Py_INCREF(obj.get());
    if (PyTuple_SetItem(t, 0, obj.get()) != 0) {
        Py_DECREF(t);
        return -1;
    }
    PyObject* r = call_with(print, t, kwargs ? kwargs->get() : nullptr);
    Py_DECREF(t);
    if (!r) return -1;
    Py_DECREF(r);
    return 0;
}

int32_t get_sys_path(LIST& result) {
    result.destroy();
    PyObject* p = PySys_GetObject("path");
    // PySys_GetObject sets no exception for a missing entry, so one is raised here to go with the
    // -1.
    if (!p || !ref_is_list(p)) {
        raise_exception(TypeError, "vtlopy: Could not cast to list.");
        return -1;
    }
    // The pointer is borrowed and the handle must own a reference. The result is the live
    // sys.path, so appending to it changes where later imports search.
    Py_INCREF(p);
    result.adopt(p);
    return 0;
}

int32_t run_python_string(std::string_view source) {
    // A text that already ends in a zero byte is passed on without a copy. The test for empty must
    // come first, as back() needs at least one character.
    if (!source.empty() && source.back() == '\0') return PyRun_SimpleString(source.data());
    std::string c(source);
    return PyRun_SimpleString(c.c_str());
}

}  // namespace vtlo
