// The symmetry records' initial states, the module state and its constant
// tables, and the copy of a non-conventional group.
#include <cmath>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"

namespace vtlo_legacy {

// Holds the error state and centring vectors that the symmetry routines share, together with
// constant text and rotation tables, and puts group records into their initial states. Routines
// report failure through this flag, so a caller clears it, runs a step and tests it before going
// on. The lattice variables work the same way: an analysis fills them and Legacy_Set_SpaceGroup
// then copies them into the group. The last function converts a non-conventional group into an
// ordinary one, provided its rotations are integral.
bool legacy_symm_error = false;
// The flag decides whether a call failed, not this text: Legacy_Set_SpaceGroup can leave a warning
// here with the flag false.
vtlo::Fixed_String legacy_symm_error_mess{150};
bool legacy_hexa = false;

// A zero character means that no letter is set; Legacy_Set_SpaceGroup stores it in the group as a
// blank.
char legacy_lat_letter = '\0';
int32_t legacy_lat_index = 0;
int32_t legacy_num_lat = 0;
// One vector per column, of which the first legacy_num_lat are in use. Expansion loops start at
// column 2, since column 1 stands for the lattice origin.
vtlo::Col_Matrix<float> legacy_lat_tr(3, Legacy_Max_Centring);

void Legacy_Clear_Symmetry_Error() {
    legacy_symm_error = false;
    legacy_symm_error_mess.Clear();
}

// A new message replaces the earlier one, so code that must keep an error across calls that clear
// the state saves it and sets it again, as Table_Data does.
void Legacy_Set_Symmetry_Error(std::string_view message) {
    legacy_symm_error = true;
    legacy_symm_error_mess = message;
}

namespace {

// Items are stored from index 1, matching the 1-based codes the tables are read with.
vtlo::Fixed_String_Array Texts(std::size_t len, std::initializer_list<std::string_view> items) {
    vtlo::Fixed_String_Array a(items.size(), len);
    std::size_t i = 1;
    for (std::string_view s : items) a(i++) = s;
    return a;
}

}  // namespace

const vtlo::Fixed_String_Array& legacy_sys_names() {
    // Built at the first call, so the table is ready even for code that runs during static
    // initialisation. The position is the crystal system number, 1 for Triclinic to 7 for Cubic.
    static const vtlo::Fixed_String_Array t = Texts(
        12, {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal", "Hexagonal", "Cubic"});
    return t;
}

const vtlo::Fixed_String_Array& legacy_lat_texts() {
    // The position is the lattice index 1 to 8, so the order must not change.
    static const vtlo::Fixed_String_Array t =
        Texts(51, {"  P: { 000 }", "  A: { 000;  0  1/2 1/2 }+", "  B: { 000; 1/2  0  1/2 }+",
                   "  C: { 000; 1/2 1/2  0  }+", "  I: { 000; 1/2 1/2 1/2 }+",
                   "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+",
                   "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+",
                   "  Z: { 000;  Unconventional Z-centering vectors  }+"});
    return t;
}

const vtlo::Fixed_String_Array& legacy_centro_texts() {
    // Read at centro + 1: code 0 is centric away from the origin, 1 acentric, 2 centric at the
    // origin.
    static const vtlo::Fixed_String_Array t =
        Texts(26, {"Centric (-1 not at origin)", "Acentric", "Centric (-1 at origin)"});
    return t;
}

const vtlo::Fixed_String_Array& legacy_laue_class() {
    // The last two entries are the older spellings of m-3 and m-3m, kept at positions of their
    // own.
    static const vtlo::Fixed_String_Array t =
        Texts(5, {"-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R", "-3m R", "-3", "-3m1", "-31m", "6/m", "6/mmm",
                  "m-3", "m-3m", "m3", "m3m"});
    return t;
}

const vtlo::Fixed_String_Array& legacy_point_group() {
    // Different axis orders of one point group are separate entries, such as mm2, m2m and 2mm. New
    // texts must fit in 5 characters.
    static const vtlo::Fixed_String_Array t =
        Texts(5, {"1",    "-1",   "2",    "m",    "2/m", "222",  "mm2",  "m2m",  "2mm",  "mmm",  "4",
                  "-4",   "4/m",  "422",  "4mm",  "-42m", "-4m2", "4/mmm", "3",   "-3",   "32",   "3m",
                  "-3m",  "312",  "31m",  "-31m", "6",    "-6",   "6/m",  "622",  "6mm",  "-62m", "-6m2",
                  "6/mmm", "23",  "m-3",  "432",  "-43m", "m-3m", "m3",   "m3m",  "-3m1"});
    return t;
}

// The first 24 entries are the rotations of a cube, the last 12 those on hexagonal axes. All have
// determinant +1; improper operations follow by changing every sign. Some matrices occur in both
// parts, the identity at indices 0 and 24 for example, so a search by matrix must choose its part
// first.
const std::array<Legacy_Rot, 36>& legacy_rot_mat() {
    // Each entry by its rows, as the images of x, y, z.
    using R = std::array<std::array<int32_t, 3>, 3>;
    static const std::array<R, 36> rows = {{
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},     // x,y,z
        {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},   // -x,-y,z
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},   // -x,y,-z
        {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},   // x,-y,-z
        {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},     // z,x,y
        {{{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}},   // z,-x,-y
        {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},   // -z,-x,y
        {{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}},   // -z,x,-y
        {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},     // y,z,x
        {{{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}},   // -y,z,-x
        {{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}},   // y,-z,-x
        {{{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}},   // -y,-z,x
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},    // y,x,-z
        {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}},  // -y,-x,-z
        {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},    // y,-x,z
        {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},    // -y,x,z
        {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},    // x,z,-y
        {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},    // -x,z,y
        {{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}},  // -x,-z,-y
        {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},    // x,-z,y
        {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},    // z,y,-x
        {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}},    // z,-y,x
        {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},    // -z,y,x
        {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}},  // -z,-y,-x
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},     // x,y,z
        {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}},   // -y,x-y,z
        {{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},   // -x+y,-x,z
        {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},   // -x,-y,z
        {{{0, 1, 0}, {-1, 1, 0}, {0, 0, 1}}},    // y,-x+y,z
        {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}},    // x-y,x,z
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},    // y,x,-z
        {{{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}},  // x-y,-y,-z
        {{{-1, 0, 0}, {-1, 1, 0}, {0, 0, -1}}},  // -x,-x+y,-z
        {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}},  // -y,-x,-z
        {{{-1, 1, 0}, {0, 1, 0}, {0, 0, -1}}},   // -x+y,y,-z
        {{{1, 0, 0}, {1, -1, 0}, {0, 0, -1}}},   // x,x-y,-z
    }};
    static const std::array<Legacy_Rot, 36> table = [] {
        std::array<Legacy_Rot, 36> t{};
        // Rows converts the row-wise lists, so the entries above do not depend on how Legacy_Rot
        // orders its elements.
        for (std::size_t k = 0; k < 36; ++k) t[k] = Legacy_Rot::Rows(rows[k]);
        return t;
    }();
    return table;
}

// Assigning a fresh record returns every field to its declared initial state, arrays included.
void Legacy_Reset_SpaceGroup(SPACE_GROUP_TYPE& g) { g = SPACE_GROUP_TYPE{}; }
void Legacy_Reset_NS_SpaceGroup(NS_SPACE_GROUP_TYPE& g) { g = NS_SPACE_GROUP_TYPE{}; }
void Legacy_Reset_Magnetic_SpaceGroup(MAGNETIC_SPACE_GROUP_TYPE& g) { g = MAGNETIC_SPACE_GROUP_TYPE{}; }

// Unlike the reset above, this sets the listed fields only: the operator arrays, lattice_type and
// num_lattice keep what they held. With multiplicity 0 the orbit functions ignore any operators
// left there.
void Legacy_Init_Magnetic_SpaceGroup(MAGNETIC_SPACE_GROUP_TYPE& g) {
    g.shubnikov_number = 0;
    g.magnetic_type = 0;
    g.parent_number = 0;
    g.multiplicity = 0;
    g.num_kvec = 0;
    g.bns_number.Clear();
    g.og_number.Clear();
    g.bns_symbol.Clear();
    g.og_symbol.Clear();
    g.parent_symbol.Clear();
    g.trn_to_parent.Clear();
    g.trn_from_parent.Clear();
    g.trn_to_standard.Clear();
    g.trn_from_standard.Clear();
    g.standard_setting = false;
    g.mxmymz_notation = true;
    g.cell_given = false;
    g.moment_constraints = false;
}

namespace {

// Nearest integer, halves away from zero, of a rotation element; elements
// that passed the integrality test are far inside the 32-bit range, others
// (huge or NaN) are held as 0.
int32_t Round_Element(float r) {
    const double x = std::round(static_cast<double>(r));
    // Written as a negated test because a NaN fails every comparison and so takes this branch too.
    if (!(std::fabs(x) < 2.0e9)) return 0;
    return static_cast<int32_t>(x);
}

}  // namespace

// Checks all rotations before copying anything, so a refused group leaves dest in its reset state
// with the error set. The fields hexagonal, asym_unit and wyckoff are not filled here and keep
// their initial values.
void Legacy_Copy_NS_SpaceGroup(const NS_SPACE_GROUP_TYPE& source, SPACE_GROUP_TYPE& dest) {
    Legacy_Reset_SpaceGroup(dest);
    Legacy_Clear_Symmetry_Error();

    const int32_t held = source.symop.Size();
    // The stated multiplicity may exceed the operators held; reading stops at the smaller number.
    const int32_t nops = source.multip < held ? source.multip : held;
    for (int32_t k = 1; k <= nops; ++k) {
        for (float r : source.symop(k).rot.e) {
            const float a = 100.0f * std::fabs(r);
            // Works in hundredths: an element of size between 0.005 and 0.995 is refused. So 0.5
            // gives 50 and stops the copy, while 0.999 gives 99.9, passes and is later rounded to
            // 1.
            if (a > 0.5f && a < 99.5f) {
                Legacy_Set_Symmetry_Error("No copy was possible for SpgN to Spg ");
                return;
            }
        }
    }

    dest.numspg = source.numspg;
    dest.spg_symb = source.spg_symb;
    dest.hall = source.hall;
    dest.generalized_hall = source.generalized_hall;
    dest.crystalsys = source.crystalsys;
    dest.laue = source.laue;
    dest.pg = source.pg;
    dest.info = source.info;
    dest.setting = source.setting;
    dest.spg_lat = source.spg_lat;
    dest.lattice_symbol = source.lattice_symbol;
    dest.num_lat = source.num_lat;

    if (source.lat_tr.Allocated()) {
        // The target has num_lat columns whatever the source holds; only columns and rows present
        // in both are copied.
        const int32_t cols = source.num_lat > 0 ? source.num_lat : 0;
        dest.lat_tr.Allocate(3, cols);
        const int32_t ncopy = source.lat_tr.Cols() < cols ? source.lat_tr.Cols() : cols;
        const int32_t nrows = source.lat_tr.Rows() < 3 ? source.lat_tr.Rows() : 3;
        for (int32_t j = 1; j <= ncopy; ++j)
            for (int32_t i = 1; i <= nrows; ++i) dest.lat_tr(i, j) = source.lat_tr(i, j);
    }

    dest.bravais = source.bravais;
    dest.centre = source.centre;
    dest.centred = source.centred;
    dest.centre_coord = source.centre_coord;
    dest.numops = source.numops;
    dest.multip = source.multip;
    dest.num_gen = source.num_gen;

    const int32_t m = source.multip > 0 ? source.multip : 0;
    if (source.symb_op.Allocated()) {
        dest.symb_op.Allocate(m);
        const int32_t ncopy = source.symb_op.Size() < m ? source.symb_op.Size() : m;
        for (int32_t k = 1; k <= ncopy; ++k) dest.symb_op(k) = source.symb_op(k);
    }
    // Allocated for the full multiplicity even when the source holds fewer operators; entries past
    // nops keep their initial values.
    dest.symop.Allocate(m);
    for (int32_t k = 1; k <= nops; ++k) {
        // Rotations become integers here, while translations are taken over unchanged.
        for (std::size_t e = 0; e < 9; ++e) dest.symop(k).rot.e[e] = Round_Element(source.symop(k).rot.e[e]);
        dest.symop(k).tr = source.symop(k).tr;
    }
}

}  // namespace vtlo_legacy
