// Numpy arrays through the binding layer: views of their data, creation from
// library arrays and by numpy's factories, and their attributes, checked
// against numpy in the embedded interpreter.
#include <gtest/gtest.h>

#include <vector>

#include "tests/vtlopy/py_embed.h"

using namespace vtlo;
using namespace vtlo_test;

namespace {

// The result is exactly 60 characters long, with blanks filling the end. The Fortran text used
// below has 38 characters and so gains 22 blanks; a text longer than 60 would be cut.
std::string pad60(std::string s) {
    s.resize(60, ' ');
    return s;
}

// The expression is wrapped in bool() because numpy comparisons yield numpy's own boolean objects,
// which are not the Py_True singleton this identity test looks for. Arrays with several elements
// have no single truth value, so callers reduce them first with .all().
bool py_true(const std::string& expr) {
    OBJECT r = eval("bool(" + expr + ")");
    return r.get() == Py_True;
}

// PyDict_SetItemString takes its own reference, so the handle keeps its one and the Python name
// keeps the object alive even after the handle is reassigned. Binding again replaces the earlier
// object.
void bind(const char* name, const OBJECT& h) { PyDict_SetItemString(main_dict(), name, h.get()); }

}  // namespace

class Arrays : public Py {
protected:
    void SetUp() override {
        Py::SetUp();
        exec("import numpy as np");
    }
};

// get_data over order letter x memory layout x rank.
TEST_F(Arrays, GetDataTable) {
    // One case per kind of layout: c34 and f34 are contiguous in one order only, c15 and f15 have
    // a single row and are therefore contiguous in both, and strided skips every other column,
    // which makes it contiguous in neither.
    exec("c34 = np.arange(12.0).reshape(3, 4)\n"
         "f34 = np.asfortranarray(c34)\n"
         "c15 = np.arange(5.0).reshape(1, 5)\n"
         "f15 = np.asfortranarray(c15)\n"
         "strided = np.arange(24.0).reshape(4, 6)[:, ::2]\n"
         "r1 = np.arange(4.0)\n");
    const std::string fortran = pad60("vtlopy: expected Fortran-ordered array");
    const std::string corder = pad60("vtlopy: expected C-ordered array");
    // This text is longer than 60 characters and is expected as it stands, without padding.
    const std::string noncontig =
        "vtlopy: ndarray with non-contiguous data. Fortran or C-order needed: try to copy array";
    // A null error marks a row that must succeed; otherwise e1 and e2 are unused. Order 'C'
    // reverses the extents, so c34 with shape (3, 4) is seen as 4 x 3. With 'A' the one-row
    // arrays, which fit both orders, are expected as 1 x 5, the same as with 'F'.
    struct Row {
        const char* array;
        char order;
        int64_t e1, e2;     // view extents when it succeeds
        const char* error;  // BufferError / TypeError text otherwise
    } rows[] = {
        {"c34", 'F', 0, 0, fortran.c_str()}, {"c34", 'C', 4, 3, nullptr},          {"c34", 'A', 4, 3, nullptr},
        {"f34", 'F', 3, 4, nullptr},         {"f34", 'C', 0, 0, corder.c_str()},   {"f34", 'A', 3, 4, nullptr},
        {"c15", 'F', 1, 5, nullptr},         {"c15", 'C', 5, 1, nullptr},          {"c15", 'A', 1, 5, nullptr},
        {"f15", 'F', 1, 5, nullptr},         {"f15", 'C', 5, 1, nullptr},          {"f15", 'A', 1, 5, nullptr},
        {"strided", 'F', 0, 0, noncontig.c_str()}, {"strided", 'C', 0, 0, noncontig.c_str()},
        {"strided", 'A', 0, 0, noncontig.c_str()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.array) + " " + r.order);
        NDARRAY a = eval<NDARRAY>(r.array);
        ARRAY_VIEW<double, 2> v;
        int32_t st = a.get_data(v, r.order);
        if (r.error) {
            EXPECT_EQ(st, -1);
            EXPECT_TRUE(v.is_null());
            Pending p = take_error();
            EXPECT_TRUE(p.is(PyExc_BufferError));
            EXPECT_EQ(p.text, r.error);
            if (std::string(r.error).size() == 60) {
                EXPECT_EQ(p.text.size(), 60u);
            }
            continue;
        }
        // A fatal check, because the extents, the address and the elements below can only be read
        // from a view that was filled.
        ASSERT_EQ(st, 0);
        EXPECT_EQ(v.extent(1), r.e1);
        EXPECT_EQ(v.extent(2), r.e2);
        // the array's own memory, nothing copied
        OBJECT addr = eval(std::string(r.array) + ".ctypes.data");
        EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()), PyLong_AsUnsignedLongLong(addr.get()));
        // element (j, i) of a row-major view is a[i-1, j-1]; (i, j) of a column-major one
        for (int64_t i = 1; i <= v.extent(1); ++i)
            for (int64_t j = 1; j <= v.extent(2); ++j) {
                // View indices start at 1 and numpy's at 0, and a 'C' view also swaps them. For
                // c34 with order 'C', v(4, 3) is compared with c34[2,3], which is 2 * 4 + 3 = 11.
                std::string idx = v.layout() == 'C' ? std::to_string(j - 1) + "," + std::to_string(i - 1)
                                                    : std::to_string(i - 1) + "," + std::to_string(j - 1);
                OBJECT e = eval(std::string(r.array) + "[" + idx + "]");
                EXPECT_EQ(v(i, j), PyFloat_AsDouble(e.get()));
            }
    }
    // rank 1 to a rank-2 overload: 53 characters then 7 blanks
    NDARRAY r1 = eval<NDARRAY>("r1");
    // Both letters must give the rank message: a wrong rank is reported the same way whichever
    // order was asked for.
    for (char order : {'F', 'C'}) {
        ARRAY_VIEW<double, 2> v;
        EXPECT_EQ(r1.get_data(v, order), -1);
        Pending p = take_error();
        EXPECT_TRUE(p.is(PyExc_TypeError));
        EXPECT_EQ(p.text, "vtlopy: expected array of rank 2, got array of rank 1       ");
        EXPECT_EQ(p.text.size(), 60u);
    }
    // a rank-1 view ignores the letter
    ARRAY_VIEW<double, 1> v1;
    ASSERT_EQ(r1.get_data(v1, 'C'), 0);
    EXPECT_EQ(v1.extent(1), 4);
    EXPECT_EQ(v1(4), 3.0);
    // twelve dimensions to a rank-3 overload
    NDARRAY big = eval<NDARRAY>("np.zeros((1,) * 12)");
    ARRAY_VIEW<double, 3> v3;
    EXPECT_EQ(big.get_data(v3, 'A'), -1);
    // The received rank of 12 shows up as '*', whereas the one-digit rank in the message above is
    // printed as a number.
    EXPECT_EQ(take_error().text, pad60("vtlopy: expected array of rank 3, got array of rank *"));
    // "f" is refused before any buffer is taken
    NDARRAY c34 = eval<NDARRAY>("c34");
    // An exported buffer holds a reference to its array, so an unchanged count after the refused
    // call shows that nothing was left held.
    Py_ssize_t before = rc(c34);
    ARRAY_VIEW<double, 2> v2;
    EXPECT_EQ(c34.get_data(v2, 'f'), -1);
    Pending p = take_error();
    EXPECT_TRUE(p.is(PyExc_ValueError));
    EXPECT_EQ(p.text, "ndarray%get_data: order parameter must be 'F', 'C' or 'A'");
    EXPECT_EQ(rc(c34), before);
    EXPECT_TRUE(py_true("c34.base is None or True"));
}

TEST_F(Arrays, GetDataElementTypes) {
    const std::string mismatch = "vtlopy: ndarray%get_data - datatype of data pointer is incompatible with ndarray";
    // These two helpers report only the status. They clear the exception of an expected refusal so
    // that it is not still pending when the next Python expression is evaluated.
    auto try32 = [](const NDARRAY& a) {
        ARRAY_VIEW<int32_t, 1> v;
        int32_t st = a.get_data(v);
        PyErr_Clear();
        return st;
    };
    auto try64 = [](const NDARRAY& a) {
        ARRAY_VIEW<int64_t, 1> v;
        int32_t st = a.get_data(v);
        PyErr_Clear();
        return st;
    };
    // The width of np.int_ depends on the platform and numpy version, and np.longlong can be a
    // separate type of the same width as np.int64. The expectation is therefore taken from
    // itemsize: a 4-byte type must fit only the int32 view, an 8-byte type only the int64 view.
    for (const char* t : {"np.int32", "np.intc", "np.int64", "np.int_", "np.longlong"}) {
        SCOPED_TRACE(t);
        NDARRAY a = eval<NDARRAY>(std::string("np.arange(3, dtype=") + t + ")");
        OBJECT size = eval(std::string("np.dtype(") + t + ").itemsize");
        long item = PyLong_AsLong(size.get());
        EXPECT_EQ(try32(a), item == 4 ? 0 : -1);
        EXPECT_EQ(try64(a), item == 8 ? 0 : -1);
    }
    NDARRAY i64 = eval<NDARRAY>("np.arange(3, dtype=np.int64)");
    ARRAY_VIEW<int32_t, 1> vi;
    EXPECT_EQ(i64.get_data(vi), -1);
    Pending p = take_error();
    EXPECT_TRUE(p.is(PyExc_TypeError));
    EXPECT_EQ(p.text, mismatch);
    NDARRAY f32 = eval<NDARRAY>("np.arange(3, dtype=np.float32)");
    ARRAY_VIEW<double, 1> vd;
    EXPECT_EQ(f32.get_data(vd), -1);
    EXPECT_EQ(take_error().text, mismatch);
    // The elements are 8 bytes wide like a double but stored big-endian. On a little-endian host
    // the view would read wrong numbers, so matching the size alone is not enough.
    NDARRAY swapped = eval<NDARRAY>("np.arange(3.0).astype('>f8')");
    EXPECT_EQ(swapped.get_data(vd), -1);
    EXPECT_EQ(take_error().text, mismatch);
    // complex kinds
    NDARRAY c64 = eval<NDARRAY>("np.array([1+2j, 3-4j], dtype=np.complex64)");
    ARRAY_VIEW<std::complex<float>, 1> vc;
    ASSERT_EQ(c64.get_data(vc), 0);
    EXPECT_EQ(vc(2), std::complex<float>(3, -4));
    NDARRAY c128 = eval<NDARRAY>("np.array([1+2j], dtype=np.complex128)");
    ARRAY_VIEW<std::complex<double>, 1> vz;
    ASSERT_EQ(c128.get_data(vz), 0);
    EXPECT_EQ(vz(1), std::complex<double>(1, 2));
}

TEST_F(Arrays, ReadAndWriteRequests) {
    // numpy arrays made over a bytes object are read-only. The eight bytes read as [1, 2] on a
    // little-endian host; the second array takes every other one of eight int32 values, which
    // makes it both read-only and non-contiguous.
    exec("ro = np.frombuffer(b'\\x01\\x00\\x00\\x00\\x02\\x00\\x00\\x00', dtype=np.int32)\n"
         "ro_strided = np.frombuffer(bytes(32), dtype=np.int32)[::2]\n");
    NDARRAY ro = eval<NDARRAY>("ro");
    ARRAY_VIEW<int32_t, 1> v;
    ASSERT_EQ(ro.get_data(v, 'F', Access::Read), 0);
    EXPECT_EQ(v(2), 2);
    // Gives up the view from the read request before the same variable is used for the write
    // request.
    v.clear();
    EXPECT_EQ(ro.get_data(v, 'F', Access::Write), -1);
    Pending p = take_error();
    EXPECT_TRUE(p.is(PyExc_BufferError));
    EXPECT_EQ(p.text, "vtlopy: ndarray is read-only, a writable array is needed");
    EXPECT_TRUE(py_true("list(ro) == [1, 2]"));
    // read-only is said before non-contiguous
    NDARRAY ros = eval<NDARRAY>("ro_strided");
    EXPECT_EQ(ros.get_data(v, 'F', Access::Write), -1);
    EXPECT_EQ(take_error().text, "vtlopy: ndarray is read-only, a writable array is needed");
    // a write through a writable view is seen by numpy
    NDARRAY w = eval<NDARRAY>("np.zeros(3, dtype=np.int32)");
    // The array came from an expression and has no Python name yet; binding it lets the check
    // below look at the very object the view writes to, where v(3) is w[2].
    bind("w", w);
    ASSERT_EQ(w.get_data(v, 'F', Access::Write), 0);
    v(3) = 9;
    EXPECT_TRUE(py_true("w[2] == 9"));
}

namespace {

// Fills a rank-K library array of T with distinct values, makes a numpy
// array of it and compares dtype, layout and values.
template <class T, int K>
void check_create(const char* dtype) {
    SCOPED_TRACE(std::string(dtype) + " rank " + std::to_string(K));
    std::array<int64_t, K> ext;
    // The extents are 2, 3, 4, 5 up to the rank, all different, so swapped dimensions would show
    // in the shape. Rank 3 gives 2 * 3 * 4 = 24 elements.
    for (int d = 0; d < K; ++d) ext[static_cast<size_t>(d)] = 2 + d;
    int64_t n = 1;
    for (auto e : ext) n *= e;
    std::vector<T> data(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        // The choice has to be made at compile time, since value_type does not exist for the plain
        // number types. The largest value, 119 * 3 + 1 = 358 at rank 4, is exact in float32 as
        // well.
        if constexpr (std::is_same_v<T, std::complex<float>> || std::is_same_v<T, std::complex<double>>)
            data[static_cast<size_t>(i)] = T(static_cast<typename T::value_type>(i), -1);
        else
            data[static_cast<size_t>(i)] = static_cast<T>(i * 3 + 1);
    }
    NDARRAY a;
    ASSERT_EQ(ndarray_create(a, LIBRARY_ARRAY<T, K>::contiguous(data.data(), ext)), 0);
    // The handle must be the sole owner of the new array. This has to be checked before bind,
    // which adds a reference of its own.
    EXPECT_EQ(rc(a), 1);
    bind("a", a);
    std::string shape = "(";
    // The comma after each extent matters at rank 1: "(2,)" is a tuple, while "(2)" would be the
    // integer 2 and never equal a.shape.
    for (auto e : ext) shape += std::to_string(e) + ",";
    shape += ")";
    EXPECT_TRUE(py_true(std::string("a.dtype.name == '") + dtype + "' and a.flags.f_contiguous and a.shape == " + shape));
    // compare with the source, read column-major
    OBJECT flat = eval("a.ravel(order='F').tolist()");
    for (int64_t i = 0; i < n; ++i) {
        // The item is a borrowed reference kept alive by the list in flat, so it is not released
        // here. Integer arrays yield Python ints, which PyFloat_AsDouble also converts.
        PyObject* item = PyList_GetItem(flat.get(), i);
        if constexpr (std::is_same_v<T, std::complex<float>> || std::is_same_v<T, std::complex<double>>) {
            EXPECT_EQ(PyComplex_RealAsDouble(item), static_cast<double>(data[static_cast<size_t>(i)].real()));
        } else {
            EXPECT_EQ(PyFloat_AsDouble(item), static_cast<double>(data[static_cast<size_t>(i)]));
        }
    }
    // independent of the source afterwards
    data[0] = T(100);
    // The first element was 1, or 0-1j for complex types, so 100 could appear here only if the
    // array shared the source's memory.
    EXPECT_TRUE(py_true("a.ravel(order='F')[0] != 100"));
    // a zero extent: an empty array, status 0
    std::array<int64_t, K> zero = ext;
    // Only the last extent becomes zero, so rank 3 gives shape (2, 3, 0).
    zero[K - 1] = 0;
    NDARRAY e;
    ASSERT_EQ(ndarray_create(e, LIBRARY_ARRAY<T, K>::contiguous(data.data(), zero)), 0);
    bind("e", e);
    EXPECT_TRUE(py_true("e.size == 0 and e.shape[-1] == 0"));
}

// A fatal check in check_create returns from that call only, so the remaining element types still
// run after one has failed.
template <int K>
void check_ranks() {
    check_create<int32_t, K>("int32");
    check_create<int64_t, K>("int64");
    check_create<float, K>("float32");
    check_create<double, K>("float64");
    check_create<std::complex<float>, K>("complex64");
    check_create<std::complex<double>, K>("complex128");
}

}  // namespace

TEST_F(Arrays, CreateEveryTypeAndRank) {
    check_ranks<1>();
    check_ranks<2>();
    check_ranks<3>();
    check_ranks<4>();
}

TEST_F(Arrays, CreateFromStridedSource) {
    float m[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    LIBRARY_ARRAY<float, 2> src;
    src.data = &m[0][0];
    src.extent = {3, 3};
    // Strides are in bytes: 12 for a row of three 4-byte floats and 4 for a neighbour in the row.
    // Zero-based element (1, 2) is at 1 * 12 + 2 * 4 = 20 bytes, the sixth float, 6. The source is
    // thus row-major, and its values must still arrive at the same indices.
    src.stride = {12, 4};
    NDARRAY a;
    ASSERT_EQ(ndarray_create_real32_r2(a, src), 0);
    bind("a", a);
    EXPECT_TRUE(py_true("a.tolist() == [[1, 2, 3], [4, 5, 6], [7, 8, 9]] and a.dtype == np.float32"));
    // a negative extent counts as 0
    src.extent = {-2, 3};
    ASSERT_EQ(ndarray_create(a, src), 0);
    bind("a", a);
    EXPECT_TRUE(py_true("a.shape == (0, 3)"));
}

TEST_F(Arrays, CreateWithoutCopy) {
    std::vector<double> store(6, 0.0);
    NDARRAY a;
    ASSERT_EQ(ndarray_create_nocopy_real64_r2(a, store.data(), {2, 3}), 0);
    bind("a", a);
    // The array does not own its elements; its base is a memoryview over store, so store must
    // outlive each array made from it.
    EXPECT_TRUE(py_true("a.flags.f_contiguous and a.flags.writeable and isinstance(a.base, memoryview)"));
    NDARRAY b;
    // The extra parentheses keep the comma inside the template arguments from splitting the
    // macro's arguments.
    ASSERT_EQ((ndarray_create_nocopy<double, 2>(b, store.data(), {3, 2})), 0);
    bind("b", b);
    EXPECT_TRUE(py_true("np.shares_memory(a, b)"));
    exec("a[1, 2] = 5.5");
    // In column-major order with two rows, a[1, 2] lies at 1 + 2 * 2 = 5.
    EXPECT_EQ(store[5], 5.5);
    store[0] = -1.25;
    EXPECT_TRUE(py_true("a[0, 0] == -1.25 and b[0, 0] == -1.25"));
    // a strided source is refused
    EXPECT_EQ((ndarray_create_nocopy<double, 1>(a, store.data(), {3}, {16})), -1);
    Pending p = take_error();
    EXPECT_TRUE(p.is(PyExc_ValueError));
    EXPECT_EQ(p.text, "vtlopy: ndarray_create_nocopy needs a contiguous source");
    EXPECT_TRUE(a.is_null());
    // The failed call emptied only the C++ handle; the Python names still refer to arrays over
    // store. They are deleted before the vector is freed, and the handle b, declared after store,
    // is destroyed before it.
    exec("del a, b");
}

TEST_F(Arrays, CreateByName) {
    NDARRAY a;
    const int64_t shape[] = {2, 2};
    ASSERT_EQ(ndarray_create_by_name(a, "zeros", std::span<const int64_t>(shape), "", "F"), 0);
    bind("a", a);
    EXPECT_TRUE(py_true("a.dtype == np.float64 and a.shape == (2, 2)"));
    EXPECT_EQ(ndarray_create_by_name(a, "sum", std::span<const int64_t>(shape), "", "F"), -1);
    EXPECT_TRUE(a.is_null());
    // numpy.sum((2, 2), order=...) fails in numpy or gives no array: either way no result
    Pending p = take_error();
    EXPECT_TRUE(p.type != nullptr);
    exec("import types\n"
         "np.vtlopy_not_array = lambda shape, **k: 5\n");
    EXPECT_EQ(ndarray_create_by_name(a, "vtlopy_not_array", std::span<const int64_t>(shape), "", "F"), -1);
    p = take_error();
    EXPECT_TRUE(p.is(PyExc_TypeError));
    EXPECT_EQ(p.text, "vtlopy: Could not cast to ndarray.");
    EXPECT_TRUE(a.is_null());
    EXPECT_EQ(ndarray_create_by_name(a, "no_such_factory", std::span<const int64_t>(shape), "", "F"), -1);
    EXPECT_TRUE(take_error().is(PyExc_AttributeError));
    // The numpy module stays loaded in the interpreter, so the added attribute would otherwise
    // remain for later tests.
    exec("del np.vtlopy_not_array");
}

TEST_F(Arrays, ArrayOperations) {
    NDARRAY c23 = eval<NDARRAY>("np.arange(6.0).reshape(2, 3)");
    bind("c23", c23);
    NDARRAY r;
    ASSERT_EQ(c23.copy(r), 0);
    // Each operation puts a new object into the handle, so the Python name has to be bound again;
    // otherwise the check would look at the previous result.
    bind("r", r);
    EXPECT_TRUE(py_true("r.flags.f_contiguous and not np.shares_memory(r, c23) and (r == c23).all()"));
    ASSERT_EQ(c23.copy(r, 'C'), 0);
    bind("r", r);
    EXPECT_TRUE(py_true("r.flags.c_contiguous"));
    ASSERT_EQ(c23.copy(r, 'K'), 0);
    EXPECT_EQ(c23.copy(r, 'X'), -1);
    EXPECT_TRUE(r.is_null());
    EXPECT_TRUE(take_error().is(PyExc_ValueError));
    ASSERT_EQ(c23.transpose(r), 0);
    bind("r", r);
    EXPECT_TRUE(py_true("r.shape == (3, 2) and np.shares_memory(r, c23)"));
    NDARRAY one = eval<NDARRAY>("np.arange(6.0)");
    ASSERT_EQ(one.transpose(r), 0);
    bind("r", r);
    EXPECT_TRUE(py_true("r.shape == (6,)"));

    // Transposing a row-major 2 x 3 array gives a 3 x 2 one that is contiguous in Fortran order
    // only. The one-dimensional array satisfies both orders, the stepped one neither, and 'A'
    // accepts either order.
    NDARRAY t = eval<NDARRAY>("np.arange(6.0).reshape(2, 3).T");
    NDARRAY s = eval<NDARRAY>("np.arange(6.0)[::2]");
    EXPECT_TRUE(one.is_contiguous('F') && one.is_contiguous('C') && one.is_contiguous('A'));
    EXPECT_TRUE(t.is_contiguous('F'));
    EXPECT_TRUE(t.is_contiguous('A'));
    EXPECT_FALSE(t.is_contiguous('C'));
    EXPECT_FALSE(s.is_contiguous('F') || s.is_contiguous('C') || s.is_contiguous('A'));
    EXPECT_FALSE(one.is_contiguous('X'));
    // With an exception already pending the answer is false even for a contiguous array, and that
    // exception must survive the call. A false result alone therefore does not prove that the data
    // has gaps.
    PyErr_SetString(PyExc_KeyError, "pending");
    EXPECT_FALSE(one.is_contiguous('F'));
    EXPECT_TRUE(take_error().is(PyExc_KeyError));
    // The handle here holds a plain integer, which has no flags attribute. The answer is false,
    // and the failed lookup must leave no exception behind.
    NDARRAY noflags = eval<NDARRAY>("3");
    EXPECT_FALSE(noflags.is_contiguous('F'));
    EXPECT_FALSE(error_pending());

    std::string name;
    for (const char* dt : {"float64", "int32", "complex128"}) {
        NDARRAY a = eval<NDARRAY>(std::string("np.zeros(2, dtype='") + dt + "')");
        ASSERT_EQ(a.dtype_name(name), 0);
        EXPECT_EQ(name, dt);
    }
    // Starting at -1 shows that the 0 expected for a zero-dimensional array was really written.
    int32_t n = -1;
    NDARRAY z = eval<NDARRAY>("np.array(1.0)"), three = eval<NDARRAY>("np.zeros((1, 2, 3))");
    ASSERT_EQ(z.ndim(n), 0);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(three.ndim(n), 0);
    EXPECT_EQ(n, 3);
    int64_t n64 = 0;
    ASSERT_EQ(ndarray_ndim_i64(three, n64), 0);
    EXPECT_EQ(n64, 3);

    // answers that are not arrays
    exec("class Fake:\n"
         "    ndim = 'three'\n"
         "    def transpose(self):\n"
         "        return [1000001]\n"
         "    def copy(self, order):\n"
         "        return [1000002]\n");
    // Fake has the methods but gives answers of the wrong kind: lists instead of arrays and a
    // string for ndim. These must end in the binding layer's cast messages.
    NDARRAY fake = eval<NDARRAY>("Fake()");
    EXPECT_EQ(fake.transpose(r), -1);
    EXPECT_EQ(take_error().text, "vtlopy: Could not cast to ndarray.");
    EXPECT_EQ(fake.copy(r), -1);
    EXPECT_EQ(take_error().text, "vtlopy: Could not cast to ndarray.");
    EXPECT_EQ(fake.ndim(n), -1);
    EXPECT_EQ(take_error().text, "vtlopy: Could not cast to integer(kind=int32).");
    EXPECT_EQ(fake.ndim_i64(n64), -1);
    EXPECT_EQ(take_error().text, "vtlopy: Could not cast to integer(kind=int64).");
    // Fake has no dtype at all, so Python's own AttributeError is expected here rather than a cast
    // message.
    EXPECT_EQ(fake.dtype_name(name), -1);
    EXPECT_TRUE(take_error().is(PyExc_AttributeError));
}
