// VTLO_CRYSTALLOGRAPHIC_SYMMETRY (older generation): the symmetry records and
// the module state, operator texts read and written, the operator algebra,
// rotation types with the table of 36 rotations, Laue class, point group and
// crystal system, lattice centring from a symbol or from operators, the
// completion of centring sets, the closure of Seitz generator tables, space
// groups from generator operators and the Hermann-Mauguin syntax check with
// the Laue-class and point-group tables.
//
// Records. An operator maps a point x in fractional coordinates to rot x + tr;
// rotations are integer 3x3 matrices held column by column (element (i, j) is
// row i, column j, 1-based), translations single-precision fractions of the
// cell edges. Texts are blank-padded fixed-length fields (vtlo::Fixed_String)
// of the widths given beside each field. Arrays that the routines size at run
// time are Legacy_Alloc_* members: 1-based, either absent (not allocated) or
// allocated to the length that the record's counters give; copying a record
// copies them. A record made by its default constructor, or passed to its
// reset routine, holds exactly its initial values (every text blank, every
// number 0, logicals false unless noted, the arrays absent).
//
// Numbers. Reals are float with the intermediate precision each routine
// gives, integers int32_t, logicals bool. Translations in the exact group
// arithmetic are counted in twelfths (the nearest integer to 12 t, halves
// rounded away from zero; a component is normalised as (v + 48) mod 12) and a
// Seitz matrix is an integer 4x4 matrix with the rotation in its 3x3 block
// and the translation in twelfths in column 4.
//
// Errors. The module reports through one process-wide error state: the flag
// legacy_symm_error and the 150-character message legacy_symm_error_mess. A
// routine that fails sets both (most messages begin with a blank) and neither
// prints nor stops; results computed before the failure stay where they are.
// Each routine says whether it clears the state on entry; a caller that tests
// the flag after a call that does not clear it clears it first
// (Legacy_Clear_Symmetry_Error). The current centring (legacy_lat_*) and
// legacy_hexa are process-wide as well. Nothing here is locked: the module is
// used from one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "legacy/runtime/vtlo_colmajor.h"
#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

using Legacy_Rot = vtlo::Col_Mat3<int32_t>;   // integer rotation, column by column
using Legacy_Tr = std::array<float, 3>;       // translation or point

// ---------------------------------------------------------------------------
// Arrays that a record owns and sizes at run time

// A 1-based array that may be absent.
template <class T>
class Legacy_Alloc_Array {
public:
    bool Allocated() const { return allocated_; }
    int32_t Size() const { return static_cast<int32_t>(items_.size()); }
    // (Re)allocates max(n, 0) elements, each a copy of value.
    void Allocate(int32_t n, const T& value = T{}) {
        items_.assign(static_cast<std::size_t>(n > 0 ? n : 0), value);
        allocated_ = true;
    }
    void Deallocate() {
        items_ = std::vector<T>();
        allocated_ = false;
    }
    T& operator()(int32_t i) { return items_[static_cast<std::size_t>(i - 1)]; }
    const T& operator()(int32_t i) const { return items_[static_cast<std::size_t>(i - 1)]; }
    std::span<T> Items() { return items_; }
    std::span<const T> Items() const { return items_; }

private:
    std::vector<T> items_;
    bool allocated_ = false;
};

// A 1-based array of texts of one declared length that may be absent.
class Legacy_Alloc_Texts {
public:
    explicit Legacy_Alloc_Texts(std::size_t element_len) : texts_(0, element_len) {}
    bool Allocated() const { return allocated_; }
    int32_t Size() const { return static_cast<int32_t>(texts_.Size()); }
    std::size_t Element_Length() const { return texts_.Element_Length(); }
    // (Re)allocates max(n, 0) blank texts.
    void Allocate(int32_t n) {
        texts_ = vtlo::Fixed_String_Array(static_cast<std::size_t>(n > 0 ? n : 0), texts_.Element_Length());
        allocated_ = true;
    }
    void Deallocate() {
        texts_ = vtlo::Fixed_String_Array(0, texts_.Element_Length());
        allocated_ = false;
    }
    vtlo::Fixed_String& operator()(int32_t i) { return texts_(static_cast<std::size_t>(i)); }
    const vtlo::Fixed_String& operator()(int32_t i) const { return texts_(static_cast<std::size_t>(i)); }
    const vtlo::Fixed_String_Array& Array() const { return texts_; }

private:
    vtlo::Fixed_String_Array texts_;
    bool allocated_ = false;
};

// A 1-based column-major matrix that may be absent.
template <class T>
class Legacy_Alloc_Matrix {
public:
    bool Allocated() const { return allocated_; }
    int32_t Rows() const { return rows_; }
    int32_t Cols() const { return cols_; }
    // (Re)allocates rows x max(cols, 0) elements set to value.
    void Allocate(int32_t rows, int32_t cols, T value = T{}) {
        rows_ = rows > 0 ? rows : 0;
        cols_ = cols > 0 ? cols : 0;
        m_ = vtlo::Col_Matrix<T>(rows_, cols_, value);
        allocated_ = true;
    }
    void Deallocate() {
        m_ = vtlo::Col_Matrix<T>();
        rows_ = cols_ = 0;
        allocated_ = false;
    }
    T& operator()(int32_t i, int32_t j) { return m_(i, j); }
    const T& operator()(int32_t i, int32_t j) const { return m_(i, j); }
    vtlo::Mat_View<T> View() { return vtlo::Col_View(m_.data(), rows_, cols_); }
    vtlo::Mat_View<const T> View() const { return vtlo::Col_View<const T>(m_.data(), rows_, cols_); }

private:
    vtlo::Col_Matrix<T> m_;
    int32_t rows_ = 0;
    int32_t cols_ = 0;
    bool allocated_ = false;
};

// ---------------------------------------------------------------------------
// Records

// A symmetry operator: x -> rot x + tr.
struct SYM_OPER_TYPE {
    Legacy_Rot rot{};  // rotation part
    Legacy_Tr tr{};    // translation part
};

// The part of a magnetic operator that acts on a moment.
struct MSYM_OPER_TYPE {
    Legacy_Rot rot{};   // matrix applied to the moment
    float phas = 0.0f;  // what its writer stores: a phase, or the time reversal +1 / -1
};

// An operator of a non-conventional setting (rotation not necessarily integral).
struct NS_SYM_OPER_TYPE {
    vtlo::Col_Mat3<float> rot{};  // rotation part
    Legacy_Tr tr{};               // translation part
};

inline constexpr int32_t Legacy_Max_Orbits = 26;
inline constexpr int32_t Legacy_Max_Orbit_Positions = 48;

// One special position.
struct ORBIT_TYPE {
    int32_t multp = 0;                // multiplicity: num_lat times norb
    int32_t norb = 0;                 // position texts held in str_orbit, 0 to 48
    vtlo::Fixed_String orbit_text{40};  // carried only by the binary writer and reader
    // str_orbit(1..norb): packed operator texts ("x,1/4,z"), the first the representative
    vtlo::Fixed_String_Array str_orbit{static_cast<std::size_t>(Legacy_Max_Orbit_Positions), 40};
};

// The special positions of a group (fixed capacity).
struct WYCKOFF_TYPE {
    int32_t num_orbit = 0;                                   // orbits held, 0 to 26
    std::array<ORBIT_TYPE, Legacy_Max_Orbits> orbit{};       // orbit[k - 1] is orbit k
};

// A space group. Built by the constructor, the operators lie in blocks: the
// reduced set (1..numops, the identity first), for a centric group its
// products with the inversion, then per centring vector 2..num_lat a copy of
// all so far with that vector added; multip operators in all.
struct SPACE_GROUP_TYPE {
    int32_t numspg = 0;                     // space-group number 1 to 230, 0 when not tabulated
    vtlo::Fixed_String spg_symb{20};        // Hermann-Mauguin symbol
    vtlo::Fixed_String hall{16};            // Hall symbol
    vtlo::Fixed_String generalized_hall{90};  // generalised Hall symbol
    vtlo::Fixed_String crystalsys{12};      // crystal-system name ("Triclinic" ... "Cubic")
    vtlo::Fixed_String laue{5};             // Laue-class symbol
    vtlo::Fixed_String pg{5};               // point-group symbol
    vtlo::Fixed_String info{5};             // setting choice of the tabulated setting, "Fixed" for fixed operators
    vtlo::Fixed_String setting{90};         // how the group was set up
    bool hexagonal = false;                 // operators on hexagonal axes (column sums above 1)
    vtlo::Fixed_String spg_lat{1};          // lattice letter P, A, B, C, I, R, F or Z
    vtlo::Fixed_String lattice_symbol{2};   // Bravais symbol: family letter and lattice letter ("mC")
    int32_t num_lat = 0;                    // centring vectors, the null vector included
    Legacy_Alloc_Matrix<float> lat_tr;      // 3 x num_lat, column 1 (0,0,0)
    vtlo::Fixed_String bravais{51};         // description of the centring vectors
    vtlo::Fixed_String centre{80};          // centrosymmetry description
    int32_t centred = 0;                    // 0 centric (-1 off the origin), 1 acentric, 2 centric (-1 at the origin)
    Legacy_Tr centre_coord{};               // inversion centre when centred is 0
    int32_t numops = 0;                     // operators of the reduced set
    int32_t multip = 0;                     // operators held in symop
    int32_t num_gen = 0;                    // generators, inversion and centring not counted
    Legacy_Alloc_Array<SYM_OPER_TYPE> symop;  // multip operators modulo integer translations
    Legacy_Alloc_Texts symb_op{50};         // text of each operator of symop, same order
    WYCKOFF_TYPE wyckoff;                   // special positions
    vtlo::Col_Matrix<float> asym_unit{3, 2};  // column 1 lower, column 2 upper bounds of x, y, z
};

// A space group of a non-conventional setting: the fields of SPACE_GROUP_TYPE
// up to setting, then the centring and operator fields, operators with real
// rotations; num_lat starts at 1.
struct NS_SPACE_GROUP_TYPE {
    int32_t numspg = 0;
    vtlo::Fixed_String spg_symb{20};
    vtlo::Fixed_String hall{16};
    vtlo::Fixed_String generalized_hall{90};
    vtlo::Fixed_String crystalsys{12};
    vtlo::Fixed_String laue{5};
    vtlo::Fixed_String pg{5};
    vtlo::Fixed_String info{5};
    vtlo::Fixed_String setting{90};
    vtlo::Fixed_String spg_lat{1};
    vtlo::Fixed_String lattice_symbol{2};
    int32_t num_lat = 1;
    Legacy_Alloc_Matrix<float> lat_tr;
    vtlo::Fixed_String bravais{51};
    vtlo::Fixed_String centre{80};
    int32_t centred = 0;
    Legacy_Tr centre_coord{};
    int32_t numops = 0;
    int32_t multip = 0;
    int32_t num_gen = 0;
    Legacy_Alloc_Array<NS_SYM_OPER_TYPE> symop;
    Legacy_Alloc_Texts symb_op{50};
};

// A magnetic space group.
struct MAGNETIC_SPACE_GROUP_TYPE {
    int32_t shubnikov_number = 0;              // Shubnikov group number
    vtlo::Fixed_String bns_number{15};         // BNS number label
    vtlo::Fixed_String og_number{15};          // OG number label
    vtlo::Fixed_String bns_symbol{34};         // BNS symbol
    vtlo::Fixed_String og_symbol{34};          // OG symbol
    vtlo::Fixed_String magnetic_point_group{34};  // magnetic point-group symbol
    int32_t magnetic_type = 0;                 // type of the group; 2 paramagnetic
    int32_t parent_number = 0;                 // number of the parent space group
    vtlo::Fixed_String parent_symbol{20};      // its Hermann-Mauguin symbol
    bool standard_setting = false;             // given in its standard setting
    bool mxmymz_notation = false;              // moment texts in mx, my, mz (false: u, v, w)
    bool cell_given = true;                    // a cell was read with the group
    bool moment_constraints = false;           // moment constraints present
    vtlo::Fixed_String trn_to_parent{80};      // "a,b,c;0,0,0" to the parent basis
    vtlo::Fixed_String trn_from_parent{80};
    vtlo::Fixed_String trn_to_standard{80};
    vtlo::Fixed_String trn_from_standard{80};
    vtlo::Fixed_String crystal_system{12};     // crystal-system name
    vtlo::Fixed_String lattice_type{3};        // magnetic lattice letter, blank-padded
    vtlo::Fixed_String lattice_symbol{4};      // magnetic lattice symbol
    int32_t num_lattice = 0;                   // lattice points, the null translation included
    int32_t num_anti_lattice = 0;              // anti-translations
    Legacy_Alloc_Matrix<float> lattice_trans;       // 3 x num_lattice, column 1 null
    Legacy_Alloc_Matrix<float> anti_lattice_trans;  // 3 x num_anti_lattice
    vtlo::Fixed_String centre_text{80};        // centrosymmetry description
    int32_t centred = 0;                       // code as in SPACE_GROUP_TYPE
    Legacy_Tr centre_coord{};                  // inversion centre
    int32_t num_ops = 0;                       // operators of the reduced set
    int32_t multiplicity = 0;                  // entries of sym_op and msym_op
    int32_t num_gen = 0;                       // generators
    int32_t num_kvec = 0;                      // propagation vectors
    int32_t num_irreps = 0;                    // irreducible representations described
    Legacy_Alloc_Array<int32_t> irrep_dim;
    Legacy_Alloc_Array<int32_t> small_irrep_dim;
    Legacy_Alloc_Array<int32_t> irrep_modes_number;
    Legacy_Alloc_Texts irrep_id{15};
    Legacy_Alloc_Texts irrep_direction{20};
    Legacy_Alloc_Texts irrep_action{20};
    Legacy_Alloc_Texts kvec_label{15};
    Legacy_Alloc_Matrix<float> kvec;           // 3 x num_kvec
    Legacy_Alloc_Texts symop_symbol{40};       // spatial parts as "x,y,z"
    Legacy_Alloc_Array<SYM_OPER_TYPE> sym_op;  // spatial parts
    Legacy_Alloc_Texts msymop_symbol{40};      // moment parts as "mx,my,mz"
    Legacy_Alloc_Array<MSYM_OPER_TYPE> msym_op;  // moment parts and time reversal
};

// A set of centring vectors.
struct LATTICE_CENTRING_TYPE {
    int32_t num_vec = 0;              // number of vectors
    int32_t centring_flag = 0;        // 0 when allocated
    Legacy_Alloc_Matrix<float> ltr;   // 3 (or 4) x num_vec
};

// The initial values of each record; arrays released.
void Legacy_Reset_SpaceGroup(SPACE_GROUP_TYPE& g);
void Legacy_Reset_NS_SpaceGroup(NS_SPACE_GROUP_TYPE& g);
void Legacy_Reset_Magnetic_SpaceGroup(MAGNETIC_SPACE_GROUP_TYPE& g);

// In place: shubnikov_number, magnetic_type, parent_number, multiplicity and
// num_kvec 0; the labels, symbols and four transformation texts blank;
// standard_setting false, mxmymz_notation true, cell_given false,
// moment_constraints false. Every other field (arrays included) is kept.
void Legacy_Init_Magnetic_SpaceGroup(MAGNETIC_SPACE_GROUP_TYPE& g);

// Destination reset, error state cleared; then the source copied with every
// rotation element rounded to the nearest integer. A rotation element with
// 0.5 < 100 |r| < 99.5 refuses the copy: "No copy was possible for SpgN to
// Spg " and the destination at its initial values. Wyckoff part, asym_unit
// and hexagonal keep their initial values; an absent source array gives an
// absent destination array.
void Legacy_Copy_NS_SpaceGroup(const NS_SPACE_GROUP_TYPE& source, SPACE_GROUP_TYPE& dest);

// ---------------------------------------------------------------------------
// Module state

extern bool legacy_symm_error;                  // a routine of the module failed
extern vtlo::Fixed_String legacy_symm_error_mess;  // its message, 150 characters
extern bool legacy_hexa;                        // hexagonal of the last group built by the constructor

inline constexpr int32_t Legacy_Max_Centring = 192;  // centring vectors held, the null one included

// The current centring, written by Legacy_Set_Lattice.
extern char legacy_lat_letter;                 // P A B C I R F Z; code 0 before the first call
extern int32_t legacy_lat_index;               // P 1, A 2, B 3, C 4, I 5, R 6, F 7, Z 8
extern int32_t legacy_num_lat;                 // vectors, the null one included
extern vtlo::Col_Matrix<float> legacy_lat_tr;  // 3 x 192, column 1 (0,0,0)

// Flag false, message 150 blanks.
void Legacy_Clear_Symmetry_Error();
// Flag true, message the text cut to 150 characters.
void Legacy_Set_Symmetry_Error(std::string_view message);

// ---------------------------------------------------------------------------
// Constant tables

// "Triclinic" ... "Cubic" (12 characters), by crystal-system number 1 to 7.
const vtlo::Fixed_String_Array& legacy_sys_names();
// The eight centring descriptions (51 characters) by lattice index 1 to 8.
const vtlo::Fixed_String_Array& legacy_lat_texts();
// "Centric (-1 not at origin)", "Acentric", "Centric (-1 at origin)" (26
// characters): element code + 1 for centrosymmetry code 0, 1, 2.
const vtlo::Fixed_String_Array& legacy_centro_texts();
// The 36 proper rotations: 1-24 of m-3m on cubic axes, 25-36 of 6/mmm on
// hexagonal axes; element k - 1 is entry k.
const std::array<Legacy_Rot, 36>& legacy_rot_mat();
// The 16 Laue-class and the 42 point-group symbols (5 characters).
const vtlo::Fixed_String_Array& legacy_laue_class();
const vtlo::Fixed_String_Array& legacy_point_group();

// ---------------------------------------------------------------------------
// Operator texts

// Reads "x+1/2,-y,z" from position istart into rot and, when given, tr (a
// denominator is the whole number after the slash; a digit before a letter
// is its coefficient). A text is read whole or refused, rot and tr holding
// what was read up to the refusal. Clears the error state;
// " Invalid character... c in operator string", " Blank operator field",
// " Axis letter z repeated in operator string: <text>" (a letter twice in a
// component, as -z+3z), " Coefficient not read whole ..." (a number before a
// letter that is no single digit: 12x, 0.5x, 1/2x), " Fraction not read
// whole ..." (x/2, 1/2/3), " Number not read whole ...", " Second constant
// ..." (x+1/2+1/4), " Sign without a term ..." (each followed by " in
// operator string: <text>"), " The above operator is wrong: <text>"
// (determinant 0, tested unless check is given false).
void Legacy_Read_Xsym(std::string_view text, int32_t istart, Legacy_Rot& rot, Legacy_Tr* tr = nullptr,
                      std::optional<bool> check = std::nullopt);
// The operator as "x,y,z" with integer coefficients and fraction texts,
// blanks removed; cut or padded to text's length.
void Legacy_Op_String(const Legacy_Rot& rot, const Legacy_Tr& tr, vtlo::Fixed_String& text);
// "(0,1/2,-1/4; a,b,c)", or with matrix_first "(a,b,c; 0,1/2,-1/4)".
void Legacy_Basis_Change_String(const Legacy_Rot& mat, const Legacy_Tr& origin, vtlo::Fixed_String& text,
                                bool matrix_first = false);
// "( 1/2,0,-1/4)": fraction texts with each "+" turned into a blank.
void Legacy_Translation_String(const Legacy_Tr& v, vtlo::Fixed_String& text);
// A real matrix and translation as a canonical packed text ("x,1/4,-z+1/2",
// "-x/2,y,0").
void Legacy_Real_Op_String(const vtlo::Col_Mat3<float>& m, const Legacy_Tr& t, vtlo::Fixed_String& text);
// ok when the text, read by Legacy_Read_Xsym (the reading a group is built
// from), has a rotation part of determinant +-1 and of finite order; element
// (when given) receives the element name of the trace and determinant of the
// rotation part read, followed by "  [undet. loc.]". Clears the error state;
// the reader's messages, "The matrix corresponding to a generator has a
// determinant with absolute value different of 1.0", "The matrix
// corresponding to a generator has no finite order" (x+y,y,z).
void Legacy_Generator_Element(std::string_view text, bool& ok, vtlo::Fixed_String* element = nullptr);

// ---------------------------------------------------------------------------
// Rotation types, Laue class, point group, crystal system

// 1, 2, 3, 4, 6, -1, -2 (mirror), -3, -4, -6 from trace and determinant; 0 otherwise.
int32_t Legacy_Rotation_Type(const Legacy_Rot& rot);
// +k / -k when rot is entry k of legacy_rot_mat or its negative (k searched
// from first to last, the sign +1 first); 0 and an error otherwise. Clears
// the error state on entry.
void Legacy_Check_Rotation_Part(const Legacy_Rot& rot, int32_t first, int32_t last, int32_t& num);
// Laue class and point group of the reduced list symop(1..numops).
void Legacy_Laue_And_Point_Group(const SPACE_GROUP_TYPE& spg, vtlo::Fixed_String& laue, vtlo::Fixed_String& pg);
// Crystal-system number 1 to 7 and family letter (a m o t h h c) of a reduced
// list; " Axes rotation wrong" leaves both unchanged. Does not clear the
// error state.
void Legacy_Crystal_System_From_Rotations(int32_t n, std::span<const Legacy_Rot> rot, int32_t& system,
                                          char& letter);
void Legacy_Crystal_System_From_Texts(int32_t n, const vtlo::Fixed_String_Array& texts, int32_t& system,
                                      char& letter);
// Symbol by number: Laue 1..16, point group 1..41. Clears the error state;
// " Laue Number Incorrect" / " Point Group Number Incorrect" leave the text.
void Legacy_Laue_Symbol(int32_t number, vtlo::Fixed_String& symbol);
void Legacy_Point_Group_Symbol(int32_t number, vtlo::Fixed_String& symbol);

// ---------------------------------------------------------------------------
// Lattice centring

// Sets the current centring from the first character of the symbol that is
// neither blank nor "-"; Z (or X) takes count vectors (3 x count, any
// strides) after the null one. Clears the error state.
void Legacy_Set_Lattice(std::string_view symbol);
void Legacy_Set_Lattice(std::string_view symbol, int32_t count, vtlo::Mat_View<const float> vectors);
// Lattice letter, index, centrosymmetry, inversion centre, crystal system
// and Bravais symbol of n operators (operator 1 the identity); sets the
// current centring. A given non-blank letter skips the classification of the
// pure translations. Pure translations are taken modulo the cell (a whole-cell
// one, or the identity again, is no centring vector; (1,1/2,1/2) is A) and
// held in [0, 1). More than 191 pure translations fail with an error.
void Legacy_Get_Lattice_Type(int32_t& system, int32_t& centro, int32_t& lat_index, int32_t n,
                             std::span<const Legacy_Rot> rot, std::span<const Legacy_Tr> tr,
                             vtlo::Fixed_String& bravais, Legacy_Tr& centre, vtlo::Fixed_String& letter,
                             std::optional<char> given = std::nullopt);
// Cleans (null and repeated vectors dropped), completes modulo the lattice
// and names (P A B C I R F or Z) the first count columns of vectors; the
// array's own column count is the capacity, and a completion beyond it
// fails with the error state. A caller that knows how many vectors the
// completed set holds (a setting change knows the lattice points of its new
// cell) gives that count as whole: the completion ends once it is reached,
// since every later combination is a vector listed, and gives the same list.
void Legacy_Complete_Centring(int32_t& count, vtlo::Mat_View<float> vectors, vtlo::Fixed_String& letter,
                              std::optional<int32_t> whole = std::nullopt);

// ---------------------------------------------------------------------------
// Seitz generator tables

using Legacy_Seitz = std::array<int32_t, 16>;   // 4x4, column by column; column 4 in twelfths
inline constexpr int32_t Legacy_Max_Seitz = 24;

struct Legacy_Seitz_Table {
    std::array<Legacy_Seitz, Legacy_Max_Seitz> entry{};  // entry[m - 1] is T(m)
    int32_t count = 0;
};

// The Seitz matrix of an operator: translation in twelfths, normalised.
Legacy_Seitz Legacy_Seitz_From_Op(const Legacy_Rot& rot, const Legacy_Tr& tr);
// Loads the generators (already in Seitz form) after the identity and closes
// the table modulo the lattice of lat_index (for 8, Z, with the moduli L):
// the powers of each generator, then products until no entry is new. An
// entry is not new when it equals one in the table or has its rotation with
// the sum or difference of the translations a lattice vector (in both steps).
// More than 23 generators (refused before anything is loaded) or a 25th
// entry fail with " Dimension of Table exceeded (I)" / " ... (II):    25",
// a generator whose rotation part is of no finite group (determinant other
// than +-1, no power the identity) with " A generator has a rotation part of
// no finite order: no group is built", before anything is loaded; each
// returns false. Does not clear the error state.
bool Legacy_Close_Generator_Table(std::span<const Legacy_Seitz> generators, int32_t lat_index,
                                  std::span<const int32_t> moduli, Legacy_Seitz_Table& table);

// The operators generated by rot/tr(1..n): on return n operators, the
// reduced list first (operator 1 the identity; where the closing produced
// the inversion, the proper rotations in table order, then the others);
// centring, centrosymmetry, crystal system, Bravais symbol and num_gen as
// found; the current centring set. Pure translations (modulo the cell: a
// whole-cell one adds nothing), generators of equal rotation and pairs of
// inversions give the centring vectors, closed under sums and under the
// rotations of the generators: the C vector beside a three-fold along [111]
// gives F (the centring kept as given left a list that was no group), the
// vectors of A and I together every vector they make (I alone was kept);
// where the lattice so implied is no conventional one it is Z with its
// vectors. An inversion whose translation is a centring vector lies at the
// origin (centro 2). count and vectors, when both given, receive the
// centring vectors besides the null one. Fails with the error state (the
// outputs as they stood) on more than 191 pure translations, a full
// generator table, a closed table that holds a pure translation or that an
// inversion taken out of the generators does not take onto itself (a
// centring the list implies but does not give), a group larger than the
// arrays, or a list that with its inversion and centring is no group modulo
// the cell (" Legacy_Group_From_Generators: the operators made from the
// generators are no group modulo their lattice"): every list accepted is a
// group.
void Legacy_Group_From_Generators(int32_t& system, int32_t& centro, int32_t& lat_index, int32_t& n,
                                  std::span<Legacy_Rot> rot, std::span<Legacy_Tr> tr, vtlo::Fixed_String& bravais,
                                  Legacy_Tr& centre, int32_t& num_gen, vtlo::Fixed_String& lattice_symbol,
                                  int32_t* count = nullptr, Legacy_Alloc_Matrix<float>* vectors = nullptr);

// ---------------------------------------------------------------------------
// Operator algebra (none of these touches the error state)

Legacy_Tr Legacy_Apply_Op(const SYM_OPER_TYPE& op, const Legacy_Tr& v);
// C = A B: C applied to x is A applied to B applied to x.
SYM_OPER_TYPE Legacy_Product_Symop(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b);
// The same, translation reduced into [0, 1) unless reduce is given false.
SYM_OPER_TYPE Legacy_Product_Symop_Reduced(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b,
                                           std::optional<bool> reduce = std::nullopt);
bool Legacy_Equal_Symop(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b);
bool Legacy_Equiv_Symop(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b, std::string_view lattice);
// True when op equals none of the first n operators of the list (at most its size).
bool Legacy_Symop_Not_In_List(const SYM_OPER_TYPE& op, int32_t n, std::span<const SYM_OPER_TYPE> list);
bool Legacy_Lattice_Trans_Index(const Legacy_Tr& v, vtlo::Mat_View<const float> t, int32_t n, int32_t& index);
bool Legacy_Hexagonal_Axes(int32_t n, std::span<const Legacy_Rot> rot);
bool Legacy_Equal_Groups(const SPACE_GROUP_TYPE& a, const SPACE_GROUP_TYPE& b);
void Legacy_Allocate_Centring(LATTICE_CENTRING_TYPE& c, int32_t n, std::optional<bool> four_rows = std::nullopt);

// ---------------------------------------------------------------------------
// Symbol syntax and symbol tables

bool Legacy_Is_Rotation_Digit(std::string_view text);
bool Legacy_Is_Plane_Letter(std::string_view text);
bool Legacy_Is_Axis_Letter(std::string_view text);
bool Legacy_Is_Digit(std::string_view text);
// S[d - 1][p - 1]: direction d (1..3), position p (1..4) of a Hermann-Mauguin symbol.
using Legacy_HM_Directions = std::array<std::array<char, 4>, 3>;
// Clears the error state, then sets it at the first fault.
void Legacy_Check_HM_Syntax(const Legacy_HM_Directions& s);
int32_t Legacy_Laue_Num(std::string_view symbol);         // 1..14, 0 when unknown
int32_t Legacy_Point_Group_Num(std::string_view symbol);  // 1..39, 0 when unknown
void Legacy_Lattice_Symbol_From_Vectors(int32_t n, vtlo::Mat_View<const float> vectors,
                                        vtlo::Fixed_String& letter);

}  // namespace vtlo_legacy
