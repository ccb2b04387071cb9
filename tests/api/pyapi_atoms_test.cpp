// Atom records, atom lists and atom cells as dicts and back: key lists of
// every kind, round trips of random records, the refusals and the partial
// fill after a failure.
#include <gtest/gtest.h>

#include <string>

#include "foundation/vtlo_strings.h"
#include "python/api/vtlo_pyapi.h"
#include "tests/api/records_fixture.h"

using namespace vtlo;
using namespace vtlo_test;

namespace {

// The fixture adds nothing to Records_Py and only gives these tests their own name. Most tests
// follow one path: a dict is built by Python code, unwrapped into a C++ record, wrapped into a
// second dict, and the two are compared inside Python. The text passed to new_dict is the name
// under which py_true then finds that dict. Lib_Error is shared by all the calls and a success
// does not reset it, so a test that provokes failures has to clear it before it can check for a
// clean result.
class Atoms : public Records_Py {};

}  // namespace

// Fresh records: the documented key lists and defaults.
TEST_F(Atoms, FreshRecords) {
    // keys counts 'fortran_type' as well as the fields, so 21 for atm_type means 20 entries in
    // KINDS. The standard form adds 5 fields, the magnetic one 23 more and its reference form 18
    // more, while atm_ref_type adds 10 to the standard form.
    struct Row {
        Atm_Kind kind;
        const char* name;
        size_t keys;
    } rows[] = {{Atm_Kind::Atm, "atm_type", 21},
                {Atm_Kind::Atm_Std, "atm_std_type", 26},
                {Atm_Kind::ModAtm_Std, "modatm_std_type", 49},
                {Atm_Kind::ModAtm_Ref, "modatm_ref_type", 67},
                {Atm_Kind::Atm_Ref, "atm_ref_type", 36}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto a = Make_Atom(r.kind);
        EXPECT_EQ(a->kind(), r.kind);
        DICT d = new_dict("d");
        ASSERT_EQ(Wrap_Atm_Type(*a, d), 0);
        // List equality also compares the order, so a field wrapped at another position fails here
        // even when the set of keys is right.
        EXPECT_TRUE(py_true(std::string("list(d.keys()) == ['fortran_type'] + [k for k, _ in KINDS['") + r.name +
                            "']]"));
        // The count is written out in the table, so a key dropped from both KINDS and the wrapper
        // would still be noticed.
        EXPECT_TRUE(py_true("len(d) == " + std::to_string(r.keys)));
        EXPECT_TRUE(py_true(std::string("d['fortran_type'] == '") + r.name + "'"));
        EXPECT_TRUE(py_true("d['lab'] == ' ' * 20 and d['occ'] == 1.0 and d['utype'] == 'B_IJ' and "
                            "d['thtype'] == 'iso' and d['active'] is True and d['magnetic'] is False"));
        EXPECT_TRUE(py_true("d['x'].dtype == np.float32 and d['x'].shape == (3,) and not d['x'].any()"));
        EXPECT_TRUE(py_true("d['ind_ff'].dtype == np.int32 and d['ind_ff'].shape == (3,)"));
        EXPECT_TRUE(py_true("arrays_ok(d)"));
        // The magnetic kinds hold both sorts of array: xs, moms and us are resizable and start
        // with no elements, while ocs and ucs have their full extents from the start.
        if (r.kind == Atm_Kind::ModAtm_Std || r.kind == Atm_Kind::ModAtm_Ref) {
            EXPECT_TRUE(py_true("d['xs'].shape == (0,) and d['moms'].shape == (0,) and d['us'].shape == (0, 0)"));
            EXPECT_TRUE(py_true("d['ocs'].shape == (2, 8) and d['ucs'].shape == (12, 8)"));
        }
    }
    // the kind tests along the chain
    MODATM_REF_TYPE mr;
    ATM_REF_TYPE ar;
    EXPECT_TRUE(Is_Atm_Kind(mr, Atm_Kind::ModAtm_Std));
    EXPECT_TRUE(Is_Atm_Kind(mr, Atm_Kind::Atm_Std));
    // Both reference kinds count as Atm_Std but lie on separate branches: mr passes for ModAtm_Std
    // and not for Atm_Ref, and ar is not a ModAtm_Std.
    EXPECT_FALSE(Is_Atm_Kind(mr, Atm_Kind::Atm_Ref));
    EXPECT_TRUE(Is_Atm_Kind(ar, Atm_Kind::Atm_Std));
    EXPECT_FALSE(Is_Atm_Kind(ar, Atm_Kind::ModAtm_Std));

    ATLIST_TYPE list;
    DICT dl = new_dict("dl");
    ASSERT_EQ(Wrap_Atlist_Type(list, dl), 0);
    // mcomp is listed with its padding, 7 letters and 2 blanks, unlike the labels of a cell, which
    // lose their trailing blanks.
    EXPECT_TRUE(py_true("list(dl.keys()) == ['fortran_type', 'natoms', 'mcomp', 'symm_checked', 'active', 'iph', "
                        "'atom'] and dl['fortran_type'] == 'atlist_type' and dl['natoms'] == 0 and "
                        "dl['mcomp'] == 'Crystal  ' and dl['symm_checked'] is False and dl['active'] == [] and "
                        "dl['iph'].dtype == np.int32 and dl['iph'].shape == (0,) and dl['atom'] == []"));
    ATM_CELL_TYPE cell;
    DICT dc = new_dict("dc");
    ASSERT_EQ(Wrap_Atm_Cell_Type(cell, dc), 0);
    EXPECT_TRUE(py_true("list(dc.keys()) == ['fortran_type', 'charge', 'ddist', 'ddlab', 'lab', 'distance', "
                        "'moment', 'nat', 'ndist', 'neighb', 'neighb_atom', 'trans', 'var_free', 'xyz']"));
    // With no atoms each array has extent 0 on every axis but keeps its rank and element type, so
    // Python code can still index by axis or read the dtype.
    EXPECT_TRUE(py_true("dc['fortran_type'] == 'atm_cell_type' and dc['nat'] == 0 and dc['ndist'] == 0 and "
                        "dc['lab'] == [] and dc['ddlab'] == [] and dc['trans'].shape == (0, 0, 0) and "
                        "dc['neighb_atom'].dtype == np.int32 and dc['neighb_atom'].shape == (0, 0) and "
                        "dc['xyz'].shape == (0, 0) and dc['charge'].shape == (0,) and arrays_ok(dc)"));
    EXPECT_EQ(Lib_Error.ierr, 0);
}

// Random dicts of every kind (arrays in either memory order) through the
// resizable form and back: the same dict, a record of the named kind.
TEST_F(Atoms, RoundTripEveryKind) {
    struct Row {
        const char* name;
        Atm_Kind kind;
    } rows[] = {{"atm_type", Atm_Kind::Atm},
                {"atm_std_type", Atm_Kind::Atm_Std},
                {"modatm_std_type", Atm_Kind::ModAtm_Std},
                {"modatm_ref_type", Atm_Kind::ModAtm_Ref},
                {"atm_ref_type", Atm_Kind::Atm_Ref}};
    for (const auto& r : rows) {
        // Passes 0 and 2 build the arrays with corder=False and passes 1 and 3 with corder=True,
        // so each kind meets both memory orders twice.
        for (int rep = 0; rep < 4; ++rep) {
            SCOPED_TRACE(std::string(r.name) + " " + std::to_string(rep));
            exec(std::string("src = make('") + r.name + "', KINDS['" + r.name + "'], corder=" +
                 (rep % 2 ? "True" : "False") + ")");
            DICT src = eval<DICT>("src");
            // The pointer starts out null: this form creates the record itself and takes its kind
            // from the dict's fortran_type.
            std::unique_ptr<ATM_TYPE> a;
            ASSERT_EQ(Unwrap_Atm_Type(src, a), 0) << message();
            ASSERT_TRUE(a);
            EXPECT_EQ(a->kind(), r.kind);
            EXPECT_EQ(Lib_Error.ierr, 0);
            EXPECT_TRUE(py_true("src['z'] == " + std::to_string(a->z)));
            // The label is pasted into a quoted Python literal, so the check works only for labels
            // without a quote or a backslash.
            EXPECT_TRUE(py_true("src['lab'] == '" + a->lab.Str() + "'"));
            // The cast succeeds for both magnetic kinds and gives null for the other three, which
            // have no ocs or us to look at.
            if (auto* m = dynamic_cast<MODATM_STD_TYPE*>(a.get())) {
                // Python counts from 0 and the record from 1, hence [1, 7] against (2, 8). A
                // float32 widens to a double without loss, so the cast back to float allows an
                // exact comparison with no tolerance.
                OBJECT v = eval("float(src['ocs'][1, 7])");  // element (2, 8)
                EXPECT_EQ(m->ocs(2, 8), static_cast<float>(PyFloat_AsDouble(v.get())));
                // us takes its extents from the dict, so they are compared with the source and not
                // with constants.
                EXPECT_TRUE(py_true("src['us'].shape == (" + std::to_string(m->us.rows()) + ", " +
                                    std::to_string(m->us.cols()) + ")"));
            }
            DICT back = new_dict("back");
            ASSERT_EQ(Wrap_Atm_Type(*a, back), 0);
            // Comparing whole dicts covers the fields that were not read one by one above.
            EXPECT_TRUE(py_true("same(src, back) and arrays_ok(back)"));
            // the element form into an atom of the same kind
            auto e = Make_Atom(r.kind);
            // A value set beforehand must be overwritten by the unwrapping. If it survived, the
            // comparison with src below would show it.
            e->z = 99;
            // Passing the record instead of the owning pointer selects the overload that fills an
            // existing atom and cannot change its kind.
            ASSERT_EQ(Unwrap_Atm_Type(src, *e), 0);
            DICT again = new_dict("again");
            ASSERT_EQ(Wrap_Atm_Type(*e, again), 0);
            EXPECT_TRUE(py_true("same(src, again)"));
        }
    }
    // wrapping twice into one dict keeps the keys, in order, with new values;
    // keys of other names stay
    exec("d = {'other': 1}");
    DICT d = eval<DICT>("d");
    ATM_TYPE a;
    a.z = 5;
    ASSERT_EQ(Wrap_Atm_Type(a, d), 0);
    a.z = 6;
    ASSERT_EQ(Wrap_Atm_Type(a, d), 0);
    // The 22 keys are 'other' and the 21 of atm_type. A Python dict keeps a key's position when
    // its value is replaced, so 'other' stays first while z shows the second wrap.
    EXPECT_TRUE(py_true("len(d) == 22 and list(d)[0] == 'other' and d['z'] == 6"));
}

TEST_F(Atoms, ListsAndCells) {
    for (const char* kind : {"atm_type", "atm_ref_type", "modatm_ref_type"}) {
        SCOPED_TRACE(kind);
        // The comprehension calls make once for each atom, so the list holds three separate dicts
        // and not one dict three times.
        exec(std::string("atoms = [make('") + kind + "', KINDS['" + kind + "']) for _ in range(3)]\n" +
             "src = {'fortran_type': 'atlist_type', 'natoms': 3, 'mcomp': 'Magnetic ', 'symm_checked': True,\n"
             "       'active': [True, False, True], 'iph': np.array([1, 2, 1], np.int32), 'atom': atoms}\n");
        DICT src = eval<DICT>("src");
        ATLIST_TYPE list;
        ASSERT_EQ(Unwrap_Atlist_Type(src, list), 0) << message();
        ASSERT_EQ(list.atom.size(), 3u);
        EXPECT_EQ(list.active, (std::vector<bool>{true, false, true}));
        DICT back = new_dict("back");
        ASSERT_EQ(Wrap_Atlist_Type(list, back), 0);
        EXPECT_TRUE(py_true("same(src, back)"));
        // The list holds its atoms through pointers to the base type, so this checks that wrapping
        // goes by the real kind of each atom.
        EXPECT_TRUE(py_true(std::string("all(a['fortran_type'] == '") + kind + "' for a in back['atom'])"));
    }
    // natoms is taken as given; atoms beyond those held are never read
    exec("src['natoms'] = 2");
    ATLIST_TYPE list;
    ASSERT_EQ(Unwrap_Atlist_Type(eval<DICT>("src"), list), 0);
    EXPECT_EQ(list.natoms, 2);
    EXPECT_EQ(list.atom.size(), 3u);
    // With natoms at 7 and three atoms held, the wrapper lists three and still reports 7: the
    // number held bounds the loop, and natoms is passed on unchanged.
    list.natoms = 7;
    DICT big = new_dict("big");
    ASSERT_EQ(Wrap_Atlist_Type(list, big), 0);
    EXPECT_TRUE(py_true("len(big['atom']) == 3 and big['natoms'] == 7"));
    // empty lists leave no storage
    exec("src.update(active=[], iph=np.zeros(0, np.int32), atom=[])");
    ASSERT_EQ(Unwrap_Atlist_Type(eval<DICT>("src"), list), 0);
    EXPECT_TRUE(list.active.empty());
    EXPECT_TRUE(list.iph.empty());
    EXPECT_TRUE(list.atom.empty());

    for (int rep = 0; rep < 3; ++rep) {
        exec("cell = make('atm_cell_type', CELL, corder=" + std::string(rep == 1 ? "True" : "False") + ")");
        ATM_CELL_TYPE c;
        ASSERT_EQ(Unwrap_Atm_Cell_Type(eval<DICT>("cell"), c), 0) << message();
        // Labels have a fixed width of 20 inside the record, whatever the length of the Python
        // text.
        for (const auto& l : c.lab) EXPECT_EQ(l.size(), 20u);
        DICT back = new_dict("back");
        ASSERT_EQ(Wrap_Atm_Cell_Type(c, back), 0);
        EXPECT_TRUE(py_true("same(cell, back) and arrays_ok(back)"));
    }
    // labels: padded to 20 and cut; listed without blanks, leading blanks moved behind
    exec("cell['lab'] = ['Fe1', 'O2', 'x' * 25]");
    ATM_CELL_TYPE c;
    ASSERT_EQ(Unwrap_Atm_Cell_Type(eval<DICT>("cell"), c), 0);
    // The widths add up to 20: 3 letters and 17 blanks, 2 letters and 18 blanks, and 25 letters
    // cut to 20.
    EXPECT_EQ(c.lab, (std::vector<std::string>{"Fe1" + std::string(17, ' '), "O2" + std::string(18, ' '),
                                                std::string(20, 'x')}));
    // Trailing blanks are cut before the leading ones are moved behind, so a listed label can
    // still end in blanks. The first entry becomes 'Fe1', the blank one becomes '', and "  O2",
    // which has nothing to cut, turns into 'O2  ' with its length of 4 kept.
    c.lab = {"Fe1                 ", "                    ", "  O2"};
    DICT labs = new_dict("labs");
    ASSERT_EQ(Wrap_Atm_Cell_Type(c, labs), 0);
    EXPECT_TRUE(py_true("labs['lab'] == ['Fe1', '', 'O2  ']"));
}

// The refusals of the atom conversions, each with its message, and what is
// left in the record.
TEST_F(Atoms, Refusals) {
    // changed and without copy the dict before editing it, so each row below starts from an intact
    // good, std, mod or modref. The copy is shallow, which is enough because the rows replace
    // whole values and never write into an array.
    exec("good = make('atm_type', ATM)\n"
         "def changed(base, **kw):\n"
         "    d = dict(base); d.update(kw)\n"
         "    return d\n"
         "def without(base, key):\n"
         "    d = dict(base); del d[key]\n"
         "    return d\n"
         "std = make('atm_std_type', ATM + STD)\n"
         "mod = make('modatm_std_type', ATM + STD + MODSTD)\n"
         "modref = make('modatm_ref_type', ATM + STD + MODSTD + MODREF)\n");
    // The type name is matched with its case and its leading blanks, while trailing blanks are
    // ignored and bytes are accepted like text. An array is refused for its class, element type,
    // rank or extents, each with its own message. In the last row the name decides: the extra keys
    // of std are not read and the result is a plain atom.
    struct Row {
        const char* dict;
        const char* msg;  // null: accepted
    } rows[] = {
        {"without(good, 'fortran_type')", "Unwrap_Atm_Type: Cannot determine fortran type"},
        {"changed(good, fortran_type=5)", "Unwrap_Atm_Type: Cannot determine fortran type"},
        {"changed(good, fortran_type='ATM_TYPE')", "Unwrap_Atm_Type: Unknown fortran type"},
        {"changed(good, fortran_type=' atm_type')", "Unwrap_Atm_Type: Unknown fortran type"},
        {"changed(good, fortran_type='atm_type   ')", nullptr},
        {"changed(good, fortran_type=b'atm_type')", nullptr},
        {"without(good, 'z')", "Unwrap_Atm_Type: Error getting item z"},
        {"changed(good, z=2.5)", "Unwrap_Atm_Type: Error getting item z"},
        {"changed(good, x=[0.0, 0.0, 0.0])", "Unwrap_Atm_Type: x must be a ndarray"},
        {"changed(good, x=np.zeros(3))", "Unwrap_Atm_Type: x must be a float32 array, got float64"},
        {"changed(good, x=np.zeros(4, np.float32))", "Unwrap_Atm_Type: Error in dimension of x"},
        {"changed(good, ind_ff=np.zeros(3, np.int64))", "Unwrap_Atm_Type: ind_ff must be an int32 array, got int64"},
        {"without(good, 'varf')", "Unwrap_Atm_Type: Error getting item from varf"},
        {"changed(mod, ocs=np.zeros((8, 2), np.float32))", "Unwrap_Atm_Type: Error in dimension of ocs"},
        {"changed(mod, ocs=np.ones((2, 8), np.float32).tolist())", "Unwrap_Atm_Type: ocs must be a ndarray"},
        {"changed(mod, us=np.zeros((2, 2, 2), np.float32))", "Unwrap_Atm_Type: us must be a 2-dimensional array, got shape (2, 2, 2)"},
        {"without(modref, 'm_x')", "Unwrap_Atm_Type: Error getting item from m_x"},
        {"changed(std, fortran_type='atm_type')", nullptr},  // uncertainties ignored
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.dict);
        // A success leaves an old code in place, as the end of this test shows, so ierr == 0 for
        // an accepted row means something only after this reset.
        Clear_Error();
        // The pointer starts with a record of another kind. An accepted row must replace it with a
        // plain atom, and a row refused for its type name must leave it null.
        std::unique_ptr<ATM_TYPE> a = std::make_unique<ATM_STD_TYPE>();
        int32_t st = Unwrap_Atm_Type(eval<DICT>(r.dict), a);
        if (!r.msg) {
            EXPECT_EQ(st, 0);
            EXPECT_EQ(Lib_Error.ierr, 0);
            ASSERT_TRUE(a);
            EXPECT_EQ(a->kind(), Atm_Kind::Atm);
            continue;
        }
        expect_failure(st, r.msg);
        // The search matches both "Cannot determine fortran type" and "Unknown fortran type".
        // Without a known kind no record can be made, so the pointer ends null, whereas later
        // failures leave a partly filled record.
        if (std::string(r.msg).find("fortran type") != std::string::npos) {
            EXPECT_FALSE(a);
        }
    }
    // the fields read before a failure keep their values, later ones the defaults
    {
        std::unique_ptr<ATM_TYPE> a;
        expect_failure(Unwrap_Atm_Type(eval<DICT>("without(good, 'z')"), a), "Unwrap_Atm_Type: Error getting item z");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->kind(), Atm_Kind::Atm);
        // lab and mult are read before z, so the failed call has already stored them, and z is
        // still at its default.
        EXPECT_EQ(a->z, 0);
        EXPECT_TRUE(py_true("good['lab'] == '" + a->lab.Str() + "' and good['mult'] == " + std::to_string(a->mult)));
        // occ is read before x and so already holds 0.5 when the four-element x is refused. The
        // value 0.5 is exact in binary, which allows the plain comparison below.
        expect_failure(Unwrap_Atm_Type(eval<DICT>("changed(good, x=np.zeros(4, np.float32), occ=0.5)"), a),
                       "Unwrap_Atm_Type: Error in dimension of x");
        EXPECT_EQ(a->x, (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(a->occ, 0.5f);
    }
    // element form: the element's kind decides the keys
    {
        // An Atm_Std element asks for the standard keys whatever the dict calls itself: good is
        // too small for it, while modref holds all it needs and has its other keys ignored.
        ATM_STD_TYPE e;
        expect_failure(Unwrap_Atm_Type(eval<DICT>("good"), e), "Unwrap_Atm_Type: Error getting item from moment_std");
        EXPECT_EQ(Unwrap_Atm_Type(eval<DICT>("modref"), e), 0);
        // The name atm_cell_type is valid for another record but not for an atom, so it is refused
        // like an unknown one.
        expect_failure(Unwrap_Atm_Type(eval<DICT>("changed(modref, fortran_type='atm_cell_type')"), e),
                       "Unwrap_Atm_Type: Unknown fortran type");
        // The call before had filled e from modref, and now it shows the defaults again: a refused
        // type name resets the element and does not keep the earlier values.
        EXPECT_EQ(e.occ, 1.0f);
        EXPECT_EQ(e.z, 0);
    }
    // a message left from before stays after a success
    Set_Error_Flag(3, "earlier message");
    std::unique_ptr<ATM_TYPE> a;
    EXPECT_EQ(Unwrap_Atm_Type(eval<DICT>("good"), a), 0);
    EXPECT_EQ(Lib_Error.ierr, 3);
    EXPECT_EQ(message(), "earlier message");
    Clear_Error();
}

TEST_F(Atoms, ListRefusals) {
    // kind renames a copy and leaves the fields alone, so name and contents can disagree on
    // purpose. lst sizes natoms, active and iph from the atoms, which keeps the rest of the dict
    // valid when one part is made wrong.
    exec("a = make('atm_type', ATM)\n"
         "s = make('atm_std_type', ATM + STD)\n"
         "def kind(d, name):\n"
         "    d = dict(d); d['fortran_type'] = name\n"
         "    return d\n"
         "def lst(atoms):\n"
         "    return {'fortran_type': 'atlist_type', 'natoms': len(atoms), 'mcomp': 'Crystal', 'symm_checked': False,\n"
         "            'active': [True] * len(atoms), 'iph': np.ones(len(atoms), np.int32), 'atom': atoms}\n");
    std::vector<std::unique_ptr<ATM_TYPE>> arr;
    // arr is captured by reference and lives through all the calls, so each check on it describes
    // what the latest run left there.
    auto run = [&](const std::string& list) {
        LIST l = eval<LIST>(list);
        return List_To_Array_Atm_Type("Unwrap_Atlist_Type", "atom", l, arr);
    };
    expect_failure(run("[kind(a, 'ATM_TYPE')]"), "List_To_Array_Atm_Type: Wrong fortran type");
    EXPECT_TRUE(arr.empty());
    expect_failure(run("[{k: v for k, v in a.items() if k != 'fortran_type'}]"),
                   "List_To_Array_Atm_Type: Cannot determine fortran type");
    EXPECT_TRUE(arr.empty());
    ASSERT_EQ(run("[kind(a, 'atm_type  ')]"), 0);
    ASSERT_EQ(arr.size(), 1u);
    // the first dict fixes the kind; a later one is filled as that kind
    ASSERT_EQ(run("[s, kind(s, 'atm_type')]"), 0);
    ASSERT_EQ(arr.size(), 2u);
    EXPECT_EQ(arr[1]->kind(), Atm_Kind::Atm_Std);
    // The plain atom at index 1 lacks the standard fields. The first element is filled, the second
    // fails, and the third is never reached and keeps z at 0. The message is the one of the atom
    // conversion, not of the list.
    expect_failure(run("[s, a, s]"), "Unwrap_Atm_Type: Error getting item from moment_std");
    ASSERT_EQ(arr.size(), 3u);  // the array keeps its length
    EXPECT_TRUE(py_true("s['z'] == " + std::to_string(arr[0]->z)));
    EXPECT_EQ(arr[2]->z, 0);
    // a list element that is not a dict: the list conversion's own text
    ATLIST_TYPE list;
    // Messages are compared letter by letter: a failure inside a list conversion reads UnWrap,
    // while a failed cast or a wrong type name reads Unwrap.
    expect_failure(Unwrap_Atlist_Type(eval<DICT>("lst([a, 'atom'])"), list), "UnWrap_Atlist_Type: Unwrapping failed");
    // A tuple is not accepted in place of a list, even with valid atoms in it.
    expect_failure(Unwrap_Atlist_Type(eval<DICT>("dict(lst([a]), atom=(a,))"), list),
                   "Unwrap_Atlist_Type: Error casting atom");
    expect_failure(Unwrap_Atlist_Type(eval<DICT>("dict(lst([a]), fortran_type='atm_type')"), list),
                   "Unwrap_Atlist_Type: Unknown fortran type");
    expect_failure(Unwrap_Atlist_Type(eval<DICT>("dict(lst([a]), active=[True, 1])"), list),
                   "UnWrap_Atlist_Type: Unwrapping failed");
    // a code left in the error record ends the list after its first element
    Set_Error_Flag(7, "left over");
    // The array gets its three elements before the loop runs, so its size is 3 although only the
    // first is filled. The call returns the code found in the record, 7, and not -1.
    EXPECT_EQ(run("[a, a, a]"), 7);
    EXPECT_EQ(arr.size(), 3u);
    EXPECT_TRUE(py_true("a['z'] == " + std::to_string(arr[0]->z)));
    EXPECT_EQ(arr[1]->z, 0);
    Clear_Error();
    // the plain instances
    std::vector<bool> flags;
    // The integer 1 is not taken as a flag. The two real booleans before it are stored, and the
    // array already has its full length of three.
    LIST l = eval<LIST>("[True, False, 1]");
    EXPECT_EQ(List_To_Array_Logical("r", "k", l, flags), -1);
    ASSERT_EQ(flags.size(), 3u);
    EXPECT_TRUE(flags[0]);
    EXPECT_FALSE(flags[1]);
    // Taking the exception also removes it, because the Python calls that follow must not start
    // with one pending.
    EXPECT_TRUE(take_error().is(PyExc_TypeError));
    std::vector<std::string> texts;
    LIST t = eval<LIST>("['abc', b'de', 'x' * 25]");
    // The last argument is the width: 'abc' gets 17 blanks, b'de' is read like text and gets 18,
    // and the 25 letters are cut to 20.
    EXPECT_EQ(List_To_Array_String("r", "k", t, texts, 20), 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"abc" + std::string(17, ' '), "de" + std::string(18, ' '),
                                                std::string(20, 'x')}));
    // texts still holds three entries here, so an empty list has to clear it.
    EXPECT_EQ(List_To_Array_String("r", "k", eval<LIST>("[]"), texts, 20), 0);
    EXPECT_TRUE(texts.empty());
}

// Wrapping failures: the keys before the failure stay; a failing atom of a
// list gives the list's own message and no "atom" key.
TEST_F(Atoms, WrapFailures) {
    ATM_TYPE a;
    a.z = 3;
    // Neither byte can occur in UTF-8, so making a Python text from this field fails with a decode
    // error.
    a.wyck = "\xff\xfe";
    DICT d = new_dict("d");
    EXPECT_NE(Wrap_Atm_Type(a, d), 0);
    EXPECT_EQ(message(), "Wrap_Atm_Type: Wrapping failed");
    EXPECT_TRUE(Lib_Error.flag);
    EXPECT_TRUE(take_error().is(PyExc_UnicodeDecodeError));
    Clear_Error();
    // The fields are written in a fixed order with varf before wyck and x after it, so the dict
    // shows exactly where the wrapping stopped.
    EXPECT_TRUE(py_true("'varf' in d and 'wyck' not in d and 'x' not in d"));

    ATLIST_TYPE list;
    for (int i = 0; i < 5; ++i) {
        list.atom.push_back(std::make_unique<ATM_REF_TYPE>());
        list.atom.back()->z = i;
    }
    // Adding atoms to the vector does not touch natoms, so it has to be set by hand.
    list.natoms = 5;
    list.atom[2]->lab = "\xc3";  // a cut UTF-8 character
    DICT dl = new_dict("dl");
    EXPECT_NE(Wrap_Atlist_Type(list, dl), 0);
    EXPECT_EQ(message(), "Wrap_Atlist_Type: Wrapping failed");
    // The decode error would otherwise still be pending when py_true runs its Python expression.
    PyErr_Clear();
    Clear_Error();
    EXPECT_TRUE(py_true("'iph' in dl and 'atom' not in dl"));

    ATM_CELL_TYPE c;
    // The first label is fine and only the second fails, yet the dict gets no ddlab at all: a list
    // becomes a key only once it is complete.
    c.ddlab = {"ok", "b\xff"};
    DICT dc = new_dict("dc");
    EXPECT_NE(Wrap_Atm_Cell_Type(c, dc), 0);
    EXPECT_EQ(message(), "Wrap_Atm_Cell_Type: Wrapping failed");
    PyErr_Clear();
    Clear_Error();
    EXPECT_TRUE(py_true("'ddist' in dc and 'ddlab' not in dc and 'lab' not in dc"));
}
