// Reflections, reflection lists, symmetry operators and groups as dicts and
// back: key lists, round trips (groups set up by the library for a table of
// symbols, a superspace group filled by hand), the refusals and the lists.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "foundation/vtlo_strings.h"
#include "python/api/vtlo_pyapi.h"
#include "tests/api/records_fixture.h"

using namespace vtlo;
using namespace vtlo_test;

namespace {

// TEST_F uses the fixture's class name as the suite name, so this empty class groups the tests
// under Records while keeping everything Records_Py sets up.
class Records : public Records_Py {};

// Derives the fields from the seed so that elements of a list differ from one another. Seed 1
// gives h = {1, 0, -2}, mult = 2, s = 0.125, imag = 1 and pcoeff = 1; the h check in the
// Reflections test relies on these numbers.
void fill(REFL_TYPE& r, int seed) {
    r.h = {seed, 0, -2 * seed};
    r.mult = seed + 1;
    r.s = 0.125f * static_cast<float>(seed);
    r.imag = seed % 3;
    r.pcoeff = seed % 2;
}
void fill(SREFL_TYPE& r, int seed) {
    // The cast selects the REFL_TYPE overload; passing r itself would call this function again
    // without end.
    fill(static_cast<REFL_TYPE&>(r), seed);
    r.iph = 2;
    // fo is the field here that follows the seed: seed 3 gives 4.5, which the Reflections test
    // looks for in the dict.
    r.fo = 1.5f * static_cast<float>(seed);
    r.fc = 0.1f;
    r.sfo = 0.2f;
    r.phase = 45.0f;
    r.a = -0.3f;
    r.b = 0.7f;
    r.w = 0.9f;
}

// The sign must sit in the numerator. std::gcd works on absolute values, so -1/4 passes, and since
// gcd(0, d) is d, zero passes only as 0/1.
bool lowest_terms(const RATIONAL& r) { return r.denominator > 0 && std::gcd(r.numerator, r.denominator) == 1; }
// Cross-multiplies instead of reducing, so 2/4 equals 1/2 because 2 * 2 == 1 * 4. The products are
// formed in 128 bits so that large 64-bit members do not overflow.
bool same_value(const RATIONAL& a, const RATIONAL& b) {
    return static_cast<__int128>(a.numerator) * b.denominator == static_cast<__int128>(b.numerator) * a.denominator;
}

// Here a is the expected matrix and b the one read back; only b has to be in lowest terms. Indices
// start at 1. A failed ASSERT leaves just this helper, so the calling test runs on after a size
// mismatch.
void expect_same_rationals(const Rational_Matrix& a, const Rational_Matrix& b) {
    ASSERT_EQ(a.rows(), b.rows());
    ASSERT_EQ(a.cols(), b.cols());
    for (int i = 1; i <= a.rows(); ++i)
        for (int j = 1; j <= a.cols(); ++j) {
            EXPECT_TRUE(same_value(a(i, j), b(i, j)));
            EXPECT_TRUE(lowest_terms(b(i, j)));
        }
}

}  // namespace

// Wraps one element of each kind, reads the dicts back into the resizable holder and wraps the
// result again for comparison. The refusals and the fixed element forms follow, working on the
// same dr and ds dicts.
TEST_F(Records, Reflections) {
    REFL_TYPE r;
    fill(r, 1);
    SREFL_TYPE s;
    fill(s, 2);
    MREFL_TYPE m;
    fill(m, 3);
    // mag_data has no key of its own in the dict: the keys of dm are checked below to be exactly
    // those of ds.
    m.mag_data[0] = 5.0;
    DICT dr = new_dict("dr"), ds = new_dict("ds"), dm = new_dict("dm");
    ASSERT_EQ(Wrap_Refl_Type(r, dr), 0);
    ASSERT_EQ(Wrap_Refl_Type(s, ds), 0);
    ASSERT_EQ(Wrap_Refl_Type(m, dm), 0);
    EXPECT_TRUE(py_true("list(dr) == ['fortran_type'] + [k for k, _ in REFL] and dr['fortran_type'] == 'refl_type'"));
    EXPECT_TRUE(py_true("dr['h'].dtype == np.int32 and dr['h'].tolist() == [1, 0, -2]"));
    EXPECT_TRUE(py_true("list(ds) == ['fortran_type'] + [k for k, _ in SREFL] and ds['fortran_type'] == 'srefl_type'"));
    EXPECT_TRUE(py_true("list(dm) == list(ds) and dm['fortran_type'] == 'srefl_type' and dm['fo'] == 4.5"));
    // the resizable form makes the kind named: MREFL_TYPE comes back as SREFL_TYPE
    for (const char* name : {"dr", "ds", "dm"}) {
        SCOPED_TRACE(name);
        REFL_HOLDER h;
        ASSERT_EQ(Unwrap_Refl_Type(eval<DICT>(name), h), 0);
        // name[1] is 'r' only for "dr", which must select alternative 1 of the holder. Both "ds"
        // and "dm" carry 'srefl_type' and so select alternative 2.
        EXPECT_EQ(h.index(), name[1] == 'r' ? 1u : 2u);
        DICT back = new_dict("back");
        // std::get_if gives null unless that alternative is held, so at most one of the two
        // branches fills back.
        if (auto* p = std::get_if<REFL_TYPE>(&h)) {
            ASSERT_EQ(Wrap_Refl_Type(*p, back), 0);
        }
        if (auto* p = std::get_if<SREFL_TYPE>(&h)) {
            ASSERT_EQ(Wrap_Refl_Type(*p, back), 0);
        }
        EXPECT_TRUE(py_true(std::string("same(") + name + ", back)"));
    }
    REFL_HOLDER h;
    ASSERT_EQ(Unwrap_Refl_Type(eval<DICT>("ds"), h), 0);
    const SREFL_TYPE& sb = std::get<SREFL_TYPE>(h);
    EXPECT_EQ(sb.h, s.h);
    EXPECT_EQ(sb.phase, s.phase);
    EXPECT_EQ(sb.w, s.w);
    EXPECT_EQ(sb.iph, s.iph);

    // refusals
    exec("def changed(base, **kw):\n"
         "    d = dict(base); d.update(kw)\n"
         "    return d\n"
         "def without(base, key):\n"
         "    d = dict(base); del d[key]\n"
         "    return d\n");
    // Each expression builds its own altered copy, so dr and ds stay intact for later rows. A null
    // msg marks a dict that must be accepted: the trailing blank in 'refl_type ' is tolerated.
    struct Row {
        const char* dict;
        const char* msg;
    } rows[] = {
        {"without(dr, 'fortran_type')", "Unwrap_Refl_Type: Cannot determine fortran type"},
        {"changed(dr, fortran_type='reflist_type')", "Unwrap_Refl_Type: Unknown fortran type"},
        {"changed(dr, fortran_type='refl_type ')", nullptr},
        {"without(ds, 'w')", "Unwrap_Refl_Type: Error getting item w"},
        {"changed(dr, h=np.array([1, 2, 3]))", "Unwrap_Refl_Type: h must be an int32 array, got int64"},
        {"changed(dr, h=[1, 2, 3])", "Unwrap_Refl_Type: h must be a ndarray"},
        {"changed(dr, mult='2')", "Unwrap_Refl_Type: Error getting item mult"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dict);
        // A new holder for each row keeps a result of the previous row from hiding a failure.
        REFL_HOLDER hh;
        int32_t st = Unwrap_Refl_Type(eval<DICT>(row.dict), hh);
        if (!row.msg) {
            EXPECT_EQ(st, 0);
            continue;
        }
        expect_failure(st, row.msg);
    }
    {
        // A failed read keeps what it had already stored: sfo comes from the dict, while w shows
        // 1.0 and not the 0.9 set by fill. The same holder is then reused for a 'refl_type' dict,
        // which switches the alternative it holds, and a zero-length h is accepted.
        REFL_HOLDER hh;
        expect_failure(Unwrap_Refl_Type(eval<DICT>("without(ds, 'w')"), hh), "Unwrap_Refl_Type: Error getting item w");
        EXPECT_EQ(std::get<SREFL_TYPE>(hh).sfo, s.sfo);  // read before the failure
        EXPECT_EQ(std::get<SREFL_TYPE>(hh).w, 1.0f);
        ASSERT_EQ(Unwrap_Refl_Type(eval<DICT>("changed(dr, h=np.zeros(0, np.int32))"), hh), 0);
        EXPECT_TRUE(std::get<REFL_TYPE>(hh).h.empty());
    }
    // element forms: the element's kind decides
    REFL_TYPE er;
    // A REFL_TYPE target takes its own keys from an 'srefl_type' dict and ignores the others. The
    // opposite direction fails at the first key that dr lacks, which is a.
    ASSERT_EQ(Unwrap_Refl_Type(eval<DICT>("ds"), er), 0);
    EXPECT_EQ(er.h, s.h);
    EXPECT_EQ(er.mult, s.mult);
    SREFL_TYPE es;
    expect_failure(Unwrap_Refl_Type(eval<DICT>("dr"), es), "Unwrap_Refl_Type: Error getting item a");
    expect_failure(Unwrap_Refl_Type(eval<DICT>("changed(dr, fortran_type='atm_type')"), es),
                   "Unwrap_Refl_Type: Unknown fortran type");
}

// Takes lists of the three kinds through wrap, unwrap and wrap, then checks how nref relates to
// the number of items, and last calls the list conversion directly to see what a failure leaves
// behind.
TEST_F(Records, ReflectionLists) {
    for (const char* kind : {"Refl", "SRefl", "MRefl"}) {
        SCOPED_TRACE(kind);
        REFLIST_TYPE list;
        Allocate_Reflection_List(3, list, kind);
        for (int i = 1; i <= 3; ++i) {
            // sref gives null when the element has no SREFL_TYPE part, and the base overload of
            // fill is used then. Both accessors count from 1.
            if (SREFL_TYPE* s = list.sref(i)) fill(*s, i);
            else fill(list.ref(i), i);
        }
        DICT d = new_dict("d");
        ASSERT_EQ(Wrap_Reflist_Type(list, d), 0);
        // Lists of kind "MRefl" are written with 'srefl_type' elements, so only "Refl" gives
        // 'refl_type'.
        const std::string name = std::string(kind) == "Refl" ? "refl_type" : "srefl_type";
        EXPECT_TRUE(py_true("list(d) == ['fortran_type', 'nref', 'ref'] and d['fortran_type'] == 'reflist_type' and "
                            "d['nref'] == 3 and len(d['ref']) == 3 and all(r['fortran_type'] == '" + name +
                            "' for r in d['ref']) and arrays_ok(d)"));
        REFLIST_TYPE back;
        ASSERT_EQ(Unwrap_Reflist_Type(d, back), 0);
        EXPECT_EQ(back.nref, 3);
        EXPECT_EQ(back.Is_SRefl_Kind(), std::string(kind) != "Refl");
        DICT again = new_dict("again");
        ASSERT_EQ(Wrap_Reflist_Type(back, again), 0);
        EXPECT_TRUE(py_true("same(d, again)"));
        // nref beyond the elements held: only those that exist are read
        list.nref = 10;
        DICT big = new_dict("big");
        ASSERT_EQ(Wrap_Reflist_Type(list, big), 0);
        EXPECT_TRUE(py_true("big['nref'] == 10 and len(big['ref']) == 3"));
    }
    REFLIST_TYPE empty;
    DICT d0 = new_dict("d0");
    ASSERT_EQ(Wrap_Reflist_Type(empty, d0), 0);
    EXPECT_TRUE(py_true("d0 == {'fortran_type': 'reflist_type', 'nref': 0, 'ref': []}"));

    // h is built as np.int32 because the reader refuses other integer types. s1 copies r1 and adds
    // the further keys, so the two differ in kind but share h, mult and s.
    exec("r1 = {'fortran_type': 'refl_type', 'h': np.array([1, 2, 3], np.int32), 'imag': 0, 'mult': 2,\n"
         "      'pcoeff': 0, 's': 0.25}\n"
         "s1 = dict(r1, fortran_type='srefl_type', a=1.0, b=2.0, fc=3.0, fo=4.0, iph=1, phase=0.5, sfo=0.1, w=1.0)\n");
    REFLIST_TYPE list;
    // nref is taken from the dict and is not corrected to the item count: 3 is kept although two
    // items, or none, are held.
    ASSERT_EQ(Unwrap_Reflist_Type(eval<DICT>("{'fortran_type': 'reflist_type', 'nref': 3, 'ref': [r1, r1]}"), list), 0);
    EXPECT_EQ(list.nref, 3);
    EXPECT_EQ(list.size(), 2);
    ASSERT_EQ(Unwrap_Reflist_Type(eval<DICT>("{'fortran_type': 'reflist_type', 'nref': 3, 'ref': []}"), list), 0);
    EXPECT_EQ(list.nref, 3);
    EXPECT_EQ(list.size(), 0);
    expect_failure(Unwrap_Reflist_Type(eval<DICT>("{'fortran_type': 'refl_type', 'nref': 0, 'ref': []}"), list),
                   "Unwrap_Reflist_Type: Unknown fortran type");
    expect_failure(Unwrap_Reflist_Type(eval<DICT>("{'nref': 0, 'ref': []}"), list),
                   "Unwrap_Reflist_Type: Cannot determine fortran type");
    expect_failure(Unwrap_Reflist_Type(eval<DICT>("{'fortran_type': 'reflist_type', 'ref': []}"), list),
                   "Unwrap_Reflist_Type: Error getting item nref");
    expect_failure(Unwrap_Reflist_Type(eval<DICT>("{'fortran_type': 'reflist_type', 'nref': 1, 'ref': [r1, 5]}"), list),
                   "UnWrap_Reflist_Type: Unwrapping failed");

    // Calls the conversion without the enclosing dict, always into the same list, so the checks
    // after each call show the state that call left.
    auto run = [&](const char* l) { return List_To_Array_Refl_Type("Unwrap_Reflist_Type", "ref", eval<LIST>(l), list); };
    expect_failure(run("[dict(r1, fortran_type='atm_type')]"), "List_To_Array_Refl_Type: Wrong fortran type");
    EXPECT_FALSE(list.allocated());
    expect_failure(run("[{'h': 1}]"), "List_To_Array_Refl_Type: Cannot determine fortran type");
    // The first item fixes the kind of the whole list, so r1 is read as an SREFL_TYPE and fails at
    // a. Both elements already exist by then: the first is complete, and the second holds the mult
    // of 2 that is read before a.
    expect_failure(run("[s1, r1]"), "Unwrap_Refl_Type: Error getting item a");
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list.Is_SRefl_Kind());
    EXPECT_EQ(list.sref(1)->fo, 4.0f);
    EXPECT_EQ(list.ref(2).mult, 2);  // read before the failure
}

// Sends an operator through a float32 matrix and expects the exact fractions back, from either
// memory layout, then checks the refusals and a list with a bad item.
TEST_F(Records, Operators) {
    SYMM_OPER_TYPE op;
    op.mat = Rational_Matrix::identity(4);
    // Column 4 gets 1/2, 1/3 and 0. 1/3 has no exact float form, so it tests the recovery of the
    // fraction. The lone -1 at (1, 2) makes the matrix unsymmetric, so a transposed read would
    // show.
    op.mat(1, 4) = RATIONAL{1, 2};
    op.mat(2, 4) = RATIONAL{1, 3};
    op.mat(3, 4) = RATIONAL{0, 1};
    op.mat(1, 2) = RATIONAL{-1, 1};
    op.time_inv = -1;
    DICT d = new_dict("d");
    ASSERT_EQ(Wrap_Symm_Oper_Type(op, d), 0);
    EXPECT_TRUE(py_true("list(d) == ['fortran_type', 'time_inv', 'dt', 'mat'] and d['fortran_type'] == "
                        "'symm_oper_type' and d['time_inv'] == -1 and d['dt'] == 1 and d['mat'].dtype == np.float32 "
                        "and d['mat'].flags.f_contiguous and d['mat'].shape == (4, 4)"));
    // Python counts from 0, so [:, 3] is column 4. The expected third is rounded to float32 first,
    // since the double 1/3 would not compare equal.
    EXPECT_TRUE(py_true("d['mat'][:, 3].tolist() == [0.5, float(np.float32(1/3)), 0.0, 1.0] and d['mat'][0, 1] == -1"));
    // The second form holds the same matrix in C order, so the reader has to go by index and not
    // by the order in memory.
    for (const char* form : {"d", "dict(d, mat=np.ascontiguousarray(d['mat']))"}) {
        SCOPED_TRACE(form);
        SYMM_OPER_TYPE back;
        ASSERT_EQ(Unwrap_Symm_Oper_Type(eval<DICT>(form), back), 0);
        EXPECT_EQ(back.time_inv, -1);
        expect_same_rationals(op.mat, back.mat);
        EXPECT_EQ(back.mat(2, 4).numerator, 1);
        EXPECT_EQ(back.mat(2, 4).denominator, 3);
        EXPECT_EQ(back.mat(3, 4).denominator, 1);
    }
    SYMM_OPER_TYPE back;
    expect_failure(Unwrap_Symm_Oper_Type(eval<DICT>("dict(d, fortran_type='spg_type')"), back),
                   "Unwrap_Symm_Oper_type: Wrong fortran type");
    expect_failure(Unwrap_Symm_Oper_Type(eval<DICT>("dict(d, mat=d['mat'].astype(np.float64))"), back),
                   "Unwrap_Symm_Oper_Type: mat must be a float32 array, got float64");
    expect_failure(Unwrap_Symm_Oper_Type(eval<DICT>("{k: v for k, v in d.items() if k != 'dt'}"), back),
                   "Unwrap_Symm_Oper_Type: Error getting item dt");
    // time_inv had been read before the last failure, at dt, while mat comes later and is still
    // without rows.
    EXPECT_EQ(back.time_inv, -1);
    EXPECT_EQ(back.mat.rows(), 0);
    std::vector<SYMM_OPER_TYPE> ops;
    // an item that is not a dict: the cast's TypeError and no message of its own
    EXPECT_EQ(List_To_Array_Symm_Oper_Type("Unwrap_Spg_Type", "op", eval<LIST>("[d, 3]"), ops), -1);
    EXPECT_TRUE(take_error().is(PyExc_TypeError));
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(message(), "");
    // The vector has its full size before the items are read, so the one that failed is present
    // but has an empty matrix.
    EXPECT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1].mat.rows(), 0);
}

// Groups set up by the library: wrap, unwrap and wrap again give the same
// dict; the fields with keys come back equal.
TEST_F(Records, SpaceGroups) {
    for (const char* symbol : {"P 1", "P -1", "P 21/c", "C m c m", "I 41/a m d", "F m -3 m", "R -3 c", "P 63/m m c",
                               "F d d d"}) {
        SCOPED_TRACE(symbol);
        std::unique_ptr<SPG_TYPE> g;
        Set_SpaceGroup(symbol, g);
        ASSERT_TRUE(g);
        ASSERT_EQ(Lib_Error.ierr, 0) << message();
        DICT d = new_dict("d");
        ASSERT_EQ(Wrap_Group_Type(*g, d), 0);
        // op must hold multip operators, and the lattice symbols have fixed widths of one and two
        // characters.
        EXPECT_TRUE(py_true("list(d) == SPG and d['fortran_type'] == 'spg_type' and arrays_ok(d) and "
                            "len(d['op']) == d['multip'] and len(d['spg_lat']) == 1 and len(d['shu_lat']) == 2"));
        std::unique_ptr<SPG_TYPE> back;
        ASSERT_EQ(Unwrap_Spg_Type(d, back), 0) << message();
        ASSERT_TRUE(back);
        EXPECT_EQ(Group_Kind_Name(*back), "spg_type");
        DICT again = new_dict("again");
        ASSERT_EQ(Wrap_Group_Type(*back, again), 0);
        EXPECT_TRUE(py_true("same(d, again)"));
        EXPECT_EQ(back->multip, g->multip);
        EXPECT_EQ(back->inv, g->inv);
        EXPECT_EQ(back->spg_symb, g->spg_symb);
        EXPECT_EQ(back->hall, g->hall);
        EXPECT_EQ(back->spg_lat, g->spg_lat);
        EXPECT_EQ(back->shu_lat, g->shu_lat);
        EXPECT_EQ(back->generators_list, g->generators_list);
        ASSERT_EQ(back->op.size(), g->op.size());
        for (size_t i = 0; i < g->op.size(); ++i) {
            EXPECT_EQ(back->op[i].dt, g->op[i].dt);
            expect_same_rationals(g->op[i].mat, back->op[i].mat);
            // Symbols come back padded with blanks to at least 80 characters, so the text is
            // compared without trailing blanks and the length is checked separately. A 5-character
            // symbol returns with 80, one of 84 would keep 84.
            EXPECT_EQ(std::string(Trim_Right(back->symb_op[i])), std::string(Trim_Right(g->symb_op[i])));
            EXPECT_EQ(back->symb_op[i].size(), std::max<size_t>(80, g->symb_op[i].size()));
        }
        expect_same_rationals(g->lat_tr, back->lat_tr);
        ASSERT_EQ(back->centre_coord.size(), g->centre_coord.size());
        for (size_t i = 0; i < g->centre_coord.size(); ++i)
            EXPECT_TRUE(same_value(g->centre_coord[i], back->centre_coord[i]));
    }
}

// Shows that a plain group can be wrapped but not read back, then that a superspace group is read
// back in its kind with only the shared fields, and ends with refusals and partial fills.
TEST_F(Records, GroupKinds) {
    GROUP_TYPE g;
    g.multip = 2;
    g.d = 4;
    g.inv = {1, 2};
    g.op.resize(2);
    g.op[0].mat = Rational_Matrix::identity(4);
    g.op[1].mat = Rational_Matrix::identity(4);
    // Turns the rotation part into an inversion and leaves the (4, 4) element at 1.
    for (int i = 1; i <= 3; ++i) g.op[1].mat(i, i) = RATIONAL{-1, 1};
    g.op[1].dt = -1;
    // The first symbol is padded to 80 characters (5 + 75) and the second is not; both must appear
    // in the dict without trailing blanks.
    g.symb_op = {"x,y,z" + std::string(75, ' '), "-x,-y,-z"};
    DICT d = new_dict("d");
    ASSERT_EQ(Wrap_Group_Type(g, d), 0);
    EXPECT_TRUE(py_true("list(d) == GROUP and d['fortran_type'] == 'group_type' and d['symb_op'] == ['x,y,z', "
                        "'-x,-y,-z'] and d['inv'].dtype == np.int32 and len(d['op']) == 2"));
    std::unique_ptr<SPG_TYPE> back;
    expect_failure(Unwrap_Spg_Type(d, back), "Unwrap_Spg_Type: Wrong fortran type");
    EXPECT_FALSE(back);

    // a superspace group filled by hand, with an operator symbol beyond 80
    // characters
    SUPERSPACEGROUP_TYPE q;
    // Assigning through the base copies only the GROUP_TYPE part. It also gives symb_op its two
    // entries, which the assignment to symb_op[1] below needs.
    static_cast<GROUP_TYPE&>(q) = g;
    const std::string longsym = "x1,x2,x3,x4+1/2,x5,x6,x7,x8,x9,x10,x11,x12,x13,x14,x15,x16,x17,x18,x19,x20,x21,x22";
    ASSERT_GT(longsym.size(), 80u);
    q.symb_op[1] = longsym;
    q.spg_lat = "P";
    // The empty second symbol is written as a blank, giving 'P ', and must be read back as empty.
    q.shu_lat = {"P", ""};
    // The trailing blanks are deliberate: unlike operator symbols, spg_symb keeps them in both
    // directions.
    q.spg_symb = "P -1  ";
    q.centre_coord = {RATIONAL{0, 1}, RATIONAL{1, 2}, RATIONAL{-1, 4}};
    q.lat_tr = Rational_Matrix(3, 2);
    q.lat_tr(1, 2) = RATIONAL{1, 6};
    // 7/12 goes through float32 and must return with denominator 12, not as a nearby fraction with
    // a larger one.
    q.lat_tr(3, 2) = RATIONAL{7, 12};
    q.nk = 1;
    q.nq = 1;
    q.ssg_symb = "P-1(abg)0";
    q.kv = Matrix<float>(3, 1, 0.25f);
    q.nharm = {1};
    q.rot.resize(3, 3, 2, 1);
    q.t = Matrix<float>(3, 2, 0.5f);
    DICT dq = new_dict("dq");
    ASSERT_EQ(Wrap_Group_Type(q, dq), 0);
    EXPECT_TRUE(py_true("list(dq) == SSG and dq['fortran_type'] == 'superspacegroup_type' and arrays_ok(dq) and "
                        "dq['spg_lat'] == 'P' and dq['shu_lat'] == 'P ' and dq['spg_symb'] == 'P -1  ' and "
                        "dq['rot'].shape == (3, 3, 2) and dq['kv'].shape == (3, 1) and "
                        "dq['anticentre_coord'].dtype == np.float32 and dq['anticentre_coord'].shape == (0,) and "
                        "dq['lat_tr'][2, 1] == np.float32(7) / np.float32(12)"));
    ASSERT_EQ(Unwrap_Spg_Type(dq, back), 0) << message();
    ASSERT_TRUE(back);
    EXPECT_EQ(Group_Kind_Name(*back), "superspacegroup_type");
    EXPECT_EQ(back->symb_op[1], longsym);  // whole
    // Holds because g's symbol was already 80 characters long: it is trimmed to 'x,y,z' in the
    // dict and padded again on reading.
    EXPECT_EQ(back->symb_op[0], g.symb_op[0]);
    EXPECT_EQ(back->shu_lat, q.shu_lat);
    EXPECT_EQ(back->spg_symb, q.spg_symb);
    expect_same_rationals(q.lat_tr, back->lat_tr);
    EXPECT_EQ(back->lat_tr(3, 2).denominator, 12);
    ASSERT_EQ(back->centre_coord.size(), 3u);
    EXPECT_EQ(back->centre_coord[2].numerator, -1);
    EXPECT_EQ(back->centre_coord[2].denominator, 4);
    // the superspace fields are not read back
    auto* bq = Is_Superspace(*back);
    // The kind survives although its own fields do not: nk is 0 here while q had 1.
    ASSERT_TRUE(bq);
    EXPECT_EQ(bq->nk, 0);
    EXPECT_TRUE(bq->ssg_symb.empty());
    EXPECT_EQ(bq->kv.rows(), 0);

    // refusals and the partial fill
    struct Row {
        // Each row replaces or drops one key of dq, and all rows read into the same back. The type
        // name is case-sensitive, and a plain string is not taken as the list symb_op needs.
        const char* dict;
        const char* msg;
    } rows[] = {
        {"{k: v for k, v in dq.items() if k != 'fortran_type'}", "Unwrap_Spg_Type: Cannot determine fortran type"},
        {"dict(dq, fortran_type='SPG_TYPE')", "Unwrap_Spg_Type: Wrong fortran type"},
        {"dict(dq, op=[dict(dq['op'][0], fortran_type='x')])", "Unwrap_Symm_Oper_type: Wrong fortran type"},
        {"dict(dq, op=[5])", "Unwrap_Spg_Type: Unwrapping failed"},
        {"dict(dq, symb_op='x,y,z')", "Unwrap_Spg_Type: Error casting symb_op"},
        {"dict(dq, inv=np.array([1, 2]))", "Unwrap_Spg_Type: inv must be an int32 array, got int64"},
        {"dict(dq, lat_tr=np.zeros(3, np.float32))", "Unwrap_Spg_Type: lat_tr must be a 2-dimensional array, got shape (3,)"},
        {"dict(dq, hall=3)", "Unwrap_Spg_Type: Error getting item hall"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.dict);
        expect_failure(Unwrap_Spg_Type(eval<DICT>(r.dict), back), r.msg);
    }
    // Reads the hall case again so that the state checked below does not depend on which row came
    // last. After the failure back still owns a group, filled up to the failing key.
    expect_failure(Unwrap_Spg_Type(eval<DICT>("dict(dq, hall=3)"), back), "Unwrap_Spg_Type: Error getting item hall");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->multip, 2);
    EXPECT_EQ(back->spg_symb, q.spg_symb);  // read before "hall"
    EXPECT_TRUE(back->uni.empty());
    // Empty lists are accepted even though multip in the dict is still 2; the operator count is
    // not compared with it.
    ASSERT_EQ(Unwrap_Spg_Type(eval<DICT>("dict(dq, op=[], symb_op=[])"), back), 0);
    EXPECT_TRUE(back->op.empty());
    EXPECT_TRUE(back->symb_op.empty());
}
