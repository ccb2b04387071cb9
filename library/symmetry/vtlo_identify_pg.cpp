// Point group, Laue class and crystal system of a built group; Laue class and
// point group from rotation counts with their symbol tables; the
// time-reversal operator tests; the standard symbol of a space-group number.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_identify_work.h"
#include "symmetry/vtlo_spg_tables.h"

namespace vtlo {

using namespace identify_detail;

namespace {

// The zero test comes first so that the remainder is never taken by zero. For 6/3 value becomes 2;
// for 1/2 the result is false and value keeps what it held.
bool Integral_Value(const RATIONAL& r, int64_t& value) {
    if (r.denominator == 0 || r.numerator % r.denominator != 0) return false;
    value = r.numerator / r.denominator;
    return true;
}

// The representative scan shared by the point-group and crystal-system
// routines: one representative per rotation part up to sign, and the counts
// of the orders. Returns false with the routine's message on an error.
struct Order_Counts {
    // W and -W count as one element here, so n2 takes twofold axes and mirrors together, and n4
    // takes 4 and -4 together.
    int n1 = 0, n2 = 0, n3 = 0, n4 = 0, n6 = 0;
};

// The order code of a representative of trace t and determinant d.
void count_order(int64_t t, int64_t d, Order_Counts& n) {
    // Proper rotations of order 1, 2, 3, 4, 6 have traces 3, -1, 0, 1, 2, and inversion flips the
    // sign of the trace. The absolute trace therefore settles every order but 2 and 4, which share
    // the value 1.
    if (t == 0)
        ++n.n3;
    else if (std::llabs(t) == 1) {
        // Trace times determinant is the same for W and -W: a fourfold gives 1*1 and a -4 gives
        // -1*-1, both 1, while a twofold gives -1*1 and a mirror 1*-1, both -1.
        if (t * d == 1)
            ++n.n4;
        else
            ++n.n2;
    } else if (std::llabs(t) == 2)
        ++n.n6;
    else if (std::llabs(t) == 3)
        ++n.n1;
}

// The scan in plain integers, for rotation parts that are all integral and
// small (their determinants and traces are then integral and formed
// exactly), with its result in ok; false, with nothing done, for any other
// group.
bool integer_scan(const SPG_TYPE& g, int nops, int32_t bound, const std::string& who,
                  std::vector<SYMM_OPER_TYPE>& reps, Order_Counts& n, bool& ok) {
    using Rot = std::array<int64_t, 9>;
    // With elements below 2^20 each of the six triple products of the determinant stays below
    // 2^60, so their sum stays below 2^63 and cannot overflow.
    constexpr int64_t Limit = int64_t{1} << 20;
    // Sized once and not resized afterwards, because rot below keeps pointers to its elements.
    std::vector<Rot> all(static_cast<std::size_t>(nops));
    // All operators are converted before any representative is stored. A return of false from this
    // loop thus leaves reps and n untouched for the rational scan.
    for (int k = 0; k < nops; ++k) {
        const Rational_Matrix& m = g.op[static_cast<std::size_t>(k)].mat;
        Rot& w = all[static_cast<std::size_t>(k)];
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                int64_t v = 0;
                // Elements beyond the bounds of a smaller matrix are read as zero.
                if (i <= m.rows() && j <= m.cols()) {
                    const RATIONAL& x = m(i, j);
                    // An unreduced integer such as 2/2 also fails this test and sends the whole
                    // group to the rational scan.
                    if (x.denominator != 1 || x.numerator <= -Limit || x.numerator >= Limit) return false;
                    v = x.numerator;
                }
                w[static_cast<std::size_t>(3 * (i - 1) + (j - 1))] = v;
            }
    }
    std::vector<const Rot*> rot;
    for (int k = 0; k < nops; ++k) {
        const Rot& w = all[static_cast<std::size_t>(k)];
        bool represented = false;
        for (const Rot* s : rot) {
            bool eq = true, neg = true;
            for (std::size_t q = 0; q < 9; ++q) {
                if (w[q] != (*s)[q]) eq = false;
                if (w[q] != -(*s)[q]) neg = false;
            }
            // Matching the negative as well merges a rotation with its improper partner, so a
            // centric group keeps half of its rotation parts.
            if (eq || neg) {
                represented = true;
                break;
            }
        }
        if (represented) continue;
        // More distinct rotation parts than the group's own counts allow means that those counts
        // and the operator list disagree. True is still returned, since the scan has given its
        // verdict: ok is false and the message is set.
        if (static_cast<int32_t>(reps.size()) + 1 > bound) {
            Set_Error_Msg(1, who + "@SPACEG: nRepSymOp > numops");
            ok = false;
            return true;
        }
        reps.push_back(g.op[static_cast<std::size_t>(k)]);
        rot.push_back(&w);
        const int64_t d = w[0] * (w[4] * w[8] - w[5] * w[7]) - w[1] * (w[3] * w[8] - w[5] * w[6]) +
                          w[2] * (w[3] * w[7] - w[4] * w[6]);
        count_order(w[0] + w[4] + w[8], d, n);
    }
    ok = true;
    return true;
}

// Tries the integer scan first and falls back to rational arithmetic. On false an error is set and
// reps and n may be partly filled, so callers must not use them.
bool Representative_Scan(const SPG_TYPE& g, const std::string& who, std::vector<SYMM_OPER_TYPE>& reps,
                         Order_Counts& n, bool& acentric) {
    reps.clear();
    n = Order_Counts{};
    acentric = g.centred == 1 && g.anticentred == 1;
    // The number of rotation parts expected once lattice and anti-lattice translations are divided
    // out, halved for a centric group. With multip 192, three lattice translations and no
    // anti-lattice ones, 192/4 gives 48, and 24 if centric.
    int32_t bound = g.multip / (g.num_lat + g.num_alat + 1);
    if (!acentric) bound /= 2;
    const int nops = std::min<int>(g.multip, static_cast<int>(g.op.size()));
    bool ok = false;
    // True here says that the integer scan handled the group, and ok says whether it succeeded.
    // Both must be looked at, or a group over the bound would be scanned again.
    if (integer_scan(g, nops, bound, who, reps, n, ok)) return ok;
    std::vector<Rational_Matrix> rot;
    for (int k = 0; k < nops; ++k) {
        const Rational_Matrix r = rotation_block(g.op[static_cast<std::size_t>(k)]);
        int64_t d = 0;
        // Checked for each operator before the duplicate search, whereas the trace below is
        // checked for new representatives.
        if (!Integral_Value(Rational_Determinant(r.view()), d)) {
            Set_Error_Msg(1, who + "@SPACEG: Determinant is not an integer.");
            return false;
        }
        bool represented = false;
        for (const Rational_Matrix& s : rot) {
            bool eq = true, neg = true;
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) {
                    if (!Rational_Equal(r(i, j), s(i, j))) eq = false;
                    if (!Rational_Equal(r(i, j), Rational_Negate(s(i, j)))) neg = false;
                }
            if (eq || neg) {
                represented = true;
                break;
            }
        }
        if (represented) continue;
        if (static_cast<int32_t>(reps.size()) + 1 > bound) {
            Set_Error_Msg(1, who + "@SPACEG: nRepSymOp > numops");
            return false;
        }
        reps.push_back(g.op[static_cast<std::size_t>(k)]);
        rot.push_back(r);
        int64_t t = 0;
        if (!Integral_Value(Rational_Trace(r.view()), t)) {
            Set_Error_Msg(1, who + "@SPACEG: Trace is not an integer.");
            return false;
        }
        count_order(t, d, n);
    }
    return true;
}

// Positions are the class numbers used by the lookups below, so the order must stay. The last two
// rows are other spellings of rows 13 and 14.
constexpr const char* Laue_Table[16] = {"-1",   "2/m",  "mmm", "4/m",   "4/mmm", "-3 R", "-3m R", "-3",
                                        "-3m1", "-31m", "6/m", "6/mmm", "m-3",   "m-3m", "m3",    "m3m"};

// Rows 40 to 42 are other spellings of rows 36, 39 and 23. Point_Group_Index maps them back by
// position, so a row inserted earlier would break that mapping.
constexpr const char* Point_Group_Table[42] = {
    "1",    "-1",   "2",   "m",    "2/m",  "222",  "mm2", "m2m", "2mm",   "mmm", "4",   "-4",  "4/m",  "422",
    "4mm",  "-42m", "-4m2", "4/mmm", "3",  "-3",   "32",  "3m",  "-3m",   "312", "31m", "-31m", "6",   "-6",
    "6/m",  "622",  "6mm", "-62m", "-6m2", "6/mmm", "23", "m-3", "432",   "-43m", "m-3m", "m3", "m3m", "-3m1"};

std::string Laue_Row(int i) { return Fixed_Text(Laue_Table[i - 1], 5); }

std::string Five_Left_Adjusted(std::string_view symbol) { return Fixed_Text(Trim_Left(symbol), 5); }

}  // namespace

// ---- Point group, Laue class, crystal system ---------------------------------

void Identify_Crystallographic_PG(SPG_TYPE& g) {
    // The order counts and the number of representatives narrow the choice. Where an acentric
    // group is still ambiguous, the signs of its rotations of one order decide.
    Clear_Error();
    g.pg.clear();
    std::vector<SYMM_OPER_TYPE> reps;
    Order_Counts n;
    bool acentric = true;
    if (!Representative_Scan(g, "Identify_Crystallographic_PG", reps, n, acentric)) return;
    const int nrep = static_cast<int>(reps.size());
    int32_t found = 0;
    Matrix<int32_t> idx;
    // Each call overwrites found and idx, and the lambdas below read them by reference, so they
    // speak of the latest order asked for.
    auto gr = [&](int order) { Get_Rotations(nrep, reps, order, found, idx); };
    auto first_proper = [&]() { return found >= 1 && idx(1, 2) == 1; };
    auto first_improper = [&]() { return found >= 1 && idx(1, 2) == -1; };
    auto first_or_second_improper = [&]() {
        return (found >= 1 && idx(1, 2) == -1) || (found >= 2 && idx(2, 2) == -1);
    };
    std::string pg;
    // The order of the branches matters. A hexagonal group has two threefold elements besides its
    // two sixfold ones, and a cubic group such as 23 also has three twofold ones, so the more
    // telling count must be tested first.
    if (n.n3 == 8) {
        if (nrep == 12) {
            pg = acentric ? "23" : "m-3";
        } else if (nrep == 24) {
            if (!acentric) {
                pg = "m-3m";
            } else {
                gr(4);
                // Six fourfold elements are three axes with two senses each. They are all of one
                // kind, so the first one tells 432 from -43m; any other count leaves pg empty and
                // ends in the error below.
                if (found == 6) pg = first_proper() ? "432" : (first_improper() ? "-43m" : "");
            }
        }
    } else if (n.n6 == 2) {
        if (nrep == 6) {
            if (!acentric) {
                pg = "6/m";
            } else {
                gr(6);
                pg = first_proper() ? "6" : "-6";
            }
        } else if (nrep == 12) {
            if (!acentric) {
                pg = "6/mmm";
            } else {
                gr(6);
                if (first_proper()) {
                    gr(2);
                    // Both candidates have seven elements of order 2. In 6mm just one of them is a
                    // proper twofold axis, so at least one of the first two listed is a mirror; in
                    // 622 none is.
                    pg = (found == 7 && first_or_second_improper()) ? "6mm" : "622";
                } else if (first_improper()) {
                    // The orientation of the mirrors is not examined, so this one symbol stands
                    // for both settings of the group.
                    pg = "-6m2";
                }
            }
        }
    } else if (n.n3 == 2) {
        if (nrep == 3) {
            pg = acentric ? "3" : "-3";
        } else if (nrep == 6) {
            if (!acentric) {
                pg = "-3m";
            } else {
                gr(2);
                if (found == 3) pg = first_proper() ? "32" : (first_improper() ? "3m" : "");
            }
        }
    } else if (n.n4 == 2) {
        if (nrep == 4) {
            if (!acentric) {
                pg = "4/m";
            } else {
                gr(4);
                if (found == 2) pg = first_proper() ? "4" : (first_improper() ? "-4" : "");
            }
        } else if (nrep == 8) {
            if (!acentric) {
                pg = "4/mmm";
            } else {
                gr(4);
                if (found == 2) {
                    if (first_proper()) {
                        gr(2);
                        // The same argument as for 6mm: 4mm has one twofold axis and four mirrors,
                        // five in all, so two entries are enough to meet a mirror.
                        pg = (found == 5 && first_or_second_improper()) ? "4mm" : "422";
                    } else if (first_improper()) {
                        pg = "-4m2";
                    }
                }
            }
        }
    } else if (n.n2 == 3) {
        if (!acentric) {
            pg = "mmm";
        } else {
            gr(2);
            // In mm2 two of the three elements are mirrors, so one of the first two must be
            // improper.
            pg = first_or_second_improper() ? "mm2" : "222";
        }
    } else if (n.n2 == 1) {
        if (!acentric) {
            pg = "2/m";
        } else {
            gr(2);
            pg = first_proper() ? "2" : "m";
        }
    } else {
        pg = acentric ? "1" : "-1";
    }
    g.pg = pg;
    // An empty symbol is the mark left by every branch that found no consistent group.
    if (g.pg.empty()) Set_Error_Msg(1, "Identify_Crystallographic_PG@SPACEG: Unable to identify point group");
}

void Identify_Laue_Class(SPG_TYPE& g) {
    struct Row {
        const char* laue;
        std::initializer_list<const char*> pgs;
    };
    // The rows hold the spellings that Identify_Crystallographic_PG writes, so a symbol added
    // there needs an entry here too. Without a match g.laue keeps its old value and an error is
    // set.
    static const Row rows[] = {
        {"-1", {"1", "-1"}},
        {"2/m", {"2", "m", "2/m"}},
        {"mmm", {"222", "mm2", "mmm"}},
        {"4/m", {"4", "-4", "4/m"}},
        {"4/mmm", {"422", "4mm", "-4m2", "4/mmm"}},
        {"-3", {"3", "-3"}},
        {"-3m", {"32", "3m", "-3m"}},
        {"6/m", {"6", "-6", "6/m"}},
        {"6/mmm", {"622", "6mm", "-6m2", "6/mmm"}},
        {"m-3", {"23", "m-3"}},
        {"m-3m", {"432", "-43m", "m-3m"}},
    };
    // Trailing blanks are dropped so that a padded symbol still compares equal.
    const std::string_view pg = Trim_Right(g.pg);
    for (const Row& r : rows)
        for (const char* s : r.pgs)
            if (pg == s) {
                g.laue = r.laue;
                return;
            }
    Set_Error_Msg(1, "Identify_Laue_Class@SPACEG: Inconsistent crystallographic point group.");
}

void Identify_Crystal_System(SPG_TYPE& g) {
    // Runs its own scan and does not need g.pg. The tests below follow the same order as in the
    // point-group routine, for the same reason. If the scan fails, g.crystalsys is left as it was.
    Clear_Error();
    std::vector<SYMM_OPER_TYPE> reps;
    Order_Counts n;
    bool acentric = true;
    if (!Representative_Scan(g, "Identify_Crystal_System", reps, n, acentric)) return;
    const char* name = "Triclinic";
    if (n.n3 == 8)
        name = "Cubic";
    else if (n.n6 == 2)
        name = "Hexagonal";
    else if (n.n3 == 2)
        name = "Trigonal";
    else if (n.n4 == 2)
        name = "Tetragonal";
    else if (n.n2 == 3)
        name = "Orthorhombic";
    else if (n.n2 == 1)
        name = "Monoclinic";
    g.crystalsys = Fixed_Text(name, 12);
}

// ---- Laue class and point group from rotation counts ---------------------------

void Get_Laue_PG(std::span<const SYMM_OPER_TYPE> ops, int32_t n, bool centro, std::string& laue_out,
                 std::string& pg_out) {
    // Nothing is merged here: each operator passed in is counted. The list must therefore hold one
    // operator per rotation part up to inversion, with centro telling whether the inversion
    // exists; m-3 is recognised from 12 operators, not 24.
    laue_out.clear();
    pg_out.clear();
    if (n == 0) {
        Set_Error_Msg(1, "Get_Laue_PG@GSPACEGROUPS: The symmetry operators is zero!");
        return;
    }
    // Codes run from -6 to 6, negative for improper rotations, hence 13 slots.
    int cnt[13] = {};   // code k at index k + 6
    auto N = [&](int k) { return cnt[k + 6]; };
    const int nops = std::min<int>(n, static_cast<int>(ops.size()));
    int total = 0;
    for (int i = 0; i < nops; ++i) {
        const Rational_Matrix r = rotation_block(ops[static_cast<std::size_t>(i)]);
        const int32_t code = Get_Rotation_Order(r.view());
        if (code == 0) {
            Set_Error_Msg(1, "Get_Laue_PG@GSPACEGROUPS: Problems in Rotation order calculation!");
            return;
        }
        ++cnt[code + 6];
        ++total;
    }
    std::string laue, pg;
    // A centric group takes its symbol at once. Otherwise a true condition sets pg, and if none
    // holds pg stays empty although the Laue class is set.
    auto pick = [&](const char* l, const char* centric, std::initializer_list<std::pair<bool, const char*>> acentric) {
        laue = l;
        if (centro) {
            pg = centric;
            return;
        }
        for (const auto& [cond, s] : acentric)
            if (cond) pg = s;
    };
    const int T = total;
    // Proper and improper counts are added because either member of an inversion pair may be the
    // one listed. As in the point-group routine, cubic must be tested before hexagonal and
    // hexagonal before trigonal.
    if (N(3) + N(-3) == 8) {
        if (T == 12) pick("m-3", "m-3", {{true, "23"}});
        else if (T == 24) pick("m-3m", "m-3m", {{N(4) == 6, "432"}, {N(-4) == 6, "-43m"}});
    } else if (N(6) + N(-6) == 2) {
        if (T == 6) pick("6/m", "6/m", {{N(6) == 2, "6"}, {N(-6) == 2, "-6"}});
        else if (T == 12)
            pick("6/mmm", "6/mmm",
                 {{N(6) == 2 && N(2) == 7, "622"}, {N(6) == 2 && N(-2) == 6, "6mm"}, {N(6) != 2 && N(-6) == 2, "-6m2"}});
    } else if (N(3) + N(-3) == 2) {
        if (T == 3) pick("-3", "-3", {{true, "3"}});
        else if (T == 6) pick("-3m", "-3m", {{N(2) == 3, "32"}, {N(-2) == 3, "3m"}});
    } else if (N(4) + N(-4) == 2) {
        if (T == 4) pick("4/m", "4/m", {{N(4) == 2, "4"}, {N(-4) == 2, "-4"}});
        else if (T == 8)
            pick("4/mmm", "4/mmm",
                 {{N(4) == 2 && N(2) == 5, "422"}, {N(4) == 2 && N(-2) == 4, "4mm"}, {N(4) != 2 && N(-4) == 2, "-4m2"}});
    } else if (N(2) + N(-2) == 3) {
        // In mm2 the three elements are one twofold axis and two mirrors, hence the count of 2 for
        // the mirrors.
        pick("mmm", "mmm", {{N(2) == 3, "222"}, {N(-2) == 2, "mm2"}});
    } else if (N(2) + N(-2) == 1) {
        pick("2/m", "2/m", {{N(2) == 1, "2"}, {N(-2) == 1, "m"}});
    } else if (T == 1) {
        pick("-1", "-1", {{true, "1"}});
    }
    // A count pattern that matches no branch gives two empty strings without an error message, so
    // callers have to test for that.
    laue_out = laue;
    pg_out = pg;
}

// Leading blanks are ignored. The two other spellings return the number of the main one, so "m3"
// gives 13 and "m3m" gives 14; an unknown symbol gives 0.
int32_t Laue_Class_Index(std::string_view symbol) {
    const std::string s = Five_Left_Adjusted(symbol);
    for (int i = 1; i <= 16; ++i)
        if (s == Laue_Row(i)) return i == 15 ? 13 : (i == 16 ? 14 : i);
    return 0;
}

int32_t Point_Group_Index(std::string_view symbol) {
    const std::string s = Five_Left_Adjusted(symbol);
    for (int i = 1; i <= 42; ++i)
        if (s == Fixed_Text(Point_Group_Table[i - 1], 5)) {
            // "m3" becomes m-3, "m3m" becomes m-3m and "-3m1" becomes -3m, so one group has one
            // number whichever of these spellings is used.
            if (i == 40) return 36;
            if (i == 41) return 39;
            if (i == 42) return 23;
            return i;
        }
    return 0;
}

// Rows 15 and 16 return their own spelling, not that of 13 and 14. Outside 1 to 16 the result is
// two blanks.
std::string Laue_Class_Symbol(int32_t i) { return (i >= 1 && i <= 16) ? Laue_Row(i) : std::string(2, ' '); }

std::string Point_Group_Symbol(int32_t i) {
    return (i >= 1 && i <= 42) ? Fixed_Text(Point_Group_Table[i - 1], 5) : std::string(2, ' ');
}

// ---- Time-reversal operator tests -------------------------------------------------

namespace {

struct Op_Parts {
    bool identity = false, minus_identity = false, null_translation = false;
};

Op_Parts Classify(const SYMM_OPER_TYPE& op, int dim) {
    Op_Parts p;
    const int d = std::min(dim, std::min(op.mat.rows(), op.mat.cols()));
    if (d < 1) return p;
    p.identity = p.minus_identity = p.null_translation = true;
    for (int i = 1; i < d; ++i) {
        for (int j = 1; j < d; ++j) {
            const RATIONAL& e = op.mat(i, j);
            const int64_t want = i == j ? 1 : 0;
            if (!Rational_Equal(e, RATIONAL{want, 1})) p.identity = false;
            if (!Rational_Equal(e, RATIONAL{-want, 1})) p.minus_identity = false;
        }
        // Translations are not reduced modulo the lattice, so a whole cell step such as (1, 0, 0)
        // is not null.
        if (op.mat(i, d).numerator != 0) p.null_translation = false;
    }
    return p;
}

}  // namespace

// Differs from Is_Time_Reversal_Op in the translation alone, so no operator satisfies both.
bool Is_Anti_Lattice_Op(const SYMM_OPER_TYPE& op) {
    const Op_Parts p = Classify(op, op.mat.rows());
    return p.identity && op.time_inv == -1 && !p.null_translation;
}

bool Is_Time_Reversal_Op(const SYMM_OPER_TYPE& op) {
    const Op_Parts p = Classify(op, op.mat.rows());
    return p.identity && op.time_inv == -1 && p.null_translation;
}

// The translation must be null, so an anti-centre lying away from the origin is not reported.
bool Is_Anti_Centre_Op(const SYMM_OPER_TYPE& op) {
    const Op_Parts p = Classify(op, op.mat.rows());
    return p.minus_identity && op.time_inv == -1 && p.null_translation;
}

// The first match in list order decides: 1 for pure time reversal, -1 for time reversal with
// inversion at the origin, 0 when neither occurs.
int32_t Find_Time_Reversal_Element(const GROUP_TYPE& g) {
    if (g.multip <= 0) return 0;
    const int nops = std::min<int>(g.multip, static_cast<int>(g.op.size()));
    for (int k = 0; k < nops; ++k) {
        const SYMM_OPER_TYPE& op = g.op[static_cast<std::size_t>(k)];
        if (op.time_inv != -1 || op.mat.rows() < 4) continue;
        // The fixed size 4 restricts the test to the first three dimensions, even for larger
        // matrices, unlike the tests above that use the full size.
        const Op_Parts p = Classify(op, 4);
        if (!p.null_translation) continue;
        if (p.identity) return 1;
        if (p.minus_identity) return -1;
    }
    return 0;
}

// ---- Standard symbol of a space-group number ------------------------------------------

std::string Get_HM_Standard(int32_t n) {
    if (n < 1 || n > 230) return " ";
    // Must run before the table is read below.
    Set_Spg_Settings_Table();
    for (int i = 1; i <= Spg_Settings_Table.size(); ++i) {
        if (Spg_Settings_Table(i).num != n) continue;
        const std::string own = Fixed_Text(Spg_Settings_Table(i).hm_symb, 12);
        std::vector<int32_t> pos;
        int32_t ncolon = 0;
        Get_Separator_Pos(own, ':', pos, ncolon);
        // A colon marks a symbol with a setting suffix, and then the next row is taken instead of
        // the first. This relies on the table keeping the settings of one number together; the
        // size test stops a read past the last row.
        if (ncolon > 0 && i < Spg_Settings_Table.size()) return Fixed_Text(Spg_Settings_Table(i + 1).hm_symb, 12);
        return own;
    }
    return " ";
}

}  // namespace vtlo
