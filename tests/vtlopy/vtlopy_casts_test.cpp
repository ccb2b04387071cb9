// Casts, conversions of plain values to Python objects, numpy factories and
// method tables of the binding layer, checked against the interpreter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "tests/vtlopy/py_embed.h"

using namespace vtlo;
using namespace vtlo_test;

namespace {

// The body behind the test method tables: it takes any arguments and returns a new reference to
// None.
PyObject* nothing(PyObject*, PyObject*) { Py_RETURN_NONE; }

// bool() turns numpy's own truth values into the interpreter's True or False, so comparing the
// pointer is enough. An expression that raises has already failed the test in eval.
bool py_true(const std::string& expr) {
    OBJECT r = eval("bool(" + expr + ")");
    return r.get() == Py_True;
}

// The dictionary takes a reference of its own, so the object lives on under this name when the
// handle is reused, until the name is bound again. That matters wherever reference counts are
// compared.
void bind(const char* name, const OBJECT& h) { PyDict_SetItemString(main_dict(), name, h.get()); }

// One row of the cast table. A null `error` means the cast must succeed. On failure `expect` is
// still compared unless it is empty, which lets a row state what the output must look like after a
// refusal. A null `text` leaves the wording of the exception unchecked.
struct Cast_Case {
    const char* value;  // Python expression
    const char* cast;
    std::string expect;  // printed value on success
    const char* error;   // exception class name on failure
    const char* text;    // vtlopy's own text, or null
};

// Runs the named cast of `in` and prints its value.
int32_t run_cast(const std::string& cast, const OBJECT& in, std::string& shown) {
    std::ostringstream os;
    // No row expects -9, so a cast name that matches none of the branches fails its row, whether
    // that row wants success or failure.
    int32_t st = -9;
    // Runs a numeric cast on its own copy of the starting value and prints that copy even after a
    // failure; the rows of failing numeric casts leave `expect` empty for that reason.
    auto num = [&](auto f, auto v) {
        st = f(v, in);
        os << v;
    };
    if (cast == "int32") num([](int32_t& v, const OBJECT& o) { return cast_int32(v, o); }, int32_t{0});
    else if (cast == "int32_lenient") num([](int32_t& v, const OBJECT& o) { return cast_int32_lenient(v, o); }, int32_t{0});
    else if (cast == "int64") num([](int64_t& v, const OBJECT& o) { return cast_int64(v, o); }, int64_t{0});
    else if (cast == "int64_switch_lenient")
        num([](int64_t& v, const OBJECT& o) { return cast_int64_switch(v, o, false); }, int64_t{0});
    else if (cast == "real32") num([](float& v, const OBJECT& o) { return cast_real32(v, o); }, 0.0f);
    else if (cast == "real32_lenient") num([](float& v, const OBJECT& o) { return cast_real32_lenient(v, o); }, 0.0f);
    else if (cast == "real64") num([](double& v, const OBJECT& o) { return cast_real64(v, o); }, 0.0);
    else if (cast == "real64_lenient") num([](double& v, const OBJECT& o) { return cast_real64_lenient(v, o); }, 0.0);
    else if (cast == "complex64")
        num([](std::complex<double>& v, const OBJECT& o) { return cast_complex64(v, o); }, std::complex<double>());
    else if (cast == "complex64_lenient")
        num([](std::complex<double>& v, const OBJECT& o) { return cast_complex64_lenient(v, o); },
            std::complex<double>());
    else if (cast == "complex32_switch")
        num([](std::complex<float>& v, const OBJECT& o) { return cast_complex32_switch(v, o, true); },
            std::complex<float>());
    else if (cast == "logical") num([](bool& v, const OBJECT& o) { return cast_logical(v, o); }, false);
    else if (cast == "logical_lenient") num([](bool& v, const OBJECT& o) { return cast_logical_lenient(v, o); }, false);
    else if (cast == "string" || cast == "string_lenient") {
        // The old content shows whether a failed cast empties the string: the row for 5 wants
        // "0:", and an untouched string would print "3:old".
        std::string s = "old";
        st = cast == "string" ? cast_string(s, in) : cast_string_lenient(s, in);
        os << s.size() << ":" << s;
    } else if (cast == "chars") {
        CHARS_VIEW v;
        st = cast_chars(v, in);
        // The suffix tells an empty text from no text at all: '' prints "0:", while the refused 5
        // prints "0::null".
        os << v.extent() << ":" << v.view() << (v.is_null() ? ":null" : "");
    } else if (cast == "list" || cast == "list_lenient") {
        LIST l;
        st = cast == "list" ? cast_list(l, in) : cast_list_lenient(l, in);
        if (st == 0) {
            PyObject* r = PyObject_Repr(l.get());
            // Shows whether the cast handed back the same list or built a new one: [1, 2] gives
            // ":same", the tuple (1, 2) gives ":new". The UTF-8 text belongs to r, so r is
            // released after printing.
            os << PyUnicode_AsUTF8(r) << (l.get() == in.get() ? ":same" : ":new");
            Py_DECREF(r);
        } else {
            os << (l.is_null() ? "null" : "set");
        }
    } else if (cast == "tuple_lenient") {
        TUPLE t;
        st = cast_tuple_lenient(t, in);
        // A list can never be passed through as a tuple, so [3] must come out as "new".
        os << (t.is_null() ? "null" : (t.get() == in.get() ? "same" : "new"));
    } else if (cast == "nonetype") {
        NONETYPE n;
        st = cast_nonetype(n, in);
        os << (n.is_null() ? "null" : "none");
    } else if (cast == "dict") {
        DICT d;
        st = cast_dict(d, in);
        os << (d.is_null() ? "null" : "dict");
    } else if (cast == "object") {
        OBJECT o;
        st = cast_object(o, in);
        // The cast to a plain object must give the very same object, not a copy.
        os << (o.get() == in.get() ? "same" : "other");
    }
    shown = os.str();
    return st;
}

const char* const m_int32 = "vtlopy: Could not cast to integer(kind=int32).";
const char* const m_real32 = "vtlopy: Could not cast to real(kind=real32).";
const char* const m_c64 = "vtlopy: Could not cast to complex(kind=real64).";
const char* const m_logical = "vtlopy: Could not cast to logical.";
const char* const m_string = "vtlopy: Could not cast to character(kind=C_CHAR, len=:).";
const char* const m_chars = "vtlopy: Could not cast to character(kind=C_CHAR), dimension(:), pointer.";
// The two overflow texts mark two different limits. 2**31 still fits in 64 bits but not in 32 and
// gets the first; 2**64 does not fit in 64 bits either and gets the second, which is also what
// 2**63 gives for int64.
const char* const too_large = "int too large for Fortran integer(kind=int32)";
const char* const too_big = "int too big to convert";

// Strict and lenient casts differ in what they convert: the integer 3 is refused as real32 but
// accepted by the lenient form, while 2.0 is no int32 for either of them. The rows with -1 matter
// because the C API also returns -1 to signal an error, so a true -1 must not be taken for a
// failure. 1.0e300 is too large for a 32-bit real and becomes inf without an exception.
const Cast_Case cast_cases[] = {
    {"True", "int32", "1", nullptr, nullptr},
    {"False", "int32", "0", nullptr, nullptr},
    {"2.0", "int32", "", "TypeError", m_int32},
    {"2.0", "int32_lenient", "", "TypeError", nullptr},
    {"2**31-1", "int32", "2147483647", nullptr, nullptr},
    {"-(2**31)", "int32", "-2147483648", nullptr, nullptr},
    {"2**31", "int32", "", "OverflowError", too_large},
    {"-(2**31)-1", "int32", "", "OverflowError", too_large},
    {"2**64", "int32", "", "OverflowError", too_big},
    {"2**63-1", "int64", "9223372036854775807", nullptr, nullptr},
    {"2**63", "int64", "", "OverflowError", too_big},
    {"2**64", "int64_switch_lenient", "", "OverflowError", too_big},
    {"-1", "int64", "-1", nullptr, nullptr},
    {"-1.0", "real64", "-1", nullptr, nullptr},
    {"3", "real32", "", "TypeError", m_real32},
    {"3", "real32_lenient", "3", nullptr, nullptr},
    {"1.0e300", "real32", "inf", nullptr, nullptr},
    {"-1.0", "real32", "-1", nullptr, nullptr},
    {"0.1", "real64_lenient", "0.1", nullptr, nullptr},
    {"2.5", "complex64", "", "TypeError", m_c64},
    {"2.5", "complex64_lenient", "(2.5,0)", nullptr, nullptr},
    {"1-2j", "complex32_switch", "(1,-2)", nullptr, nullptr},
    {"1", "logical", "", "TypeError", m_logical},
    {"1", "logical_lenient", "1", nullptr, nullptr},
    {"True", "logical", "1", nullptr, nullptr},
    {"[]", "logical_lenient", "0", nullptr, nullptr},
    {"b'ab'", "string", "2:ab", nullptr, nullptr},
    {"'\\u00e9'", "string", "2:\xc3\xa9", nullptr, nullptr},
    {"5", "string", "0:", "TypeError", m_string},
    {"5", "string_lenient", "1:5", nullptr, nullptr},
    {"''", "chars", "0:", nullptr, nullptr},
    {"5", "chars", "0::null", "TypeError", m_chars},
    {"(1, 2)", "list", "null", "TypeError", "vtlopy: Could not cast to list."},
    {"(1, 2)", "list_lenient", "[1, 2]:new", nullptr, nullptr},
    {"[1, 2]", "list_lenient", "[1, 2]:same", nullptr, nullptr},
    {"7", "list_lenient", "null", "TypeError", nullptr},
    {"[3]", "tuple_lenient", "new", nullptr, nullptr},
    {"None", "nonetype", "none", nullptr, nullptr},
    {"0", "nonetype", "null", "TypeError", "vtlopy: Could not cast to NoneType."},
    {"[]", "dict", "null", "TypeError", "vtlopy: Could not cast to dict."},
    {"{}", "dict", "dict", nullptr, nullptr},
    {"'x'", "object", "same", nullptr, nullptr},
};

}  // namespace

class Casts : public Py {
protected:
    void SetUp() override {
        // The base has to run first, since it starts the interpreter that exec needs.
        Py::SetUp();
        exec("import numpy as np");
    }
};

TEST_F(Casts, Table) {
    for (const auto& c : cast_cases) {
        SCOPED_TRACE(std::string(c.value) + " by " + c.cast);
        OBJECT in = eval(c.value);
        std::string shown;
        int32_t st = run_cast(c.cast, in, shown);
        // Takes the exception away right after the cast. Left pending, it would disturb the next
        // row, where a true -1 would then count as a failure.
        Pending p = take_error();
        if (!c.error) {
            EXPECT_EQ(st, 0);
            EXPECT_EQ(shown, c.expect);
            EXPECT_EQ(p.type, nullptr) << p.text;
            continue;
        }
        EXPECT_EQ(st, -1);
        if (!c.expect.empty()) {
            EXPECT_EQ(shown, c.expect);
        }
        // Stops the test here if no exception was set, since the checks below look into it.
        ASSERT_NE(p.type, nullptr);
        EXPECT_TRUE(p.is(exception_class(c.error))) << p.text;
        if (c.text) {
            EXPECT_EQ(p.text, c.text);
        }
    }
    // the 32-bit real rounds as numpy.float32 does
    OBJECT third = eval("1/3");
    float f = 0;
    ASSERT_EQ(cast_real32(f, third), 0);
    OBJECT ref = eval("float(np.float32(1/3))");
    // Widening a float to double is exact, so this equality holds only if both sides were rounded
    // to the same 32-bit value.
    EXPECT_EQ(static_cast<double>(f), PyFloat_AsDouble(ref.get()));
    // with an exception pending a true -1 is a failure
    OBJECT m1 = eval("-1"), m1f = eval("-1.0");
    PyErr_SetString(PyExc_RuntimeError, "pending");
    int32_t i = 0;
    EXPECT_EQ(cast_int32(i, m1), -1);
    double d = 0;
    EXPECT_EQ(cast_real64(d, m1f), -1);
    // The exception that was pending beforehand must come through both failed casts without being
    // replaced by one of theirs.
    EXPECT_TRUE(take_error().is(PyExc_RuntimeError));
    // error tests
    OBJECT two = eval("2.0");
    EXPECT_EQ(cast_int32(i, two), -1);
    EXPECT_TRUE(error_pending());
    EXPECT_TRUE(error_matches(TypeError));
    EXPECT_FALSE(error_matches(ValueError));
    err_clear();
    EXPECT_FALSE(error_pending());
    // With nothing pending there is nothing to match, so the answer must be false and not that of
    // the error just cleared.
    EXPECT_FALSE(error_matches(TypeError));
    // chars_from_ref of an int: its own TypeError, or the pending one
    OBJECT five = eval("5");
    CHARS_VIEW v;
    EXPECT_EQ(chars_from_ref(v, five.get()), -1);
    EXPECT_EQ(take_error().text, "vtlopy: Cannot cast to character array");
    PyErr_SetString(PyExc_KeyError, "first");
    EXPECT_EQ(chars_from_ref(v, five.get()), -1);
    EXPECT_TRUE(take_error().is(PyExc_KeyError));
    // an empty handle is refused as a type mismatch
    OBJECT empty;
    EXPECT_EQ(cast_int32(i, empty), -1);
    EXPECT_EQ(take_error().text, m_int32);
    LIST l;
    EXPECT_EQ(cast_list(l, empty), -1);
    EXPECT_EQ(take_error().text, "vtlopy: Could not cast to list.");
}

TEST_F(Casts, ValuesToObjects) {
    PyObject* r = nullptr;
    OBJECT f32 = eval("np.float32(0.1)");
    float tenth = 0;
    ASSERT_EQ(cast_real32_lenient(tenth, f32), 0);
    ASSERT_EQ(ref_from_real32(r, tenth), 0);
    OBJECT ro;
    // The ref_from_ functions give r a new reference, and adopt takes it over without adding one,
    // so r itself must not be released as well.
    ro.adopt(r);
    bind("r", ro);
    // The 32-bit 0.1 widened to a Python float is about 0.100000001, which equals the numpy value
    // but not the literal 0.1.
    EXPECT_TRUE(py_true("r == float(np.float32(0.1)) and r != 0.1"));
    ASSERT_EQ(ref_from_int32(r, INT32_MIN), 0);
    ro.adopt(r);
    bind("r", ro);
    EXPECT_TRUE(py_true("r == -2147483648"));
    ASSERT_EQ(ref_from_string(r, ""), 0);
    ro.adopt(r);
    EXPECT_EQ(PyUnicode_GetLength(ro.get()), 0);
    EXPECT_EQ(ref_from_string(r, "\xff"), -1);
    // r still held the pointer of the empty string made above, so null here proves that a failed
    // conversion clears the output and leaves no stale pointer behind.
    EXPECT_EQ(r, nullptr);
    EXPECT_TRUE(take_error().is(PyExc_UnicodeDecodeError));
    // The byte 0xff is not valid UTF-8 and was refused as text, but a bytes object can hold any
    // byte.
    ASSERT_EQ(bytes_ref_from_string(r, "\xff"), 0);
    ro.adopt(r);
    EXPECT_EQ(PyBytes_GET_SIZE(ro.get()), 1);
    const char abcd[] = "abcd";
    // Two characters taken two apart: positions 0 and 2 of "abcd" give "ac". A conversion that
    // ignored the step would give "ab".
    ASSERT_EQ(ref_from_chars(r, CHARS_IN(abcd, 2, 2)), 0);
    ro.adopt(r);
    bind("r", ro);
    EXPECT_TRUE(py_true("r == 'ac'"));
    ASSERT_EQ(bytes_ref_from_chars(r, CHARS_IN(abcd, 2, 2)), 0);
    ro.adopt(r);
    bind("r", ro);
    EXPECT_TRUE(py_true("r == b'ac'"));
    ASSERT_EQ(ref_from_complex32(r, {1.5f, -0.5f}), 0);
    ro.adopt(r);
    bind("r", ro);
    EXPECT_TRUE(py_true("r == 1.5-0.5j"));
    // True's count rises by one (no immortal objects in 3.11)
    Py_ssize_t t0 = rc(Py_True);
    ASSERT_EQ(ref_from_logical(r, true), 0);
    EXPECT_EQ(r, Py_True);
    EXPECT_EQ(rc(Py_True), t0 + 1);
    // r was not adopted by a handle, so its reference is given back by hand.
    Py_DECREF(r);
    OBJECT b;
    ASSERT_EQ(object_from_logical(b, false), 0);
    EXPECT_EQ(b.get(), Py_False);
    OBJECT n;
    ASSERT_EQ(object_from_int64(n, int64_t{1} << 50), 0);
    ASSERT_EQ(object_from_real64(n, 2.5), 0);
    ASSERT_EQ(object_from_complex64(n, {0, 1}), 0);
    // The handle n was filled three times; this looks at the last value, which also shows that a
    // handle in use can be filled again.
    bind("n", n);
    EXPECT_TRUE(py_true("n == 1j"));
    // A new list has no other holders, so its count changes by exactly what the code below does to
    // it.
    OBJECT fresh = eval("[1000005]");
    Py_ssize_t c0 = rc(fresh);
    PyObject* slot = nullptr;
    reference_copy(slot, fresh);
    EXPECT_EQ(slot, fresh.get());
    EXPECT_EQ(rc(fresh), c0 + 1);
    // slot is a bare pointer and no handle will release the reference that the copy added.
    Py_DECREF(slot);
}

TEST_F(Casts, Factories) {
    // a stand-in for numpy.zeros that records its arguments
    exec("_real_zeros = np.zeros\n"
         "_seen = []\n"
         "def _recording(shape, **kw):\n"
         "    _seen.append((shape, kw))\n"
         "    return _real_zeros(shape, **kw)\n"
         "np.zeros = _recording\n");
    NDARRAY a;
    ASSERT_EQ(ndarray_create_zeros(a, int32_t{1}), 0);
    // Puts the real function back before the other factory calls, because the replacement sits in
    // the numpy module itself and would go on recording in later tests.
    exec("np.zeros = _real_zeros");
    bind("a", a);
    // A plain integer size becomes the shape (1,), the order defaults to 'F', and without a type
    // no dtype is passed, so numpy's own default of float64 applies.
    EXPECT_TRUE(py_true("_seen == [((1,), {'order': 'F'})]"));
    EXPECT_TRUE(py_true("a.dtype == np.float64 and a.shape == (1,) and a[0] == 0"));
    // Both extents are larger than 1, since otherwise the array would be contiguous in C and
    // Fortran order alike and the flag would prove nothing.
    const int32_t s23[] = {2, 3};
    ASSERT_EQ(ndarray_create_ones(a, std::span<const int32_t>(s23), "float32", "C"), 0);
    bind("a", a);
    EXPECT_TRUE(py_true("a.dtype == np.float32 and a.shape == (2, 3) and a.flags.c_contiguous and (a == 1).all()"));
    NDARRAY b;
    // An empty type text counts as no type given. The elements are not compared, as numpy.empty
    // leaves them unset.
    ASSERT_EQ(ndarray_create_empty(b, int64_t{4}, ""), 0);
    bind("b", b);
    EXPECT_TRUE(py_true("b.dtype == np.float64 and b.shape == (4,) and b.flags.f_contiguous"));
    // No extents at all give the shape (), an array of a single element and no axes.
    ASSERT_EQ(ndarray_create_zeros(b, std::span<const int64_t>()), 0);
    bind("b", b);
    EXPECT_TRUE(py_true("b.shape == ()"));
    const int32_t neg[] = {2, -1};
    EXPECT_EQ(ndarray_create_zeros(b, std::span<const int32_t>(neg)), -1);
    // b held a valid array before the call; the failure must empty the handle so that the old
    // array is not mistaken for the result.
    EXPECT_TRUE(b.is_null());
    EXPECT_TRUE(take_error().is(PyExc_ValueError));
    const int64_t s64[] = {2, 3};
    NDARRAY c;
    ASSERT_EQ(ndarray_create_ones(c, std::span<const int64_t>(s64), "float32", "C"), 0);
    bind("c", c);
    // The shape given in 64-bit integers must lead to the same array as the 32-bit one that made
    // `a`.
    EXPECT_TRUE(py_true("c.dtype == a.dtype and c.shape == a.shape and c.flags.c_contiguous"));
    ASSERT_EQ(ndarray_create_zeros(c, int32_t{3}, "int32"), 0);
    NDARRAY d;
    ASSERT_EQ(ndarray_create_zeros(d, int64_t{3}, "int32"), 0);
    bind("c", c);
    bind("d", d);
    EXPECT_TRUE(py_true("c.dtype == d.dtype == np.int32 and c.shape == d.shape"));
    int64_t n = 0;
    NDARRAY three = eval<NDARRAY>("np.zeros((1, 1, 1))");
    ASSERT_EQ(ndarray_ndim_i64(three, n), 0);
    EXPECT_EQ(n, 3);
    // The handle does not check that it holds an array, so any object with an ndim attribute will
    // do. The text 'three' makes the attribute read succeed and the cast to int64 fail.
    exec("class StrNdim:\n    ndim = 'three'\n");
    NDARRAY odd = eval<NDARRAY>("StrNdim()");
    EXPECT_EQ(ndarray_ndim_i64(odd, n), -1);
    EXPECT_EQ(take_error().text, "vtlopy: Could not cast to integer(kind=int64).");
}

TEST_F(Casts, MethodTablesAndModules) {
    PYTHONMETHODTABLE t;
    t.init(4);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(t.add_method("m" + std::to_string(i), "doc", METH_VARARGS, nothing), 0);
    // Records are numbered from 1, so the fifth of a table made for four is the closing one.
    // Python finds the end of a method table by this empty entry, so it must exist and stay empty.
    const PyMethodDef& fifth = t.record(5);
    EXPECT_EQ(fifth.ml_name, nullptr);
    EXPECT_EQ(fifth.ml_meth, nullptr);
    EXPECT_EQ(fifth.ml_flags, 0);
    EXPECT_EQ(fifth.ml_doc, nullptr);
    // A full table refuses another method; writing it would overwrite the closing entry, which is
    // looked at again below.
    EXPECT_EQ(t.add_method("extra", "doc", METH_VARARGS, nothing), -1);
    Pending p = take_error();
    EXPECT_TRUE(p.is(PyExc_ImportError));
    EXPECT_EQ(p.text, "vtlopy: Could not add method. Increase num_methods in PythonMethodTable%init");
    EXPECT_EQ(t.method_count(), 4);
    EXPECT_EQ(t.record(5).ml_name, nullptr);
    t.init(10);  // a second init is ignored
    EXPECT_EQ(t.num_methods(), 4);
    EXPECT_EQ(t.method_count(), 4);

    PYTHONMETHODTABLE none;
    none.init(0);
    // Even a table for no methods has its closing entry, here as record 1.
    EXPECT_EQ(none.record(1).ml_name, nullptr);
    EXPECT_EQ(none.add_method("a", "b", METH_VARARGS, nothing), -1);
    PyErr_Clear();

    // a module from a table whose name keeps its blanks
    static PYTHONMETHODTABLE mt;
    // Static because Python keeps pointers into the module definition and the method table as long
    // as the module and its functions live. The module stays bound as `mod` in __main__ after this
    // test returns, so locals would leave it pointing at dead storage.
    static PYTHONMODULE mod;
    mt.init(2);
    ASSERT_EQ(mt.add_method("plain", "plain doc", METH_VARARGS, nothing), 0);
    ASSERT_EQ(mt.add_method("padded  ", "padded doc", METH_VARARGS, nothing), 0);
    OBJECT m;
    m.adopt(mod.init("vtlopy_embedded", "Embedded test module", mt));
    ASSERT_FALSE(m.is_null());
    // A size of -1 tells Python that the module keeps its state in globals and does not support
    // sub-interpreters.
    EXPECT_EQ(mod.module_def()->m_size, -1);
    bind("mod", m);
    EXPECT_TRUE(py_true("mod.__doc__ == 'Embedded test module' and getattr(mod, 'padded  ').__doc__ == 'padded doc'"
                        " and not hasattr(mod, 'padded') and mod.plain() is None"));
    // Nothing but the two methods may show up besides the names that start with two underscores.
    EXPECT_TRUE(py_true("sorted(n for n in dir(mod) if not n.startswith('__')) == ['padded  ', 'plain']"));
    OBJECT value = eval("[1000006]");
    Py_ssize_t before = rc(value);
    ASSERT_EQ(mod.add_object("value", value), 0);
    // The module holds a reference of its own and the handle keeps the one it had, so the count
    // rises by one.
    EXPECT_EQ(rc(value), before + 1);
    OBJECT empty;
    EXPECT_EQ(mod.add_object("empty", empty), -1);
    PyErr_Clear();
    // The refused empty object must not have touched the entry added before it.
    EXPECT_EQ(rc(value), before + 1);

    // object_from_c_ptr takes a reference; destroying the handle gives it back
    OBJECT fresh = eval("[1000007]");
    Py_ssize_t c0 = rc(fresh);
    OBJECT w;
    object_from_c_ptr(w, fresh.get());
    EXPECT_EQ(rc(fresh), c0 + 1);
    w.destroy();
    EXPECT_EQ(rc(fresh), c0);
}

TEST_F(Casts, StartFlags) {
    // Shuts the interpreter down and starts it again without numpy: None must be available, while
    // numpy_module must be unset. The result leaves through the exit code, since checks made in
    // the child process are not seen by the parent.
    auto child = [] {
        vtlopy_finalize();
        bool ok = !Py_IsInitialized();
        int32_t st = vtlopy_initialize_flags(false, false);
        ok = ok && st == 0 && Py_IsInitialized() && none_object == Py_None && !numpy_module;
        std::exit(ok ? 0 : 1);
    };
    // Runs as a death test, in a process of its own, because finalizing the interpreter here would
    // pull it away from the tests that follow.
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// 1e5 casts, conversions and factory calls, succeeding and failing.
TEST_F(Casts, LoopLeavesMemoryFlat) {
    // The inputs are made once, outside the rounds, so that the block count reflects the casts and
    // not the evaluation of these expressions.
    OBJECT i = eval("12345678"), f = eval("2.5"), s = eval("'text'"), l = eval("(1, 2)"), big = eval("2**70");
    auto round = [&](int n) {
        for (int k = 0; k < n; ++k) {
            int32_t i32;
            double d;
            std::string str;
            LIST lst;
            cast_int32(i32, i);
            cast_int32(i32, f);  // fails
            cast_int32(i32, big);  // fails
            cast_real64_lenient(d, i);
            cast_string(str, s);
            cast_string_lenient(str, f);
            cast_list_lenient(lst, l);
            cast_list(lst, l);  // fails
            // The failed casts leave an exception pending; it is cleared before the conversions
            // below, which start without one.
            PyErr_Clear();
            PyObject* r = nullptr;
            ref_from_string(r, "abc");
            // No handle takes this reference, so it is released by hand; without that, each pass
            // would lose a string.
            Py_XDECREF(r);
            ref_from_string(r, "\xff");  // fails
            PyErr_Clear();
            NDARRAY a;
            ndarray_create_zeros(a, int32_t{3});
            const int32_t neg[] = {-1};
            // a holds the array just made when this call fails, so the pass also covers the
            // release of an array that a failing factory drops.
            ndarray_create_ones(a, std::span<const int32_t>(neg));  // fails
            PyErr_Clear();
        }
    };
    // Runs the rounds once to warm up and once to measure. A single object lost per pass would
    // show as tens of thousands of blocks against the allowed 1000.
    expect_flat_memory(round);
}
