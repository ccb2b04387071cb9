// The argument getters no Python function reaches, the array views of every
// rank and the dict-item getters, driven from C++ with the embedded
// interpreter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/vtlo_strings.h"
#include "python/api/vtlo_pyapi.h"
#include "tests/vtlopy/py_embed.h"

using namespace vtlo;
using namespace vtlo_test;

namespace {

// The trailing blanks of the stored message are dropped, which lets the tests compare with
// unpadded text and with "" when nothing was reported.
std::string message() { return std::string(Trim_Right(Lib_Error.msg)); }

// What a view refusal says of an array contiguous in neither order.
#define STRIDED \
    "must be contiguous in row-major or column-major order, got a strided array: pass a copy (numpy.ascontiguousarray)"

// The tests create Python objects by name in the main namespace, hand them to the getters and
// check up to four things: the value, the status, the error record and the pending Python
// exception. numpy has to be imported after the base set-up, which provides the interpreter.
class PyApi : public Py {
protected:
    void SetUp() override {
        Py::SetUp();
        exec("import numpy as np");
        Clear_Error();
    }
};

}  // namespace

TEST_F(PyApi, LogicalArgument) {
    // status serves as the expected return value and as the expected code in the record. Only the
    // two Python booleans are accepted: the integer 1, a numpy boolean and a text are all refused,
    // although Python would treat each of them as true.
    struct Row {
        const char* expr;
        int32_t status;
        bool value;
    } rows[] = {{"True", 0, true}, {"False", 0, false}, {"1", -1, false}, {"np.bool_(True)", -1, false},
                {"'yes'", -1, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expr);
        // A refused row leaves its code and message behind, and these would spoil the check of the
        // row after it.
        Clear_Error();
        OBJECT o = eval(r.expr);
        bool v = false;
        EXPECT_EQ(Get_Logical_Argument("py_f", "flag", o, v), r.status);
        EXPECT_EQ(v, r.value);
        EXPECT_EQ(Lib_Error.ierr, r.status);
        EXPECT_EQ(message(), r.status == 0 ? "" : "py_f: flag must be boolean");
        // A refused argument is reported through the record alone, with no Python exception
        // pending, unlike the failures of the dict getters below.
        EXPECT_FALSE(PyErr_Occurred());
    }
}

TEST_F(PyApi, ListBuilders) {
    LIST l;
    ASSERT_EQ(list_create(l), 0);
    // Trailing blanks are cut first and leading ones then moved behind: "  abc  " becomes "  abc"
    // and then 'abc  ', and a blank text becomes ''.
    std::vector<std::string> texts = {"abc  ", "     ", "  abc  ", "", "  x"};
    EXPECT_EQ(Array_To_List_String("Wrap", "lab", texts, l), 0);
    const bool flags[] = {true, false};
    EXPECT_EQ(Array_To_List_Logical("Wrap", "on", flags, l), 0);
    // Any other bit is ignored: 2 is binary 10 and gives False, 3 is 11 and gives True, and -1 has
    // all its bits set and gives True.
    const int32_t words[] = {2, 3, -1, 0};  // lowest bit decides
    EXPECT_EQ(Array_To_List_Logical("Wrap", "on", words, l), 0);
    // An empty span succeeds and adds nothing.
    EXPECT_EQ(Array_To_List_Logical("Wrap", "on", std::span<const bool>(), l), 0);
    EXPECT_EQ(Array_To_List_String("Wrap", "lab", std::span<const std::string>(), l), 0);
    // The dict takes its own reference, so l remains valid on the C++ side. The builders append to
    // what is there, and the list therefore holds 5 + 2 + 4 = 11 entries in the order of the
    // calls.
    PyDict_SetItemString(main_dict(), "built", l.get());
    OBJECT ok = eval("built == ['abc', '', 'abc  ', '', 'x  ', True, False, False, True, True, False]");
    EXPECT_EQ(ok.get(), Py_True);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_FALSE(Lib_Error.flag);

    // A text that is not UTF-8 stops the list there.
    LIST m;
    ASSERT_EQ(list_create(m), 0);
    // Only "ok" gets into the list: the second text fails and the third is not tried, so the
    // length below is 1.
    std::vector<std::string> bad = {"ok", "b\xff", "never"};
    EXPECT_EQ(Array_To_List_String("Wrap", "lab", bad, m), -1);
    // The builder leaves the exception pending for its caller. It has to be looked at here, before
    // the next line removes it.
    EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_UnicodeDecodeError));
    PyErr_Clear();
    EXPECT_TRUE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_EQ(message(), "Wrap: Error building list lab");
    int32_t n = 0;
    EXPECT_EQ(m.len(n), 0);
    EXPECT_EQ(n, 1);
}

// Views of every rank: extents, order letter, element addressing and the
// array's own data (nothing copied).
TEST_F(PyApi, ArrayViews) {
    // The step in strided keeps rows 0 and 2 of four, which leaves a gap in memory between them,
    // so it is contiguous in neither order. ro is marked read-only after it is made.
    exec("c53 = np.arange(15, dtype=np.int32).reshape(5, 3)\n"
         "f35 = np.asfortranarray(np.arange(15, dtype=np.int32).reshape(3, 5))\n"
         "c14 = np.arange(4, dtype=np.int32).reshape(1, 4)\n"
         "strided = np.arange(24, dtype=np.int32).reshape(4, 6)[::2]\n"
         "c234 = np.arange(24, dtype=np.int32).reshape(2, 3, 4)\n"
         "l53 = np.arange(15, dtype=np.int64).reshape(5, 3)\n"
         "r53 = np.arange(15, dtype=np.float32).reshape(5, 3)\n"
         "ro = np.arange(6, dtype=np.float32).reshape(2, 3); ro.flags.writeable = False\n");
    // This asks numpy for the address of the array's first element. A view with the same address
    // reads the array's own memory and no copy.
    auto addr = [](const std::string& name) {
        OBJECT o = eval(name + ".ctypes.data");
        return PyLong_AsVoidPtr(o.get());
    };
    {
        NDARRAY a = eval<NDARRAY>("c53");
        ARRAY_VIEW<int32_t, 2> v;
        char order = '?';
        ASSERT_EQ(Ndarray_To_Pointer_I2("py_f", "a", a, v, order), 0);
        EXPECT_EQ(order, 'C');
        // A C-order array is seen with its axes reversed, so shape (5, 3) becomes 3 x 5 with the
        // first index fastest in memory. v(2, 4) is then a[3, 1] = 3 * 3 + 1 = 10.
        EXPECT_EQ(v.extent(1), 3);
        EXPECT_EQ(v.extent(2), 5);
        EXPECT_EQ(v(2, 4), 10);  // a[3, 1]
        EXPECT_EQ(static_cast<void*>(v.data()), addr("c53"));
    }
    {
        NDARRAY a = eval<NDARRAY>("f35");
        ARRAY_VIEW<int32_t, 2> v;
        char order = '?';
        ASSERT_EQ(Ndarray_To_Pointer_I2("py_f", "a", a, v, order), 0);
        EXPECT_EQ(order, 'F');
        // A column-major array keeps its axes: v(2, 4) is f35[1, 3] = 1 * 5 + 3 = 8.
        EXPECT_EQ(v.extent(1), 3);
        EXPECT_EQ(v.extent(2), 5);
        EXPECT_EQ(v(2, 4), 8);  // f35[1, 3]
        EXPECT_EQ(static_cast<void*>(v.data()), addr("f35"));
    }
    {
        NDARRAY a = eval<NDARRAY>("c14");
        ARRAY_VIEW<int32_t, 2> v;
        char order = '?';
        ASSERT_EQ(Ndarray_To_Pointer_I2("py_f", "a", a, v, order), 0);
        // With a single row the array is contiguous in both orders at once. 'F' wins then, and the
        // extents stay 1 x 4 and are not reversed.
        EXPECT_EQ(order, 'F');
        EXPECT_EQ(v.extent(1), 1);
        EXPECT_EQ(v.extent(2), 4);
    }
    {
        NDARRAY a = eval<NDARRAY>("c234");
        ARRAY_VIEW<int32_t, 3> v;
        char order = '?';
        ASSERT_EQ(Ndarray_To_Pointer_I3("py_f", "a", a, v, order), 0);
        EXPECT_EQ(order, 'C');
        // At rank 3 the whole list of extents is reversed, not just one pair: shape (2, 3, 4)
        // gives 4, 3, 2, and v(4, 2, 1) is a[0, 1, 3] = 4 + 3 = 7.
        EXPECT_EQ(v.extents(), (std::array<int64_t, 3>{4, 3, 2}));
        EXPECT_EQ(v(4, 2, 1), 7);  // a[0, 1, 3]
        EXPECT_EQ(static_cast<void*>(v.data()), addr("c234"));
    }
    {
        NDARRAY a = eval<NDARRAY>("l53");
        ARRAY_VIEW<int64_t, 2> v;
        char order = '?';
        ASSERT_EQ(Ndarray_To_Pointer_L2("py_f", "a", a, v, order), 0);
        EXPECT_EQ(order, 'C');
        EXPECT_EQ(v(2, 4), 10);
    }
    {
        NDARRAY a = eval<NDARRAY>("ro");  // inputs are read views
        ARRAY_VIEW<float, 2> v;
        char order = '?';
        // Asking for a writable buffer would fail on this array, so the success shows that a
        // read-only one is enough.
        ASSERT_EQ(Ndarray_To_Pointer_R2("py_f", "a", a, v, order), 0);
        EXPECT_EQ(v(3, 2), 5.0f);
    }
    // Failures: wrong element type, wrong rank, contiguous in neither order;
    // the message says which, the element type first.
    struct Bad {
        const char* array;
        // The view types differ in element type and rank, so the number selects a branch below
        // that declares the matching view and calls its getter.
        int which;  // 0 I2, 1 R2, 2 I1, 3 R3
        // The last row is wrong twice, an int32 array of rank 2 for a float32 view of rank 3, and
        // the message names the element type.
        const char* msg;
    } bads[] = {{"strided", 0, "py_f: q " STRIDED},
                {"c53", 1, "py_f: q must be a float32 array, got int32"},
                {"r53", 0, "py_f: q must be an int32 array, got float32"},
                {"c53", 2, "py_f: q must be a 1-dimensional array, got shape (5, 3)"},
                {"c234", 0, "py_f: q must be a 2-dimensional array, got shape (2, 3, 4)"},
                {"c53", 3, "py_f: q must be a float32 array, got int32"}};
    for (const auto& b : bads) {
        SCOPED_TRACE(std::string(b.array) + " " + std::to_string(b.which));
        Clear_Error();
        NDARRAY a = eval<NDARRAY>(b.array);
        char order = '?';
        int32_t st = 0;
        bool empty = false;
        if (b.which == 0) {
            ARRAY_VIEW<int32_t, 2> v;
            st = Ndarray_To_Pointer_I2("py_f", "q", a, v, order);
            empty = v.is_null();
            // The letter was '?' before the call. A refused array sets it to 'F' and does not
            // leave it as it was.
            EXPECT_EQ(order, 'F');
        } else if (b.which == 1) {
            ARRAY_VIEW<float, 2> v;
            st = Ndarray_To_Pointer_R2("py_f", "q", a, v, order);
            empty = v.is_null();
        } else if (b.which == 2) {
            ARRAY_VIEW<int32_t, 1> v;
            // A rank 1 view has no axes to reverse, so this getter takes no order letter.
            st = Ndarray_To_Pointer_I1("py_f", "q", a, v);
            empty = v.is_null();
        } else {
            ARRAY_VIEW<float, 3> v;
            st = Ndarray_To_Pointer_R3("py_f", "q", a, v, order);
            empty = v.is_null();
        }
        EXPECT_EQ(st, -1);
        EXPECT_TRUE(empty);
        // These refusals also leave a Python exception pending. It is cleared before the loop
        // evaluates the next array.
        EXPECT_TRUE(PyErr_Occurred());
        PyErr_Clear();
        EXPECT_EQ(message(), b.msg);
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.ierr, -1);
    }
}

// The typed and casting members: values, messages, flag and the pending
// exception class.
TEST_F(PyApi, DictItemTable) {
    // Several entries sit on an edge: 'big' is one more than the largest int32, 'half' would lose
    // its fraction as an integer, and 'lone' holds half of a surrogate pair, which cannot be
    // encoded as UTF-8.
    exec("d = {'i7': 7, 'true': True, 'np7': np.int64(7), 'half': 2.5, 'big': 2147483648, 'three': 3,\n"
         "     's3': '3', 'zero': 0, 'es': '', 'el': [], 'no': 'no', 'four': 'abcd', 'ten': 'abcdefghij',\n"
         "     'file': 'name.dat', 'bytes': b'raw', 'sub': {'a': 1}, 'lst': [1, 2], 'tup': (1, 2),\n"
         "     'f32': np.float32(0.1), 'lone': '\\udc80'}\n");
    DICT d = eval<DICT>("d");
    enum Kind { Int, Real, Logical, Str6, Alloc, Dict, List };
    struct Row {
        Kind kind;
        const char* key;
        // A non-null value marks a row that must succeed. Otherwise msg and exc give the expected
        // message and exception class.
        const char* value;  // expected value as a Python literal, or null for failure
        const char* msg;    // failure message
        PyObject* exc;
    } rows[] = {
        {Int, "i7", "7", nullptr, nullptr},
        {Int, "true", "1", nullptr, nullptr},
        {Int, "np7", "7", nullptr, nullptr},
        {Int, "half", nullptr, "py_r: Error getting item half", PyExc_TypeError},
        {Int, "big", nullptr, "py_r: Error getting item big", PyExc_OverflowError},
        {Int, "nokey", nullptr, "py_r: Error getting item nokey", PyExc_KeyError},
        {Real, "three", "3.0", nullptr, nullptr},
        {Real, "f32", "float(np.float32(0.1))", nullptr, nullptr},
        {Real, "s3", nullptr, "py_r: Error getting item s3", PyExc_TypeError},
        {Real, "nokey", nullptr, "py_r: Error getting item nokey", PyExc_KeyError},
        {Logical, "zero", "False", nullptr, nullptr},
        {Logical, "es", "False", nullptr, nullptr},
        {Logical, "el", "False", nullptr, nullptr},
        {Logical, "no", "True", nullptr, nullptr},
        {Logical, "nokey", nullptr, "py_r: Error getting item nokey", PyExc_KeyError},
        {Str6, "four", "'abcd  '", nullptr, nullptr},
        {Str6, "ten", "'abcdef'", nullptr, nullptr},
        {Str6, "i7", nullptr, "py_r: Error getting item i7", PyExc_TypeError},
        {Str6, "lone", nullptr, "py_r: Error getting item lone", PyExc_UnicodeEncodeError},
        {Alloc, "file", "'name.dat'", nullptr, nullptr},
        {Alloc, "bytes", "'raw'", nullptr, nullptr},
        {Alloc, "nokey", nullptr, "py_r: Error getting item nokey", PyExc_KeyError},
        {Dict, "sub", "{'a': 1}", nullptr, nullptr},
        {Dict, "lst", nullptr, "py_r: Error casting lst", PyExc_TypeError},
        {Dict, "nokey", nullptr, "py_r: Error getting item nokey", PyExc_KeyError},
        {List, "lst", "[1, 2]", nullptr, nullptr},
        {List, "tup", nullptr, "py_r: Error casting tup", PyExc_TypeError},
        {List, "nokey", nullptr, "py_r: Error getting item nokey", PyExc_KeyError},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.key) + " kind " + std::to_string(r.kind));
        Clear_Error();
        int32_t st = 0;
        OBJECT got;
        // The starting text shows what a failure does to the destination: it must still read "keep
        // " afterwards, padded to its length of 6.
        Fixed_String fixed(6, "keep");
        switch (r.kind) {
            case Int: {
                int32_t v = 0;
                st = Get_Dict_Item_Int("py_r", r.key, d, v);
                // The object is built whatever the status, but got is compared only for rows that
                // expect a value.
                object_from_int32(got, v);
                break;
            }
            case Real: {
                float v = 0;
                st = Get_Dict_Item_Real("py_r", r.key, d, v);
                object_from_real32(got, v);
                break;
            }
            case Logical: {
                bool v = false;
                // This getter follows Python's notion of truth: 0, an empty text and an empty list
                // are false, and the text 'no' is true because it is not empty. The argument
                // getter tested above accepts real booleans only.
                st = Get_Dict_Item_Logical("py_r", r.key, d, v);
                object_from_logical(got, v);
                break;
            }
            case Str6: {
                st = Get_Dict_Item_String("py_r", r.key, d, fixed);
                break;
            }
            case Alloc: {
                // Unlike the fixed text, a resizable one does not keep its old contents when the
                // getter fails: "old" has to become empty.
                std::string v = "old";
                st = Get_Dict_Item_Alloc_String("py_r", r.key, d, v);
                if (st == 0) str_create(got, v);
                else EXPECT_EQ(v, "");
                break;
            }
            case Dict: {
                DICT v;
                // Nothing is converted here: an item of another type fails with a cast message and
                // leaves the handle null. The list getter below does the same, so a tuple is
                // refused there.
                st = Get_Dict_Item_Dict("py_r", r.key, d, v);
                if (st == 0) got = std::move(v);
                else EXPECT_TRUE(v.is_null());
                break;
            }
            case List: {
                LIST v;
                st = Get_Dict_Item_List("py_r", r.key, d, v);
                if (st == 0) got = std::move(v);
                else EXPECT_TRUE(v.is_null());
                break;
            }
        }
        if (r.value) {
            EXPECT_EQ(st, 0);
            EXPECT_FALSE(PyErr_Occurred());
            EXPECT_EQ(Lib_Error.ierr, 0);
            EXPECT_FALSE(Lib_Error.flag);
            // The fixed text is turned into a Python text only now, after the call is known to
            // have succeeded. Its padding belongs to the expected value: 'abcd' must come back as
            // 'abcd  ', and 'abcdefghij' as 'abcdef'.
            if (r.kind == Str6) {
                OBJECT s;
                str_create(s, fixed.Str());
                got = std::move(s);
            }
            PyDict_SetItemString(main_dict(), "got", got.get());
            // The types are compared as well, because Python holds 1 == True and 3 == 3.0, and a
            // getter returning the wrong type would pass on equality alone.
            OBJECT eq = eval(std::string("got == ") + r.value + " and type(got) == type(" + r.value + ")");
            EXPECT_EQ(eq.get(), Py_True) << r.value;
        } else {
            EXPECT_EQ(st, -1);
            EXPECT_EQ(Lib_Error.ierr, -1);
            EXPECT_TRUE(Lib_Error.flag);
            EXPECT_EQ(message(), r.msg);
            EXPECT_EQ(Lib_Error.msg.size() <= Err_Text_Len, true);
            // The exception is taken out whether or not it is the expected one, so the next row
            // starts with none pending.
            Pending p = take_error();
            EXPECT_TRUE(p.is(r.exc)) << p.text;
            if (r.kind == Str6) {
                EXPECT_EQ(fixed.Str(), "keep  ");
            }
        }
    }
}

// The ndarray members: views of dict items, their messages and flag rules.
TEST_F(PyApi, DictItemArrays) {
    // 'lol' has the shape of a 2 x 2 matrix but is a list of lists, and 'f64' has numpy's default
    // element type. Neither is converted for the caller.
    exec("d = {'c43': np.arange(12, dtype=np.float32).reshape(4, 3),\n"
         "     'v': np.array([4, 5, 6], dtype=np.int32),\n"
         "     'c234': np.arange(24, dtype=np.int32).reshape(2, 3, 4),\n"
         "     'r3': np.asfortranarray(np.arange(24, dtype=np.float32).reshape(2, 3, 4)),\n"
         "     'lol': [[1.0, 2.0], [3.0, 4.0]], 'f64': np.zeros(3),\n"
         "     'i2': np.ones((2, 2), dtype=np.int32), 'strided': np.zeros((4, 4), np.float32)[::2]}\n");
    DICT d = eval<DICT>("d");
    {
        ARRAY_VIEW<float, 2> v;
        char order = '?';
        ASSERT_EQ(Get_Dict_Item_Ndarray_R2("py_r", "c43", d, v, order), 0);
        EXPECT_EQ(order, 'C');
        EXPECT_EQ(v.extent(1), 3);
        EXPECT_EQ(v.extent(2), 4);
        // The axes are reversed as in the direct views: v(1, 4) is c43[3, 0] = 3 * 3 = 9.
        EXPECT_EQ(v(1, 4), 9.0f);
    }
    {
        ARRAY_VIEW<int32_t, 1> v;
        ASSERT_EQ(Get_Dict_Item_Ndarray_I1("py_r", "v", d, v), 0);
        EXPECT_EQ(v.extent(1), 3);
        EXPECT_EQ(v(3), 6);
    }
    {
        ARRAY_VIEW<int32_t, 3> v;
        char order = '?';
        ASSERT_EQ(Get_Dict_Item_Ndarray_I3("py_r", "c234", d, v, order), 0);
        EXPECT_EQ(order, 'C');
        // The last element is c234[1, 2, 3] = 12 + 8 + 3 = 23, addressed by the reversed indices
        // (4, 3, 2).
        EXPECT_EQ(v(4, 3, 2), 23);
    }
    {
        ARRAY_VIEW<float, 3> v;
        char order = '?';
        ASSERT_EQ(Get_Dict_Item_Ndarray_R3("py_r", "r3", d, v, order), 0);
        EXPECT_EQ(order, 'F');
        EXPECT_EQ(v.extents(), (std::array<int64_t, 3>{2, 3, 4}));
        // The same position in a column-major array keeps its index order, (2, 3, 4) for [1, 2,
        // 3].
        EXPECT_EQ(v(2, 3, 4), 23.0f);
    }
    {
        ARRAY_VIEW<int32_t, 2> v;
        char order = '?';
        ASSERT_EQ(Get_Dict_Item_Ndarray_I2("py_r", "i2", d, v, order), 0);
        EXPECT_EQ(v(2, 2), 1);
    }
    {
        ARRAY_VIEW<float, 1> v;
        ASSERT_EQ(Get_Dict_Item_Ndarray_R1("py_r", "f64", d, v), -1);
        EXPECT_TRUE(v.is_null());
        EXPECT_EQ(message(), "py_r: f64 must be a float32 array, got float64");
        EXPECT_TRUE(Lib_Error.flag);
        // This only requires that some exception is pending, and it also removes it before the
        // table below is run.
        EXPECT_TRUE(take_error().type != nullptr);
    }
    struct Bad {
        const char* key;
        const char* msg;
        // The flag is not set by every failure. An item that is no ndarray returns -1 with a
        // message, but the flag stays false and no exception is pending, which the null exc in
        // that row stands for.
        bool flag;
        PyObject* exc;
    } bads[] = {
        {"lol", "py_r: lol must be a ndarray", false, nullptr},
        {"nokey", "py_r: Error getting item from nokey", true, PyExc_KeyError},
        {"v", "py_r: v must be a float32 array, got int32", true, PyExc_TypeError},
        {"strided", "py_r: strided " STRIDED, true, PyExc_BufferError},
    };
    for (const auto& b : bads) {
        SCOPED_TRACE(b.key);
        // The flag has to start out false, or the first row could not show that it is left alone.
        Clear_Error();
        ARRAY_VIEW<float, 2> v;
        char order = '?';
        EXPECT_EQ(Get_Dict_Item_Ndarray_R2("py_r", b.key, d, v, order), -1);
        EXPECT_TRUE(v.is_null());
        EXPECT_EQ(message(), b.msg);
        EXPECT_EQ(Lib_Error.ierr, -1);
        EXPECT_EQ(Lib_Error.flag, b.flag);
        Pending p = take_error();
        if (b.exc) {
            EXPECT_TRUE(p.is(b.exc)) << p.text;
        } else {
            EXPECT_EQ(p.type, nullptr);
        }
    }
}

// A mapping whose lookup makes a new array each time: the view keeps that
// array alive until it is dropped, and nothing is left behind afterwards.
TEST_F(PyApi, DictItemFreshArrayPerLookup) {
    // The override builds its array on each lookup and ignores the stored 0. A lookup that went
    // past __getitem__ would find that 0 and fail, and a view that relied on the dict to keep its
    // array alive would read freed memory.
    exec("import sys, gc\n"
         "class Fresh(dict):\n"
         "    def __getitem__(self, k):\n"
         "        return np.arange(1000, dtype=np.float32).reshape(10, 100) * 2\n"
         "fresh = Fresh(a=0)\n");
    DICT d = eval<DICT>("fresh");
    // This counts the memory blocks the interpreter has in use, taken before the first view is
    // made.
    OBJECT before = eval("sys.getallocatedblocks()");
    for (int rep = 0; rep < 50; ++rep) {
        // The view is declared inside the loop, so it gives up its array at the end of each pass
        // and before the final count.
        ARRAY_VIEW<float, 2> v;
        char order = '?';
        ASSERT_EQ(Get_Dict_Item_Ndarray_R2("py_r", "a", d, v, order), 0);
        // churn the allocator so that freed memory would be reused
        exec("junk = [np.full(1000, -1.0, dtype=np.float32) for _ in range(4)]; del junk");
        EXPECT_EQ(order, 'C');
        EXPECT_EQ(v.extent(1), 100);
        EXPECT_EQ(v.extent(2), 10);
        EXPECT_EQ(v(1, 1), 0.0f);
        // v(100, 10) is element [9, 99] of the array, number 999, and doubled it gives 1998. In
        // the next line (37, 4) is [3, 36], number 336, and gives 672.
        EXPECT_EQ(v(100, 10), 1998.0f);
        EXPECT_EQ(v(37, 4), 2.0f * (3 * 100 + 36));
    }
    // Objects that refer to each other in a cycle are freed only by the collector, so it runs
    // before the second count.
    exec("gc.collect()");
    OBJECT after = eval("sys.getallocatedblocks()");
    // The margin allows for unrelated objects that the interpreter keeps. Losing one block per
    // lookup would add 50 over the 50 passes and fail.
    EXPECT_LE(PyLong_AsLong(after.get()) - PyLong_AsLong(before.get()), 20);
}
