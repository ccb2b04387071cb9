// Groups from the group databases: a magnetic group of the magnetic database
// (look-up by number or symbol, description, operators from the general
// position, centring, anti-translations, centre and anti-centre, grey
// doubling, the symbols of the built-in table) or a superspace group of the
// superspace database, optionally re-expressed in another setting.
#include <iostream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_database.h"
#include "symmetry/vtlo_magnetic_spg_table.h"
#include "symmetry/vtlo_setting_work.h"
#include "symmetry/vtlo_ssg_database.h"

namespace vtlo {

using namespace setting_detail;

namespace {

// Builds one group object from a database entry: the designation is resolved to a serial number,
// the stored integers become operators with rational entries, and centring copies are appended
// behind the base operators. Set_SpaceGroup_DBase drives this through a magnetic or a superspace
// branch, then applies a change of setting and rewrites the operator symbols from the final
// matrices. The helpers share the group being filled, the loaded database and the global
// Lib_Error, and the ones that can fail return false once the error is set. Order matters:
// denominators and counts are checked before any rational is formed, and numops is halved for a
// centre after the loops that need the full count.
constexpr const char* Prefix = "Set_SpaceGroup_DBase@GSPACEGROUPS: ";
constexpr const char* Bad_Argument = "Set_SpaceGroup_DBase@GSPACEGROUPS: Argument not valid to set Space Group!";

// One integer by a free-format read of the text's first item.
bool read_integer(std::string_view text, int32_t& v) {
    int32_t x = 0;
    const List_Result r = List_Read(text, x);
    // On failure v is left untouched, so a caller's preset value survives; leading_number relies
    // on this to give 0 for unreadable text.
    if (!r.ok() || r.values < 1) return false;
    v = x;
    return true;
}

// The identity setting of a superspace of dimension dim (4, 5 or 6).
std::string identity_setting(int dim) {
    static const char* const letters = "abcdefghij";
    std::string basis, origin;
    // For dim 4 this gives "a,b,c,d;0,0,0,0".
    for (int i = 0; i < dim; ++i) {
        if (i > 0) {
            basis += ",";
            origin += ",";
        }
        basis += letters[i];
        origin += "0";
    }
    return basis + ";" + origin;
}

// ---------------------------------------------------------------------------
// Magnetic groups

std::string crystal_system_of_serial(int32_t g) {
    // The limits are the last serial of each system, tested in ascending order, so 98 is
    // monoclinic and 99 orthorhombic. There is no lower check: the caller passes a serial already
    // known to be at least 1.
    if (g <= 7) return "Triclinic";
    if (g <= 98) return "Monoclinic";
    if (g <= 660) return "Orthorhombic";
    if (g <= 1230) return "Tetragonal";
    if (g <= 1338) return "Trigonal";
    if (g <= 1502) return "Hexagonal";
    return "Cubic";
}

// The integer before the first "." of a number text.
int32_t leading_number(const std::string& num) {
    int32_t v = 0;
    // Without a dot the find result is npos and the whole text is read; "62.441" gives 62.
    const std::size_t dot = num.find('.');
    read_integer(num.substr(0, dot), v);
    return v;
}

// Parent symbol, number and transformation from "symbol [number] [setting]".
void parent_from_info(std::string_view info, SPG_TYPE& g) {
    constexpr std::size_t W = 256;
    std::string work = Fixed_Text(Adjust_Left(info), W);
    auto first_blank = [&]() {
        const std::size_t k = work.find(' ');
        // With no blank the result is W + 1, so that k - 1 takes in the full width; the k <= W
        // tests below then treat the remainder as empty.
        return k == std::string::npos ? W + 1 : k + 1;  // 1-based
    };
    std::size_t k = first_blank();
    // Traced for "Pnma 62 a,b,c;0,0,0": k is 5 and the symbol is "Pnma"; the rest starts with
    // "62", k becomes 3 and the number is 62; what follows up to the next blank is the setting.
    g.parent_spg = work.substr(0, k - 1);
    work = Fixed_Text(Adjust_Left(k <= W ? work.substr(k - 1) : std::string()), W);
    k = first_blank();
    int32_t num = 0;
    const std::string head = work.substr(0, std::min(k, W));
    // A second item that is not an integer is taken as the transformation itself, with parent
    // number 0, so the number may be omitted from the text.
    if (!read_integer(head, num)) {
        g.parent_num = 0;
        g.tfrom_parent = head;
        return;
    }
    g.parent_num = num;
    work = Fixed_Text(Adjust_Left(k <= W ? work.substr(k - 1) : std::string()), W);
    k = first_blank();
    g.tfrom_parent = work.substr(0, k - 1);
}

// Parent symbol and number from the group's own numbers and symbols.
void parent_from_symbols(SPG_TYPE& g) {
    std::string p;
    // Type 4 takes the parent from the OG number and symbol, the other types from the BNS ones.
    // These fields and mag_type must therefore be filled before this call.
    if (g.mag_type == 4) {
        g.parent_num = leading_number(g.og_num);
        p = Fixed_Text(g.og_symb, 14);
        // The lattice subscript is blanked out: normally positions 1 and 2, and position 3 too
        // when the subscript starts with 2. "P_2cmm2" becomes "P   mm2" before packing. The test
        // is saved first because position 2 is overwritten.
        const bool two = p[2] == '2';
        p[1] = ' ';
        p[2] = ' ';
        if (two) p[3] = ' ';
    } else {
        g.parent_num = leading_number(g.bns_num);
        p = g.bns_symb;
        // A grey group's symbol ends in the two characters 1', which are cut off: "Pnma1'" gives
        // "Pnma". A symbol shorter than two characters becomes empty.
        if (g.mag_type == 2) {
            p.resize(Len_Trim(p));
            p.resize(p.size() >= 2 ? p.size() - 2 : 0);
        }
    }
    p.resize(Len_Trim(p));
    for (char& c : p)
        if (c == '\'') c = ' ';
    g.parent_spg = Pack_String(p);
}

void release_magnetic(bool keep) {
    if (!keep) Deallocate_Magnetic_DBase();
}

// Look-up and description. False when the call ends (error set).
bool magnetic_lookup(const std::string& desig, const std::string& str, std::optional<std::string_view> parent_info,
                     bool keep, SPG_TYPE& g, int32_t& serial) {
    Read_Magnetic_Data();
    // A failed read returns without releasing anything; the later failures in this function
    // release the database themselves, unless it is to be kept.
    if (Lib_Error.ierr != 0) return false;

    // A number is the whole designation: "14 P2_1" took 14 and passed over
    // the rest. Any other text is looked up as a symbol.
    int32_t num = 0;
    if (Read_Whole_Integer(desig, num)) {
        if (num < 1 || num > Mdb_Num_Groups) {
            Set_Error_Msg(1, " => The number of the Shubnikov group: " + Fmt_I(num, 4) + " is illegal!");
            release_magnetic(keep);
            return false;
        }
        serial = num;
    } else {
        const std::string key(Trim_Right(desig));
        serial = 0;
        // The lowest serial wins when the key equals its BNS, OG or UNI symbol, so a match on an
        // OG symbol at a lower serial goes before a BNS match at a higher one. The comparison is
        // exact, including upper and lower case.
        for (int32_t k = 1; k <= Mdb_Num_Groups && serial == 0; ++k)
            if (key == mdb_bns_symb(k) || key == mdb_og_symb(k) || key == mdb_uni_symb(k)) serial = k;
        if (serial == 0) {
            Set_Error_Msg(1, " => The BNS/UNI/OG symbol: " + key + " is illegal! ");
            release_magnetic(keep);
            return false;
        }
    }
    const int32_t s = serial;
    // Three space dimensions plus one: the operators are 4 x 4 matrices with the translation in
    // column 4.
    g.d = 4;
    g.numspg = 0;
    g.numshu = s;
    g.bns_num = Fixed_Text(mdb_bns_num(s), Mdb_Num_Len);
    g.og_num = Fixed_Text(mdb_og_num(s), Mdb_Num_Len);
    g.bns_symb = Fixed_Text(mdb_bns_symb(s), Mdb_Symb_Len);
    g.og_symb = Fixed_Text(mdb_og_symb(s), Mdb_Symb_Len);
    g.mag_type = mdb_mag_type(s);
    g.init_label = str;
    g.crystalsys = crystal_system_of_serial(s);
    // Needs bns_symb and mag_type from the lines above, since the type decides how many leading
    // characters are lattice letters.
    g.mag_pg = Point_Group_Of_Symbol(g.bns_symb, g.mag_type);
    g.magnetic = true;
    if (parent_info)
        parent_from_info(*parent_info, g);
    else
        parent_from_symbols(g);
    g.standard_setting = true;
    g.spg_lat = g.bns_symb.substr(0, 1);
    // A type 4 BNS symbol starts with letter, underscore, letter, so "P_a2_1/c" gives the pair P
    // and a. The other types repeat the one lattice letter.
    if (g.mag_type == 4)
        g.shu_lat = {g.bns_symb.substr(0, 1), g.bns_symb.substr(2, 1)};
    else
        g.shu_lat = {g.bns_symb.substr(0, 1), g.bns_symb.substr(0, 1)};
    return true;
}

// Centre and anti-centre of a magnetic group; anti is the position of the
// last -1' operator (0 when none).
void magnetic_centre(SPG_TYPE& g, int32_t anti) {
    // The flags centred and anticentred share one code: 1 for none, 0 for a centre away from the
    // origin, 2 for a centre at the origin. An inversion with translation t leaves t/2 fixed, so t
    // = 1/2 puts the centre at 1/4.
    if (g.anticentred == 0 && anti > 0) {
        g.anticentre_coord = half_translation(g.op[static_cast<std::size_t>(anti - 1)].mat, 3);
        if (all_zero(g.anticentre_coord)) g.anticentred = 2;
    }
    g.centred = 1;
    g.centre_coord.assign(3, RATIONAL{0, 1});
    // A centre at the origin is preferred and ends the search; failing that, the last centre found
    // is the one reported. Only base operators are looked at, as numops does not count the
    // centring copies.
    for (int32_t i = 1; i <= g.numops; ++i) {
        const SYMM_OPER_TYPE& o = g.op[static_cast<std::size_t>(i - 1)];
        if (o.time_inv != 1 || !rotation_is(o.mat, 3, -1)) continue;
        g.centred = 0;
        g.centre_coord = half_translation(o.mat, 3);
        if (all_zero(g.centre_coord)) {
            g.centred = 2;
            break;
        }
    }
    g.centre = "Non-Centrosymmetric";
    if (g.centred == 0) {
        g.centre = Padded_Text("Centrosymmetric (-1 not @the origin), centre at: [ " + coordinate_texts(g.centre_coord) + "]", 110);
        // With a centre numops counts half of the base operators, 8 becoming 4. This must follow
        // the search above, which runs over the full count.
        g.numops /= 2;
    } else if (g.centred == 2) {
        g.centre = "Centrosymmetric with centre at origin";
        g.numops /= 2;
    } else if (g.anticentred == 2) {
        // An anti-centre is described only when there is no ordinary centre, and one at the origin
        // is reported before one elsewhere.
        g.centre = "Non-centrosymmetric, Anti-centric with -1' at origin ";
        g.anticentre_coord.assign(3, RATIONAL{0, 1});
    } else if (g.anticentred == 0) {
        g.centre = Padded_Text("Non-centrosymmetric, Anti-centric with -1' @ : [ " + coordinate_texts(g.anticentre_coord) + "]", 95);
    }
}

// Operators, centring, anti-translations, centre, grey doubling. False when
// the database entry is inconsistent (error set).
bool magnetic_operators(SPG_TYPE& g, int32_t s) {
    const int32_t npos = mdb_wyck_npos(1, s);
    const int32_t mult = mdb_wyck_mult(1, s);
    // The first three lattice vectors of an entry are not counted as centring; the reads below
    // start at the fourth. An entry with 4 vectors has one centring vector, and 4 positions then
    // need multiplicity 8.
    const int32_t nlat = mdb_nlat(s) - 3;
    // The copy loops below fill slots up to npos * (nlat + 1), while the operator list is sized
    // from mult. Equality of the two keeps the writes in range and leaves no slot unfilled.
    if (npos < 1 || nlat < 0 || npos * (nlat + 1) != mult) {
        Set_Error_Msg(1, std::string(Prefix) + "the operator counts of magnetic group " + std::to_string(s) +
                             " do not agree: " + std::to_string(npos) + " positions and " +
                             std::to_string(std::max(nlat, 0)) + " centring vectors for multiplicity " +
                             std::to_string(mult));
        return false;
    }
    for (int32_t i = 1; i <= npos; ++i)
        if (mdb_wyck_den(i, 1, s) == 0) {
            Set_Error_Msg(1, std::string(Prefix) + "a zero denominator in a position of magnetic group " +
                                 std::to_string(s));
            return false;
        }
    for (int32_t j = 4; j <= nlat + 3; ++j)
        if (mdb_lat_den(j, s) == 0) {
            Set_Error_Msg(1, std::string(Prefix) + "a zero denominator in a lattice vector of magnetic group " +
                                 std::to_string(s));
            return false;
        }

    const bool grey = g.mag_type == 2;
    g.numops = npos;
    g.num_lat = nlat;
    g.lat_tr.clear();
    if (nlat >= 1) {
        g.lat_tr = Rational_Matrix(3, nlat);
        for (int32_t j = 1; j <= nlat; ++j)
            for (int k = 1; k <= 3; ++k) g.lat_tr(k, j) = Rational_Set_Int(mdb_lat_num(k, j + 3, s), mdb_lat_den(j + 3, s));
    }
    // A grey group needs room for each operator twice, without and with time reversal; the second
    // half is filled at the end of this function.
    const int32_t multip = grey ? 2 * mult : mult;
    Allocate_Operators(4, multip, g);
    g.anticentred = 1;
    int32_t c1 = 0, anti = 0;
    for (int32_t i = 1; i <= npos; ++i) {
        SYMM_OPER_TYPE& o = g.op[static_cast<std::size_t>(i - 1)];
        Rational_Matrix& m = o.mat;
        for (int k = 1; k <= 3; ++k) m(k, 4) = Rational_Set_Int(mdb_wyck_trn(k, i, 1, s), mdb_wyck_den(i, 1, s));
        bool moment_r = true, moment_minus_r = true;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                const int32_t e = mdb_wyck_xyz(r, c, i, 1, s);
                const int32_t mm = mdb_wyck_mom(r, c, i, 1, s);
                m(r, c) = Rational_Assign_Int(e);
                // The moment matrix is compared with the rotation and with its negative, because a
                // moment is an axial vector: without time reversal it transforms with the
                // determinant times the rotation.
                moment_r = moment_r && mm == e;
                moment_minus_r = moment_minus_r && mm == -e;
            }
        // The determinant is taken of a separate 3 x 3 copy, as the operator matrix also holds the
        // translation column.
        Rational_Matrix rot(3, 3);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) rot(r, c) = m(r, c);
        o.dt = Rational_Nint(Rational_Determinant(rot));
        if (grey) {
            // The moment part of a grey group's position is null (each
            // position carries both signs of time reversal): the positions
            // are the operators without time reversal, and their products
            // with 1' are added after the centre analysis.
            o.time_inv = 1;
            continue;
        }
        // For a mirror diag(1,-1,1) the determinant is -1, so a moment matrix diag(-1,1,-1), the
        // negative of the rotation, gives time_inv 1, while diag(1,-1,1) gives -1. A proper
        // rotation is compared with the rotation itself.
        o.time_inv = (o.dt >= 1 ? moment_r : moment_minus_r) ? 1 : -1;
        // Identity rotation combined with time reversal is an anti-translation; c1 counts those
        // among the base positions.
        if (o.time_inv == -1 && rotation_is(m, 3, 1)) ++c1;
        if (o.time_inv == -1 && rotation_is(m, 3, -1)) {
            g.anticentred = 0;
            anti = i;
        }
    }
    for (int32_t j = 1; j <= nlat; ++j)
        for (int32_t i = 1; i <= npos; ++i) {
            SYMM_OPER_TYPE o = g.op[static_cast<std::size_t>(i - 1)];
            // The sum is reduced modulo one, so 1/2 + 1/2 is stored as 0. Rotation, determinant
            // and time reversal come along with the copied operator.
            for (int k = 1; k <= 3; ++k) o.mat(k, 4) = Rational_Mod_One(Rational_Add(o.mat(k, 4), g.lat_tr(k, j)));
            // Copies for vector j occupy the block after j * npos operators: with npos 4, j = 1
            // and i = 2 go to index 5.
            g.op[static_cast<std::size_t>(j * npos + i - 1)] = std::move(o);
        }
    // Centring repeats each anti-translation once per vector, so c1 = 1 with one centring vector
    // gives 2. The scan below finds them in the base operators and their copies alike.
    g.num_alat = nlat >= 1 ? c1 * (nlat + 1) : c1;
    g.alat_tr.clear();
    if (g.num_alat > 0) {
        g.alat_tr = Rational_Matrix(3, g.num_alat);
        int32_t n = 0;
        for (int32_t i = 1; i <= mult && n < g.num_alat; ++i) {
            const SYMM_OPER_TYPE& o = g.op[static_cast<std::size_t>(i - 1)];
            if (o.time_inv != -1 || !rotation_is(o.mat, 3, 1)) continue;
            ++n;
            for (int k = 1; k <= 3; ++k) g.alat_tr(k, n) = o.mat(k, 4);
        }
    }

    // This may halve g.numops, so the code after it counts with mult instead.
    magnetic_centre(g, anti);

    if (grey) {
        // The products with time reversal stand after all the others.
        for (int32_t i = 1; i <= mult; ++i) {
            SYMM_OPER_TYPE o = g.op[static_cast<std::size_t>(i - 1)];
            o.time_inv = -1;
            // With mult 8, operator 1 gets its time-reversed partner at index 8, so the two halves
            // run in the same order.
            g.op[static_cast<std::size_t>(mult + i - 1)] = std::move(o);
        }
    }
    // For type 4 the flag goes back to 1 whatever was found. It has to come after magnetic_centre,
    // which reads the flag; the centre text and coordinates set there stay.
    if (g.mag_type == 4) g.anticentred = 1;
    return true;
}

// Hall and UNI symbols from the built-in table, and the UNI check.
void magnetic_table_symbols(SPG_TYPE& g, int32_t s) {
    Set_Magnetic_Spg_Table();
    // The database serial s and the table record r are different numberings. The record is read
    // with r, and r is also what uni_num holds.
    const int32_t r = BNS_to_OG(s);
    const MAGNETIC_SPG_RECORD rec = Magnetic_Spg_Table(r);
    g.hall = Fixed_Text(Adjust_Left(rec.padded(Mag_Field::mhall)), 20);
    g.uni = Fixed_Text(Adjust_Left(rec.padded(Mag_Field::uni)), 27);
    const std::string mine(Trim_Right(g.uni)), theirs(Trim_Right(mdb_uni_symb(s)));
    // A disagreement is reported and nothing more: the symbol of the built-in table stays in the
    // group.
    if (mine != theirs)
        std::cout << " Warning! two different values of UNI symbol: " << mine << "  <=>  " << theirs << std::endl;
    g.uni_num = Fmt_I(r, 4) + "   ";
}

// ---------------------------------------------------------------------------
// Superspace groups

std::string crystal_system_of_parent(int32_t p) {
    // Both ends of each range are tested, so a parent number outside 1 to 230 gives "Unknown"
    // instead of falling into the first or last system.
    if (p >= 1 && p <= 2) return "Triclinic";
    if (p >= 3 && p <= 15) return "Monoclinic";
    if (p >= 16 && p <= 74) return "Orthorhombic";
    if (p >= 75 && p <= 142) return "Tetragonal";
    if (p >= 143 && p <= 167) return "Trigonal";
    if (p >= 168 && p <= 194) return "Hexagonal";
    if (p >= 195 && p <= 230) return "Cubic";
    return "Unknown";
}

std::string parent_of_symbol(const std::string& symb) {
    // The parent symbol is the part before the modulation vector: "Pnma(0,0,g)0s0" gives "Pnma". A
    // symbol without a parenthesis gives empty text.
    const std::size_t k = symb.find('(');
    return k == std::string::npos ? std::string() : symb.substr(0, k);
}

// Reads and builds the group, up to the centring copies. False when the call
// ends (error set); release tells whether the database is to be released.
bool superspace_group(const std::string& desig, const std::string& str, std::optional<std::string_view> folder,
                      const std::string& code, SUPERSPACEGROUP_TYPE& g, bool& release) {
    release = false;
    int32_t s = 0;
    Read_Single_SSG(desig, s, folder);
    if (Lib_Error.ierr != 0) return false;
    // From here on the database is loaded, so a false return leaves its release to the caller. If
    // the read itself failed, release is still false.
    release = true;
    const int32_t b = ssg_group_class(s);
    const int32_t n = ssg_class_nmod(b);
    if (Lib_Error.ierr != 0) return false;
    // The number of modulation dimensions sizes all the arrays below, so it is checked before dim
    // and d are derived from it.
    if (n < 1 || n > SSG_Max_Nmod) {
        Set_Error_Msg(1, std::string(Prefix) + "the superspace group " + std::to_string(s) + " has class " +
                             std::to_string(b) + " with " + std::to_string(n) +
                             " modulation dimensions (1 to 3 expected)");
        return false;
    }
    // dim is the size of the superspace and d the size of the augmented matrix: one modulation
    // gives 4 and 5.
    const int dim = n + 3, d = n + 4;
    const int32_t ncent = ssg_class_ncentring(b);
    const int32_t nops = ssg_group_nops(s);
    if (nops < 1) {
        Set_Error_Msg(1, std::string(Prefix) + "the superspace group " + std::to_string(s) + " has no operators");
        return false;
    }
    // The first centring entry is skipped here and in the copies, so that ncent entries give ncent
    // - 1 centring vectors.
    for (int32_t j = 2; j <= ncent; ++j)
        if (ssg_class_centring(d, j, b) == 0) {
            Set_Error_Msg(1, std::string(Prefix) + "a zero denominator in a centring vector of class " +
                                 std::to_string(b));
            return false;
        }
    // The last diagonal element of a stored operator is the common denominator of its whole
    // matrix, so it must not be zero.
    for (int32_t i = 1; i <= nops; ++i)
        if (ssg_group_ops(d, d, i, s) == 0) {
            Set_Error_Msg(1, std::string(Prefix) + "a zero denominator in an operator of superspace group " +
                                 std::to_string(s));
            return false;
        }

    // ncent may be 0 or 1 for an uncentred class; both give multip equal to nops.
    const int32_t multip = (ncent >= 2 ? ncent : 1) * nops;
    Allocate_Operators(d, multip, g);
    g.standard_setting = true;
    g.tfrom_parent = "a,b,c;0,0,0";
    g.mat2std = identity_setting(dim);
    g.magnetic = false;
    g.centre = "Acentric";
    g.spg_lat = "P";
    g.parent_num = ssg_group_parent(s);
    g.num_lat = std::max(ncent - 1, 0);
    g.crystalsys = crystal_system_of_parent(g.parent_num);
    g.pg = " ";
    g.mag_pg = " ";
    g.laue = " ";
    g.setting = " ";
    g.generators_list = " ";
    g.init_label = str;
    g.anticentred = 1;
    g.spg_symb = Fixed_Text(ssg_group_symbol(s), SSG_Group_Symbol_Len);
    g.numops = nops;
    g.mag_type = 1;
    g.num_alat = 0;
    g.centred = 1;
    g.numspg = s;
    g.ssg_symb = g.spg_symb;
    g.ssg_bravais = Fixed_Text(ssg_class_symbol(b), SSG_Class_Symbol_Len);
    g.parent_spg = parent_of_symbol(g.ssg_symb);
    g.bravais_num = b;
    g.ssg_nlabel = Fixed_Text(ssg_group_label(s), SSG_Group_Label_Len);
    g.spg_lat = g.ssg_symb.substr(0, 1);
    // A symbol starting with P whose class nevertheless has centring vectors is marked X.
    if (g.spg_lat == "P" && g.num_lat >= 1) g.spg_lat = "X";
    g.nk = n;
    g.kv = Matrix<float>(3, n);
    g.sintlim.assign(static_cast<std::size_t>(n), 0.0f);
    g.rot.resize(3, 3, multip);
    g.m.resize(n, 3, multip);
    g.ep.resize(n, n, multip);
    g.t = Matrix<float>(3, multip);
    g.ti = Matrix<float>(n, multip);

    g.lat_tr.clear();
    if (g.num_lat >= 1) {
        g.lat_tr = Rational_Matrix(dim, g.num_lat);
        // Vector j comes from stored entry j + 1, and row d of that entry is its denominator.
        for (int32_t j = 1; j <= g.num_lat; ++j)
            for (int k = 1; k <= dim; ++k)
                g.lat_tr(k, j) = Rational_Simplify(Rational_Set_Int(ssg_class_centring(k, j + 1, b), ssg_class_centring(d, j + 1, b)));
    }
    for (int32_t i = 1; i <= nops; ++i) {
        SYMM_OPER_TYPE& o = g.op[static_cast<std::size_t>(i - 1)];
        const int32_t den = ssg_group_ops(d, d, i, s);
        for (int r = 1; r <= d; ++r)
            for (int k = 1; k <= d; ++k) o.mat(r, k) = Rational_Simplify(Rational_Set_Int(ssg_group_ops(r, k, i, s), den));
        g.symb_op[static_cast<std::size_t>(i - 1)] = Get_Symb_From_Mat(o.mat, code);
    }

    // Centre (the first operator with the rotation -1), else anti-centre.
    for (int32_t i = 1; i <= nops; ++i) {
        const SYMM_OPER_TYPE& o = g.op[static_cast<std::size_t>(i - 1)];
        // Unlike magnetic_centre, the search stops at the first inversion whether or not it lies
        // at the origin.
        if (!rotation_is(o.mat, dim, -1)) continue;
        std::vector<RATIONAL> c = half_translation(o.mat, dim);
        if (all_zero(c)) {
            g.centred = 2;
            g.centre = "Centrosymmetric with centre at origin";
        } else {
            g.centred = 0;
            g.centre = "Centrosymmetric with centre at : " + coordinate_texts(c);
        }
        g.centre_coord = std::move(c);
        break;
    }
    if (g.centred == 1)
        for (int32_t i = 1; i <= nops; ++i) {
            const SYMM_OPER_TYPE& o = g.op[static_cast<std::size_t>(i - 1)];
            if (o.time_inv != -1 || !rotation_is(o.mat, dim, -1)) continue;
            std::vector<RATIONAL> c = half_translation(o.mat, dim);
            if (all_zero(c)) {
                g.anticentred = 2;
                g.centre = "Non-centrosymmetric, Anti-centric with -1' @ origin";
            } else {
                g.anticentred = 0;
                g.centre = "Non-centrosymmetric, Anti-centric with -1' @ : " + coordinate_texts(c);
            }
            g.anticentre_coord = std::move(c);
            break;
        }

    // Centring copies op_i T_j.
    int32_t made = nops;
    for (int32_t j = 1; j <= g.num_lat; ++j) {
        // The centring vector is written as a pure translation, an identity matrix with the vector
        // in column d, so that the copies come from ordinary operator products.
        SYMM_OPER_TYPE t;
        t.mat = Rational_Matrix::identity(d);
        for (int k = 1; k <= dim; ++k) t.mat(k, d) = g.lat_tr(k, j);
        // The bound on made keeps the writes inside the allocated lists; the test after the loops
        // turns any mismatch into an error.
        for (int32_t i = 1; i <= nops && made < multip; ++i) {
            SYMM_OPER_TYPE o = Multiply_Symm_Oper(g.op[static_cast<std::size_t>(i - 1)], t);
            o.time_inv = 1;
            g.symb_op[static_cast<std::size_t>(made)] = Get_Symb_From_Mat(o.mat, code);
            g.op[static_cast<std::size_t>(made)] = std::move(o);
            ++made;
        }
    }
    if (made != multip || nops * (g.num_lat + 1) != multip) {
        Set_Error_Msg(1, "Error extending the symmetry operators for a centred cell");
        return false;
    }
    // Halved last, because the copies are made from all nops base operators.
    if (g.centred == 0 || g.centred == 2) g.numops /= 2;
    return true;
}

// The per-operator superspace arrays from the final operators.
void superspace_arrays(SUPERSPACEGROUP_TYPE& g) {
    const int n = g.nk, d = g.d, m = g.multip;
    // Sizes are taken again from g.multip, as a change of setting can run between superspace_group
    // and this call.
    g.rot.resize(3, 3, m);
    g.m.resize(n, 3, m);
    g.ep.resize(n, n, m);
    g.t = Matrix<float>(3, m);
    g.ti = Matrix<float>(n, m);
    for (int i = 1; i <= m; ++i) {
        // The augmented matrix is split into blocks. For one modulation, d is 5: rot is rows and
        // columns 1 to 3, t is column 5 of those rows, m is row 4 in columns 1 to 3, ep is element
        // (4,4) and ti is element (4,5).
        const Rational_Matrix& x = g.op[static_cast<std::size_t>(i - 1)].mat;
        for (int r = 1; r <= 3; ++r) {
            for (int k = 1; k <= 3; ++k) g.rot(r, k, i) = Rational_Nint(x(r, k));
            g.t(r, i) = Rational_To_Real(x(r, d));
        }
        for (int q = 1; q <= n; ++q) {
            g.ti(q, i) = Rational_To_Real(x(3 + q, d));
            for (int k = 1; k <= 3; ++k) g.m(q, k, i) = Rational_Nint(x(3 + q, k));
            for (int p = 1; p <= n; ++p) g.ep(q, p, i) = Rational_Nint(x(3 + q, 3 + p));
        }
    }
}

}  // namespace

// SpG is null after a blank designation or an unknown mode, but stays allocated and possibly half
// filled after later failures. Callers therefore have to test Lib_Error.ierr and not the pointer.
void Set_SpaceGroup_DBase(std::string_view Str, std::string_view Mode, std::unique_ptr<SPG_TYPE>& SpG,
                          std::optional<std::string_view> Notation, std::optional<std::string_view> Setting,
                          std::optional<bool> KeepDB, std::optional<std::string_view> ParentInfo,
                          std::optional<std::string_view> DBFolder, std::optional<bool> ToStandard) {
    Clear_Error();
    SpG.reset();
    if (Is_Blank(Str)) {
        Set_Error_Msg(1, Bad_Argument);
        return;
    }
    // Case is ignored and five characters are compared, so "Superspace" and "SUPER" select the
    // same branch.
    const std::string kind(Trim_Right(Fixed_Text(Upper_Case(Mode), 5)));
    const bool magnetic = kind == "SHUBN";
    if (!magnetic && kind != "SUPER") {
        Set_Error_Msg(1, Bad_Argument);
        return;
    }
    // The object's real type is fixed here, which is what makes the later casts to
    // SUPERSPACEGROUP_TYPE valid in the non-magnetic branch.
    if (magnetic)
        SpG = std::make_unique<SPG_TYPE>();
    else
        SpG = std::make_unique<SUPERSPACEGROUP_TYPE>();
    SPG_TYPE& g = *SpG;
    Init_SpaceGroup(g);
    // Only the presence of KeepDB counts, not its value: passing false also leaves the database
    // loaded.
    const bool keep = KeepDB.has_value();

    // The setting: Setting when not blank, replaced by the text after "::".
    std::string setting;
    bool apply = false;
    if (Setting && !Is_Blank(*Setting)) {
        setting = std::string(*Setting);
        apply = true;
    }
    std::string desig(Str);
    const std::size_t p = desig.find("::");
    if (p != std::string::npos) {
        // "P2_1/c::a,b,c;1/4,0,0" is split into the designation "P2_1/c" and the setting
        // "a,b,c;1/4,0,0". The group's init_label still receives the full text.
        setting = Adjust_Left(desig.substr(p + 2));
        desig.resize(p);
        apply = true;
    }
    std::string code = "xyz";
    if (Notation) code = std::string(Trim_Right(Fixed_Text(*Notation, 6)));

    if (magnetic) {
        int32_t s = 0;
        // magnetic_lookup handles the release on its own failures, whereas magnetic_operators
        // leaves it to this caller.
        if (!magnetic_lookup(desig, std::string(Str), ParentInfo, keep, g, s)) return;
        if (!magnetic_operators(g, s)) {
            release_magnetic(keep);
            return;
        }
        magnetic_table_symbols(g, s);
    } else {
        // The folder may end in a separator of either kind.
        std::optional<std::string> folder;
        if (DBFolder) {
            // The trimmed text is held in a local string because the view passed on below points
            // into it and must stay valid during the call.
            folder = std::string(Trim_Right(*DBFolder));
            if (!folder->empty() && folder->back() == '\\') folder->back() = '/';
        }
        bool release = false;
        if (!superspace_group(desig, std::string(Str), folder ? std::optional<std::string_view>(*folder) : std::nullopt,
                              code, static_cast<SUPERSPACEGROUP_TYPE&>(g), release)) {
            // The flag separates a failed read, after which nothing is released, from a failure
            // with the database already loaded.
            if (release && !keep) Deallocate_SSG_DBase();
            return;
        }
    }

    auto release_db = [&]() {
        if (keep) return;
        if (magnetic)
            Deallocate_Magnetic_DBase();
        else
            Deallocate_SSG_DBase();
    };

    if (apply) {
        // As with KeepDB, the presence of ToStandard is what counts. It takes effect only together
        // with a non-blank Setting argument.
        const bool to_standard = ToStandard.has_value() && Setting && !Is_Blank(*Setting);
        if (to_standard) {
            if (magnetic)
                g.mat2std_shu = std::string(*Setting);
            else
                g.mat2std = std::string(*Setting);
            // The given transformation leads to the standard setting, so it is recorded as such
            // and its inverse is what gets applied. The inverse is formed from the argument, so it
            // replaces whatever setting held before.
            setting = Inverse_Setting_Symbol(*Setting, g.d);
        }
        if (magnetic) {
            g.mat_from_std = setting;
            g.setting = setting;
        } else if (to_standard) {
            g.mat_from_std = setting;
        } else {
            g.setting = setting;
        }
        Transform_SpaceGroup(setting, g);
        if (Lib_Error.ierr != 0) {
            // A failed transformation still releases the database, but the symbols and superspace
            // arrays below are not rebuilt.
            release_db();
            return;
        }
    } else if (magnetic) {
        g.mat_from_std = "a,b,c;0,0,0";
        g.setting = "a,b,c;0,0,0";
        g.mat2std_shu = "a,b,c;0,0,0";
    } else {
        // d counts the augmented row, so a group with d = 5 gets "a,b,c,d;0,0,0,0".
        g.setting = identity_setting(g.d - 1);
    }
    release_db();

    // The symbols are written from the final matrices, replacing those superspace_group made
    // before the change of setting. Magnetic operators also pass their time reversal on to the
    // symbol.
    for (int32_t i = 0; i < g.multip; ++i) {
        const SYMM_OPER_TYPE& o = g.op[static_cast<std::size_t>(i)];
        g.symb_op[static_cast<std::size_t>(i)] =
            magnetic ? Get_Symb_From_Mat(o.mat, code, o.time_inv) : Get_Symb_From_Mat(o.mat, code);
    }
    // Comes last so that the integer and real arrays agree with the transformed operators.
    if (!magnetic) superspace_arrays(static_cast<SUPERSPACEGROUP_TYPE&>(g));
}

}  // namespace vtlo
