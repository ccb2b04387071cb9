// Space groups of the older symmetry module from their symbols: the Hall
// symbol interpreter, and services on built groups (the lattice letter of a
// list of centring vectors, the multiplication table of a group).
//
// Errors go to the module's error state (legacy_symm_error and its message),
// as everywhere in the module.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"

namespace vtlo_legacy {

// The reduced operator list of a Hall symbol ("-P 2ac 2n", "P 61 2 (0 0 -1)"),
// read case-insensitively from its first 16 characters: one operator per
// coset of the centring, without the centring translations and without the
// inversion, which is reported through centro (0 centric off the origin, with
// the centre in centre; 1 acentric; 2 centric at the origin). Also the lattice
// index (P 1, A 2, B 3, C 4, I 5, R 6, F 7), the crystal system, the Bravais
// symbol (family and lattice letter) and the number of matrix symbols read;
// on success the module's current centring is that of the lattice letter.
//
// The origin shift acts on every operator, the inversion included; where the
// inversion appears among the generated operators ("P 2 -1") the list holds
// the proper half and centro and centre follow that operator. A matrix symbol
// that is a translation of the lattice ("1dd" of "I 2 1dd"), or the same
// operator as an earlier one modulo the lattice, adds nothing. Clears the
// error state on entry. Errors: every word is read whole, or " No word of a
// Hall symbol: <word> in <symbol>" (see Legacy_Hall_Unread_Word), " The Hall
// notation gives no axis to the word <word> in <symbol>" or " A Hall
// symbol has at most 16 characters: <symbol>"; " IBRAVL is Equal Zero" for a
// lattice letter outside "PABCIRF"; the flag with a blank message for a
// malformed matrix symbol (order outside "12346", a screw digit on an order 1
// or 2 or on a diagonal axis, an order-axis pair not allowed, a fifth matrix
// symbol, a fourth shift component); " Dimension of Table exceeded (I)" /
// "(II)" when the group needs more than 24 cosets; rot and tr shorter than
// the list. After an error n is 0 and rot and tr are zero.
void Legacy_Operators_From_Hall(int32_t& system, int32_t& centro, int32_t& lat_index, int32_t& n,
                                std::span<Legacy_Rot> rot, std::span<Legacy_Tr> tr, vtlo::Fixed_String& bravais,
                                Legacy_Tr& centre, int32_t& generators, std::string_view hall);

// The first word of a Hall symbol that is no word of the notation read whole
// (empty when there is none, and for a blank text): a lattice word other
// than the letter after an optional "-" ("P212121"); a matrix symbol with a
// character that is none of its screw digit (right after the order, smaller
// than it), one axis symbol (X Y Z ' " *) and translation letters (A B C N U
// V W D), as "2ybcq", "2/m", "22" or "44"; an inversion with translation
// letters before another matrix symbol (what follows it is not read); an
// origin shift other than three components 0 or 1 to 5 (an optional "-") in
// parentheses at the end; the whole text when it is longer than 16
// characters; a matrix symbol other than an order 1 without an axis symbol
// where the notation gives it no default axis (z for the first; x for a
// two-fold second after a 2 or 4, the face diagonal ' after a 3 or 6 along z
// or the body diagonal; the body diagonal for a three-fold third: "C 1 1 2",
// "-B 1 2", "P 4 -2 2" are refused), or with ' or " after a symbol whose axis
// is not the first symbol's x, y or z ("P 2x 2y 2'"); then no_axis, when
// given, is set. Forms the interpreter refuses by itself (an order outside
// "12346", a doubled blank, a screw digit on a 1- or 2-fold, a lattice
// letter outside "PABCIRF", a fifth matrix symbol or a fourth shift
// component) are reported only when strict.
std::string Legacy_Hall_Unread_Word(std::string_view hall, bool strict, bool* no_axis = nullptr);

// The entry of the settings table that a Hermann-Mauguin text names, in any
// case: the table's symbol as written (12 characters; a longer text names
// none), else the text without its blanks against the table's symbols
// without theirs ("P212121", "P21/c", "Fd-3m:2"). A setting suffix after a
// colon picks among the settings of one symbol: ":1" and ":2" the origin
// choices, ":R" and ":H" rhombohedral and hexagonal axes; without it a
// symbol names the setting the table writes without a suffix, as the symbol
// written with blanks does: origin choice 2 of a group of two origin
// choices ("Fd-3m" is "F d -3 m"), the hexagonal axes of one of two axes,
// and for a symbol whose ":1" entry is another origin of a group of one
// origin choice ("P M N B:1") its entry without the suffix (":2" none). 0
// when the text names no
// entry; -1 when its suffix names no setting of the symbol (" Wrong setting
// suffix: <text>") or it names two settings none of which is the default
// (" Ambiguous space-group symbol <text>: ..."), the message in why when
// given. The settings table is filled when it is not.
int Legacy_HM_Setting_Entry(std::string_view text, std::string* why = nullptr);

// The letter (P A B C I R F) of n centring vectors without the null one:
// each vector, in twelfths, against (0,6,6) A, (6,0,6) B, (6,6,0) C,
// (6,6,6) I, (8,4,4) and (4,8,8) R; two of A, B, C give F, else the last
// letter found in the order A B C I R, else P. Vectors matching no pattern
// are ignored (never Z). n is clamped to the columns given.
void Legacy_Lattice_Symbol_From_Vectors_2(int32_t n, vtlo::Mat_View<const float> vectors,
                                          vtlo::Fixed_String& letter);

// table(i, j) = k where operator k equals operator i times operator j up to
// a lattice translation: over the reduced list (doubled for a centric group)
// with the centring of spg_lat (Z: the module's current centring), or, with
// full true, over all multip operators with integer translations only. Every
// element starts at 0; the table must hold n x n. A product found nowhere
// sets " Problems constructing the multiplication Table of the space group: "
// and the symbol, and stops.
void Legacy_Multiplication_Table(const SPACE_GROUP_TYPE& spg, vtlo::Mat_View<int32_t> table,
                                 std::optional<bool> full = std::nullopt);

}  // namespace vtlo_legacy

namespace vtlo_legacy {

// A space group read from an open unformatted sequential unit, in the layout
// of its writer: record 1 the fields numspg to num_gen (lat_tr within it),
// each operator two records (rotation and translation, then its text), then
// asym_unit, num_orbit and per orbit norb, orbit_text and one record per
// position. spg is reset first. ok false when a record is missing or short,
// or when a count does not fit (num_lat beyond its record, multip negative
// or above 48 per centring vector, num_orbit above 26, norb outside 0..48);
// what was read until then stays. A num_orbit of 0 or less ends the file.
// The module error state is not touched.
void Legacy_Read_Binary_SpaceGroup(SPACE_GROUP_TYPE& spg, int32_t unit, bool& ok);

}  // namespace vtlo_legacy

namespace vtlo_legacy {

// The inverse of x -> rot x + tr: rot_inv the rounded inverse, tr_inv
// -(rot^-1 tr). Clears the error state; a singular rotation gives
// "Inversion Matrix Failed" with zero results.
void Legacy_Invert_Operator(const Legacy_Rot& rot, const Legacy_Tr& tr, Legacy_Rot& rot_inv, Legacy_Tr& tr_inv);

// Rewrites the operators of spg (numspg 1..230) from one setting convention
// to another: "IT" the tabulated one, "ML", "KO", "BC", "ZA" the others
// (codes in either case), each reached from IT by the transformation T of
// the group's row of the setting-transformation table: IT to X takes g to
// T g T^-1, X to IT to T^-1 g T, X to Y both in turn. Translations pass in
// 24ths and end in [0, 1); the texts are renewed and setting reads
// "Changed from <from> to <to>". trans_text holds the last transformation
// text read, inv_text the inverse of the destination's between two of the
// four ("x,y,z" otherwise). Clears the error state; " Blank Option",
// " Space Group Not Defined..." (record unchanged), "Inversion Matrix
// Failed" (setting changed, operators unchanged, e.g. IT to an unknown code).
void Legacy_Change_Setting_Convention(std::string_view from_code, std::string_view to_code, SPACE_GROUP_TYPE& spg,
                                      vtlo::Fixed_String& trans_text, vtlo::Fixed_String& inv_text);

}  // namespace vtlo_legacy

namespace vtlo_legacy {

// Points under a group's operators. None of these touches the error state.
// Operator 1 is the identity and never applied: the point, as given, is the
// first position of an orbit. Outputs are written only as far as the arrays
// given reach (room for multip columns or entries holds every result).

// v is an integer vector, or one of a centring vector of the lattice text
// (compared whole, trailing blanks ignored: A B C I R F in either case, Z
// upper case only for the module's current centring) plus an integer vector.
bool Legacy_Lattice_Trans(const Legacy_Tr& v, std::string_view lattice);
// Positions distinct modulo the centring of spg_lat, times num_lat; the math
// tolerance is 0.001 during the call and restored after it.
int32_t Legacy_Get_Multip_Pos(const Legacy_Tr& x, const SPACE_GROUP_TYPE& spg);
int32_t Legacy_Get_Multip_Pos_2(const Legacy_Tr& x, const MAGNETIC_SPACE_GROUP_TYPE& spg);
// The multiplicity over multip (multip must not be 0).
float Legacy_Site_Occupancy_Factor(const Legacy_Tr& x, const SPACE_GROUP_TYPE& spg);
// The orbit modulo integer translations, images reduced into [0, 1); ptr the
// operator that gave each position.
void Legacy_Get_Orbit(const Legacy_Tr& x, const MAGNETIC_SPACE_GROUP_TYPE& spg, int32_t& n, vtlo::Mat_View<float> orb,
                      std::optional<std::span<int32_t>> ptr = std::nullopt);
// The same with the moment of each position (msym_op rot times moment; not reduced).
void Legacy_Get_Moment_Orbit(const Legacy_Tr& x, const Legacy_Tr& moment, const MAGNETIC_SPACE_GROUP_TYPE& spg,
                             int32_t& n, vtlo::Mat_View<float> orb, vtlo::Mat_View<float> morb,
                             std::optional<std::span<int32_t>> ptr = std::nullopt);
// The orbit; a switch given acts whatever its value: use_centring duplicates
// modulo spg_lat, half_range moves coordinates of 0.5 or more down by 1 at the
// end, no_reduction keeps the images as computed.
void Legacy_Get_Orbit_2(const Legacy_Tr& x, const SPACE_GROUP_TYPE& spg, int32_t& n, vtlo::Mat_View<float> orb,
                        std::optional<std::span<int32_t>> ptr = std::nullopt,
                        std::optional<bool> use_centring = std::nullopt, std::optional<bool> half_range = std::nullopt,
                        std::optional<bool> no_reduction = std::nullopt);
// The orbit modulo spg_lat (primitive_only: integer translations) labelled by
// the orbits of the subgroup of the operator numbers ops (read up to a 0 or
// multip entries): equal labels form one orbit of the subgroup.
void Legacy_Split_Orbit(const Legacy_Tr& x, const SPACE_GROUP_TYPE& spg, std::span<const int32_t> ops, int32_t& n,
                        vtlo::Mat_View<float> orb, std::span<int32_t> label,
                        std::optional<bool> primitive_only = std::nullopt,
                        std::optional<bool> no_reduction = std::nullopt);
// The operators that fix x with a lattice translation of -1..1 per axis
// (atr), ordered by translation then operator; ptr(1) = 1. The sum of the
// deviations may reach 0.0004 (0.001 for the magnetic record).
void Legacy_Get_Stabilizer(const Legacy_Tr& x, const SPACE_GROUP_TYPE& spg, int32_t& n, std::span<int32_t> ptr,
                           vtlo::Mat_View<float> atr);
void Legacy_Get_Stabilizer_2(const Legacy_Tr& x, const MAGNETIC_SPACE_GROUP_TYPE& spg, int32_t& n,
                             std::span<int32_t> ptr, vtlo::Mat_View<float> atr);

}  // namespace vtlo_legacy

namespace vtlo_legacy {

// The location text of the points p + d(i) * (x, y or z by ix(i)) ("x,x,1/4",
// "-x+1/4,0,z"); d is doubled once when a component reads as a half.
void Legacy_Location_String(const Legacy_Tr& p, const Legacy_Tr& d, const std::array<int32_t, 3>& ix,
                            vtlo::Fixed_String& out);
// The symbol of the symmetry element of x -> r x + t: "1", "t (1/2,1/2,0)",
// "-1 1/4,1/4,1/4", "2 (0,0,1/2) 0,0,z", "4+ 0,0,z", "-4+ 0,0,z; 0,0,0",
// "m x,y,1/4", "c x,1/4,z", "n (1/2,1/2,0) x,y,0"; blank for a matrix that is
// no crystallographic rotation. Leaves the error state clear.
void Legacy_Symmetry_Element_Symbol(const Legacy_Rot& r, const Legacy_Tr& t, vtlo::Fixed_String& out);
// For each directional symbol of spg_symb (lattice letter, "1" entries and
// a ":" suffix dropped; "2/m" two entries; screws by their order) the first
// operator 2..multip whose element symbol contains it: numbers(m) and
// texts(m) = symb_op(numbers(m)); an entry matched by none gets number 0
// and a blank text.
void Legacy_Generators_From_HM_Symbol(const SPACE_GROUP_TYPE& spg, vtlo::Fixed_String_Array& texts,
                                      std::span<int32_t> numbers, int32_t& count);

}  // namespace vtlo_legacy

namespace vtlo_legacy {

// ---------------------------------------------------------------------------
// Operators from a Hermann-Mauguin symbol

// The work state of Get_SO_from_HMS, rewritten by every call: the symbol
// (20 characters, upper case), the direction array S(d, p) (after the move
// of a one-word monoclinic symbol to direction 2), the extra generator of the
// doubling step, the mirror flags and the origin shift of the orthorhombic
// rules.
extern Legacy_HM_Directions legacy_hm_dirs;
extern vtlo::Fixed_String legacy_hm_symbol;
extern Legacy_Rot legacy_hm_gen_rot;
extern Legacy_Tr legacy_hm_gen_tr;
extern std::array<int32_t, 3> legacy_hm_mirror;
extern Legacy_Tr legacy_hm_shift;
extern int32_t legacy_hm_parallel_minimum;

// The reduced operator list of a Hermann-Mauguin symbol ("P 21/c",
// "I 41/a m d", "F d -3 m", full symbols too), read case-insensitively:
// operators modulo the centring and, for a centric group, the inversion at
// the origin (centro 2; 1 acentric, never 0). Also the crystal system (1..7),
// the lattice index (P 1, A 2, B 3, C 4, I 5, R 6, F 7) and the Bravais
// symbol; the module's current centring is set for the lattice letter.
// Characters right after the lattice letter start the first direction
// ("P21/c" reads as "P 21/c"); a symbol with no direction other than 1
// ("P 1 1 1") has the identity as operator 2; in tetragonal, trigonal and
// hexagonal symbols a full secondary word ("P 42/n 2/b 2/c") is read as its
// plane letter, as in the short symbol. A tetragonal symbol on a C or F
// cell is read as the P or I symbol of the cell a = (a' + b')/2,
// b = (b' - a')/2 (second and third directions exchanged; normal to c a
// glide a or b of C is the n of P, an n of C a mirror, a d of F the a of I;
// a d of C in the other directions the b of P: C 4 2 21 is P 4 21 2,
// C -4 2 b P -4 b 2, F -4 d 2 I -4 2 d) and its operators are taken to the
// C or F cell. Clears the error state.
// Errors: " Wrong space-group symbol: " and the symbol for a first character
// outside PABCFIR (or a blank symbol): n 1 with the identity, lattice index
// 0, system, bravais and the centring unchanged; the messages of the
// Hermann-Mauguin syntax check (system and bravais already written, n 1).
// rot and tr must hold 24 operators; operators 1 to 24 are cleared first.
// The doubling by the extra generator is a parallel loop (static schedule)
// when it has at least legacy_hm_parallel_minimum products (64: a list of
// at most 24 operators never pays for starting threads, and runs on the
// calling thread); its result does not depend on the number of threads.
void Get_SO_from_HMS(int32_t& system, int32_t& centro, int32_t& lat_index, int32_t& n, std::span<Legacy_Rot> rot,
                     std::span<Legacy_Tr> tr, vtlo::Fixed_String& bravais, std::string_view symbol);
// Every component of the first n translations into [0, 1) (values above
// -10); code, when given, becomes 2 - flag.
void Legacy_Reduce_Translations(int32_t n, int32_t flag, std::span<Legacy_Tr> tr, int32_t* code = nullptr);

}  // namespace vtlo_legacy

namespace vtlo_legacy {

// ---------------------------------------------------------------------------
// The space-group constructor and what it derives

// The Hall symbol of a group given by its reduced list (numops operators of
// symop, centred, centre_coord, spg_lat): the rotations of the Hall notation
// recognised, at most four generators chosen by crystal family with their
// translation symbols, the text written (" P 4w 2c", "-P 2ybc"; a blank in
// front unless it begins with "-"; in a text that begins with "-" every
// later minus sign is dropped; on rhombohedral axes -y,-x,-z is the one
// face-diagonal two-fold taken). When its first 16 characters are the Hall
// symbol of a table entry (the first such entry) whose block needs numops
// operators and whose operators are the group's (the list expanded by the
// inversion and the centring of spg_lat), that entry is the group's
// setting; when the text names none, the first entry of the group's
// operators is, and the text becomes that entry's Hall symbol. The record
// then receives numspg, spg_symb (upper case), hall, laue, pg, info,
// asym_unit and setting "Tabulated Setting"; otherwise spg_symb "Unknown",
// info "Gen. " and setting "Non-standard Setting". hall_text, when given,
// receives the text. Does not clear the error state; a fifth generator
// fails with " Error in generators" and leaves the record as it was. The
// settings table must be filled (the constructor fills it).
void Legacy_Hall_From_Operators(SPACE_GROUP_TYPE& spg, vtlo::Fixed_String* hall_text = nullptr);

// Fills spg from a description. Options (mode, any case, first three
// characters): "HMS" a Hermann-Mauguin symbol, "ITC" a group number or
// symbol built from the tabulated generators, "HAL" a Hall symbol, "FIX"
// the ngen operator texts of gen as the complete list (space_gen: an
// optional lattice letter), "GEN" the group generated by them. The
// description is read with its tabs as blanks and the blanks at both ends
// removed; one of more than 20 characters is refused, not cut (" The
// space-group symbol has more than 20 characters: <description>"), except
// with "FIX" and "GEN". Without mode the description is recognised, in this
// order: a group number, the whole text before a suffix (Legacy_Whole_Integer:
// "156 junk", "157.00" are none; the Hall symbol of its entry), a table
// Hermann-Mauguin symbol as the table writes it, compared whole with its
// suffix (prefer_hall present: its Hall symbol), a table Hall symbol; then
// "GEN" when gen is given; else the symbol without its blanks, a setting of
// the table (Legacy_HM_Setting_Entry: "P212121", "Fd-3m:2"; built from its
// Hall symbol), unless the text as it stands is a Hall symbol of another
// group (" Ambiguous space-group symbol P 2 1: P 21 without its blanks, a
// Hall symbol of another group"); else a Hall symbol every word of which is read whole
// (Legacy_Hall_Unread_Word, strict), which is the tabulated setting of the
// group's operators when there is one; anything else is refused with
// " Neither a space-group symbol nor a Hall symbol: <description>".
//
// "FIX" and "GEN" read each text whole (Legacy_Read_Xsym, the first text it
// refuses ends the call) and refuse a rotation part of determinant other
// than +-1 or of no finite order before anything is built ("FIX": " The
// operator <text> is no symmetry operator: the determinant of its rotation
// part is 3" or "...: its rotation part has no finite order"; "GEN": the
// messages of Legacy_Generator_Element). Translations are taken modulo the
// cell: a pure translation by whole cells is no centring; "FIX" holds its
// operators with their translations in [0, 1) and keeps an operator equal
// to an earlier one modulo lattice translations once. A success where
// operators given were such repeats (or, for "GEN", the identity moved by a
// cell) leaves the flag false and the message " Warning! Operators equal
// modulo lattice translations to one given before, kept once:" followed by
// their texts. A number takes a setting suffix: ":1" and ":2" the
// origin choices of a group of two, ":H" and ":R" hexagonal and
// rhombohedral axes (either case); without it origin choice 2 and
// hexagonal axes; a suffix that names no setting of that group, an empty
// one included ("14:"), and ":1" or ":2" after a group of one origin choice
// ("62:1", "62:2", "63:1"), fail with " Wrong setting suffix: " and the
// description (also with "HMS", for a suffix the table does not write after
// that symbol, and with "ITC", where a suffix that picks a setting other
// than the default builds it from that setting's Hall symbol: the tabulated
// generators are those of the default setting). The ":1" rows of the table
// that are other origins of groups of one origin choice, P M N B:1,
// P B N M:1 and P M C N:1 of group 62, B M M B:1 of 63, C C M B:1 of 64 and
// I C M A:1 of 72, are read by their symbols only, as the table writes them
// or without their blanks ("Pmnb:1").
//
// The record is reset first; on success it holds the operators in blocks
// (reduced list, inversion images, centring copies; multip = numops for
// "FIX"), their texts, the centring, centrosymmetry, crystal system, Laue
// class, point group, setting texts, for tabulated settings the table data
// and the special positions (the table's row of the setting, or of another
// setting of the same operators), and spg_symb with all but its first character
// (up to a colon) in lower case; legacy_hexa and the current centring are
// those of the group. Clears the error state on entry; errors: " Generators
// should be provided if FIX option is Used", " Generators should be provided
// in GEN calling Set_SpaceGroup", " Too many operators for Set_SpaceGroup"
// (more than 384 texts), " Fewer operator texts than the count given to
// Set_SpaceGroup", " The number of the space group should be in the
// interval [1,230]", " Number of Space Group out of limits", " Problems in
// SpaceGroup: <symbol> => the HM symbol or the number is incorrect ",
// " Problems in SpaceGroup" (other options), " Wrong setting suffix: ...",
// " Translation of the operator <text> is not a whole number of twelfths:
// space groups hold translations in twelfths" ("GEN": a translation farther
// than 0.0005 from a twelfth; nothing is built),
// and those of the analysis ("Error in the provided symbol/number of the
// space group" when they leave no message): then multip is 0 and no
// operators are held. A symbol the table lacks ("HAL", "HMS") whose
// operators are no group fails with " The operators of the symbol <text>
// are no group (a product of two is missing)", and one whose products hold
// translations its lattice lacks (a group of another lattice once closed:
// "P -4 2a", "C 3a") with " The operators of the symbol <text> are no group
// of its lattice (their products hold translations the lattice lacks)". A
// success leaves no error text behind (but the warning above).
void Legacy_Set_SpaceGroup(std::string_view space_gen, SPACE_GROUP_TYPE& spg,
                           const vtlo::Fixed_String_Array* gen = nullptr, std::optional<int32_t> ngen = std::nullopt,
                           std::optional<std::string_view> mode = std::nullopt,
                           std::optional<bool> prefer_hall = std::nullopt);

// The generator texts of the last subgroup search (192 texts of 40).
extern vtlo::Fixed_String_Array legacy_gen_texts;
extern int32_t legacy_subgroup_parallel_minimum;

// The translationengleiche subgroups of g built by the constructor from g's
// centring operators and one or two of its coset representatives (each
// accepted one followed by the same with the inversion, for a centric g):
// the lattice subgroup first, then by operator, then by pair; duplicates and,
// for pairs, groups whose numops does not divide g's coset count dropped;
// each accepted record completed by Legacy_Hall_From_Operators. Every
// record of subg is reset first. When subg fills up, nsg = its size and
// point is not touched; otherwise nsg subgroups, and point (when given, at
// least multip rows and nsg columns) cleared, then point(k, j) true when
// operator k of g is in subgroup j (a parallel loop over the subgroups,
// static schedule, when there are at least legacy_subgroup_parallel_minimum
// of them, 16, and their comparisons repay a team; the result does not
// depend on the number of threads).
void Get_T_SubGroups(const SPACE_GROUP_TYPE& g, std::span<SPACE_GROUP_TYPE> subg, int32_t& nsg,
                     std::optional<vtlo::Mat_View<bool>> point = std::nullopt);

// The group generated by the operator texts of the group of smallest
// multip that every other group holds (texts compared as written), built
// with "GEN". An empty list leaves common reset and fails with " No space
// groups given to Legacy_Common_SpaceGroup".
void Legacy_Common_SpaceGroup(std::span<const SPACE_GROUP_TYPE> groups, SPACE_GROUP_TYPE& common);

}  // namespace vtlo_legacy
