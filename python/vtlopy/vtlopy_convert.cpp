// Type tests, conversions between plain values and Python objects, and the
// casts of one handle to another kind or to a value.
#include "python/vtlopy/vtlopy_mod.h"

#include <climits>

namespace vtlo {

namespace {
// Raised for a value beyond 64 bits; one that fits 64 bits but not 32 gets too_large32 instead, so
// the two texts tell how far out of range it was.
constexpr const char* too_big = "int too big to convert";
constexpr const char* too_large32 = "int too large for Fortran integer(kind=int32)";
constexpr const char* no_chars = "vtlopy: Cannot cast to character array";

// Sets the TypeError and yields the -1 status together, so a cast can refuse in one return
// statement.
int32_t refuse(const char* text) {
    raise_exception(TypeError, text);
    return -1;
}
// The exact type is compared first, which spares the usual case the walk through base classes. A
// null object or a null type object answers false, not an error.
bool is_type_or_sub(PyObject* o, PyTypeObject* t) {
    if (!o || !t) return false;
    PyTypeObject* ot = Py_TYPE(o);
    return ot == t || PyType_IsSubtype(ot, t) != 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// Type tests

int32_t check_type_flags(PyObject* o, uint32_t mask) {
    if (!o) return 0;
    // The masked flags come back signed: a mask holding bit 31 would give a negative number, so
    // callers compare with != 0 and not with > 0.
    return static_cast<int32_t>(static_cast<uint32_t>(PyType_GetFlags(Py_TYPE(o))) & mask);
}
// Python's bool is a subclass of int, so True and False pass this test too.
bool ref_is_int(PyObject* o) { return check_type_flags(o, Py_TPFLAGS_LONG_SUBCLASS) != 0; }
bool ref_is_list(PyObject* o) { return check_type_flags(o, Py_TPFLAGS_LIST_SUBCLASS) != 0; }
bool ref_is_tuple(PyObject* o) { return check_type_flags(o, Py_TPFLAGS_TUPLE_SUBCLASS) != 0; }
bool ref_is_bytes(PyObject* o) { return check_type_flags(o, Py_TPFLAGS_BYTES_SUBCLASS) != 0; }
bool ref_is_dict(PyObject* o) { return check_type_flags(o, Py_TPFLAGS_DICT_SUBCLASS) != 0; }
// Float, complex and bool have no subclass bit among the type flags, so these tests go through the
// type objects; subclasses pass as well.
bool ref_is_float(PyObject* o) { return is_type_or_sub(o, float_type); }
bool ref_is_complex(PyObject* o) { return is_type_or_sub(o, complex_type); }
bool ref_is_bool(PyObject* o) { return is_type_or_sub(o, bool_type); }
bool ref_is_str(PyObject* o) { return is_type_or_sub(o, str_type); }
// The test of o comes first so that a null reference is not taken for None while none_object is
// itself null.
bool ref_is_none(PyObject* o) { return o && o == none_object; }
bool ref_is_ndarray(PyObject* o) {
    if (!o || !numpy_ndarray_type) return false;
    int r = PyObject_IsInstance(o, numpy_ndarray_type);
    // The instance check can run Python code and fail. The error is cleared and counted as "no",
    // so that this test leaves no exception pending for the next status check.
    if (r == -1) {
        if (PyErr_Occurred()) PyErr_Clear();
        return false;
    }
    return r == 1;
}

// ---------------------------------------------------------------------------
// Character arrays

std::string CHARS_IN::gather() const {
    std::string s;
    if (extent <= 0 || !data) return s;
    s.resize(static_cast<size_t>(extent));
    // The stride counts characters, not bytes of some larger element: extent 3 and stride 2 read
    // data[0], data[2] and data[4].
    for (int64_t i = 0; i < extent; ++i) s[static_cast<size_t>(i)] = data[i * stride];
    return s;
}

void chars_to_string(const CHARS_VIEW& view, std::string& out) {
    // The copy is complete before out changes, so a view into out's own buffer is still read
    // correctly.
    std::string s(view.view());
    out.swap(s);
}
void chars_to_string(const CHARS_IN& view, std::string& out) {
    std::string s = view.gather();
    out.swap(s);
}

namespace vtlopy_detail {
PyObject* make_str(std::string_view text) {
    // Strict decoding: bytes that are not valid UTF-8 give null with a Python exception set, not
    // replacement characters.
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
}
PyObject* make_str(const CHARS_IN& chars) {
    // Contiguous characters are decoded in place without a copy. With at most one character the
    // stride has no effect, so any stride may take this path.
    if (chars.stride == 1 || chars.extent <= 1)
        return PyUnicode_DecodeUTF8(chars.data ? chars.data : "", std::max<int64_t>(chars.extent, 0), "strict");
    std::string g = chars.gather();
    return PyUnicode_DecodeUTF8(g.data(), static_cast<Py_ssize_t>(g.size()), "strict");
}
int32_t narrow_count(int32_t& out, Py_ssize_t n) {
    out = static_cast<int32_t>(n);
    // A length of -1 means the Python call before this one failed and has set its exception, so it
    // is passed on without raising another.
    if (n == -1) return -1;
    // A length of 3000000000 is refused here; out then already holds a truncated number and must
    // not be used.
    if (n > INT32_MAX || n < INT32_MIN) {
        raise_exception(OverflowError, too_large32);
        return -1;
    }
    return 0;
}
}  // namespace vtlopy_detail

// ---------------------------------------------------------------------------
// Raw conversions

int32_t int64_from_ref(int64_t& out, PyObject* o) {
    if (!o) return empty_handle_error();
    int overflow = 0;
    // The result -1 has three meanings: the value -1, an overflow, or a failed conversion. On
    // overflow the call sets only its flag and no exception, so 2**63 needs the OverflowError
    // raised here; a failed conversion has already set its own.
    long long r = PyLong_AsLongLongAndOverflow(o, &overflow);
    out = static_cast<int64_t>(r);
    if (r == -1 && overflow) {
        raise_exception(OverflowError, too_big);
        return -1;
    }
    if (r == -1 && PyErr_Occurred()) return -1;
    return 0;
}

int32_t int32_from_ref(int32_t& out, PyObject* o) {
    if (!o) return empty_handle_error();
    int overflow = 0;
    long long r = PyLong_AsLongLongAndOverflow(o, &overflow);
    // The low 32 bits are stored before the range is checked: 4294967301 (2**32 + 5) leaves 5 in
    // out and returns -1. The value counts only when the status is 0.
    out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(r)));
    if (r == -1 && overflow) {
        raise_exception(OverflowError, too_big);
        return -1;
    }
    // A true -1 is told from a failure by the pending exception alone, so no exception may be
    // pending on entry; an old one would turn a valid -1 into an error. The other numeric
    // conversions depend on this too.
    if (r == -1) return PyErr_Occurred() ? -1 : 0;
    if (r > INT32_MAX || r < INT32_MIN) {
        raise_exception(OverflowError, too_large32);
        return -1;
    }
    return 0;
}

int32_t real64_from_ref(double& out, PyObject* o) {
    if (!o) return empty_handle_error();
    out = PyFloat_AsDouble(o);
    // PyFloat_AsDouble reports failure as -1.0, so the exception state is asked only for that
    // value.
    return (out == -1.0 && PyErr_Occurred()) ? -1 : 0;
}

int32_t real32_from_ref(float& out, PyObject* o) {
    // Starts at 0 because a null reference returns before d is written, and d is stored in out
    // whatever the status.
    double d = 0;
    int32_t st = real64_from_ref(d, o);
    // Narrowing loses digits without an error: 0.1 becomes about 0.100000001.
    out = static_cast<float>(d);
    return st;
}

int32_t complex64_from_ref(std::complex<double>& out, PyObject* o) {
    if (!o) return empty_handle_error();
    Py_complex c = PyComplex_AsCComplex(o);
    out = {c.real, c.imag};
    // Only the real part carries the failure mark -1.0; a valid -1+2j passes because no exception
    // is pending.
    return (c.real == -1.0 && PyErr_Occurred()) ? -1 : 0;
}

int32_t complex32_from_ref(std::complex<float>& out, PyObject* o) {
    std::complex<double> c;
    int32_t st = complex64_from_ref(c, o);
    out = {static_cast<float>(c.real()), static_cast<float>(c.imag())};
    return st;
}

int32_t logical_from_ref(bool& out, PyObject* o) {
    out = false;
    if (!o) return empty_handle_error();
    // Python truth, not a type test: 0, an empty list and None are false, other objects answer for
    // themselves and may raise. A failure leaves out false.
    int r = PyObject_IsTrue(o);
    if (r == -1) return -1;
    out = r == 1;
    return 0;
}

// Gives a view of the object's own bytes, without a copy, so the characters last no longer than
// the object. The length counts bytes, not characters: a str of one "é" is 2 long in UTF-8.
int32_t chars_from_ref(CHARS_VIEW& out, PyObject* o) {
    out.clear();
    if (!o) return empty_handle_error();
    const char* data = nullptr;
    Py_ssize_t n = -1;
    if (ref_is_bytes(o)) {
        data = PyBytes_AsString(o);
        n = PyObject_Length(o);
    } else if (ref_is_str(o)) {
        data = PyUnicode_AsUTF8AndSize(o, &n);
    }
    // Null either because o is neither bytes nor str, or because the conversion to UTF-8 failed.
    // In the second case Python's own exception is kept.
    if (!data) {
        if (!PyErr_Occurred()) raise_exception(TypeError, no_chars);
        return -1;
    }
    if (n == -1) {
        if (PyErr_Occurred()) PyErr_Clear();
        raise_exception(TypeError, no_chars);
        return -1;
    }
    out.set(o, data, static_cast<int64_t>(n));
    return 0;
}

int32_t string_from_ref(std::string& out, PyObject* o) {
    // Swapping with an empty string also gives back the old storage, and any failure below leaves
    // out empty.
    std::string().swap(out);
    CHARS_VIEW v;
    int32_t st = chars_from_ref(v, o);
    if (st != 0) return st;
    // Copies the characters, so out stays valid after o is gone.
    chars_to_string(v, out);
    return 0;
}

// ---------------------------------------------------------------------------
// New references from values

namespace {
// The status follows from the pointer: null means the Python call failed and set its exception. On
// success the caller owns the new reference.
int32_t put(PyObject*& out, PyObject* made) {
    out = made;
    return made ? 0 : -1;
}
}  // namespace

int32_t ref_from_int32(PyObject*& out, int32_t v) { return put(out, PyLong_FromLongLong(v)); }
int32_t ref_from_int64(PyObject*& out, int64_t v) { return put(out, PyLong_FromLongLong(v)); }
int32_t ref_from_real32(PyObject*& out, float v) { return put(out, PyFloat_FromDouble(static_cast<double>(v))); }
int32_t ref_from_real64(PyObject*& out, double v) { return put(out, PyFloat_FromDouble(v)); }
int32_t ref_from_complex32(PyObject*& out, std::complex<float> v) {
    return put(out, PyComplex_FromDoubles(static_cast<double>(v.real()), static_cast<double>(v.imag())));
}
int32_t ref_from_complex64(PyObject*& out, std::complex<double> v) {
    return put(out, PyComplex_FromDoubles(v.real(), v.imag()));
}
int32_t ref_from_string(PyObject*& out, std::string_view text) { return put(out, vtlopy_detail::make_str(text)); }
// No decoding takes place, so bytes that ref_from_string would refuse as invalid UTF-8 are
// accepted here.
int32_t bytes_ref_from_string(PyObject*& out, std::string_view text) {
    return put(out, PyBytes_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}
int32_t ref_from_chars(PyObject*& out, const CHARS_IN& chars) { return put(out, vtlopy_detail::make_str(chars)); }
int32_t bytes_ref_from_chars(PyObject*& out, const CHARS_IN& chars) {
    // The bytes call takes one contiguous block, so strided characters are gathered first.
    std::string g = chars.gather();
    return put(out, PyBytes_FromStringAndSize(g.data(), static_cast<Py_ssize_t>(g.size())));
}
int32_t ref_from_logical(PyObject*& out, bool v) {
    // Falls back on the interpreter's own constants while the module's pointers are null. The
    // constant is borrowed, hence the Py_INCREF before it is handed out as an owned reference.
    PyObject* b = v ? (true_object ? true_object : Py_True) : (false_object ? false_object : Py_False);
    Py_INCREF(b);
    out = b;
    return 0;
}

namespace {
// Hands out a reference that is already owned; a borrowed pointer needs a Py_INCREF first, as in
// nonetype_create and same_object.
int32_t adopt_status(OBJECT& out, PyObject* made) {
    out.adopt(made);
    return made ? 0 : -1;
}
}  // namespace

int32_t object_from_int32(OBJECT& out, int32_t v) { return adopt_status(out, PyLong_FromLongLong(v)); }
int32_t object_from_int64(OBJECT& out, int64_t v) { return adopt_status(out, PyLong_FromLongLong(v)); }
int32_t object_from_real32(OBJECT& out, float v) {
    return adopt_status(out, PyFloat_FromDouble(static_cast<double>(v)));
}
int32_t object_from_real64(OBJECT& out, double v) { return adopt_status(out, PyFloat_FromDouble(v)); }
int32_t object_from_complex32(OBJECT& out, std::complex<float> v) {
    PyObject* r = nullptr;
    // The status can be dropped, since a failure leaves r null and adopt_status turns that into
    // -1.
    ref_from_complex32(r, v);
    return adopt_status(out, r);
}
int32_t object_from_complex64(OBJECT& out, std::complex<double> v) {
    return adopt_status(out, PyComplex_FromDoubles(v.real(), v.imag()));
}
int32_t object_from_logical(OBJECT& out, bool v) {
    PyObject* r = nullptr;
    ref_from_logical(r, v);
    out.adopt(r);
    return 0;
}

void object_from_c_ptr(OBJECT& out, PyObject* p) {
    // The pointer is borrowed, so a reference is added for the handle; the X form lets a null
    // pointer through.
    Py_XINCREF(p);
    out.adopt(p);
}

int32_t nonetype_create(OBJECT& out) {
    PyObject* n = none_object ? none_object : Py_None;
    Py_INCREF(n);
    out.adopt(n);
    return 0;
}

// Gives the slot a reference of its own, beside the handle's. What the slot held before is not
// released, so it must own nothing on entry.
void reference_copy(PyObject*& slot, const OBJECT& h) {
    slot = h.get();
    Py_XINCREF(slot);
}

// ---------------------------------------------------------------------------
// Casts to handles

namespace {
// Both handles then share one object; nothing is copied. The input must not be empty, since
// Py_INCREF needs an object, which is why the casts test it first.
int32_t same_object(OBJECT& out, const OBJECT& in) {
    Py_INCREF(in.get());
    out.adopt(in.get());
    return 0;
}
}  // namespace

int32_t cast_list(LIST& out, const OBJECT& in) {
    // The output is dropped before the input is tested, so a refused cast leaves no earlier object
    // behind. The input must therefore be a different handle from the output.
    out.destroy();
    if (!in.is_list()) return refuse("vtlopy: Could not cast to list.");
    return same_object(out, in);
}
// A list is shared, so changes through out reach the original, while any other iterable is copied
// into a new list: the tuple (1, 2) gives a separate [1, 2], a dict its keys. What cannot be
// iterated fails with Python's own exception.
int32_t cast_list_lenient(LIST& out, const OBJECT& in) {
    out.destroy();
    if (in.is_list()) return same_object(out, in);
    if (in.is_null()) return refuse("vtlopy: Could not cast to list.");
    return adopt_status(out, PySequence_List(in.get()));
}
int32_t cast_tuple(TUPLE& out, const OBJECT& in) {
    out.destroy();
    if (!in.is_tuple()) return refuse("vtlopy: Could not cast to tuple.");
    return same_object(out, in);
}
// As with lists, an existing tuple is shared and another iterable is unpacked into a new one.
int32_t cast_tuple_lenient(TUPLE& out, const OBJECT& in) {
    out.destroy();
    if (in.is_tuple()) return same_object(out, in);
    if (in.is_null()) return refuse("vtlopy: Could not cast to tuple.");
    return adopt_status(out, PySequence_Tuple(in.get()));
}
int32_t cast_dict(DICT& out, const OBJECT& in) {
    out.destroy();
    if (!in.is_dict()) return refuse("vtlopy: Could not cast to dict.");
    return same_object(out, in);
}
int32_t cast_nonetype(NONETYPE& out, const OBJECT& in) {
    out.destroy();
    if (!in.is_none()) return refuse("vtlopy: Could not cast to NoneType.");
    return same_object(out, in);
}
int32_t cast_ndarray(NDARRAY& out, const OBJECT& in) {
    out.destroy();
    if (!in.is_ndarray()) return refuse("vtlopy: Could not cast to ndarray.");
    return same_object(out, in);
}
int32_t cast_object(OBJECT& out, const OBJECT& in) {
    out.destroy();
    // An empty input is a success with an empty output here, where the casts to a definite kind
    // refuse it.
    if (in.is_null()) return 0;
    return same_object(out, in);
}

// ---------------------------------------------------------------------------
// Casts to values

namespace {
constexpr const char* msg_int32 = "vtlopy: Could not cast to integer(kind=int32).";
constexpr const char* msg_int64 = "vtlopy: Could not cast to integer(kind=int64).";
constexpr const char* msg_real32 = "vtlopy: Could not cast to real(kind=real32).";
constexpr const char* msg_real64 = "vtlopy: Could not cast to real(kind=real64).";
constexpr const char* msg_complex32 = "vtlopy: Could not cast to complex(kind=real32).";
constexpr const char* msg_complex64 = "vtlopy: Could not cast to complex(kind=real64).";
constexpr const char* msg_logical = "vtlopy: Could not cast to logical.";
constexpr const char* msg_string = "vtlopy: Could not cast to character(kind=C_CHAR, len=:).";
constexpr const char* msg_chars = "vtlopy: Could not cast to character(kind=C_CHAR), dimension(:), pointer.";
}  // namespace

// The strict form takes int and its subclasses, so True gives 1 while 2.0 is refused with the
// message above. An int outside 32 bits passes the type test and fails with OverflowError instead.
int32_t cast_int32(int32_t& out, const OBJECT& in) {
    if (!in.is_int()) return refuse(msg_int32);
    return int32_from_ref(out, in.get());
}
// No type test: the Python conversion decides what it accepts, and an empty handle is reported by
// empty_handle_error, not by the cast's message.
int32_t cast_int32_lenient(int32_t& out, const OBJECT& in) { return int32_from_ref(out, in.get()); }
int32_t cast_int32_switch(int32_t& out, const OBJECT& in, bool strict) {
    return strict ? cast_int32(out, in) : cast_int32_lenient(out, in);
}
int32_t cast_int64(int64_t& out, const OBJECT& in) {
    if (!in.is_int()) return refuse(msg_int64);
    return int64_from_ref(out, in.get());
}
int32_t cast_int64_lenient(int64_t& out, const OBJECT& in) { return int64_from_ref(out, in.get()); }
int32_t cast_int64_switch(int64_t& out, const OBJECT& in, bool strict) {
    return strict ? cast_int64(out, in) : cast_int64_lenient(out, in);
}
// Strict means a Python float: the int 3 is refused here, while the lenient form turns it into
// 3.0.
int32_t cast_real32(float& out, const OBJECT& in) {
    if (!in.is_float()) return refuse(msg_real32);
    return real32_from_ref(out, in.get());
}
int32_t cast_real32_lenient(float& out, const OBJECT& in) { return real32_from_ref(out, in.get()); }
int32_t cast_real32_switch(float& out, const OBJECT& in, bool strict) {
    return strict ? cast_real32(out, in) : cast_real32_lenient(out, in);
}
int32_t cast_real64(double& out, const OBJECT& in) {
    if (!in.is_float()) return refuse(msg_real64);
    return real64_from_ref(out, in.get());
}
int32_t cast_real64_lenient(double& out, const OBJECT& in) { return real64_from_ref(out, in.get()); }
int32_t cast_real64_switch(double& out, const OBJECT& in, bool strict) {
    return strict ? cast_real64(out, in) : cast_real64_lenient(out, in);
}
// A plain float 1.5 is refused here; the lenient form gives 1.5 with imaginary part 0.
int32_t cast_complex32(std::complex<float>& out, const OBJECT& in) {
    if (!in.is_complex()) return refuse(msg_complex32);
    return complex32_from_ref(out, in.get());
}
int32_t cast_complex32_lenient(std::complex<float>& out, const OBJECT& in) {
    return complex32_from_ref(out, in.get());
}
int32_t cast_complex32_switch(std::complex<float>& out, const OBJECT& in, bool strict) {
    return strict ? cast_complex32(out, in) : cast_complex32_lenient(out, in);
}
int32_t cast_complex64(std::complex<double>& out, const OBJECT& in) {
    if (!in.is_complex()) return refuse(msg_complex64);
    return complex64_from_ref(out, in.get());
}
int32_t cast_complex64_lenient(std::complex<double>& out, const OBJECT& in) {
    return complex64_from_ref(out, in.get());
}
int32_t cast_complex64_switch(std::complex<double>& out, const OBJECT& in, bool strict) {
    return strict ? cast_complex64(out, in) : cast_complex64_lenient(out, in);
}
// Strict takes only Python's bool. The lenient form uses truth, so the text "False" is true there
// because it is not empty.
int32_t cast_logical(bool& out, const OBJECT& in) {
    if (!in.is_bool()) return refuse(msg_logical);
    return logical_from_ref(out, in.get());
}
int32_t cast_logical_lenient(bool& out, const OBJECT& in) { return logical_from_ref(out, in.get()); }
int32_t cast_logical_switch(bool& out, const OBJECT& in, bool strict) {
    return strict ? cast_logical(out, in) : cast_logical_lenient(out, in);
}
int32_t cast_string(std::string& out, const OBJECT& in) {
    // Emptied before the type test, because a refusal returns without reaching string_from_ref.
    std::string().swap(out);
    if (!in.is_str() && !in.is_bytes()) return refuse(msg_string);
    return string_from_ref(out, in.get());
}
int32_t cast_string_lenient(std::string& out, const OBJECT& in) {
    std::string().swap(out);
    // Text and bytes are taken by content; str() of the bytes b'ab' would give "b'ab'" with its
    // prefix and quotes.
    if (in.is_str() || in.is_bytes()) return string_from_ref(out, in.get());
    if (in.is_null()) return refuse(msg_string);
    PyObject* s = PyObject_Str(in.get());
    if (!s) return -1;
    // The characters are copied out before the temporary str is released, since the view used
    // inside points into its buffer.
    int32_t st = string_from_ref(out, s);
    Py_DECREF(s);
    return st;
}
// The result borrows the input's memory, so the input must outlive it. Converting other objects
// through str(), as cast_string_lenient does, would not work here: the view would point into a
// temporary.
int32_t cast_chars(CHARS_VIEW& out, const OBJECT& in) {
    out.clear();
    if (!in.is_str() && !in.is_bytes()) return refuse(msg_chars);
    return chars_from_ref(out, in.get());
}

}  // namespace vtlo
