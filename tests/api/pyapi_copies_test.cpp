// Copies of array views into fixed and resizable library arrays: every
// member, both memory orders, the order letter, mismatched extents, empty
// views, and kind Q against Python's fractions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/vtlo_strings.h"
#include "python/api/vtlo_pyapi.h"
#include "tests/vtlopy/py_embed.h"

using namespace vtlo;
using namespace vtlo_test;

namespace {

// Trailing blanks are dropped, so the expected texts can be written without padding and a cleared
// record compares equal to "".
std::string message() { return std::string(Trim_Right(Lib_Error.msg)); }

// The tests build arrays in Python, take views with view_of, copy them into library arrays and
// compare each element with what Python itself reads. The array names double as the names in the
// error messages.
class Copies : public Py {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the import below already needs a running
        // interpreter.
        Py::SetUp();
        exec("import numpy as np");
        Clear_Error();
    }
};

// The Python element [i-1, j-1, k-1] of array `name` (rank 1 to 3) as a double.
double py_element(const std::string& name, int rank, int i, int j = 1, int k = 1) {
    // The one-based indices become Python text: (2, 3) of c23 is read as c23[1,2], which is 6. The
    // value comes from numpy and not from the view, so it is an independent reference for the
    // copy.
    std::string idx = std::to_string(i - 1);
    if (rank >= 2) idx += "," + std::to_string(j - 1);
    if (rank >= 3) idx += "," + std::to_string(k - 1);
    OBJECT o = eval("float(" + name + "[" + idx + "])");
    return PyFloat_AsDouble(o.get());
}

// T is the element type and K the rank of the view, and order receives the layout letter. The
// status is checked with EXPECT because an ASSERT macro can be used only in a function returning
// void.
template <class T, int K>
ARRAY_VIEW<T, K> view_of(const std::string& name, char& order) {
    NDARRAY a = eval<NDARRAY>(name);
    ARRAY_VIEW<T, K> v;
    EXPECT_EQ(Ndarray_To_Pointer(std::string_view("py_t"), name, a, v, order), 0) << name;
    return v;  // the view holds the array
}

double value_of(int32_t x) { return x; }
double value_of(float x) { return x; }
// The cast comes before the division, since 1 / 2 in integers would give 0.
double value_of(const RATIONAL& x) { return static_cast<double>(x.numerator) / static_cast<double>(x.denominator); }

// The record is cleared at the end because a later success does not clear it, and the checks for
// an empty message further down rely on that.
void expect_dimension_error(int32_t st, const char* name) {
    EXPECT_EQ(st, -1);
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_TRUE(Lib_Error.flag);
    EXPECT_EQ(message(), std::string("py_t: Error in dimension of ") + name);
    Clear_Error();
}

// One kind (I, R or Q): every rank, fixed and resizable, both orders.
template <class D, class S>
void check_kind(const char* dtype) {
    SCOPED_TRACE(dtype);
    // All values are small whole numbers, so int32, float32 and fractions hold them exactly. c23
    // and f23 are equal as arrays and differ only in memory layout.
    exec(std::string("v3 = np.array([1, 2, 4], dtype=np.") + dtype + ")\n" +
         "c23 = np.array([[1, 2, 3], [4, 6, 8]], dtype=np." + dtype + ")\n" +
         "f23 = np.asfortranarray(c23)\n" +
         "c234 = (np.arange(24).reshape(2, 3, 4) % 7).astype(np." + dtype + ")\n" +
         "f234 = np.asfortranarray(c234)\n" + "e20 = np.zeros((2, 0), dtype=np." + dtype + ")\n" +
         "e0 = np.zeros(0, dtype=np." + dtype + ")\n");
    char order = '?';
    // rank 1
    {
        auto v = view_of<S, 1>("v3", order);
        std::array<D, 3> fixed{};
        ASSERT_EQ(Pointer_To_Array<D>(std::string_view("py_t"), "v3", v, Vec_View<D>(fixed)), 0);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(value_of(fixed[i - 1]), py_element("v3", 1, i));
        std::array<D, 2> two{};
        std::array<D, 4> four{};
        // Both a shorter and a longer destination are refused. Nothing is cut or padded, and two
        // keeps its zeros, where a partial copy would have left the 1 of v3.
        expect_dimension_error(Pointer_To_Array<D>(std::string_view("py_t"), "v3", v, Vec_View<D>(two)), "v3");
        expect_dimension_error(Pointer_To_Array<D>(std::string_view("py_t"), "v3", v, Vec_View<D>(four)), "v3");
        EXPECT_EQ(value_of(two[0]), 0.0);
        // The vector starts with 7 elements, so a size of 3 afterwards shows that it is set to the
        // extent of the view, downwards as well.
        std::vector<D> alloc(7);
        ASSERT_EQ(Pointer_To_Alloc_Array<D>(std::string_view("py_t"), "v3", v, alloc), 0);
        ASSERT_EQ(alloc.size(), 3u);
        EXPECT_EQ(value_of(alloc[2]), 4.0);
        auto e = view_of<S, 1>("e0", order);
        ASSERT_EQ(Pointer_To_Alloc_Array<D>(std::string_view("py_t"), "e0", e, alloc), 0);
        EXPECT_TRUE(alloc.empty());
        // An empty view is a normal case: it succeeds and leaves no message.
        EXPECT_EQ(message(), "");
        // A destination of no elements matches an empty view, so extents 0 and 0 count as equal.
        std::array<D, 0> none{};
        EXPECT_EQ(Pointer_To_Array<D>(std::string_view("py_t"), "e0", e, Vec_View<D>(none)), 0);
    }
    // rank 2: both memory orders give the same destination
    for (const char* name : {"c23", "f23"}) {
        SCOPED_TRACE(name);
        auto v = view_of<S, 2>(name, order);
        EXPECT_EQ(order, name[0] == 'c' ? 'C' : 'F');
        std::array<std::array<D, 3>, 2> fixed{};  // 2 x 3
        // The view of c23 has reversed extents, 3 x 2, and the letter 'C' tells the copy to swap
        // them back: c23[0, 2] is view(3, 1) and lands in fixed[0][2]. For f23 the view is 2 x 3
        // already.
        ASSERT_EQ(Pointer_To_Array<D>(std::string_view("py_t"), name, v, Mat_View<D>(fixed), order), 0);
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(value_of(fixed[i - 1][j - 1]), py_element(name, 2, i, j));
        // This has the same six elements in another shape. The extents are compared axis by axis,
        // so an equal total is not enough.
        std::array<std::array<D, 2>, 3> wrong{};  // 3 x 2
        expect_dimension_error(Pointer_To_Array<D>(std::string_view("py_t"), name, v, Mat_View<D>(wrong), order),
                               name);
        for (const auto& row : wrong)
            for (const auto& x : row) EXPECT_EQ(value_of(x), 0.0);
        // Fractions use Rational_Matrix and the other kinds Matrix<D>. The choice is made at
        // compile time, so the checks below serve all three.
        std::conditional_t<std::is_same_v<D, RATIONAL>, Rational_Matrix, Matrix<D>> alloc;
        ASSERT_EQ(Pointer_To_Alloc_Array(std::string_view("py_t"), name, v, alloc, order), 0);
        ASSERT_EQ(alloc.rows(), 2);
        ASSERT_EQ(alloc.cols(), 3);
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(value_of(alloc(i, j)), py_element(name, 2, i, j));
    }
    // a lower-case c does not reverse: the C-order view (3 x 2) copies as it is
    {
        auto v = view_of<S, 2>("c23", order);
        std::array<std::array<D, 2>, 3> as_is{};
        ASSERT_EQ(Pointer_To_Array<D>(std::string_view("py_t"), "c23", v, Mat_View<D>(as_is), 'c'), 0);
        EXPECT_EQ(value_of(as_is[0][1]), py_element("c23", 2, 2, 1));  // view(1, 2) = c23[1, 0]
        // Without the reversal the view counts as 3 x 2, so the shape that Python shows, 2 x 3, is
        // the one refused here.
        std::array<std::array<D, 3>, 2> reversed{};
        expect_dimension_error(Pointer_To_Array<D>(std::string_view("py_t"), "c23", v, Mat_View<D>(reversed), 'c'),
                               "c23");
        // an empty view empties a resizable destination that held storage
        std::conditional_t<std::is_same_v<D, RATIONAL>, Rational_Matrix, Matrix<D>> alloc;
        ASSERT_EQ(Pointer_To_Alloc_Array(std::string_view("py_t"), "c23", v, alloc, order), 0);
        auto e = view_of<S, 2>("e20", order);
        ASSERT_EQ(Pointer_To_Alloc_Array(std::string_view("py_t"), "e20", e, alloc, order), 0);
        // e20 has two rows and no columns, yet the result has 0 rows: an empty view drops the
        // destination's storage as a whole and does not leave a 2 x 0 matrix.
        EXPECT_EQ(alloc.rows(), 0);
        EXPECT_EQ(message(), "");
    }
    // rank 3
    for (const char* name : {"c234", "f234"}) {
        SCOPED_TRACE(name);
        auto v = view_of<S, 3>(name, order);
        std::vector<D> store(24);
        // The view lays extents over storage it does not own. store has to hold 2 * 3 * 4 = 24
        // elements and outlive it.
        Array3_View<D> fixed(store.data(), 2, 3, 4);
        ASSERT_EQ(Pointer_To_Array<D>(std::string_view("py_t"), name, v, fixed, order), 0);
        Rank3_Array<D> alloc;
        ASSERT_EQ(Pointer_To_Alloc_Array<D>(std::string_view("py_t"), name, v, alloc, order), 0);
        ASSERT_EQ(alloc.n1, 2);
        ASSERT_EQ(alloc.n2, 3);
        ASSERT_EQ(alloc.n3, 4);
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j)
                for (int k = 1; k <= 4; ++k) {
                    const double want = py_element(name, 3, i, j, k);
                    EXPECT_EQ(value_of(fixed(i, j, k)), want);
                    EXPECT_EQ(value_of(alloc(i, j, k)), want);
                }
        std::vector<D> other(24);
        // These are the extents of the C-order view before reversal. A copy that ignored the
        // letter would accept them for c234, so the refusal shows that the letter is applied.
        Array3_View<D> wrong(other.data(), 4, 3, 2);
        expect_dimension_error(Pointer_To_Array<D>(std::string_view("py_t"), name, v, wrong, order), name);
    }
}

}  // namespace

TEST_F(Copies, KindsRanksAndOrders) {
    // The first type is that of the destination and the second that of the view. Fractions have no
    // array type of their own and are read from float32.
    check_kind<int32_t, int32_t>("int32");
    check_kind<float, float>("float32");
    check_kind<RATIONAL, float>("float32");
}

// The named members are the generic copies under their own names.
TEST_F(Copies, NamedMembers) {
    // The rank 3 values follow from the indices: i3[i, j, k] is 4i + 2j + k, and r3 is a quarter
    // of that.
    exec("i1 = np.array([5, -6], dtype=np.int32)\n"
         "i2 = np.array([[1, 2], [3, 4]], dtype=np.int32)\n"
         "i3 = np.arange(8, dtype=np.int32).reshape(2, 2, 2)\n"
         "r1 = np.array([0.5, 0.25], dtype=np.float32)\n"
         "r2 = np.array([[0.5, 1.5], [2.5, 3.5]], dtype=np.float32)\n"
         "r3 = np.arange(8, dtype=np.float32).reshape(2, 2, 2) / 4\n");
    // Each view_of call overwrites the letter, so the copies below name 'C' themselves, the order
    // of all these arrays of rank 2 and 3.
    char o = '?';
    auto i1 = view_of<int32_t, 1>("i1", o);
    auto i2 = view_of<int32_t, 2>("i2", o);
    auto i3 = view_of<int32_t, 3>("i3", o);
    auto r1 = view_of<float, 1>("r1", o);
    auto r2 = view_of<float, 2>("r2", o);
    auto r3 = view_of<float, 3>("r3", o);
    std::array<int32_t, 2> fi1{};
    int32_t fi2[2][2] = {};
    std::vector<int32_t> si3(8);
    std::vector<int32_t> ai1;
    Matrix<int32_t> ai2;
    Rank3_Array<int32_t> ai3;
    EXPECT_EQ(Pointer_To_Array_I1("p", "a", i1, fi1), 0);
    EXPECT_EQ(Pointer_To_Array_I2("p", "a", i2, fi2, 'C'), 0);
    EXPECT_EQ(Pointer_To_Array_I3("p", "a", i3, Array3_View<int32_t>(si3.data(), 2, 2, 2), 'C'), 0);
    EXPECT_EQ(Pointer_To_Alloc_Array_I1("p", "a", i1, ai1), 0);
    EXPECT_EQ(Pointer_To_Alloc_Array_I2("p", "a", i2, ai2, 'C'), 0);
    EXPECT_EQ(Pointer_To_Alloc_Array_I3("p", "a", i3, ai3, 'C'), 0);
    EXPECT_EQ(fi1[1], -6);
    // The rank 2 destination is a plain C array and is indexed as in Python, whereas the flat
    // storage behind Array3_View runs with its first index fastest. That is why position 1 of si3
    // is (2, 1, 1).
    EXPECT_EQ(fi2[0][1], 2);
    EXPECT_EQ(si3[1], 4);  // (2, 1, 1) = i3[1, 0, 0]
    EXPECT_EQ(ai1, (std::vector<int32_t>{5, -6}));
    EXPECT_EQ(ai2(2, 1), 3);
    EXPECT_EQ(ai3(1, 2, 2), 3);

    std::array<float, 2> fr1{};
    float fr2[2][2] = {};
    std::vector<float> sr3(8);
    std::vector<float> ar1;
    Matrix<float> ar2;
    Rank3_Array<float> ar3;
    EXPECT_EQ(Pointer_To_Array_R1("p", "a", r1, fr1), 0);
    EXPECT_EQ(Pointer_To_Array_R2("p", "a", r2, fr2, 'C'), 0);
    EXPECT_EQ(Pointer_To_Array_R3("p", "a", r3, Array3_View<float>(sr3.data(), 2, 2, 2), 'C'), 0);
    EXPECT_EQ(Pointer_To_Alloc_Array_R1("p", "a", r1, ar1), 0);
    EXPECT_EQ(Pointer_To_Alloc_Array_R2("p", "a", r2, ar2, 'C'), 0);
    EXPECT_EQ(Pointer_To_Alloc_Array_R3("p", "a", r3, ar3, 'C'), 0);
    EXPECT_EQ(fr1[1], 0.25f);
    EXPECT_EQ(fr2[1][0], 2.5f);
    EXPECT_EQ(sr3[7], 1.75f);
    EXPECT_EQ(ar1[0], 0.5f);
    EXPECT_EQ(ar2(1, 2), 1.5f);
    // (2, 1, 2) is r3[1, 0, 1], that is 5 / 4 = 1.25.
    EXPECT_EQ(ar3(2, 1, 2), 1.25f);

    std::array<RATIONAL, 2> fq1{};
    RATIONAL fq2[2][2] = {};
    std::vector<RATIONAL> sq3(8);
    std::vector<RATIONAL> aq1;
    Rational_Matrix aq2;
    Rank3_Array<RATIONAL> aq3;
    EXPECT_EQ(Pointer_To_Array_Q1("p", "a", r1, fq1), 0);
    EXPECT_EQ(Pointer_To_Array_Q2("p", "a", r2, fq2, 'C'), 0);
    EXPECT_EQ(Pointer_To_Array_Q3("p", "a", r3, Array3_View<RATIONAL>(sq3.data(), 2, 2, 2), 'C'), 0);
    EXPECT_EQ(Pointer_To_Alloc_Array_Q1("p", "a", r1, aq1), 0);
    EXPECT_EQ(Pointer_To_Alloc_Array_Q2("p", "a", r2, aq2, 'C'), 0);
    EXPECT_EQ(Pointer_To_Alloc_Array_Q3("p", "a", r3, aq3, 'C'), 0);
    // Numerator and denominator are checked apart, because 2/4 would have the same value. The
    // fraction must come out in lowest terms.
    EXPECT_EQ(fq1[0].numerator, 1);
    EXPECT_EQ(fq1[0].denominator, 2);
    EXPECT_EQ(value_of(fq2[1][1]), 3.5);
    // Position 6 splits as 0 + 1 * 2 + 1 * 4 with the first index fastest, giving (1, 2, 2), and
    // its value is 3 / 4.
    EXPECT_EQ(value_of(sq3[6]), 0.75);  // (1, 2, 2) = r3[0, 1, 1]
    EXPECT_EQ(value_of(aq1[1]), 0.25);
    EXPECT_EQ(aq2(2, 1).numerator, 5);
    EXPECT_EQ(aq2(2, 1).denominator, 2);
    EXPECT_EQ(value_of(aq3(2, 2, 2)), 1.75);
    EXPECT_EQ(Lib_Error.ierr, 0);
}

// Kind Q on common fractions, against fractions.Fraction(x).limit_denominator(999).
TEST_F(Copies, RationalsAgainstFractions) {
    // The six denominators give 146 values from -2 to 2, and three more are added. Rounding to
    // float32 moves a value such as 1/3 slightly, and the nearest fraction with a denominator up
    // to 999 brings it back to 1/3.
    exec("from fractions import Fraction\n"
         "vals = [k / d for d in (2, 3, 4, 6, 8, 12) for k in range(-2 * d, 2 * d + 1)]\n"
         "vals += [0.33333334, -0.5, 0.0]\n"
         "q = np.array(vals, dtype=np.float32)\n"
         "fr = [Fraction(float(x)).limit_denominator(999) for x in q]\n"
         "num = [f.numerator for f in fr]\n"
         "den = [f.denominator for f in fr]\n");
    char o = '?';
    auto v = view_of<float, 1>("q", o);
    std::vector<RATIONAL> r;
    ASSERT_EQ(Pointer_To_Alloc_Array_Q1("p", "q", v, r), 0);
    OBJECT n = eval("len(vals)");
    // The sizes must agree before the loop, which uses the same index for r and for the Python
    // lists.
    ASSERT_EQ(r.size(), static_cast<size_t>(PyLong_AsLong(n.get())));
    for (size_t i = 0; i < r.size(); ++i) {
        OBJECT num = eval("num[" + std::to_string(i) + "]");
        OBJECT den = eval("den[" + std::to_string(i) + "]");
        // The sign belongs to the numerator and the denominator is positive, as in Python's
        // Fraction, so -0.5 has to be -1 and 2.
        EXPECT_EQ(r[i].numerator, PyLong_AsLongLong(num.get())) << i;
        EXPECT_EQ(r[i].denominator, PyLong_AsLongLong(den.get())) << i;
    }
    // The three added values stand at the end in the order 0.33333334, -0.5, 0.0, so they are
    // counted back from the last. They are checked against fixed numbers, with zero as 0/1.
    const size_t last = r.size() - 1;
    EXPECT_EQ(r[last].numerator, 0);
    EXPECT_EQ(r[last].denominator, 1);
    EXPECT_EQ(r[last - 1].numerator, -1);
    EXPECT_EQ(r[last - 1].denominator, 2);
    EXPECT_EQ(r[last - 2].numerator, 1);
    EXPECT_EQ(r[last - 2].denominator, 3);
}
