// Symbols, texts, listings and setting changes of the older symmetry module:
// the tables of the 48 point operations of m-3m and the 24 of 6/mmm with
// their symmetry-element and Seitz symbols, moment texts, magnetic operator
// texts read and written, symmetry codes, operator-text products, the
// symmetry relations of anisotropic displacement tensors, the setting
// transformation text and the generalized Hall symbol, the magnetic
// space-group setting change, operator lines and the binary space-group
// writer.
//
// Point-operation numbering. Each table entry j (cubic 1..48, hexagonal
// 1..24; entry j + 24, resp. j + 12, is minus entry j) carries an "h number",
// the number of the same matrix in the point-operator lists of the magnetic
// database (data/magnetic_data.txt); Seitz rotation symbols are indexed by h
// number. Which half of the tables is used follows legacy_hexa (the
// hexagonal flag of the last group built by the constructor).
//
// Errors go to the module's error state (legacy_symm_error and its
// message); each routine says whether it clears it. Texts are written into
// the caller's Fixed_String, blank-padded or cut to its length. Several
// routines keep working storage at module level: none is reentrant.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"

namespace vtlo_legacy {

// ---------------------------------------------------------------------------
// Point-operation tables

struct Legacy_Point_Op {
    std::string_view jones;   // "( z, x, y)" (cubic 10, hexagonal 14 characters)
    std::string_view symbol;  // symmetry-element symbol, 14 characters ("  2 ( 0, 0, z)")
    int32_t h = 0;            // number of the matrix in the magnetic database's list
    Legacy_Rot rot{};         // the matrix of the Jones symbol
};

// The 48 cubic entries (element j - 1 is entry j) or the 24 hexagonal ones.
std::span<const Legacy_Point_Op> Legacy_Point_Op_Table(bool hexagonal);
// Seitz rotation symbols by h number: cubic 48 ("2x", "3xyz-1", "-4y"),
// hexagonal 24 ("6z", "21", "m3"); blank outside the range.
std::string_view Legacy_Seitz_Rotation_Text(bool hexagonal, int32_t h);
// The 16 translation fractions recognised in Seitz symbols with their
// 3-character texts: 0 " 0 ", 1/2 "1/2", ... 4 "4  ".
struct Legacy_Fraction_Entry {
    float value;
    std::string_view text;
};
std::span<const Legacy_Fraction_Entry> Legacy_Seitz_Fractions();

// "{" the Jones symbol of entry j without its parentheses "|", then per
// component a sign character and the first fraction within 0.0002 of |t(i)|
// (nothing for a component matching none), then "}", written from the first
// character; the rest of text is kept. Nothing is written for an index
// outside the table of legacy_hexa. No error state.
void Legacy_Seitz_Symbol(int32_t j, const Legacy_Tr& t, vtlo::Fixed_String& text);
// "(4z|0,1/2,1/4)" from the Seitz rotation symbol of h number h and the
// fraction texts of t, "'" appended when tr is -1; packed, left-adjusted.
// Nothing is written for an h outside the table of legacy_hexa.
void Legacy_Magnetic_Seitz_Symbol(int32_t h, int32_t tr, const Legacy_Tr& t, vtlo::Fixed_String& text);
// The 14-character symmetry-element symbol of a rotation found in the proper
// rotations of the table of legacy_hexa or their negatives; _Code appends
// " -> " and the h number (" h4", "h38"). Clear the error state; a rotation
// found in neither sets " Try to re-write your S.O. using a rotational part
// identical to a S.O. of the space group P m -3 m" (or "P 6/m m m") and
// leaves text blank.
void Legacy_Rotation_Symbol(const Legacy_Rot& m, vtlo::Fixed_String& text);
void Legacy_Rotation_Symbol_Code(const Legacy_Rot& m, vtlo::Fixed_String& text);

// ---------------------------------------------------------------------------
// Moment texts

// The 72 texts of 19 characters of R applied to (Mx, My, Mz): 1-24 the
// proper cubic rotations of legacy_rot_mat, 25-48 their negatives ("(-Mx,-My,
// Mz)      "), 49-60 the hexagonal ones, 61-72 their negatives ("(   -My,
// Mx-My, Mz)").
const vtlo::Fixed_String_Array& legacy_moment_texts();
// An operator text rewritten for moments: x, y, z become mx, my, mz
// (moment_letters true) or u, v, w; blanks dropped, other characters kept.
void Legacy_Moment_Op_String(vtlo::Fixed_String& out, std::string_view op_text, bool moment_letters);
// The moment text of a rotation found among the 36 proper rotations or their
// negatives (the first match; a hexagonal rotation always takes its
// hexagonal text). Clears the error state; a rotation found nowhere sets
// " Try to re-write your S.O. using a rotational part identical to a S.O. of
// the space group P m -3 m or P 6/m m m" and leaves out blank.
void Legacy_Moment_Rotation_String(const Legacy_Rot& rot, vtlo::Fixed_String& out);

// ---------------------------------------------------------------------------
// Magnetic operator texts and symmetry codes

// A magnetic operator as "(x,-y,z+1/2;u,-v,w)" (mxmymz absent) or as
// "x,-y,z+1/2 mx,-my,mz +1" (mxmymz present, whatever its value). The sign
// is +1 when moment_rotation equals det(rotation) rotation, -1 otherwise;
// empty components read "0". time_reversal, when given, receives the sign.
// No error state.
void Legacy_Magnetic_Op_String(const Legacy_Rot& rotation, const Legacy_Rot& moment_rotation,
                               const Legacy_Tr& translation, vtlo::Fixed_String& text,
                               std::optional<bool> mxmymz = std::nullopt, int32_t* time_reversal = nullptr);
// "MSYM u,-v,w,0.5" or "-u,v,-w,0": the moment matrix (coefficients +-1 of
// u, v, w) and the phase after the last comma (0 when it does not read).
// Clears the error state; " Invalid character... c in Sym. Op.", " Blank
// operator field <text>" and, with check true and a singular matrix, " The
// above operator is wrong <text>".
void Legacy_Read_Msym(std::string_view text, Legacy_Rot& rot, float& phas, std::optional<bool> check = std::nullopt);
// "Fe1_3.465": n 3 and t (-1, 1, 0); a blank text gives n 1, t 0. A number
// or translation code that does not read gives n 0 and t 0.
void Legacy_Read_Symmetry_Code(std::string_view text, int32_t& n, Legacy_Tr& t);
// "_2.565" for operator 2 and translation (0, 1, 0); "_12" without a
// translation; blank for operator 1 without one and for a number below 1.
void Legacy_Symmetry_Code(int32_t number, const Legacy_Tr& translation, vtlo::Fixed_String& code);
// The distinct texts of g op for the operators g of spg's primitive part
// (multip / num_lat of them), modulo the centring: list(1) the given text
// left-adjusted, then each new product. list is blanked first; it must hold
// multip / num_lat entries (those beyond its size are not written). The
// error state is left clear.
void Legacy_Equivalent_Op_Texts(const SPACE_GROUP_TYPE& spg, std::string_view op_text, int32_t& count,
                                vtlo::Fixed_String_Array& list);

// ---------------------------------------------------------------------------
// Operator texts: products and element symbols

// The text of first times second (second applied first), translation
// reduced into [0, 1) unless reduce is given false, into product (the
// caller's text, of the length of first). An error of either reading stays
// in the error state.
void Legacy_Op_Product_Text(std::string_view first, std::string_view second, vtlo::Fixed_String& product,
                            std::optional<bool> reduce = std::nullopt);
// The symmetry-element symbol of an operator record or text.
void Legacy_Symmetry_Symbol_Op(const SYM_OPER_TYPE& op, vtlo::Fixed_String& symbol);
void Legacy_Symmetry_Symbol_Text(std::string_view op_text, vtlo::Fixed_String& symbol);

// ---------------------------------------------------------------------------
// Anisotropic displacement relations (components 11, 22, 33, 12, 13, 23)

// Component i equals multipliers(i) times component codes(i): code i with
// multiplier 1 free, code i with multiplier 0 fixed at zero, -1 unsettled.
// Clears the error state; an unsettled component sets "Symmetry relations in
// B Factors are wrong! ".
void Legacy_B_Symmetry_Relations(const Legacy_Rot& rotation, std::array<int32_t, 6>& codes,
                                 std::array<float, 6>& multipliers);
void Legacy_B_Symmetry_Relations_Text(std::string_view op_text, std::array<int32_t, 6>& codes,
                                      std::array<float, 6>& multipliers);

// ---------------------------------------------------------------------------
// Setting texts

// "a'=a-b, b'=a+b, c'=c  -> Origin: (0,0,1/2)": the rows of mat are the new
// basis vectors, its columns when mat_kind begins "it" or "IT". No error
// state.
void Legacy_Setting_String(const vtlo::Col_Mat3<float>& mat, const Legacy_Tr& origin, vtlo::Fixed_String& text,
                           std::optional<std::string_view> mat_kind = std::nullopt);
// The generalized Hall symbol of generator texts: an optional lattice part
// first ("-I", "C"), then operator texts. Pure translations give the
// lattice letter when no lattice part is given; an inversion at the origin
// gives "-" before it, one off the origin "-1(t/2)" at the end; each other
// generator its element symbol ("2", "m", "4(0,0,1/4)"). The error state is
// the last generator reader's.
void Legacy_Generalized_Hall(const vtlo::Fixed_String_Array& generators, int32_t count, vtlo::Fixed_String& hall);

// ---------------------------------------------------------------------------
// Magnetic space-group setting change

// new_group becomes group in the setting "a,b,c;o" (the new basis vectors in
// the old ones, the new origin in old coordinates), or in its inverse when
// inverse is given true: operators, moment parts, centring and
// anti-centring translations, multiplicity, lattice letter, centrosymmetry,
// operator texts and the transformation texts (trn_from_standard the one
// applied, trn_to_standard its inverse). The rotations, translations and
// lattice points of the new setting are formed in double precision from the
// setting as read and then held as the record holds them (integers, single
// precision in [0, 1)); the origin is used moved into the cell (its floor
// taken off). A time reversal is the sign of the operator's phase, and a
// moment part the rotation times it and the sign of the rotation's
// determinant (which the change keeps). Bounds of the change, so that every
// text of the result writes what it holds: the coefficients of the inverse
// setting stay below 1000 in size (its text writes no more), and the entries
// of the new rotations below 10 (the operator texts are read back with
// single-digit coefficients, and products of such operators stay within
// 0.0002 as single precision holds their translations). Before it reports
// success, the result is checked as held: as many lattice points as the
// cell holds (the determinant of the change applied times the old cell's),
// no two equal, closed under sums; every operator shifted by each lattice
// point an operator of the result, met once; the rotations keep the lattice
// and the products of operators are among them (translations the same
// modulo 1 within 0.0002); and every operator text fits its 40 characters
// whole ("the operator <text> of the new setting needs <n> characters, more
// than the 40 an operator text holds" refuses the setting, new_group fresh).
// The determinant and inverse are formed in double precision before any
// bound is tested. Clears the error state; messages
// " => The string containing the setting change is empty!", the setting
// reader's own message for a setting it rejects (a number not read whole;
// " => Wrong setting! A '*' is no part of a setting: " and " => Wrong
// setting! A coefficient of 16777216 or more in size, which single precision
// cannot hold: " with the setting among them), " => The
// transformation matrix should have a positive
// determinant!", " => Wrong setting! Inversion Matrix Failed in
// Setting_Change_MagGroup!", " => Wrong setting! An origin component beyond
// 256, whose fraction single precision cannot hold: " and the setting (the
// origin given or that of the inverse setting), " => Wrong setting! A new
// basis vector is no lattice translation of the group: " and the setting (a
// cell that cannot hold the group's lattice, "a/2,b,c"; with inverse, the
// basis of the inverse setting), " => Wrong setting! The new cell holds <n>
// lattice points, more than the 192 a cell can hold: " and the setting (n
// the determinant of the change applied times the old cell's lattice
// points; such a cell is refused before any is searched), " => Wrong
// setting! A coefficient of the inverse setting of 1000 or more in size,
// which its text cannot write: " and the setting, " => Wrong setting! A new
// rotation has an entry of 10 or more in size, whose operator text cannot be
// read back: " and the setting (a,b,10a+c of F-43c1'), " => Wrong setting!
// The rotations of the group are not integral in the new setting" (a,b,2c
// of a cubic group), " => Wrong setting! The new setting holds no group
// (<what fails of the check>): " and the setting (new_group fresh after
// each) and " => Error! The total multiplicity has not been recovered"
// (new_group not to be used).
void Setting_Change_MagGroup(std::string_view setting, const MAGNETIC_SPACE_GROUP_TYPE& group,
                             MAGNETIC_SPACE_GROUP_TYPE& new_group, std::optional<bool> inverse = std::nullopt);

// ---------------------------------------------------------------------------
// Space groups in non-conventional settings

// new_spg becomes spg (a set group) in the basis mat (rows the new basis
// vectors; columns when mat_kind begins "it" or "IT") with the new origin
// in old coordinates: the completed centring of the new cell (letter Z when
// unconventional, the module's current centring), the reduced operators one
// per rotation, the inversion placed, the whole list with its texts, the
// setting text with its determinant, "From:" symbols and the generalized
// Hall symbol. The origin is used moved into the cell. Clears the error
// state; "Inversion Matrix Failed on: Setting_Change_NonConv", " The space
// group is not set" (fewer operators than numops, and the inversion, need),
// the refusals of the magnetic setting change, with its lines, in its order,
// naming the setting as read, whole (Legacy_Setting_Text:
// "a,-4333a+b,c;3/10,0,1/3"): " => Wrong setting! A coefficient of 16777216
// or more in size, which single precision cannot hold: ", " => Wrong
// setting! A coefficient of the inverse setting of 1000 or more in size,
// which its text cannot write: ", " => Wrong setting! An origin component
// beyond 256, whose fraction single precision cannot hold: " (the origin
// given), " => Wrong setting! A new basis vector is no lattice translation
// of the group: " (a cell that cannot hold the group's lattice), " => Wrong
// setting! The new cell holds <n> lattice points, more than the 192 a cell
// can hold: " (|det| times the old cell's, refused before any is searched),
// " => Wrong setting! A new rotation has an entry of 10 or more in size,
// whose operator text cannot be read back: " and " => Wrong setting! The new
// setting holds no group (<what fails of the check>): ", each followed by
// the setting; then " Too many centring vectors in Setting_Change_NonConv"
// (a completion beyond the list), "the operator <text> of the new setting
// needs <n> characters, more than the 50 an operator text holds", and the
// operator reader's refusals of a generator text (" Fraction not read whole
// in operator string: ", a rotation of halves): all leave new_spg at its
// initial values. The change is formed in double precision and held in
// single; a left-handed cell of |det| above 1 is searched for its lattice
// points as a right-handed one.
void Setting_Change_NonConv(const vtlo::Col_Mat3<float>& mat, const Legacy_Tr& origin, const SPACE_GROUP_TYPE& spg,
                            NS_SPACE_GROUP_TYPE& new_spg, std::optional<std::string_view> mat_kind = std::nullopt);

// new_spg becomes spg (a group built by the constructor) described in the
// basis mat (rows the new basis vectors; columns when mat_kind begins "it"
// or "IT") with the new origin in old coordinates. The lattice letter is
// fixed_lattice's first character when given, else that of the completed
// centring of the new cell (an unconventional set named by its A, B, C, I
// or R vectors, F for two face vectors, P for none of them); the generators
// are the letter's centring translations, the operators whose rotations
// stay integral (elements -1..1) and whose translations pass the window of
// spg's crystal system, less those whose translations fail the window of
// the generators' own crystal system or whose texts mix the axes that
// system keeps apart, then the inversion when its translation passes. The
// group is generated by the constructor ("GEN"), without its last
// generators while a pure translation outside its lattice remains, and
// identified by Legacy_Hall_From_Operators (spg_symb "From(P-1)" or
// "From(P-1) Lat:P" when that fails); setting holds the setting text. Sets
// the error flag false without touching the message; "Inversion Matrix
// Failed on: similar_SG" and " Too many centring vectors in similar_SG"
// leave new_spg at its initial values; otherwise the error state is the one
// the routines called last left (a failed construction leaves multip 0).
// legacy_similar_gen_texts(1..legacy_similar_ngen) hold the generators of
// the group built.
inline constexpr int32_t Legacy_Similar_Max_Generators = 60;
extern vtlo::Fixed_String_Array legacy_similar_gen_texts;  // 60 texts of 40 characters
extern int32_t legacy_similar_ngen;
void similar_SG(const vtlo::Col_Mat3<float>& mat, const Legacy_Tr& origin, const SPACE_GROUP_TYPE& spg,
                SPACE_GROUP_TYPE& new_spg, std::optional<std::string_view> mat_kind = std::nullopt,
                std::optional<std::string_view> fixed_lattice = std::nullopt);

// ---------------------------------------------------------------------------
// Listings and files

// The listing of a group on a text unit (6 when absent): symbols, counters,
// asymmetric unit, the centre when off the origin; the centring vectors two
// to a line for lattice Z or, with full given (whatever its value), always;
// then with full every operator with its element symbol and the special
// positions, without it the reduced set two to a line (192 lines at most).
void Legacy_Write_SpaceGroup(const SPACE_GROUP_TYPE& g, std::optional<int32_t> unit = std::nullopt,
                             std::optional<bool> full = std::nullopt);
// The special positions, the orbit stored last first (its letter the
// highest), ordered by their number of positions when sort is given true.
// Nothing for a record without orbits.
void Legacy_Write_Wyckoff(const WYCKOFF_TYPE& wyckoff, std::string_view symbol,
                          std::optional<int32_t> unit = std::nullopt, std::optional<bool> sort = std::nullopt);
// The listing of a magnetic group: labels, symbols, transformations,
// counters, the paramagnetic note of type 2, centring and anti-centring
// vectors two to a line, and the operators (all with full true, the reduced
// set otherwise) in their long text with the element symbol, primed for
// time reversal.
void Legacy_Write_Magnetic_SpaceGroup(const MAGNETIC_SPACE_GROUP_TYPE& g, std::optional<int32_t> unit = std::nullopt,
                                      std::optional<bool> full = std::nullopt);

// One line "   3 ::   2 ( 0, 0, z) ::  h4 :: -x,-y,z+1/2 :: {-x,-y, z|  0   0  1/2}"
// and, when magnetic, "      ( 3): (-Mx,-My, Mz) MPhas:       0.5000" for
// an operator whose rotation is in the reference set of legacy_hexa. Clears
// the error state; a rotation outside the set sets the message of
// Legacy_Rotation_Symbol and writes nothing.
void Legacy_Write_Operator_Line(int32_t unit, int32_t number, const Legacy_Rot& rotation, const Legacy_Tr& translation,
                                float phase, bool magnetic);
// The group appended to an unformatted sequential unit in the layout that
// Legacy_Read_Binary_SpaceGroup reads. A failed write sets " Error writing
// the space-group record on unit <unit>" and stops.
void Legacy_Write_Bin_SpaceGroup(const SPACE_GROUP_TYPE& spg, int32_t unit);

}  // namespace vtlo_legacy
