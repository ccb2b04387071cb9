// VTLOPY_MOD: the binding layer over the Python C API.
//
// Every Python value the suite touches is held in a handle. A handle owns
// exactly one reference or is empty: the destructor gives the reference back,
// `release()` hands it over (the extension function returning it to the
// interpreter), `get()` lends it. Handles move and never copy. An operation
// that fills a result handle first releases whatever that handle held.
//
// Status convention: every operation except the type tests, `get`, `release`
// and `destroy` returns an int32: 0 for success, -1 with a Python exception
// pending (the interpreter's, or one of the texts below raised through the
// cached exception classes). Nothing prints, nothing stops the process, no C++
// exception leaves an operation except std::bad_alloc from the C++ side.
// An operation on an empty handle gives -1 with SystemError
// "vtlopy: empty handle".
//
// Value kinds: object (OBJECT), int32 (int32_t), int64 (int64_t), real32
// (float), real64 (double), complex32 (std::complex<float>), complex64
// (std::complex<double>), logical (bool), character array (CHARS_IN going in,
// CHARS_VIEW coming out) and string (std::string_view going in, std::string
// coming out). Texts go into Python with their whole length, trailing blanks
// kept, decoded as UTF-8 "strict"; coming out they are the UTF-8 bytes of a
// str or the raw bytes of a bytes object. Indexes are Python's 0-based
// positions, as int32_t or int64_t.
//
// Every operation runs on the thread that holds the interpreter lock; vtlopy
// takes no lock. Its cache of None, True, False, four builtin types, the
// builtin exception classes and numpy is filled once by `vtlopy_initialize`
// and is private to each program or extension module that links it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <cassert>
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vtlo {

// ---------------------------------------------------------------------------
// The cache (borrowed references, except the three numpy entries)

extern PyObject* none_object;
extern PyObject* false_object;
extern PyObject* true_object;
extern PyTypeObject* float_type;
extern PyTypeObject* complex_type;
extern PyTypeObject* bool_type;
extern PyTypeObject* str_type;
extern PyObject* numpy_module;        // owned
extern PyObject* numpy_asarray;       // owned
extern PyObject* numpy_ndarray_type;  // owned

// The builtin exception classes, looked up by name in this order.
inline constexpr int vtlopy_num_exceptions = 48;
extern const char* const vtlopy_exception_names[vtlopy_num_exceptions];
// Slot i holds the class named vtlopy_exception_names[i] (null when absent).
extern PyObject* vtlopy_exception_cache[vtlopy_num_exceptions];

// Named access to the caches vtlopy uses itself.
PyObject* exception_class(std::string_view name);  // null when not cached
extern PyObject*& ArithmeticError;
extern PyObject*& AssertionError;
extern PyObject*& AttributeError;
extern PyObject*& BufferError;
extern PyObject*& ImportError;
extern PyObject*& IndexError;
extern PyObject*& KeyError;
extern PyObject*& MemoryError;
extern PyObject*& OverflowError;
extern PyObject*& RuntimeError;
extern PyObject*& StandardError;
extern PyObject*& SystemError;
extern PyObject*& TypeError;
extern PyObject*& UnicodeDecodeError;
extern PyObject*& ValueError;

// ---------------------------------------------------------------------------
// Start-up (status 0; -1 a Python call failed; 1 no builtins dictionary;
// 2 numpy cannot be imported or lacks "asarray" / "ndarray", nothing pending)

int32_t vtlopy_initialize(bool use_numpy = true);
int32_t vtlopy_initialize_in_interpreter(bool use_numpy = true);
int32_t vtlopy_initialize_flags(bool interpreter_running, bool use_numpy);
int32_t vtlopy_init_none();
int32_t vtlopy_init_float();
int32_t vtlopy_init_complex();
int32_t vtlopy_init_bool();
int32_t vtlopy_init_str();
int32_t vtlopy_init_exceptions();
int32_t vtlopy_init_numpy();
// Releases the numpy entries and empties every cache (used by vtlopy_finalize,
// which lives in the embedding library vtlopy_embed, never in a module).
void vtlopy_reset_cache();
// Releases the numpy entries, empties every cache and ends the interpreter
// (Py_Finalize). Only programs that embed Python link it (vtlopy_embed).
void vtlopy_finalize();

// ---------------------------------------------------------------------------
// Error indicator

// Raises `cls` with `text` (whole length, blanks kept). A null class (cache not
// filled) raises SystemError instead.
void raise_exception(PyObject* cls, std::string_view text);
void err_clear();
void err_print();
bool error_pending();
bool error_matches(PyObject* cls);

// ---------------------------------------------------------------------------
// Character arrays

// A character array going in: `extent` characters, `stride` characters apart.
struct CHARS_IN {
    const char* data = nullptr;
    int64_t extent = 0;
    int64_t stride = 1;
    CHARS_IN() = default;
    CHARS_IN(const char* d, int64_t n, int64_t s = 1) : data(d), extent(n), stride(s) {}
    explicit CHARS_IN(std::string_view s) : data(s.data()), extent(static_cast<int64_t>(s.size())) {}
    // The characters in order, gathered when strided (negative extent: none).
    std::string gather() const;
};

// A character array coming out: a read-only view of the bytes a str (its UTF-8
// form) or a bytes object holds. The view keeps one reference to that object,
// so it stays valid as long as the view lives, whatever the container does.
class CHARS_VIEW {
public:
    CHARS_VIEW() = default;
    ~CHARS_VIEW() { clear(); }
    CHARS_VIEW(CHARS_VIEW&& o) noexcept
        : owner_(std::exchange(o.owner_, nullptr)), data_(std::exchange(o.data_, nullptr)),
          extent_(std::exchange(o.extent_, 0)) {}
    CHARS_VIEW& operator=(CHARS_VIEW&& o) noexcept {
        if (this != &o) {
            clear();
            owner_ = std::exchange(o.owner_, nullptr);
            data_ = std::exchange(o.data_, nullptr);
            extent_ = std::exchange(o.extent_, 0);
        }
        return *this;
    }
    CHARS_VIEW(const CHARS_VIEW&) = delete;
    CHARS_VIEW& operator=(const CHARS_VIEW&) = delete;

    const char* data() const { return data_; }
    int64_t extent() const { return extent_; }
    bool is_null() const { return data_ == nullptr; }
    std::string_view view() const { return data_ ? std::string_view(data_, static_cast<size_t>(extent_)) : std::string_view(); }
    PyObject* owner() const { return owner_; }
    void clear() {
        Py_XDECREF(owner_);
        owner_ = nullptr;
        data_ = nullptr;
        extent_ = 0;
    }
    // Points the view at `data`; `owner` (may be null) gains one reference.
    void set(PyObject* owner, const char* data, int64_t extent) {
        clear();
        Py_XINCREF(owner);
        owner_ = owner;
        data_ = data;
        extent_ = extent;
    }

private:
    PyObject* owner_ = nullptr;
    const char* data_ = nullptr;
    int64_t extent_ = 0;
};

// ---------------------------------------------------------------------------
// Raw conversions (the object is borrowed; no count changes)

int32_t int32_from_ref(int32_t& out, PyObject* o);
int32_t int64_from_ref(int64_t& out, PyObject* o);
int32_t real32_from_ref(float& out, PyObject* o);
int32_t real64_from_ref(double& out, PyObject* o);
int32_t complex32_from_ref(std::complex<float>& out, PyObject* o);
int32_t complex64_from_ref(std::complex<double>& out, PyObject* o);
int32_t logical_from_ref(bool& out, PyObject* o);
int32_t chars_from_ref(CHARS_VIEW& out, PyObject* o);
int32_t string_from_ref(std::string& out, PyObject* o);
void chars_to_string(const CHARS_VIEW& view, std::string& out);
void chars_to_string(const CHARS_IN& view, std::string& out);

// New references from values (null with the interpreter's exception on failure).
int32_t ref_from_int32(PyObject*& out, int32_t v);
int32_t ref_from_int64(PyObject*& out, int64_t v);
int32_t ref_from_real32(PyObject*& out, float v);
int32_t ref_from_real64(PyObject*& out, double v);
int32_t ref_from_complex32(PyObject*& out, std::complex<float> v);
int32_t ref_from_complex64(PyObject*& out, std::complex<double> v);
int32_t ref_from_string(PyObject*& out, std::string_view text);
int32_t bytes_ref_from_string(PyObject*& out, std::string_view text);
int32_t ref_from_chars(PyObject*& out, const CHARS_IN& chars);
int32_t bytes_ref_from_chars(PyObject*& out, const CHARS_IN& chars);
int32_t ref_from_logical(PyObject*& out, bool v);

// ---------------------------------------------------------------------------
// Type tests on bare objects

int32_t check_type_flags(PyObject* o, uint32_t mask);
bool ref_is_int(PyObject* o);
bool ref_is_list(PyObject* o);
bool ref_is_tuple(PyObject* o);
bool ref_is_bytes(PyObject* o);
bool ref_is_dict(PyObject* o);
bool ref_is_float(PyObject* o);
bool ref_is_complex(PyObject* o);
bool ref_is_bool(PyObject* o);
bool ref_is_str(PyObject* o);
bool ref_is_ndarray(PyObject* o);
bool ref_is_none(PyObject* o);

// ---------------------------------------------------------------------------
// OBJECT, the handle

class OBJECT {
public:
    OBJECT() = default;
    virtual ~OBJECT() { Py_XDECREF(py_pointer_); }
    OBJECT(OBJECT&& o) noexcept : py_pointer_(std::exchange(o.py_pointer_, nullptr)) {}
    OBJECT& operator=(OBJECT&& o) noexcept {
        if (this != &o) {
            PyObject* old = py_pointer_;
            py_pointer_ = std::exchange(o.py_pointer_, nullptr);
            Py_XDECREF(old);
        }
        return *this;
    }
    OBJECT(const OBJECT&) = delete;
    OBJECT& operator=(const OBJECT&) = delete;

    // Borrowed pointer (no reference taken).
    PyObject* get() const { return py_pointer_; }
    // Hands the reference over to the caller (the handle is empty afterwards).
    PyObject* release() { return std::exchange(py_pointer_, nullptr); }
    PyObject* get_c_ptr() { return release(); }
    // Releases the reference and empties the handle; nothing on an empty one.
    void destroy() {
        PyObject* old = std::exchange(py_pointer_, nullptr);
        Py_XDECREF(old);
    }
    // Takes over a new reference (null empties), releasing the one held before.
    void adopt(PyObject* new_reference) {
        PyObject* old = std::exchange(py_pointer_, new_reference);
        Py_XDECREF(old);
    }

    virtual int32_t getattribute(OBJECT& result, std::string_view name) const;
    int32_t setattr(std::string_view name, const OBJECT& value) const;
    int32_t delattr(std::string_view name) const;

    bool is_int() const { return py_pointer_ && ref_is_int(py_pointer_); }
    bool is_integer() const { return is_int(); }
    bool is_list() const { return py_pointer_ && ref_is_list(py_pointer_); }
    bool is_tuple() const { return py_pointer_ && ref_is_tuple(py_pointer_); }
    bool is_bytes() const { return py_pointer_ && ref_is_bytes(py_pointer_); }
    bool is_dict() const { return py_pointer_ && ref_is_dict(py_pointer_); }
    bool is_float() const { return ref_is_float(py_pointer_); }
    bool is_complex() const { return ref_is_complex(py_pointer_); }
    bool is_bool() const { return ref_is_bool(py_pointer_); }
    bool is_str() const { return ref_is_str(py_pointer_); }
    bool is_text() const { return is_str(); }
    bool is_ndarray() const { return ref_is_ndarray(py_pointer_); }
    bool is_none() const { return py_pointer_ != nullptr && py_pointer_ == none_object; }
    bool is_null() const { return py_pointer_ == nullptr; }

protected:
    PyObject* py_pointer_ = nullptr;
};

class MODULE_PY : public OBJECT {};
class NONETYPE : public OBJECT {};

// Raises SystemError "vtlopy: empty handle" and gives -1.
int32_t empty_handle_error();

// Makes `out` hold a new reference to `p` (what it held is released).
void object_from_c_ptr(OBJECT& out, PyObject* p);
int32_t nonetype_create(OBJECT& out);
// `slot` receives a new reference to the handle's object.
void reference_copy(PyObject*& slot, const OBJECT& h);

int32_t object_from_int32(OBJECT& out, int32_t v);
int32_t object_from_int64(OBJECT& out, int64_t v);
int32_t object_from_real32(OBJECT& out, float v);
int32_t object_from_real64(OBJECT& out, double v);
int32_t object_from_complex32(OBJECT& out, std::complex<float> v);
int32_t object_from_complex64(OBJECT& out, std::complex<double> v);
int32_t object_from_logical(OBJECT& out, bool v);

// ---------------------------------------------------------------------------
// Value kinds (internal)

namespace vtlopy_detail {

template <class T>
inline constexpr bool is_handle_v = std::is_base_of_v<OBJECT, std::remove_cvref_t<T>>;

// Reading an item into a value of kind V.
template <class V>
struct Read_Kind;
// A kind whose value is read by `From` and needs no reset before reading.
template <class V, int32_t (*From)(V&, PyObject*)>
struct Plain_Read_Kind {
    static void reset(V&) {}
    static int32_t from(V& v, PyObject* o) { return From(v, o); }
};
template <>
struct Read_Kind<int32_t> : Plain_Read_Kind<int32_t, int32_from_ref> {};
template <>
struct Read_Kind<int64_t> : Plain_Read_Kind<int64_t, int64_from_ref> {};
template <>
struct Read_Kind<float> : Plain_Read_Kind<float, real32_from_ref> {};
template <>
struct Read_Kind<double> : Plain_Read_Kind<double, real64_from_ref> {};
template <>
struct Read_Kind<std::complex<float>> : Plain_Read_Kind<std::complex<float>, complex32_from_ref> {};
template <>
struct Read_Kind<std::complex<double>> : Plain_Read_Kind<std::complex<double>, complex64_from_ref> {};
template <>
struct Read_Kind<bool> : Plain_Read_Kind<bool, logical_from_ref> {};
template <>
struct Read_Kind<CHARS_VIEW> {
    static void reset(CHARS_VIEW& v) { v.clear(); }
    static int32_t from(CHARS_VIEW& v, PyObject* o) { return chars_from_ref(v, o); }
};
template <>
struct Read_Kind<std::string> {
    static void reset(std::string& v) { std::string().swap(v); }
    static int32_t from(std::string& v, PyObject* o) { return string_from_ref(v, o); }
};
template <>
struct Read_Kind<OBJECT> {
    static void reset(OBJECT& v) { v.destroy(); }
};

// Making a new reference from a value of kind V (null on failure).
PyObject* make_str(std::string_view text);
PyObject* make_str(const CHARS_IN& chars);

inline PyObject* make_value(int32_t v) { return PyLong_FromLongLong(v); }
inline PyObject* make_value(int64_t v) { return PyLong_FromLongLong(v); }
inline PyObject* make_value(float v) { return PyFloat_FromDouble(static_cast<double>(v)); }
inline PyObject* make_value(double v) { return PyFloat_FromDouble(v); }
inline PyObject* make_value(std::complex<float> v) {
    return PyComplex_FromDoubles(static_cast<double>(v.real()), static_cast<double>(v.imag()));
}
inline PyObject* make_value(std::complex<double> v) { return PyComplex_FromDoubles(v.real(), v.imag()); }
inline PyObject* make_value(bool v) {
    PyObject* r = nullptr;
    ref_from_logical(r, v);
    return r;
}
inline PyObject* make_value(const CHARS_IN& v) { return make_str(v); }
inline PyObject* make_value(std::string_view v) { return make_str(v); }
inline PyObject* make_value(const std::string& v) { return make_str(std::string_view(v)); }
inline PyObject* make_value(const char* v) { return make_str(std::string_view(v)); }
// A handle as a value: a new reference to its object; an empty handle raises.
inline PyObject* make_value(const OBJECT& h) {
    if (!h.get()) {
        empty_handle_error();
        return nullptr;
    }
    Py_INCREF(h.get());
    return h.get();
}

// f(item) with item a new reference made from value, released after it; -1
// (the error raised) when the handle self is empty or the value does not
// convert.
template <class V, class F>
int32_t with_value(PyObject* self, const V& value, F&& f) {
    if (!self) return empty_handle_error();
    PyObject* item = make_value(value);
    if (!item) return -1;
    const int32_t st = f(item);
    Py_DECREF(item);
    return st;
}

template <class V>
inline constexpr bool is_write_kind_v =
    std::is_same_v<V, int32_t> || std::is_same_v<V, int64_t> || std::is_same_v<V, float> ||
    std::is_same_v<V, double> || std::is_same_v<V, std::complex<float>> ||
    std::is_same_v<V, std::complex<double>> || std::is_same_v<V, bool> || std::is_same_v<V, CHARS_IN> ||
    std::is_same_v<V, std::string_view> || std::is_same_v<V, std::string> ||
    std::is_same_v<V, const char*> || std::is_same_v<V, char*> || is_handle_v<V>;

template <class I>
inline constexpr bool is_index_v = std::is_same_v<I, int32_t> || std::is_same_v<I, int64_t>;

template <class V>
using write_t = std::conditional_t<std::is_array_v<std::remove_reference_t<V>>, const char*, std::remove_cvref_t<V>>;

// Converts the item `o` (borrowed) into `out` by its kind.
template <class V>
int32_t read_value(V& out, PyObject* o) {
    if constexpr (std::is_same_v<V, OBJECT>) {
        Py_INCREF(o);
        out.adopt(o);
        return 0;
    } else {
        return Read_Kind<V>::from(out, o);
    }
}

// Checks an int64 answer fits the int32 result.
int32_t narrow_count(int32_t& out, Py_ssize_t n);

}  // namespace vtlopy_detail

// ---------------------------------------------------------------------------
// Sequences

class SEQUENCE : public OBJECT {
public:
    int32_t len(int32_t& n) const;
    int32_t len_i64(int64_t& n) const;
    int32_t count(int32_t& n, const OBJECT& value) const;
    int32_t count_i64(int64_t& n, const OBJECT& value) const;
    int32_t index(int32_t& pos, const OBJECT& value) const;
    int32_t index_i64(int64_t& pos, const OBJECT& value) const;
    int32_t contains(bool& found, const OBJECT& value) const;

    // Element read of any value kind (OBJECT, int32_t, ..., CHARS_VIEW, std::string).
    template <class V, class I>
        requires vtlopy_detail::is_index_v<I>
    int32_t getitem(V& out, I index) const {
        vtlopy_detail::Read_Kind<V>::reset(out);
        if (!py_pointer_) return empty_handle_error();
        PyObject* item = PySequence_GetItem(py_pointer_, static_cast<Py_ssize_t>(index));
        if (!item) return -1;
        int32_t st = vtlopy_detail::read_value(out, item);
        Py_DECREF(item);
        return st;
    }
};

class MUTABLESEQUENCE : public SEQUENCE {
public:
    // Element write through the sequence protocol (negative counts from the end).
    template <class V, class I>
        requires(vtlopy_detail::is_index_v<I> && vtlopy_detail::is_write_kind_v<vtlopy_detail::write_t<V>>)
    int32_t setitem(I index, const V& value) const {
        return vtlopy_detail::with_value(py_pointer_, value, [&](PyObject* item) {
            return PySequence_SetItem(py_pointer_, static_cast<Py_ssize_t>(index), item);
        });
    }
};

class LIST : public MUTABLESEQUENCE {
public:
    template <class V>
        requires vtlopy_detail::is_write_kind_v<vtlopy_detail::write_t<V>>
    int32_t append(const V& value) const {
        return vtlopy_detail::with_value(py_pointer_, value,
                                         [&](PyObject* item) { return PyList_Append(py_pointer_, item); });
    }
    int32_t copy(LIST& result) const;
    int32_t sort() const;
    int32_t reverse() const;
    int32_t add(OBJECT& result, const OBJECT& other) const;
    int32_t insert(int32_t index, const OBJECT& value) const;
    int32_t insert_i64(int64_t index, const OBJECT& value) const;
    int32_t delitem(int32_t index) const;
    int32_t delitem_i64(int64_t index) const;
};

class IMMUTABLESEQUENCE : public SEQUENCE {};

class TUPLE : public IMMUTABLESEQUENCE {
public:
    // Fills slot `index` (0 to length-1, not counted from the end) of a tuple
    // nobody else holds yet; the element's reference is handed to the tuple.
    template <class V, class I>
        requires(vtlopy_detail::is_index_v<I> && vtlopy_detail::is_write_kind_v<vtlopy_detail::write_t<V>>)
    int32_t setitem(I index, const V& value) const {
        if (!py_pointer_) return empty_handle_error();
        PyObject* item = vtlopy_detail::make_value(value);
        if (!item) return -1;
        return PyTuple_SetItem(py_pointer_, static_cast<Py_ssize_t>(index), item);
    }
    int32_t add(OBJECT& result, const OBJECT& other) const;
    // True when every slot is set (the tuple may be handed to the interpreter).
    bool all_set() const;
    // Hands the tuple over; every slot must be set by then.
    PyObject* release() {
        assert(is_null() || all_set());
        return OBJECT::release();
    }
    PyObject* get_c_ptr() { return release(); }
};

int32_t list_create(LIST& result);
int32_t list_create(LIST& result, const OBJECT& iterable);
int32_t tuple_create(TUPLE& result, int32_t length);
int32_t tuple_create_i64(TUPLE& result, int64_t length);
int32_t tuple_create(TUPLE& result, const OBJECT& iterable);

// The named routines the API layer calls.
int32_t sequence_getitem_object(const SEQUENCE& s, OBJECT& out, int32_t index);
int32_t sequence_len(const SEQUENCE& s, int32_t& n);
int32_t tuple_setitem_object(const TUPLE& t, int32_t index, const OBJECT& value);
int32_t tuple_setitem_int32(const TUPLE& t, int32_t index, int32_t value);
int32_t tuple_setitem_real32(const TUPLE& t, int32_t index, float value);
int32_t tuple_setitem_string(const TUPLE& t, int32_t index, std::string_view value);
int32_t list_append_object(const LIST& l, const OBJECT& value);
int32_t list_append_logical(const LIST& l, bool value);
int32_t list_append_string(const LIST& l, std::string_view value);

// ---------------------------------------------------------------------------
// Mappings and dicts

namespace vtlopy_detail {
// Key kinds: a handle (its object), int32_t, int64_t or a text.
template <class K>
inline constexpr bool is_key_kind_v =
    std::is_same_v<K, int32_t> || std::is_same_v<K, int64_t> || std::is_same_v<K, std::string_view> ||
    std::is_same_v<K, std::string> || std::is_same_v<K, const char*> || std::is_same_v<K, char*> ||
    is_handle_v<K>;
}  // namespace vtlopy_detail

class MAPPING : public OBJECT {
public:
    template <class V, class K>
        requires vtlopy_detail::is_key_kind_v<vtlopy_detail::write_t<K>>
    int32_t getitem(V& out, const K& key) const {
        vtlopy_detail::Read_Kind<V>::reset(out);
        if (!py_pointer_) return empty_handle_error();
        PyObject* k = vtlopy_detail::make_value(key);
        if (!k) return -1;
        PyObject* item = PyObject_GetItem(py_pointer_, k);
        Py_DECREF(k);
        if (!item) return -1;
        int32_t st = vtlopy_detail::read_value(out, item);
        Py_DECREF(item);
        return st;
    }
    template <class K, class V>
        requires(vtlopy_detail::is_key_kind_v<vtlopy_detail::write_t<K>> &&
                 vtlopy_detail::is_write_kind_v<vtlopy_detail::write_t<V>>)
    int32_t setitem(const K& key, const V& value) const {
        return vtlopy_detail::with_value(py_pointer_, key, [&](PyObject* k) {
            return vtlopy_detail::with_value(py_pointer_, value,
                                             [&](PyObject* v) { return PyObject_SetItem(py_pointer_, k, v); });
        });
    }
    template <class K>
        requires vtlopy_detail::is_key_kind_v<vtlopy_detail::write_t<K>>
    int32_t delitem(const K& key) const {
        return vtlopy_detail::with_value(py_pointer_, key,
                                         [&](PyObject* k) { return PyObject_DelItem(py_pointer_, k); });
    }
    int32_t len(int32_t& n) const;
    int32_t len_i64(int64_t& n) const;
    // Key test; errors of the lookup count as "absent" and are cleared.
    int32_t contains(bool& found, const OBJECT& key) const;
};

namespace vtlopy_detail {
template <class V, class D>
void take_default(V& out, const D& def) {
    if constexpr (std::is_same_v<V, OBJECT>) {
        Py_XINCREF(def.get());
        out.adopt(def.get());
    } else if constexpr (std::is_same_v<V, CHARS_VIEW>) {
        if constexpr (std::is_same_v<D, CHARS_VIEW>)
            out.set(def.owner(), def.data(), def.extent());
        else {
            std::string_view s(def);
            out.set(nullptr, s.data(), static_cast<int64_t>(s.size()));
        }
    } else if constexpr (std::is_same_v<V, std::string>) {
        out.assign(std::string_view(def));
    } else {
        out = def;
    }
}
bool keyerror_pending_cleared();
}  // namespace vtlopy_detail

class LIST;
class DICT : public MAPPING {
public:
    using OBJECT::get;
    void clear() const;
    int32_t copy(DICT& result) const;
    int32_t keys(LIST& result) const;
    int32_t items(LIST& result) const;
    int32_t values(LIST& result) const;

    // Lookup with a default: a missing key (KeyError or a subclass) gives the
    // default with status 0; any other failure -1 with the value holding the
    // default. A CHARS_VIEW default may also be a text (the view shows it).
    template <class V, class K, class D>
        requires vtlopy_detail::is_key_kind_v<vtlopy_detail::write_t<K>>
    int32_t get(V& out, const K& key, const D& def) const {
        vtlopy_detail::Read_Kind<V>::reset(out);
        if (!py_pointer_) return empty_handle_error();
        PyObject* k = vtlopy_detail::make_value(key);
        if (!k) return -1;
        PyObject* item = PyObject_GetItem(py_pointer_, k);
        Py_DECREF(k);
        if (item) {
            int32_t st = vtlopy_detail::read_value(out, item);
            Py_DECREF(item);
            return st;
        }
        vtlopy_detail::take_default(out, def);
        return vtlopy_detail::keyerror_pending_cleared() ? 0 : -1;
    }
    int32_t setdefault(OBJECT& out, const OBJECT& key, const OBJECT& def) const;
};

int32_t dict_create(DICT& result);
int32_t dict_setdefault(const DICT& d, OBJECT& out, const OBJECT& key, const OBJECT& def);

int32_t dict_getitem_str_object(const MAPPING& m, OBJECT& out, std::string_view key);
int32_t dict_getitem_str_int32(const MAPPING& m, int32_t& out, std::string_view key);
int32_t dict_getitem_str_real32(const MAPPING& m, float& out, std::string_view key);
int32_t dict_getitem_str_logical(const MAPPING& m, bool& out, std::string_view key);
int32_t dict_getitem_str_string(const MAPPING& m, std::string& out, std::string_view key);
int32_t dict_setitem_str_object(const MAPPING& m, std::string_view key, const OBJECT& value);
int32_t dict_setitem_str_int32(const MAPPING& m, std::string_view key, int32_t value);
int32_t dict_setitem_str_real32(const MAPPING& m, std::string_view key, float value);
int32_t dict_setitem_str_logical(const MAPPING& m, std::string_view key, bool value);
int32_t dict_setitem_str_chars(const MAPPING& m, std::string_view key, const CHARS_IN& value);
int32_t dict_setitem_str_string(const MAPPING& m, std::string_view key, std::string_view value);

// ---------------------------------------------------------------------------
// Texts, bytes, modules and calls

int32_t bytes_create(OBJECT& result, std::string_view text);
int32_t bytes_create(OBJECT& result, const CHARS_IN& chars);
int32_t str_create(OBJECT& result, std::string_view text);
int32_t str_create(OBJECT& result, const CHARS_IN& chars);
int32_t text_create(OBJECT& result, std::string_view text);
int32_t text_create(OBJECT& result, const CHARS_IN& chars);
// The name without its trailing blanks (leading ones stay).
int32_t import_module(MODULE_PY& result, std::string_view name);

int32_t call_object(OBJECT& result, const OBJECT& callable, const TUPLE& args, const DICT& kwargs);
int32_t call_object(OBJECT& result, const OBJECT& callable, const TUPLE& args);
int32_t call_object(OBJECT& result, const OBJECT& callable, const DICT& kwargs);
int32_t call_object(OBJECT& result, const OBJECT& callable);
// Calls the attribute `name` (whole length) of `obj`; null args / kwargs stand
// for absent ones.
int32_t call_method(OBJECT& result, const OBJECT& obj, std::string_view name, const TUPLE* args = nullptr,
                    const DICT* kwargs = nullptr);
int32_t call_method_no_result(const OBJECT& obj, std::string_view name, const TUPLE* args = nullptr,
                              const DICT* kwargs = nullptr);

// ---------------------------------------------------------------------------
// Interpreter services

int32_t print_object(const OBJECT& obj, const DICT* kwargs = nullptr);
int32_t call_and_discard(const OBJECT& callable, const TUPLE* args = nullptr);
int32_t call_and_discard_kwargs(const OBJECT& callable, const TUPLE* args = nullptr, const DICT* kwargs = nullptr);
int32_t get_sys_path(LIST& result);
// Runs Python source; -1 when it raised (the interpreter printed and cleared it).
int32_t run_python_string(std::string_view source);

// ---------------------------------------------------------------------------
// Numpy arrays

enum class Access { Read, Write };

// A typed, shaped view of an array's own data, column-major, indices from 1.
// The view holds the array's buffer (and so the array) until it is dropped.
template <class T, int K>
class ARRAY_VIEW {
    static_assert(K >= 1 && K <= 4);

public:
    ARRAY_VIEW() = default;
    ~ARRAY_VIEW() { clear(); }
    ARRAY_VIEW(ARRAY_VIEW&& o) noexcept { take(o); }
    ARRAY_VIEW& operator=(ARRAY_VIEW&& o) noexcept {
        if (this != &o) {
            clear();
            take(o);
        }
        return *this;
    }
    ARRAY_VIEW(const ARRAY_VIEW&) = delete;
    ARRAY_VIEW& operator=(const ARRAY_VIEW&) = delete;

    T* data() const { return data_; }
    bool is_null() const { return data_ == nullptr; }
    int64_t extent(int d) const { return extent_[static_cast<size_t>(d - 1)]; }
    const std::array<int64_t, K>& extents() const { return extent_; }
    // 'F' when the array is column-major as seen, 'C' when its shape was reversed.
    char layout() const { return layout_; }
    int64_t size() const {
        int64_t n = 1;
        for (auto e : extent_) n *= e;
        return data_ ? n : 0;
    }
    template <class... I>
        requires(sizeof...(I) == K)
    T& operator()(I... idx) const {
        const int64_t ix[K] = {static_cast<int64_t>(idx)...};
        int64_t off = 0, mult = 1;
        for (int d = 0; d < K; ++d) {
            off += (ix[d] - 1) * mult;
            mult *= extent_[static_cast<size_t>(d)];
        }
        return data_[off];
    }
    void clear() {
        if (held_) PyBuffer_Release(&buffer_);
        held_ = false;
        data_ = nullptr;
        extent_.fill(0);
        layout_ = 'F';
    }
    // Used by get_data: takes over a filled buffer record.
    void set(const Py_buffer& b, T* data, const std::array<int64_t, K>& ext, char layout) {
        clear();
        buffer_ = b;
        held_ = true;
        data_ = data;
        extent_ = ext;
        layout_ = layout;
    }

private:
    void take(ARRAY_VIEW& o) {
        buffer_ = o.buffer_;
        held_ = std::exchange(o.held_, false);
        data_ = std::exchange(o.data_, nullptr);
        extent_ = o.extent_;
        layout_ = o.layout_;
        o.extent_.fill(0);
    }
    Py_buffer buffer_{};
    bool held_ = false;
    T* data_ = nullptr;
    std::array<int64_t, K> extent_{};
    char layout_ = 'F';
};

namespace vtlopy_detail {
template <class T>
inline constexpr bool is_element_v =
    std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, double> || std::is_same_v<T, std::complex<float>> || std::is_same_v<T, std::complex<double>>;

template <class T>
constexpr const char* dtype_name_of() {
    if constexpr (std::is_same_v<T, int32_t>) return "int32";
    else if constexpr (std::is_same_v<T, int64_t>) return "int64";
    else if constexpr (std::is_same_v<T, float>) return "float32";
    else if constexpr (std::is_same_v<T, double>) return "float64";
    else if constexpr (std::is_same_v<T, std::complex<float>>) return "complex64";
    else return "complex128";
}
template <class T>
constexpr const char* item_code_of() {
    if constexpr (std::is_same_v<T, int32_t>) return "i";
    else if constexpr (std::is_same_v<T, int64_t>) return "q";
    else if constexpr (std::is_same_v<T, float>) return "f";
    else if constexpr (std::is_same_v<T, double>) return "d";
    else if constexpr (std::is_same_v<T, std::complex<float>>) return "Zf";
    else return "Zd";
}
// Whether a buffer format names the element type T (native, no prefix).
template <class T>
bool accepts_format(const char* f) {
    std::string_view s = f ? f : "B";
    if constexpr (std::is_same_v<T, int32_t>) return s == "i" || (sizeof(long) == 4 && s == "l");
    else if constexpr (std::is_same_v<T, int64_t>) return s == "q" || (sizeof(long) == 8 && s == "l");
    else return s == item_code_of<T>();
}
// The data-access step shared by get_data and ndarray_create. On success `b`
// holds the buffer (the caller releases it), `shape` the column-major extents,
// `layout` 'F' or 'C'.
int32_t get_data_core(PyObject* self, Py_buffer& b, int64_t* shape, int rank, bool (*accepts)(const char*),
                      Py_ssize_t itemsize, char order, Access access, char& layout);
int32_t create_by_name(OBJECT& out, std::string_view name, std::span<const int64_t> shape,
                       std::string_view dtype, std::string_view order);
int32_t create_nocopy(OBJECT& out, void* data, const int64_t* extents, int rank, const char* code,
                      Py_ssize_t itemsize, const int64_t* byte_strides);
int32_t numpy_missing();
}  // namespace vtlopy_detail

class NDARRAY : public OBJECT {
public:
    template <class T, int K>
        requires vtlopy_detail::is_element_v<T>
    int32_t get_data(ARRAY_VIEW<T, K>& view, char order = 'F', Access access = Access::Read) const {
        view.clear();
        if (!py_pointer_) return empty_handle_error();
        Py_buffer b{};
        int64_t shape[K];
        char layout = 'F';
        int32_t st = vtlopy_detail::get_data_core(py_pointer_, b, shape, K, &vtlopy_detail::accepts_format<T>,
                                                  static_cast<Py_ssize_t>(sizeof(T)), order, access, layout);
        if (st != 0) return st;
        std::array<int64_t, K> ext;
        for (int d = 0; d < K; ++d) ext[static_cast<size_t>(d)] = shape[d];
        view.set(b, static_cast<T*>(b.buf), ext, layout);
        return 0;
    }
    int32_t transpose(NDARRAY& result) const;
    int32_t copy(NDARRAY& result, char order = 'F') const;
    bool is_contiguous(char order) const;
    int32_t dtype_name(std::string& name) const;
    int32_t ndim(int32_t& n) const;
    int32_t ndim_i64(int64_t& n) const;
};

int32_t ndarray_ndim(const NDARRAY& a, int32_t& n);
int32_t ndarray_ndim_i64(const NDARRAY& a, int64_t& n);

// numpy.<name>(shape, dtype=<dtype> (when not empty), order=<order>)
int32_t ndarray_create_by_name(NDARRAY& result, std::string_view name, std::span<const int64_t> shape,
                               std::string_view dtype, std::string_view order);
int32_t ndarray_create_by_name(NDARRAY& result, std::string_view name, std::span<const int32_t> shape,
                               std::string_view dtype, std::string_view order);

// A library array: first element, extents and byte strides (column-major,
// the first index fastest). A negative extent counts as 0.
template <class T, int K>
struct LIBRARY_ARRAY {
    const T* data = nullptr;
    std::array<int64_t, K> extent{};
    std::array<int64_t, K> stride{};  // bytes
    // A contiguous column-major array of these extents.
    static LIBRARY_ARRAY contiguous(const T* d, const std::array<int64_t, K>& ext) {
        LIBRARY_ARRAY a;
        a.data = d;
        a.extent = ext;
        int64_t s = static_cast<int64_t>(sizeof(T));
        for (int i = 0; i < K; ++i) {
            a.stride[static_cast<size_t>(i)] = s;
            s *= std::max<int64_t>(ext[static_cast<size_t>(i)], 0);
        }
        return a;
    }
};

// A new column-major array holding a copy of the source.
template <class T, int K>
    requires vtlopy_detail::is_element_v<T>
int32_t ndarray_create(NDARRAY& result, const LIBRARY_ARRAY<T, K>& src) {
    result.destroy();
    std::array<int64_t, K> ext;
    for (int d = 0; d < K; ++d) ext[static_cast<size_t>(d)] = std::max<int64_t>(src.extent[static_cast<size_t>(d)], 0);
    NDARRAY made;
    int32_t st = ndarray_create_by_name(made, "empty", std::span<const int64_t>(ext.data(), K),
                                        vtlopy_detail::dtype_name_of<T>(), "F");
    if (st != 0) return st;
    ARRAY_VIEW<T, K> v;
    st = made.get_data(v, 'F');
    if (st != 0) return st;
    int64_t total = 1;
    for (auto e : ext) total *= e;
    if (total > 0) {
        std::array<int64_t, K> ix{};
        T* dst = v.data();
        const char* base = reinterpret_cast<const char*>(src.data);
        for (int64_t n = 0; n < total; ++n) {
            int64_t off = 0;
            for (int d = 0; d < K; ++d) off += ix[static_cast<size_t>(d)] * src.stride[static_cast<size_t>(d)];
            dst[n] = *reinterpret_cast<const T*>(base + off);
            for (int d = 0; d < K; ++d) {
                if (++ix[static_cast<size_t>(d)] < ext[static_cast<size_t>(d)]) break;
                ix[static_cast<size_t>(d)] = 0;
            }
        }
    }
    v.clear();
    result.adopt(made.release());
    return 0;
}

// A new array over the source's own memory (contiguous, column-major). The
// array owns nothing: the caller keeps the source alive while it lives.
template <class T, int K>
    requires vtlopy_detail::is_element_v<T>
int32_t ndarray_create_nocopy(NDARRAY& result, T* data, const std::array<int64_t, K>& extent,
                              const std::array<int64_t, K>& byte_stride) {
    return vtlopy_detail::create_nocopy(result, data, extent.data(), K, vtlopy_detail::item_code_of<T>(),
                                        static_cast<Py_ssize_t>(sizeof(T)), byte_stride.data());
}
template <class T, int K>
    requires vtlopy_detail::is_element_v<T>
int32_t ndarray_create_nocopy(NDARRAY& result, T* data, const std::array<int64_t, K>& extent) {
    auto a = LIBRARY_ARRAY<T, K>::contiguous(data, extent);
    return ndarray_create_nocopy<T, K>(result, data, extent, a.stride);
}

// The named members of the three families (ndarray_get_data_int32_r1 ...).
#define VTLOPY_ARRAY_MEMBERS(NAME, T, K)                                                                   \
    inline int32_t ndarray_get_data_##NAME##_r##K(const NDARRAY& a, ARRAY_VIEW<T, K>& v, char order = 'F', \
                                                 Access access = Access::Read) {                        \
        return a.get_data(v, order, access);                                                            \
    }                                                                                                   \
    inline int32_t ndarray_create_##NAME##_r##K(NDARRAY& r, const LIBRARY_ARRAY<T, K>& src) {             \
        return ndarray_create(r, src);                                                                  \
    }                                                                                                   \
    inline int32_t ndarray_create_nocopy_##NAME##_r##K(NDARRAY& r, T* data, const std::array<int64_t, K>& ext) { \
        return ndarray_create_nocopy<T, K>(r, data, ext);                                               \
    }
#define VTLOPY_ARRAY_RANKS(NAME, T) \
    VTLOPY_ARRAY_MEMBERS(NAME, T, 1) \
    VTLOPY_ARRAY_MEMBERS(NAME, T, 2) VTLOPY_ARRAY_MEMBERS(NAME, T, 3) VTLOPY_ARRAY_MEMBERS(NAME, T, 4)
VTLOPY_ARRAY_RANKS(int32, int32_t)
VTLOPY_ARRAY_RANKS(int64, int64_t)
VTLOPY_ARRAY_RANKS(real32, float)
VTLOPY_ARRAY_RANKS(real64, double)
VTLOPY_ARRAY_RANKS(complex32, std::complex<float>)
VTLOPY_ARRAY_RANKS(complex64, std::complex<double>)
#undef VTLOPY_ARRAY_RANKS
#undef VTLOPY_ARRAY_MEMBERS

// The factories: numpy's "empty", "zeros" and "ones" (order "F" when absent).
int32_t ndarray_create_empty(NDARRAY& r, std::span<const int32_t> shape, std::string_view dtype = "", std::string_view order = "F");
int32_t ndarray_create_empty(NDARRAY& r, std::span<const int64_t> shape, std::string_view dtype = "", std::string_view order = "F");
int32_t ndarray_create_empty(NDARRAY& r, int32_t length, std::string_view dtype = "", std::string_view order = "F");
int32_t ndarray_create_empty(NDARRAY& r, int64_t length, std::string_view dtype = "", std::string_view order = "F");
int32_t ndarray_create_zeros(NDARRAY& r, std::span<const int32_t> shape, std::string_view dtype = "", std::string_view order = "F");
int32_t ndarray_create_zeros(NDARRAY& r, std::span<const int64_t> shape, std::string_view dtype = "", std::string_view order = "F");
int32_t ndarray_create_zeros(NDARRAY& r, int32_t length, std::string_view dtype = "", std::string_view order = "F");
int32_t ndarray_create_zeros(NDARRAY& r, int64_t length, std::string_view dtype = "", std::string_view order = "F");
int32_t ndarray_create_ones(NDARRAY& r, std::span<const int32_t> shape, std::string_view dtype = "", std::string_view order = "F");
int32_t ndarray_create_ones(NDARRAY& r, std::span<const int64_t> shape, std::string_view dtype = "", std::string_view order = "F");
int32_t ndarray_create_ones(NDARRAY& r, int32_t length, std::string_view dtype = "", std::string_view order = "F");
int32_t ndarray_create_ones(NDARRAY& r, int64_t length, std::string_view dtype = "", std::string_view order = "F");

// ---------------------------------------------------------------------------
// Casts (the output is emptied first; on success it holds a new reference)

int32_t cast_list(LIST& out, const OBJECT& in);
int32_t cast_list_lenient(LIST& out, const OBJECT& in);
int32_t cast_tuple(TUPLE& out, const OBJECT& in);
int32_t cast_tuple_lenient(TUPLE& out, const OBJECT& in);
int32_t cast_dict(DICT& out, const OBJECT& in);
int32_t cast_nonetype(NONETYPE& out, const OBJECT& in);
int32_t cast_ndarray(NDARRAY& out, const OBJECT& in);
int32_t cast_object(OBJECT& out, const OBJECT& in);

int32_t cast_int32(int32_t& out, const OBJECT& in);
int32_t cast_int32_lenient(int32_t& out, const OBJECT& in);
int32_t cast_int32_switch(int32_t& out, const OBJECT& in, bool strict);
int32_t cast_int64(int64_t& out, const OBJECT& in);
int32_t cast_int64_lenient(int64_t& out, const OBJECT& in);
int32_t cast_int64_switch(int64_t& out, const OBJECT& in, bool strict);
int32_t cast_real32(float& out, const OBJECT& in);
int32_t cast_real32_lenient(float& out, const OBJECT& in);
int32_t cast_real32_switch(float& out, const OBJECT& in, bool strict);
int32_t cast_real64(double& out, const OBJECT& in);
int32_t cast_real64_lenient(double& out, const OBJECT& in);
int32_t cast_real64_switch(double& out, const OBJECT& in, bool strict);
int32_t cast_complex32(std::complex<float>& out, const OBJECT& in);
int32_t cast_complex32_lenient(std::complex<float>& out, const OBJECT& in);
int32_t cast_complex32_switch(std::complex<float>& out, const OBJECT& in, bool strict);
int32_t cast_complex64(std::complex<double>& out, const OBJECT& in);
int32_t cast_complex64_lenient(std::complex<double>& out, const OBJECT& in);
int32_t cast_complex64_switch(std::complex<double>& out, const OBJECT& in, bool strict);
int32_t cast_logical(bool& out, const OBJECT& in);
int32_t cast_logical_lenient(bool& out, const OBJECT& in);
int32_t cast_logical_switch(bool& out, const OBJECT& in, bool strict);
int32_t cast_string(std::string& out, const OBJECT& in);
int32_t cast_string_lenient(std::string& out, const OBJECT& in);
int32_t cast_chars(CHARS_VIEW& out, const OBJECT& in);

// ---------------------------------------------------------------------------
// Method tables and extension modules

// The methods of a module: records sized once by `init` (num_methods + 1, the
// last the zero sentinel) whose names and docs stay in place for the life of
// the process.
class PYTHONMETHODTABLE {
public:
    // Sizes the table; a second call is ignored.
    void init(int32_t num_methods);
    // Adds one method; -1 with ImportError when the table is full.
    int32_t add_method(std::string_view name, std::string_view doc, int32_t flags, PyCFunction fn);
    PyMethodDef* get_method_table();
    int32_t num_methods() const { return num_methods_; }
    int32_t method_count() const { return method_count_; }
    // Record i, 1-based (1 to num_methods + 1).
    const PyMethodDef& record(int32_t i) const { return methods_[static_cast<size_t>(i - 1)]; }

private:
    struct STRINGS {
        std::string method_name;
        std::string doc_string;
    };
    bool initialised_ = false;
    int32_t num_methods_ = 0;
    int32_t method_count_ = 0;
    std::unique_ptr<PyMethodDef[]> methods_;
    std::unique_ptr<STRINGS[]> strings_;
};

class PYTHONMODULE {
public:
    // Creates the module object (a new reference for the caller) or gives null
    // with the exception pending.
    PyObject* init(std::string_view name, std::string_view doc, PYTHONMETHODTABLE& table);
    // Adds `obj` under `name`; the module takes its own reference.
    int32_t add_object(std::string_view name, const OBJECT& obj);
    PyObject* module() const { return module_; }
    const PyModuleDef* module_def() const { return definition_ ? &definition_->def : nullptr; }

    const std::string& module_name() const;
    const std::string& doc_string() const;

private:
    // The definition and its texts, allocated once and never freed: the
    // interpreter keeps their addresses for the life of the module.
    struct DEFINITION {
        PyModuleDef def{};
        std::string module_name;
        std::string doc_string;
    };
    DEFINITION* definition_ = nullptr;
    PyObject* module_ = nullptr;  // no reference of its own
};

// One method of a module: its Python name, doc text and METH_VARARGS entry.
struct METHOD_SPEC {
    const char* name;
    const char* doc;
    PyCFunction function;
};

// The body of a module initialiser: start-up inside the running interpreter,
// a table for `num_methods`, one record per entry of `methods`, the module.
// Gives the new module, or null with the exception pending when start-up
// fails (status -1, or 1 with ImportError "vtlopy: the builtins dictionary is
// not available"), a method cannot be added or the module cannot be made.
// numpy missing (status 2) is not fatal. No C++ exception leaves it.
PyObject* vtlopy_module_create(PYTHONMODULE& module, PYTHONMETHODTABLE& table, std::string_view name,
                               std::string_view doc, int32_t num_methods,
                               std::span<const METHOD_SPEC> methods) noexcept;

inline void pythonmethodtable_init(PYTHONMETHODTABLE& t, int32_t n) { t.init(n); }
inline int32_t pythonmethodtable_add_method(PYTHONMETHODTABLE& t, std::string_view name, std::string_view doc,
                                            int32_t flags, PyCFunction fn) {
    return t.add_method(name, doc, flags, fn);
}
inline PyMethodDef* pythonmethodtable_get_method_table(PYTHONMETHODTABLE& t) { return t.get_method_table(); }
inline PyObject* pythonmodule_init(PYTHONMODULE& m, std::string_view name, std::string_view doc,
                                   PYTHONMETHODTABLE& t) {
    return m.init(name, doc, t);
}
inline int32_t pythonmodule_add_object(PYTHONMODULE& m, std::string_view name, const OBJECT& obj) {
    return m.add_object(name, obj);
}

}  // namespace vtlo
