// VTLO_GSPACEGROUPS: symmetry operators and group records, their basic
// operations, and operator and setting symbols in both directions.
//
// The header is divided into sections; routines of later modules (groups
// from generators, identification, settings) go into sections of their own
// below the marked end of these.
//
// Texts of the records: a "text" field (absent until first assigned) is a
// std::string holding exactly what was assigned; the empty string stands for
// an absent text, and the reset values are the blank texts of the lengths
// given with each field ("       " for most), so the two are told apart. The
// one-character fields spg_lat and shu_lat are held without padding (empty is
// blank). Operator symbols (symb_op) are held whole, never cut; a file that
// writes them in a fixed width of 80 characters pads them to it and writes a
// longer one whole.
//
// Arrays: an absent array is an empty one.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_arrays.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

// ===========================================================================
// Records
// ===========================================================================

// Array of three extents, 1-based (i, j, k), the first index running fastest
// (as the per-operator blocks of a superspace group are laid out).
template <class T>
struct Rank3_Array {
    int n1 = 0, n2 = 0, n3 = 0;
    std::vector<T> a;

    void resize(int e1, int e2, int e3, T value = T{}) {
        n1 = std::max(e1, 0);
        n2 = std::max(e2, 0);
        n3 = std::max(e3, 0);
        a.assign(static_cast<std::size_t>(n1) * n2 * n3, value);
    }
    bool empty() const { return a.empty(); }
    T& operator()(int i, int j, int k) {
        return a[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(n1) * ((j - 1) + static_cast<std::size_t>(n2) * (k - 1))];
    }
    const T& operator()(int i, int j, int k) const {
        return a[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(n1) * ((j - 1) + static_cast<std::size_t>(n2) * (k - 1))];
    }
};

// One symmetry operator: augmented d x d matrix (rotation in rows and columns
// 1..d-1, translation in column d, last row (0, ..., 0, 1)) and its
// time-reversal sign.
struct SYMM_OPER_TYPE {
    int32_t time_inv = 1;  // +1, or -1 for an operator combined with time reversal
    int32_t dt = 1;        // determinant of the rotation part
    Rational_Matrix mat;   // absent: 0 x 0
};

// Base group. Records are created with their concrete kind (GROUP_TYPE,
// SPG_TYPE or SUPERSPACEGROUP_TYPE) and handled through a reference to the
// base; Is_SPG and Is_Superspace ask for the kind along the parent chain.
// Copies are deep.
struct GROUP_TYPE {
    GROUP_TYPE() = default;
    GROUP_TYPE(const GROUP_TYPE&) = default;
    GROUP_TYPE(GROUP_TYPE&&) = default;
    GROUP_TYPE& operator=(const GROUP_TYPE&) = default;
    GROUP_TYPE& operator=(GROUP_TYPE&&) = default;
    virtual ~GROUP_TYPE() = default;

    int32_t multip = 0;                 // number of operators
    int32_t d = 0;                      // dimension of the augmented matrices
    std::vector<int32_t> inv;           // index of each operator's inverse, 0 if none
    std::vector<SYMM_OPER_TYPE> op;     // the operators; the first is the identity
    std::vector<std::string> symb_op;   // symbol of each operator, whole
};

// Space group or magnetic (Shubnikov) group.
struct SPG_TYPE : GROUP_TYPE {
    bool magnetic = true;
    bool standard_setting = true;
    int32_t numspg = 0;
    int32_t numshu = 0;
    int32_t numops = 0;
    int32_t centred = 0;
    int32_t anticentred = 0;
    int32_t mag_type = 0;
    int32_t num_lat = 0;
    int32_t num_alat = 0;
    int32_t parent_num = 0;
    int32_t bravais_num = 0;
    std::string spg_lat;                    // one character, "" blank
    std::array<std::string, 2> shu_lat{};   // one character each
    std::string init_label;
    std::string parent_spg;
    std::string tfrom_parent;
    std::string centre;
    std::string spg_symb;
    std::string bns_num;
    std::string og_num;
    std::string bns_symb;
    std::string og_symb;
    std::string hall;
    std::string uni;
    std::string uni_num;
    std::string crystalsys;
    std::string pg;
    std::string mag_pg;
    std::string laue;
    std::string setting;
    std::string mat2std;
    std::string mat2std_shu;
    std::string mat_from_std;   // from the standard setting to the group's setting
    std::string generators_list;
    std::vector<RATIONAL> centre_coord;       // d-1
    std::vector<RATIONAL> anticentre_coord;   // d-1
    Rational_Matrix lat_tr;                   // (d-1) x num_lat, one translation per column
    Rational_Matrix alat_tr;                  // (d-1) x num_alat
};

// Superspace group.
struct SUPERSPACEGROUP_TYPE : SPG_TYPE {
    int32_t nk = 0;
    int32_t nq = 0;
    std::string ssg_symb;
    std::string ssg_bravais;
    std::string ssg_nlabel;
    Matrix<float> kv;             // 3 x nk
    Matrix<float> kv_std;         // 3 x nk
    std::vector<float> sintlim;   // nk
    std::vector<int32_t> nharm;   // nk
    Matrix<int32_t> q_coeff;      // nk x nq
    Rank3_Array<int32_t> rot;     // 3 x 3 x multip
    Rank3_Array<int32_t> m;       // nk x 3 x multip
    Rank3_Array<int32_t> ep;      // nk x nk x multip
    Matrix<float> t;              // 3 x multip
    Matrix<float> ti;             // nk x multip
};

// Propagation-vector information of the reflection lists.
struct KVECT_INFO_TYPE {
    int32_t nk = 0;
    Matrix<float> kv;             // 3 x nk
    Matrix<float> kv_std;         // 3 x nk
    std::vector<float> sintlim;   // nk
    std::vector<int32_t> nharm;   // nk
    int32_t nq = 0;
    Matrix<int32_t> q_coeff;      // nk x nq
};

// Kind tests along the parent chain SUPERSPACEGROUP_TYPE -> SPG_TYPE -> GROUP_TYPE.
inline SPG_TYPE* Is_SPG(GROUP_TYPE& g) { return dynamic_cast<SPG_TYPE*>(&g); }
inline const SPG_TYPE* Is_SPG(const GROUP_TYPE& g) { return dynamic_cast<const SPG_TYPE*>(&g); }
inline SUPERSPACEGROUP_TYPE* Is_Superspace(GROUP_TYPE& g) { return dynamic_cast<SUPERSPACEGROUP_TYPE*>(&g); }
inline const SUPERSPACEGROUP_TYPE* Is_Superspace(const GROUP_TYPE& g) {
    return dynamic_cast<const SUPERSPACEGROUP_TYPE*>(&g);
}
// The concrete kind in lower case: "group_type", "spg_type" or "superspacegroup_type".
std::string Group_Kind_Name(const GROUP_TYPE& g);

// ===========================================================================
// Module state
// ===========================================================================

// Identity of the dimension of the last operator initialised (absent at
// start). Read by the identification routines that need it; the operator
// predicates below do not use it.
extern Rational_Matrix Module_Identity;
// Size of the operator work array of the group builders and limit of closure.
extern int32_t Max_Order;

// ===========================================================================
// Operators and groups
// ===========================================================================

// multip = d = 0; for space groups the After-reset values (texts become blank
// texts of their lengths; magnetic kept); for superspace groups also nk, nq
// and their symbols. No array is released or cleared.
void Init_SpaceGroup(GROUP_TYPE& grp);
// op with max(multip, 0) identity operators of dimension d, symb_op (blank),
// inv (zeros), centre_coord and anticentre_coord (max(d-1, 0) zeros); d and
// multip set. Nothing else changes.
void Allocate_Operators(int32_t d, int32_t multip, SPG_TYPE& grp);
// op becomes the d x d identity operator (time_inv 1, dt 1).
void Init_Symm_Oper(int32_t d, SYMM_OPER_TYPE& op);
// n identity operators of dimension d.
void Allocate_Symm_Opers(int32_t d, int32_t n, std::vector<SYMM_OPER_TYPE>& ops);
// Module_Identity becomes the d x d identity (0 x 0 for d <= 0).
void Set_Identity_Matrix(int32_t d);
// Max_Order = max_order when given; then Set_Epsilon(epsilon), or
// Set_Epsilon(1.0E-3) when epsilon is absent: a call without arguments
// changes the library tolerance from its initial 1.0E-5 to 1.0E-3 (kept so,
// as the module has always done; nothing in the library calls it).
void Set_Group_Limits(std::optional<int32_t> max_order = std::nullopt, std::optional<float> epsilon = std::nullopt);

// a b (b applied first), translations brought into [0, 1); time_inv and dt
// multiplied.
SYMM_OPER_TYPE Multiply_Symm_Oper(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b);
// Same time_inv and equal matrices (values, not fields); dt not compared.
bool Equal_Symm_Oper(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b);
// Same multip and every operator 2..multip of g1 found among 2..multip of g2.
bool Equal_Group(const GROUP_TYPE& g1, const GROUP_TYPE& g2);
// Rotation part the identity (Is_Lattice_Centring_Op) or its negative
// (Is_Inversion_Centre_Op), compared with an identity of the operator's own
// dimension, and time_inv +1. No shared state is read.
bool Is_Lattice_Centring_Op(const SYMM_OPER_TYPE& op);
bool Is_Inversion_Centre_Op(const SYMM_OPER_TYPE& op);
// v integral, or t - v integral for a translation t (a column of ltr, its
// first size(v) components; components a column lacks count as 0).
bool In_Centred_Lattice(Vec_View<const float> v, Mat_View<const RATIONAL> ltr);
bool In_Centred_Lattice_Rational(Vec_View<const RATIONAL> v, Mat_View<const RATIONAL> ltr);
// The same with the first num_lat columns of grp's lat_tr (none without grp);
// with plain only the integrality of v.
bool In_Group_Lattice(Vec_View<const float> v, const SPG_TYPE* grp = nullptr, bool plain = false);
// inv(u) = index of the inverse of ops(u) (0 if not in the list); inv(1) = 1.
void Get_Inverse_Table(std::vector<int32_t>& inv, std::span<const SYMM_OPER_TYPE> ops);
// n x n table: (i, j) the first k with ops(i) ops(j) = ops(k), 0 if none; row
// and column 1 are 1..n.
void Get_Multiplication_Table(std::span<const SYMM_OPER_TYPE> ops, Matrix<int32_t>& table);

// ===========================================================================
// Operator and setting symbols: writing
// ===========================================================================

// Symbol of an augmented matrix (2 to 11 rows; others give ""), in the
// notation "xyz" (x y z t u v w p q r; also any unknown code), "x1x2x3"
// (x1..x10) or "abc" (a..j, the setting form "...;origin"). A time-reversal
// value adds ",+1" or ",-1" except in "abc".
std::string Get_Symb_From_Mat(Mat_View<const RATIONAL> mat, std::string_view code = "xyz",
                              std::optional<int32_t> time_inv = std::nullopt);
// Get_Symb_From_Mat of op.mat with the code and op.time_inv.
std::string Get_Symb_From_Op(const SYMM_OPER_TYPE& op, std::string_view code = "xyz");
// 3 x 3 integer or real rotation with a real translation as x,y,z text.
std::string Get_Symb_From_Mat_Tr_I(Mat_View<const int32_t> mat, Vec_View<const float> tr);
std::string Get_Symb_From_Mat_Tr_R(Mat_View<const float> mat, Vec_View<const float> tr);
// Setting symbols "(0,0,0; a,b,c)", or with the switch "(a,b,c; 0,0,0)".
std::string Get_Setting_Symb_I(Mat_View<const int32_t> mat, Vec_View<const float> origin, bool origin_last = false);
std::string Get_Setting_Symb_R(Mat_View<const float> mat, Vec_View<const float> origin, bool origin_last = false);

// ===========================================================================
// Operator and setting symbols: parsing
// ===========================================================================

// Parses an operator ("x,y,z", "-y,x,z+1/4,-1", "x1,x2,-x3,x1+x4+1/2") or a
// setting ("a-b,a+b,c;1/2,0,0") into the d x d matrix mat (d = its number of
// rows, 2 to 11). Every number is read whole: digits across a blank ("1 2"),
// digits after an axis name ("2x1") and, in a setting, a term of a basis
// vector without an axis name ("c+1/2": the origin follows the ";") or a
// basis vector ending in a sign ("c+") are refused, naming why ("Error in the symbol of the operator (digits across
// a blank): ..."). Clears Lib_Error first; a failure sets flag, ierr 1 and
// the message, and prints the matrix of a singular operator.
void Get_Mat_From_Symb(std::string_view symb, Mat_View<RATIONAL> mat, int32_t* time_inv = nullptr);
// d an operator text needs: 0 without a comma, else commas + 1 when the last
// component reads as an integer (time reversal), commas + 2 otherwise.
int32_t Get_Dimension_From_Symb(std::string_view symb);
// The operator of a text (mat d x d, time_inv, dt); a failure is left in
// Lib_Error and the operator returned as parsed.
SYMM_OPER_TYPE Get_Op_From_Symb(std::string_view symb);
// Inverse of a setting in "abc" notation; the input unchanged when it does
// not parse (the error in Lib_Error).
std::string Inverse_Setting_Symbol(std::string_view setting, int32_t d);

// ===========================================================================
// End of the operator and symbol sections; later sections follow.
// ===========================================================================

// ===========================================================================
// Groups from generators
// ===========================================================================
// Generator symbols are held whole (never cut at a field length) and
// without trailing blanks; symbols that differ only in trailing blanks are the
// same symbol. Every table of these routines is local to the call and sized
// to the group, so only Lib_Error and Max_Order are shared.

// The accepted generators of gen_list, in input order: blank entries, repeated
// symbols, the identity (without time reversal) and symbols denoting an
// operator already accepted are dropped. All symbols must have the dimension
// of the first accepted one, at least 4. Clears Lib_Error first; on an error
// (dimension messages or a symbol that does not read) gen stays empty.
void Check_Gener(std::span<const std::string> gen_list, std::vector<std::string>& gen);

// Closes op(1..num_given) (the identity first, then the generators; all d x d)
// under multiplication. On return op(1..multip) hold the group: the identity,
// the generators in their order, then every new product in the order it was
// first met (passes in turn, within a pass by first factor, then by second
// factor), each with its determinant dt. capacity is the largest number of
// operators (0: the number of entries of op); op grows up to it as the closure
// needs, entries after multip are left as they were. A closure reaching the
// capacity ends with "Get_OPS_from_Generators@SPACEG: Max_Order (" N ")
// reached! ..." and multip = N. With table, the multip x multip table of
// products (table(i, j) the index of op(i) op(j)). Clears Lib_Error first.
void Get_OPS_from_Generators(int32_t num_given, std::vector<SYMM_OPER_TYPE>& op, int32_t& multip,
                             Matrix<int32_t>* table = nullptr, int32_t capacity = 0);

// Stable sort of op(1..nsort) by descending time_inv (key "tim") or dt (any
// other key, "det"); perm(k) receives the former position of the operator now
// at k.
void Sort_Oper(int32_t nsort, std::span<SYMM_OPER_TYPE> op, std::string_view key,
               std::vector<int32_t>* perm = nullptr);

// Puts a closed group op(1..multip) into the standard order (the reduced set,
// its images under the inversion centre, under each centring translation in
// lat_tr order, and for grey groups the time-reversed copies of all these)
// and classifies it. centre_coord and anticentre_coord get d-1 components,
// zero when there is no centre (anti-centre); lat_tr and alat_tr are made
// (d-1) x multip, their first num_lat (num_alat) columns holding the
// translations. An operator list that is not a group may end with
// "Reorder_Operators@SPACEG: Warning in Multip=" (ierr 1). Clears Lib_Error
// first.
void Reorder_Operators(int32_t multip, std::span<SYMM_OPER_TYPE> op, int32_t& centred,
                       std::vector<RATIONAL>& centre_coord, int32_t& anticentred,
                       std::vector<RATIONAL>& anticentre_coord, int32_t& numops, int32_t& num_lat,
                       int32_t& num_alat, Rational_Matrix& lat_tr, Rational_Matrix& alat_tr, int32_t& mag_type);

// Group record from a list of generator symbols (used unchanged; d from the
// first non-blank symbol). notation: symbol notation of symb_op when not
// "xyz"; build_inv: fill inv (otherwise inv is left empty). lat_tr and
// alat_tr hold exactly num_lat and num_alat columns. magnetic is not touched.
// Failure: Lib_Error set, multip and d 0.
void Set_Group_From_Generators(std::span<const std::string> generators, SPG_TYPE& grp,
                               std::optional<std::string_view> notation = std::nullopt,
                               std::optional<bool> build_inv = std::nullopt);
// The same from one text of generators separated by ";" (Split_Generators);
// magnetic becomes false when no generator carries a time-reversal item.
void Set_Group_From_Gen_String(std::string_view gen_text, SPG_TYPE& grp,
                               std::optional<std::string_view> notation = std::nullopt,
                               std::optional<bool> build_inv = std::nullopt);

// The checked generators of a text: "g1;g2;..." or parenthesised items
// "(g1)' (g2);(g3)" (a prime for time reversal). When any item carries a
// time-reversal item, the others get ",+1". d is the dimension of the first
// non-blank item. A failure (a text without any generator, a report of the
// word splitter such as "Non balanced quotes!", or an error of Check_Gener)
// leaves gen empty and ngen 0, with the message in Lib_Error.
void Split_Generators(std::string_view gen_text, int32_t& d, std::vector<std::string>& gen, int32_t& ngen,
                      bool* time_given = nullptr);

// Rewrites a text of parenthesised generators "(x,y,z)';(-x,-y,z)" into
// "x,y,z,-1;-x,-y,z,+1", whole. Does not clear Lib_Error; a report of the
// word splitter ("Non balanced quotes!") is left in it for the caller.
void Get_Generators_From_String(std::string& gen_text);

// ===========================================================================
// End of the groups-from-generators section.
// ===========================================================================

// ===========================================================================
// Space-group identification: rotations, point groups, lattice types, Hall
// symbols and standard symbols
// ===========================================================================
// Rotation parts are the 3 x 3 blocks of the augmented matrices. The
// rotation-order code of a rotation part is its signed order: 1, 2, 3, 4, 6
// for proper rotations, -1, -2, -3, -4, -6 for improper ones, 0 when it is
// not a crystallographic rotation. Messages are set with ierr 1 (flag left
// alone); each routine says whether it clears Lib_Error on entry.

// The smallest integer vector along v, in place: denominators cleared, then
// common factors 2 to 97 removed; signs kept. A zero or empty vector is left
// as it is. Lib_Error untouched.
void Smallest_Integer_Vector(Vec_View<RATIONAL> v);
// The two basis vectors perpendicular to the axis of W chosen among the four
// columns of perp (Get_Vecperp_To_Rotaxis): for a two-fold the pair of the
// smallest |det[Vi|Vj|axis]|, for orders 3, 4, 6 the Vk of the smallest
// |det[Vk|W'Vk|axis]| with second = W'Vk (earliest on ties). Other orders:
// first and second untouched, no error. Clears Lib_Error; det W not +-1:
// "Get_Pseudo_Standard_Base@SPACEG: Determinant is not +-1".
void Get_Pseudo_Standard_Base(Mat_View<const RATIONAL> w, Mat_View<const RATIONAL> perp,
                              Vec_View<const RATIONAL> axis, Vec_View<RATIONAL> first,
                              Vec_View<RATIONAL> second);

// Rotation-order code of W (nearest integers of det and trace). Clears Lib_Error.
int32_t Get_Rotation_Order(Mat_View<const RATIONAL> w);
// The operators among op(1..n) of order code +-order (order 1, 2, 3, 4 or 6;
// any other order selects nothing): count and table (made n x 2; row r the
// position and determinant of the r-th selected operator, other rows 0).
// Clears Lib_Error; a non-integral determinant or trace stops the scan with
// "Get_Rotations@SPACEG: Determinant is not an integer." or "...Trace...".
void Get_Rotations(int32_t n, std::span<const SYMM_OPER_TYPE> op, int32_t order, int32_t& count,
                   Matrix<int32_t>& table);
// Axis of the proper part of W: integral, common factors removed, last
// non-zero component positive; (0,0,0) on an error (det not +-1, rank of
// W' - I not 2). Does not clear Lib_Error.
std::array<RATIONAL, 3> Get_Rotation_Axis(Mat_View<const RATIONAL> w);
// Four integral lattice vectors (columns of a 3 x 4 matrix) in the plane the
// proper part of W leaves invariant; zeros on an error. Clears Lib_Error.
Rational_Matrix Get_Vecperp_To_Rotaxis(Mat_View<const RATIONAL> w);
// True when the proper part of W turns positively about u. No error.
bool Is_Positive_Rotation_Sense(Mat_View<const RATIONAL> w, Vec_View<const RATIONAL> u);
// Exchanges the first two columns of B when det B < 0.
void Set_Right_Handed_Basis(Mat_View<RATIONAL> b);

// Point group ("1" ... "m-3m", one symbol per pair of settings: "-4m2",
// "-6m2", "32", "3m", "-3m"), Laue class and crystal system (12 characters,
// blank-padded) of a built group, from the rotation parts only.
void Identify_Crystallographic_PG(SPG_TYPE& g);
void Identify_Laue_Class(SPG_TYPE& g);
void Identify_Crystal_System(SPG_TYPE& g);

// Laue class and point group of op(1..n) (the point operations once each,
// one of each pair W, -W for a centrosymmetric group) from the counts of
// each rotation-order code. The outputs are held without blank padding
// (empty when not determined). Errors: "Get_Laue_PG@GSPACEGROUPS: The
// symmetry operators is zero!" (n = 0), "Get_Laue_PG@GSPACEGROUPS: Problems
// in Rotation order calculation!".
void Get_Laue_PG(std::span<const SYMM_OPER_TYPE> ops, int32_t n, bool centro, std::string& laue_out,
                 std::string& pg_out);
// Row of a symbol in the Laue-class table (1..14, aliases give their row; 0
// when absent) and in the point-group table (1..39); the symbol is
// left-adjusted and compared over five characters, padded with blanks.
int32_t Laue_Class_Index(std::string_view symbol);
int32_t Point_Group_Index(std::string_view symbol);
// Row i as stored, five characters (rows 1..16 and 1..42), else two blanks.
std::string Laue_Class_Symbol(int32_t i);
std::string Point_Group_Symbol(int32_t i);

// Lattice letter ("P", "A", "B", "C", "I", "F", "R", "S" for the reverse
// rhombohedral set (1/3,2/3,1/3),(2/3,1/3,2/3), "H", "X" for an unknown
// centring) of the first n columns of tr.
std::string Get_Lattice_Type_From_Centring(int32_t n, Mat_View<const RATIONAL> tr);
// Lattice letter of the standard cell reached by the transformation M.
// Clears Lib_Error; progress lines when Debug_Print. Error: "Get_Lattice_Type_
// From_Mat@SPACEG: Inverse of the determinant is not integer" (result " ").
std::string Get_Lattice_Type_From_Mat(Mat_View<const RATIONAL> m);
// Lattice letter of the pure lattice translations among the first n
// generator symbols (" " when n < 1, "P" when there are none).
std::string Get_Lattice_Type_From_Generators(int32_t n, std::span<const std::string> gen);
// shu_lat of g: the centring letter and the anti-translation letter ("" when
// the group has none; "Z" with an error when it is not identified).
void Get_Magnetic_Lattice_Type(SPG_TYPE& g);

// Operator tests: anti-translation (identity rotation, time_inv -1, non-null
// translation), time reversal 1' and anti-centre -1' (null translation).
bool Is_Anti_Lattice_Op(const SYMM_OPER_TYPE& op);
bool Is_Time_Reversal_Op(const SYMM_OPER_TYPE& op);
bool Is_Anti_Centre_Op(const SYMM_OPER_TYPE& op);
// 1 when the first operator with time_inv -1 and null translation is 1',
// -1 when it is -1', 0 when no such operator is 1' or -1'.
int32_t Find_Time_Reversal_Element(const GROUP_TYPE& g);

// Generators of a Hall or magnetic Hall symbol, read whole: operator words,
// then the inversion, the anti-translation and the centring vectors, each
// written by Get_Symb_From_Op ("-x,-y,z,+1"). fractional_shift: the numbers of
// an origin shift "(x y z)" are fractions, otherwise twelfths (whole
// numbers). Errors: messages "Get_Generators_from_Hall@GSPACEGROUPS: ..."
// (at most five operator words; more are refused with the format message).
// Every part is read whole or refused: the lattice symbol is followed by a
// blank ("P212121" is refused), an operator word is [-]order, a prime
// anywhere after the order, an axis symbol, then translation letters and at
// most one screw digit smaller than the order ("P 212121", "2ybcq", "22"
// are refused), an anti-translation suffix after "1'" is one of the
// tabulated combinations and ends the symbol. Does not clear Lib_Error.
void Get_Generators_from_Hall(std::string_view symbol, std::vector<std::string>& gen, int32_t& ngen,
                              std::optional<bool> fractional_shift = std::nullopt);

// Hermann-Mauguin symbol of the standard setting of space group n, 12
// characters as the settings table writes it (origin choice 2 where there
// are two); one blank outside 1..230.
std::string Get_HM_Standard(int32_t n);

// ===========================================================================
// End of the identification section.
// ===========================================================================

// ===========================================================================
// Geometric symbols of operations and Hall symbols of groups
// ===========================================================================
// An operation here is an integer rotation part W (3 x 3) and a single
// precision translation t: the image of x is W x + t. Geometric symbols
// follow the notation of the geometric descriptions of symmetry operations
// ("4+ (0,0,1/4) 0,0,z", "n (1/2,1/2,0) x,y,0", "-4+ 0,0,z; 0,0,0"): kind and
// order, sense, screw or glide vector in parentheses, then the location (the
// point, line or plane the operation without its screw or glide part leaves
// fixed) as a coordinate triplet. All arithmetic is single precision with the
// tolerance 0.0002.
//
// Hall symbols are written in the dialect Get_Generators_from_Hall reads: "^"
// for the two-fold axes along a-b (and the like) and "'" for time reversal;
// the lattice letters are Hall's (S the set (1/3,1/3,2/3),(2/3,2/3,1/3), T
// the set (1/3,2/3,1/3),(2/3,1/3,2/3)); origin shifts are in twelfths.

// Rotation-order code of an integer rotation part, by its trace and
// determinant (the same table as the rational form above). Lib_Error is left
// alone.
int32_t Get_Rotation_Order(Mat_View<const int32_t> w);

// The rotation parts of the general positions (1) to (24) of P m -3 m and,
// in hexagonal axes, (1) to (12) of P 6/m m m, in that order (rows of W).
extern const std::array<std::array<std::array<int32_t, 3>, 3>, 36> Cubic_Hexagonal_Rotations;

// +i when W equals Cubic_Hexagonal_Rotations entry i, -i when it equals minus
// entry i (the range first..last searched with +1, then with -1; indices are
// taken within 1..36). Clears Lib_Error; no match (or last < first): 0 and
// " Try to re-write your S.O. using a rotational part identical to a S.O. of
// the space group ..." naming P m -3 m (range 1..24), P 6/m m m (25..36) or
// both (any other range).
int32_t Check_Rotation_Part(Mat_View<const int32_t> w, int32_t first, int32_t last);

// Text of a solved location (the form of RESOLV_SIST_3x3: component i is
// base(i) + coef(i) * v(free(i)), or base(i) when free(i) is 0), such as
// "x,-x+1/2,0", "y,2y,0" (coefficients with a half are doubled) or
// "1/4,1/4,1/4"; left-adjusted in a text of len characters (cut or
// blank-padded). No error.
std::string Get_Location_String(Vec_View<const float> base, Vec_View<const float> coef,
                                Vec_View<const int32_t> free, std::size_t len = 80);

// Geometric symbol of the operation (W, t), at most 80 characters, without
// trailing blanks: "1", "t (1/2,1/2,0)", "-1 1/4,0,1/4", "2 (0,1/2,0) 0,y,1/4",
// "4+ 0,0,z", "m x,y,1/4", "c x,0,z", "d (1/4,1/4,0) x,y,0", "-3+ x,x,x; 0,0,0".
// A rotation part of order code 0 gives "". Clears Lib_Error first; an
// inconsistent location system leaves the solver's error in Lib_Error and the
// symbol is still written.
std::string Get_Symmetry_Symbol(Mat_View<const int32_t> w, Vec_View<const float> t);

// Symmetry codes "_N.klm": operator N, lattice translation (k-5, l-5, m-5).
// Reading: N 1 and translation (0,0,0) to start; the first 20 characters of
// the left-adjusted text; N from between the first "_" (or the start) and the
// first "." (or the end), the translation digits after that "."; whatever
// stands before "_" is ignored ("C1_2.655": 2, (1,0,0); "4.456": 4,
// (-1,0,1)). A field that does not read as an integer keeps its start value;
// no error is reported.
void Read_Symmetry_Code(std::string_view code, int32_t& n, Vec_View<float> tr);
// Writing: " " for N <= 0 and for operator 1 without translation, "_N"
// without translation, else "_N.klm" (translations rounded to integers, halves
// away from zero); "***" for an N above 999 and "*" for a digit outside 0..9.
std::string Write_Symmetry_Code(int32_t n, Vec_View<const float> tr);

// Operator words of a Hall symbol for the group (principal, second, third and
// fourth generator, each present when chosen), separated by two blanks, a
// word of a positive one-digit order with a blank of its own in front:
// " 4   2   3  -1n". Every operator is classified by order and axis (the first
// one met per pair kept), its translation spelled in Hall's letters in
// twelfths; shift (twelfths) conjugates the operators first. " 0" for a group
// with no operator to write. Errors of the axis search are cleared; nothing
// else is reported.
std::string Get_Hall_Generators(const SPG_TYPE& grp, std::optional<std::array<int32_t, 3>> shift = std::nullopt);

// Hall or magnetic Hall symbol of the group of the generators gen(1..count)
// (operator symbols, "x+1/2,y,z,-1" for time reversal); shift: an origin
// shift in twelfths, used for the operator words of trigonal and hexagonal
// groups and appended in parentheses to every symbol. The symbol is read back
// (Get_Generators_from_Hall, Set_Group_From_Generators) and returned only when
// it gives the group of gen; otherwise the result is two blanks and
// Lib_Error holds "Get_Hall_from_SpG@GSPACEGROUPS: The Hall symbol found does
// not generate the group: " and the symbol. A generator that no legal Hall
// symbol can hold (a three-fold or six-fold screw not along c, when no shift
// is given) prints two warning lines and its symbol is returned unchecked.
// Other failures (two blanks, ierr 1): "...: Number of generators is zero!",
// "...: Number of generators larger than the list given", the builder's or
// classifier's message, "...: Impossible to determine the Lattice symbol!",
// "...: Not operators for <system> spacegroup!". Success leaves Lib_Error
// clear.
std::string Get_Hall_from_SpG(int32_t count, std::span<const std::string> gen,
                              std::optional<std::array<int32_t, 3>> shift = std::nullopt);

// ===========================================================================
// End of the geometric and Hall symbols section.
// ===========================================================================

// ===========================================================================
// Identification: standard setting and magnetic groups
// ===========================================================================

// Common change of origin for n pairs of operators (4 x 4 augmented
// matrices): group operators g(i) and tabulated partners x(i), both taken in
// the setting P (3 x 3). found is true exactly when a point p exists with
// (W_i - I) p = T_i - G_i modulo the lattice of the setting for every pair
// (W_i, T_i of the partner, G_i the translation of the group's operator, all
// in the setting); the shift returned is P p, one particular solution (free
// components 0, not reduced). Without a shift, for a singular P or for
// operators that are not 4 x 4, found is false and shift is left unchanged.
// Lib_Error is neither cleared nor set.
void Get_Origin_Shift(int32_t n, std::span<const SYMM_OPER_TYPE> g, std::span<const SYMM_OPER_TYPE> x,
                      Mat_View<const RATIONAL> p, std::array<RATIONAL, 3>& shift, bool& found);

// Primitive basis (P,0): columns chosen among the centring translations
// (each shifted by lattice vectors, the shortest of collinear ones kept,
// sorted by squared length) and a, b, c, the first triple in lexicographic
// order with |1/det P| = num_lat + 1 (+ num_alat with the switch) that makes
// every rotation part integral; det P > 0. The anti-translations join the
// centring translations when the switch is present (its value is not read).
// Clears Lib_Error; no triple: "Get_P_Matrix@SPACEG: A primitive basis
// cannot be found" and the identity. Progress lines with Debug_Print.
Rational_Matrix Get_P_Matrix(const SPG_TYPE& g, std::optional<bool> anti_translations = std::nullopt);

// Generators of a group by Laue class (trailing blanks of laue_class
// ignored): slot 1 the operator of the class's main axis (order, axis and
// positive sense), slot 2 the secondary two-fold (three-fold for cubic
// classes), and the inversion in slot ngen when the group has one. A slot
// no search fills holds the zero 4 x 4 matrix (time_inv +1), which equals no
// operator; the count follows the class ("mmm" always counts two). Clears
// Lib_Error; a class not listed: "Get_Generators@SPACEG: Unknown Laue class"
// and ngen 0.
void Get_Generators(std::string_view laue_class, int32_t n_ops, std::span<const SYMM_OPER_TYPE> ops,
                    std::array<SYMM_OPER_TYPE, 3>& gen, int32_t& ngen);

// Correction (Mc,0) from the quasi-standard basis M' to the standard
// setting for the Laue class (trailing blanks ignored): 2/m b <- c; tetragonal
// C -> P and F -> I; trigonal S -> R; -3m classes and 6/mmm H -> P (the
// lattice letter of M' from Get_Lattice_Type_From_Mat, whose error returns
// at once and stays set); the identity otherwise. Progress lines with
// Debug_Print.
Rational_Matrix Get_Mc_Matrix(std::string_view laue, Mat_View<const RATIONAL> mp);
// Alternative settings of a Laue class, the identity first: 6 for "2/m" and
// "mmm", 2 for the trigonal classes, else 1. The list is enlarged when it
// holds fewer; slots beyond the count are not touched.
void Get_Setting_Matrices(std::string_view laue, std::vector<Rational_Matrix>& list, int32_t& count);
// Inverses of I, T, T T, U, U T, U T T for "2/m" and "mmm", of I and a
// quarter turn about c for "m-3", of I otherwise.
void Get_Inverse_Setting_Matrices(std::string_view laue, std::vector<Rational_Matrix>& list, int32_t& count);
// W + W^2 + ... + W^|n|, n the rotation order (W itself for |n| < 2).
// Clears Lib_Error.
Rational_Matrix Get_Rotation_Power_Sum(Mat_View<const RATIONAL> w);

// Quasi-standard basis (M',0): from the primitive basis P of the group to a
// basis along the symmetry axes of its Laue class (trailing blanks of laue
// ignored): the identity for "-1"; one axis (order 2, 4, or 3 for "-3",
// "-3 R", "6/m") completed by the lattice vectors perpendicular to it; the
// main axis and a non-collinear two-fold for "4/mmm" and the -3m family
// (b the main rotation of a); the first three non-collinear two-fold axes
// for "mmm" (columns left as they were when fewer); the four three-fold axes
// for the cubic classes. The result is written into mp (3 x 3) only by these
// methods, then made right-handed; another class leaves mp's content.
// Does not clear Lib_Error; errors of the rotation routines end the call,
// and its own are "Get_Mp_Matrix@SPACEG: No rotation of order N in the
// group" (no operator of the searched order), "...: Unable to find a second
// rotation axis linearly independent from the first" and "...: Unable to
// build a standard setting for the cubic crystal system..." (also when the
// three-fold axes are not four distinct directions). Progress lines with
// Debug_Print.
void Get_Mp_Matrix(const SPG_TYPE& g, Mat_View<const RATIONAL> p, Mat_View<RATIONAL> mp);

// The magnetic space group, among the 1651 of the magnetic database, that
// the group g (dimension 4, Laue class and point group known) is, tried in
// the alternative settings of its Laue class from the transformation P M to
// the standard setting (P the primitive basis, M = M' Mc). Loads the
// database when it is not loaded. On a match writes numshu, bns_num,
// bns_symb, og_num, og_symb (table widths kept), mat2std_shu (the setting
// "abc" text to the standard magnetic setting), mat_from_std (its inverse),
// uni and the row of the 1651-group table at the start of uni_num, and
// leaves Lib_Error clear. Failures leave g unchanged with the message in
// Lib_Error: "Match_Shubnikov_Group@SPACEG: Group dimension different from
// 4.", "...: Unknown Laue class", "...: A symmetry operation of the group
// cannot be matched against tabulated symmetry operations", "...: Generator
// cannot be mapped.", "...: Unable to indentify the magnetic group", or the
// reader's message. Does not clear Lib_Error on entry. Progress lines with
// Debug_Print.
void Match_Shubnikov_Group(SPG_TYPE& g, Mat_View<const RATIONAL> p, Mat_View<const RATIONAL> m);

// Identification of a built group of dimension 4: point group, Laue class,
// crystal system, the transformation to the standard setting, its lattice
// letter (spg_lat) and the magnetic space group (Match_Shubnikov_Group);
// then numspg, when it is 0, from the BNS number of the matched group. The
// magnetic database is loaded first when it is not loaded; without it no
// stage runs. Clears Lib_Error (and the rational overflow flag) on entry;
// the first stage that fails ends the stages and leaves its message. A
// failed match also prints " => " and the message. d < 4: "Identify_Group@
// SPACEG: Group dimension < 4."; d > 4: "Identify_Group@SPACEG: Superspace
// groups not implemented yet". An overflow of the exact arithmetic fails
// with the overflow message. A success leaves Lib_Error clear.
void Identify_Group(SPG_TYPE& g);
// The stages of Identify_Group without clearing Lib_Error first and without
// filling numspg; a group whose d is not 4 gets the dimension errors of
// Identify_Group and no stage runs.
void Identify_Group_Core(SPG_TYPE& g);

// ===========================================================================
// End of the standard-setting and magnetic identification section.
// ===========================================================================

// ===========================================================================
// Space-group setting
// ===========================================================================

// Magnetic point-group symbol of a BNS space-group symbol, from its
// characters alone: the lattice letter (for mag_type 4 also the underscore
// and the anti-translation letter) is dropped, a lower-case glide letter
// (a b c d e g n) becomes "m", an underscore blanks itself and the character
// after it (2_1 -> 2), blanks are removed, and mag_type 4 appends "1'".
// "P2_1'/c'" -> "2'/m'", "P_b2_1/m" (type 4) -> "2/m1'".
std::string Point_Group_Of_Symbol(std::string_view symbol, int32_t mag_type);

// Number of distinct positions of pos (d-1 components) under op(1..multip)
// of the group, positions differing by an integer vector or a centring
// translation (the first num_lat columns of lat_tr) counting once; at least 1.
// A pos with fewer than d-1 components counts the missing ones as 0.
int32_t Position_Multiplicity(Vec_View<const float> pos, const SPG_TYPE& spg);

// A group record from what a user writes. SpG is released on entry and made
// anew: SUPERSPACEGROUP_TYPE when the generators hold "t" or "x4", else
// SPG_TYPE. Str may be
//  - a space-group number 1..230 (its standard setting from the tabulated
//    generators),
//  - a Hermann-Mauguin symbol of any of the 612 settings in any case, also
//    with the e-glide letter ("A e m 2", "C c c e:1"), or written without
//    blanks ("P212121", "p21/c"; "Fd-3m:2" and "R-3c:H" for the rows
//    without suffix, "R-3c:R" for the table's "R -3 N:R"),
//  - a Hall or magnetic Hall symbol (letters in any case; the letters of a
//    magnetic anti-translation suffix after "1'" keep their case),
//  - a BNS symbol of the magnetic table, written exactly,
//  - a generator text ("x,y,z;-x,y+1/2,-z" with optional time items, or the
//    parenthesised form "(x,y,z)';(-x,-y,z)"), or "<uni> UNI" / "UNI <uni>";
//    everything from "trn_to" on is ignored,
//  - blank, when a generator list is given.
// NGen and Gen: the first NGen symbols of Gen, used when NGen >= 1 (they win
// over Str); NGen larger than Gen is an argument error. With_Inverses is
// handed to the group builders (fills inv). Three-dimensional groups are
// identified (Identify_Group; a failure prints "  WARNING: " and the message
// on standard output and is not an error) and their BNS and UNI labels and
// mag_pg completed. spg_lat is the letter the group's own centring
// translations name (P, A, B, C, I, R, F, X); only when they name none does
// the identified letter stand. magnetic: on the list path true when a
// symbol carries a time item ("-1", "1" or "+1"); on the symbol paths true
// when a generator carries time reversal (magnetic Hall and BNS symbols).
// Non-magnetic groups of the list and symbol paths lose the ",+1" and ",1"
// endings of their operator symbols; the generator-text path keeps the
// symbols as built. spg_symb of a setting other than the standard one is
// the table's symbol when the text was found as a Hermann-Mauguin symbol of
// it, else the text (Hall and BNS symbols). A text that no table knows and
// that the Hall reader does not read whole ("P2(1)2(1)2(1)", "P 21/x",
// "14 junk") is refused with "Set_SpaceGroup@GSPACEGROUPS: Neither a
// space-group symbol nor a Hall symbol: " and the text; so is, with its own
// message, a text with blanks that names one group without them and
// another as a Hall symbol ("P 2 1"), and a Hall symbol with an origin
// shift (a text with parentheses is a list of operators). Clears Lib_Error
// on entry; other failures leave the message of the failing reader or
// builder (SpG null when no build started).
void Set_SpaceGroup(std::string_view Str, std::unique_ptr<SPG_TYPE>& SpG,
                    std::optional<int32_t> NGen = std::nullopt,
                    std::optional<std::span<const std::string>> Gen = std::nullopt,
                    std::optional<bool> With_Inverses = std::nullopt);

// Rewrites an orthorhombic Hermann-Mauguin symbol written with the e-glide
// letter into the older symbol of the same setting ("A e m 2" -> "A B M 2",
// "C m c e" -> "C M C A"); an origin suffix ":1" is kept, ":2" dropped (the
// table writes choice 2 without a suffix). A symbol without "E", or one no
// rule fits, is left unchanged (not even upper-cased).
void E_Glide_To_Old_Symbol(std::string& symbol);

// ===========================================================================
// End of the space-group setting section.
// ===========================================================================

// ===========================================================================
// Group databases and setting transformations
// ===========================================================================
// Settings are written in the abc notation, "a,b,c;0,0,0" ("a,b,c,d;0,0,0,0"
// and longer for superspace groups): the new basis vectors in terms of the
// old ones, then the origin shift in old fractional coordinates. As the
// augmented matrix P (Get_Mat_From_Symb) an operator W becomes P^-1 W P, its
// translation brought into [0, 1). All arithmetic is exact.

// Lattice letter that the first n columns of tr (centring translations of a
// three-dimensional group) name: none "P"; one the A, B, C or I vector "A",
// "B", "C", "I"; two the pair (2/3,1/3,1/3), (1/3,2/3,2/3) in either order
// "R"; three holding the A, B and C vectors "F"; four or more "X". Any other
// set names no letter: "".
std::string Lattice_Letter_Of_Centrings(int32_t n, Mat_View<const RATIONAL> tr);

// Re-expresses a built group in the setting trn_symb (dimension the group's
// d), in place: operators (representatives first, then their copies by each
// new centring translation; for a grey group, mag_type 2, then the products
// of all of these with time reversal), lat_tr, alat_tr, centre and
// anti-centre with their texts, symb_op (notation "xyz" by default, cut to 6
// characters), setting (trn_symb trimmed), mat2std (the abc symbol of P^-1),
// generators_list; inv is made all zeros. For three-dimensional groups
// spg_lat follows the new centring translations where they name a letter
// (P, A, B, C, I, R, F, X). The representatives are the group's operators,
// transformed, that are no copy of an earlier one by a new centring
// translation (for a group in the builders' order its first numops x 1 or 2
// operators), so no operator of a group in another order is lost. The new
// centring translations are the closure of
// the old ones and of the columns of Pr^-1, so a transformation to a smaller
// cell (F to primitive, R hexagonal to rhombohedral) works too.
// Errors (the group is then unchanged): those of Get_Mat_From_Symb (which
// clears Lib_Error first; a singular matrix among them), "The determinant of
// the transformation matrix should be positive", and
// "Transform_SpaceGroup@GSPACEGROUPS: ..." for a group record that is not
// complete or a closure that fails.
void Transform_SpaceGroup(std::string_view trn_symb, SPG_TYPE& grp,
                          std::optional<std::string_view> notation = std::nullopt);

// Rewrites symbols(1..n) in place as the same operators in the setting
// trn_symb, each followed by its time inversion (",+1" or ",-1" in the xyz
// notations). The dimension is that of the first symbol. Clears Lib_Error.
// Errors before any symbol changes: the transformation's parse errors, "The
// determinant of the transformation matrix should be positive",
// "Transform_Operator_Symbols@GSPACEGROUPS: ..." for a symbol of another
// dimension or n beyond the list. A symbol that does not parse is left
// unchanged and the others are rewritten; Lib_Error then holds the first
// such refusal.
void Transform_Operator_Symbols(std::string_view trn_symb, int32_t n, std::span<std::string> symbols,
                                std::optional<std::string_view> notation = std::nullopt);

// A magnetic group of the magnetic database (Mode beginning with "SHUBN" in
// any case: Str a serial number 1..1651 or a BNS, OG or UNI symbol) or a
// superspace group of the superspace database (Mode beginning with "SUPER":
// Str a serial number or a label), optionally followed by "::" and a setting
// that replaces Setting. A serial number is the whole designation: "12 abc"
// is looked up as a symbol or label (and refused). SpG is released first and
// made SPG_TYPE or SUPERSPACEGROUP_TYPE.
//  Notation: operator notation of symb_op (6 characters, default "xyz").
//  Setting: a setting to apply (blank counts as absent).
//  KeepDB: present (any value) keeps the database loaded after the call;
//    absent, the magnetic database counts as released afterwards (the file is
//    parsed once per process; later reads reuse the parsed copy).
//  ParentInfo: magnetic only, "parent_symbol [number] [transformation]".
//  DBFolder: superspace only, the folder of the database files (else the
//    variable VANTELO_DB).
//  ToStandard: present with a non-blank Setting: Setting leads from the wanted
//    setting to the standard one, and its inverse is applied; Setting is
//    stored in mat2std_shu (magnetic) or mat2std (superspace).
// The applied setting text is kept in mat_from_std. Clears Lib_Error; errors
// go to Lib_Error with ierr 1 (flag false). A blank Str or an unknown Mode
// leaves SpG unallocated.
void Set_SpaceGroup_DBase(std::string_view Str, std::string_view Mode, std::unique_ptr<SPG_TYPE>& SpG,
                          std::optional<std::string_view> Notation = std::nullopt,
                          std::optional<std::string_view> Setting = std::nullopt,
                          std::optional<bool> KeepDB = std::nullopt,
                          std::optional<std::string_view> ParentInfo = std::nullopt,
                          std::optional<std::string_view> DBFolder = std::nullopt,
                          std::optional<bool> ToStandard = std::nullopt);

// A group from a keyword line ("SPGR P 21/c", "HALL -P 2ybc", "GEN ...",
// "SHUB 14.75 :: a,b,c;0,0,0", "SSG 2.1.3.4 :: a,b,c,d;0,0,0,0"): dispatches to
// Set_SpaceGroup or Set_SpaceGroup_DBase, then applies a setting given after
// "::". setting_request: only its presence counts. Echoes the line (and on the
// symbol path its argument, and a failure) on standard output:
// "   Strs: <text>" and " ERROR: <message>".
void Set_SpaceGroup_From_Line(std::string_view line, std::unique_ptr<SPG_TYPE>& SpG,
                              std::optional<bool> setting_request = std::nullopt);

// ===========================================================================
// End of the group databases and setting transformations section.
// ===========================================================================

}  // namespace vtlo
