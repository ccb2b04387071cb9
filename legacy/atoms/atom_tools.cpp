// Tensor constraints at a site, merging peaks into an atom list, the atom
// listing and the extended atom records.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using Vec3 = std::array<float, 3>;

void Line(int32_t unit, std::string_view s) { vtlo::Write_Line(unit, s); }

// Writes text into line from column col (1-based), padding with blanks and
// overwriting what stands there.
void Put(std::string& line, std::size_t col, std::string_view text) {
    // Growing the line to col - 1 + text.size() first keeps replace within the string, which would
    // throw for a start beyond the end. An empty text still pads: at column 80 it leaves a line of
    // at least 79 characters.
    if (line.size() < col - 1 + text.size()) line.resize(col - 1 + text.size(), ' ');
    line.replace(col - 1, text.size(), text);
}


// The listing and the merge take their loop bounds from here, so a num_atoms larger than the array
// does not lead past its end, and an unallocated list counts as empty. A negative num_atoms comes
// through unchanged.
int32_t Atom_Count(const ATOM_LIST_TYPE& list) {
    return list.atoms.Allocated() ? std::min(list.num_atoms, list.atoms.Size()) : 0;
}

// ---- tensor constraints ----

// One relation of a pattern: component k (1..6) = m times component j, or 0
// when j is 0.
struct Relation {
    // Both k and j are 1-based in the order 11, 22, 33, 12, 13, 23, so {4, 0.5f, 1} sets component
    // 12 to half of component 11.
    int k;
    float m;
    int j;
};

}  // namespace

// Finds which of the six tensor components the site symmetry ties together: a test tensor is
// summed over the site's operators, and zeros, equalities and halves are read off the sum. The
// arrays tens_val, codes and multipliers are input and output; n_code is a running count that
// grows here. Without both n_stab and stab_ops the operators come from Legacy_Get_Stabilizer, and
// unit only switches the listing on.
void Legacy_Tensor_Constraint_Codes(const Legacy_Tr& x, std::array<float, 6>& tens_val, const SPACE_GROUP_TYPE& spg,
                                    int32_t& n_code, std::array<int32_t, 6>& codes, std::array<float, 6>& multipliers,
                                    const int32_t* n_stab, std::span<const int32_t> stab_ops, const int32_t* unit) {
    // 1. fresh codes
    std::array<int32_t, 6> work{};
    for (std::size_t k = 0; k < 6; ++k) {
        // A new number goes only to a component that has no code yet and whose multiplier is not
        // about zero. With n_code 10, codes all 0 and multipliers all 1, work becomes 11 to 16 and
        // n_code 16. Numbers replaced in step 6 are not given back, so the codes in use may have
        // gaps.
        if (codes[k] < 1 && std::fabs(multipliers[k]) > 0.01f) {
            ++n_code;
            work[k] = n_code;
        } else {
            work[k] = codes[k];
        }
    }

    // 2. the site symmetry
    std::vector<int32_t> ops;
    // The caller's list is cut to the smaller of n_stab and the span's size, and a negative n_stab
    // counts as 0. An empty list leaves tot equal to t0, which matches no pattern, so the six
    // components stay independent.
    if (n_stab && !stab_ops.empty()) {
        const std::size_t n = static_cast<std::size_t>(std::max(*n_stab, 0));
        ops.assign(stab_ops.begin(), stab_ops.begin() + static_cast<std::ptrdiff_t>(std::min(n, stab_ops.size())));
    } else if (spg.multip > 0) {
        int32_t n = 0;
        std::vector<int32_t> ptr(static_cast<std::size_t>(spg.multip), 0);
        vtlo::Col_Matrix<float> atr(3, spg.multip, 0.0f);
        Legacy_Get_Stabilizer(x, spg, n, ptr, vtlo::Col_View(atr.data(), 3, spg.multip));
        // The clamp keeps the copy inside ptr, which has room for multip operator numbers.
        ops.assign(ptr.begin(), ptr.begin() + std::clamp<int32_t>(n, 0, spg.multip));
    }

    // 3. the symmetrised matrix
    const float t0[3][3] = {{17, 7, 3}, {7, 13, 5}, {3, 5, 11}};
    // The six independent entries of t0 are all different and none is half of another, so a tie
    // found in tot comes from the operators and not from the starting values.
    float tot[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) tot[i][j] = t0[i][j];
    const int32_t held = spg.symop.Allocated() ? spg.symop.Size() : 0;
    // Starts at the second operator because tot already holds t0, the share of the identity; the
    // list must therefore have the identity first. Operator numbers outside symop are passed over.
    for (std::size_t e = 1; e < ops.size(); ++e) {
        const int32_t op = ops[e];
        if (op < 1 || op > held) continue;
        // Each operator adds R t0 R^T, with rt as the half-way product. For a twofold axis along
        // z, diag(-1, -1, 1), the sum has 34, 26, 22 on the diagonal, 14 at 12, and 0 at 13 and
        // 23.
        const Legacy_Rot& r = spg.symop(op).rot;
        float rt[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float s = 0;
                for (int l = 0; l < 3; ++l) s += static_cast<float>(r(i + 1, l + 1)) * t0[l][j];
                rt[i][j] = s;
            }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float s = 0;
                for (int l = 0; l < 3; ++l) s += rt[i][l] * static_cast<float>(r(j + 1, l + 1));
                tot[i][j] += s;
            }
    }

    // 4. the integer image
    auto nint = [](float v) { return static_cast<int32_t>(std::lround(v * 1000.0f)); };
    // Integers can be compared with == where float sums might differ in the last digits; the
    // factor 1000 keeps three decimals. D, E and F are the components 12, 13 and 23.
    const int32_t A = nint(tot[0][0]), B = nint(tot[1][1]), C = nint(tot[2][2]);
    const int32_t D = nint(tot[0][1]), E = nint(tot[0][2]), F = nint(tot[1][2]);

    // 5. the pattern
    std::string code = "abcdef";
    // In code a repeated letter marks a tie and 0 a vanishing component, while s5 and s6 hold the
    // signs of components 5 and 6 against their partner. If no test below matches, abcdef stays
    // and no relation is applied.
    float s5 = 1, s6 = 1;
    // Three equal diagonal terms are tested before the pairs, as A == B holds for them too. A
    // threefold axis along the body diagonal permutes the axes and gives 17 + 13 + 11 = 41 on the
    // diagonal and 7 + 5 + 3 = 15 off it, hence aaaddd.
    if (A == B && B == C) {
        // The zero test has to come first: D == E && E == F is also true for three zeros and would
        // give aaaddd.
        if (D == 0 && E == 0 && F == 0) code = "aaa000";
        else if (D == E && E == F) code = "aaaddd";
        else if (D == E && D != 0 && F == -D) code = "aaaddd", s6 = -1;
        else if (D != E && E == -D && F == -D) code = "aaaddd", s5 = -1, s6 = -1;
        else if (D != E && E == -D && F == D) code = "aaaddd", s5 = -1;
    } else if (A == B) {
        // A D of half A belongs to hexagonal axes: a threefold axis along c sums to A = B = 46000,
        // C = 33000, D = 23000, so the code is aaca00. Another nonzero D leaves component 12 free
        // as aacd00.
        if (D == 0 && E == 0 && F == 0) code = "aac000";
        else if (E == F && E != 0) code = "aacdee";
        else if (F == -E && E != 0) code = "aacdee", s6 = -1;
        else if (E == 0 && F == 0 && D != 0) code = D == A / 2 ? "aaca00" : "aacd00";
    } else if (A == C) {
        if (D == 0 && E == 0 && F == 0) code = "aba000";
        else if (D == 0 && F == 0 && E != 0) code = "aba0e0";
        else if (D == F && D != 0) code = "abaded";
        else if (F == -D && D != 0) code = "abaded", s6 = -1;
    } else if (B == C) {
        if (D == 0 && E == 0 && F == 0) code = "abb000";
        else if (D == 0 && E == 0 && F != 0) code = "abb00f";
        else if (D == E && D != 0) code = "abbddf";
        else if (E == -D && D != 0) code = "abbddf", s5 = -1;
    } else {
        // Without an equal pair on the diagonal, component 12 may still be half of 11 or of 22.
        // The twofold axis above has D = 14000 against halves of 17000 and 13000, so it ends as
        // abcd00.
        if (D == 0 && E == 0 && F == 0) code = "abc000";
        else if (D == 0 && E == 0 && F != 0) code = "abc00f";
        else if (E == 0 && F == 0 && D != 0) code = D == A / 2 ? "abca00" : D == B / 2 ? "abcb00" : "abcd00";
        else if (D == 0 && F == 0 && E != 0) code = "abc0e0";
        else if (D == A / 2 && E == 0) code = "abca0f";
        else if (D == B / 2 && F == 0) code = "abcbe0";
        else if (D == B / 2 && E == F / 2) code = "abcbff";
        else if (D == A / 2 && F == E / 2) code = "abcaee";
    }

    // 6. the relations (components 1..6 are 11, 22, 33, 12, 13, 23)
    std::vector<Relation> rel;
    auto zero = [&](std::initializer_list<int> ks) {
        for (int k : ks) rel.push_back({k, 0, 0});
    };
    // The comma operator runs the assignment first and zero() after it, so the zero relations are
    // appended to the new list; in the other order the assignment would drop them. A component
    // used as source j is not itself set in the same pattern, so the order within rel does not
    // matter.
    if (code == "aaa000") rel = {{2, 1, 1}, {3, 1, 1}}, zero({4, 5, 6});
    else if (code == "aaaddd") rel = {{2, 1, 1}, {3, 1, 1}, {5, s5, 4}, {6, s6, 4}};
    else if (code == "aac000") rel = {{2, 1, 1}}, zero({4, 5, 6});
    else if (code == "aaca00") rel = {{2, 1, 1}, {4, 0.5f, 1}}, zero({5, 6});
    else if (code == "aacd00") rel = {{2, 1, 1}}, zero({5, 6});
    else if (code == "aacdee") rel = {{2, 1, 1}, {6, s6, 5}};
    else if (code == "aba000") rel = {{3, 1, 1}}, zero({4, 5, 6});
    else if (code == "aba0e0") rel = {{3, 1, 1}}, zero({4, 6});
    else if (code == "abaded") rel = {{3, 1, 1}, {6, s6, 4}};
    else if (code == "abb000") rel = {{3, 1, 2}}, zero({4, 5, 6});
    else if (code == "abb00f") rel = {{3, 1, 2}}, zero({4, 5});
    else if (code == "abbddf") rel = {{3, 1, 2}, {5, s5, 4}};
    else if (code == "abc000") zero({4, 5, 6});
    else if (code == "abc00f") zero({4, 5});
    else if (code == "abc0e0") zero({4, 6});
    else if (code == "abcd00") zero({5, 6});
    else if (code == "abca00") rel = {{4, 0.5f, 1}}, zero({5, 6});
    else if (code == "abcb00") rel = {{4, 0.5f, 2}}, zero({5, 6});
    else if (code == "abca0f") rel = {{4, 0.5f, 1}}, zero({5});
    else if (code == "abcaee") rel = {{4, 0.5f, 1}, {6, 0.5f, 5}};
    else if (code == "abcbe0") rel = {{4, 0.5f, 2}}, zero({6});
    else if (code == "abcbff") rel = {{4, 0.5f, 2}, {5, 0.5f, 6}};

    std::array<bool, 6> named{};
    for (const Relation& r : rel) {
        const std::size_t k = static_cast<std::size_t>(r.k - 1);
        named[k] = true;
        if (r.j == 0) {
            multipliers[k] = 0;
            tens_val[k] = 0;
            work[k] = 0;
        } else {
            // Traced for aaca00 with component 1 at 0.02 and code 11: component 2 becomes 0.02
            // with multiplier 1, component 4 becomes 0.01 with multiplier 0.5, and both take code
            // 11.
            const std::size_t j = static_cast<std::size_t>(r.j - 1);
            multipliers[k] = r.m;
            tens_val[k] = r.m * tens_val[j];
            work[k] = work[j];
        }
    }
    // A component without a relation follows its own code alone, so its factor becomes 1 whatever
    // the caller passed.
    for (std::size_t k = 0; k < 6; ++k)
        if (!named[k]) multipliers[k] = 1;

    // 7. final codes
    for (std::size_t k = 0; k < 6; ++k)
        codes[k] = (std::fabs(multipliers[k]) < 0.01f || code[k] == '0') ? 0 : work[k];

    // 8. the listing
    if (unit) {
        std::string l = "     Codes on TensVal       :  ";
        for (int32_t c : codes) l += vtlo::Fmt("(i5)", c);
        Line(*unit, l);
        l = "     Codes and multipliers:  ";
        for (char c : code) {
            l += c;
            l += ' ';
        }
        for (float m : multipliers) l += vtlo::Fmt("(f7.3)", m);
        Line(*unit, l);
        Line(*unit, "     Tensor_TOT matrix:  ");
        for (int i = 0; i < 3; ++i) Line(*unit, vtlo::Fmt("(22x,3f12.4)", tot[i][0], tot[i][1], tot[i][2]));
    }
}

// ---- merging peaks ----

void Legacy_Merge_Atoms_Peaks(const LEGACY_CELL_TYPE& cell, const ATOM_LIST_TYPE& atom_list, const int32_t& num_peaks,
                              vtlo::Mat_View<const float> peaks, const SPACE_GROUP_TYPE& spg,
                              ATOM_LIST_TYPE& new_list) {
    // new_list is emptied before atom_list is read, so the two must be different objects. Its
    // num_atoms stays 0 if the allocation further down fails.
    Legacy_Free_Array(new_list);
    new_list.num_atoms = 0;
    // peaks beyond the array's columns, or an array without the value row,
    // are not there
    const int32_t np = peaks.rows() >= 4 ? std::clamp(num_peaks, 0, peaks.cols()) : 0;
    const int32_t n = Atom_Count(atom_list);
    // multip may exceed the operators held. With no operators no peak matches an atom, and the
    // peaks are all added as new entries.
    const int32_t nops = std::min(spg.multip, spg.symop.Allocated() ? spg.symop.Size() : 0);
    auto peak = [&](int32_t j) { return Vec3{peaks(1, j), peaks(2, j), peaks(3, j)}; };

    std::vector<int32_t> tag(static_cast<std::size_t>(std::max(n, 0)), 0);
    // Index 0 is a spare, so that claimed can be asked with the 1-based peak number held in tag,
    // where 0 means no peak.
    std::vector<bool> claimed(static_cast<std::size_t>(np + 1), false);
    for (int32_t i = 1; i <= n; ++i) {
        const Vec3 a = Legacy_Reduce_Mod_Lattice(atom_list.atoms(i).x);
        for (int32_t j = 1; j <= np; ++j) {
            for (int32_t k = 1; k <= nops; ++k) {
                const Vec3 p = Legacy_Reduce_Mod_Lattice(Legacy_Apply_Op(spg.symop(k), peak(j)));
                Vec3 d{};
                for (std::size_t c = 0; c < 3; ++c) {
                    const float t = p[c] - a[c];
                    // Taking off the nearest whole number measures to the closest lattice
                    // translate: 0.98 against 0.02 differs by 0.96, which becomes -0.04.
                    d[c] = t - std::nearbyint(t);
                }
                float dist2 = 0;
                for (int r = 1; r <= 3; ++r) {
                    float s = 0;
                    for (int c = 1; c <= 3; ++c) s += cell.Cr_Orth_cel(r, c) * d[static_cast<std::size_t>(c - 1)];
                    dist2 += s * s;
                }
                // The distance is taken after Cr_Orth_cel has turned the fractional difference
                // into orthonormal axes. The break leaves only the operator loop, so later peaks
                // are still tried and the last one that matches stays in tag.
                if (std::sqrt(dist2) <= 0.25f) {
                    tag[static_cast<std::size_t>(i - 1)] = j;
                    break;
                }
            }
        }
    }
    for (int32_t t : tag)
        if (t > 0) claimed[static_cast<std::size_t>(t)] = true;
    // Must equal the number of entries the three loops below fill: 5 atoms and 3 peaks, one of
    // them claimed, give 7. A peak claimed by two atoms is left out once.
    int32_t size = n;
    for (int32_t j = 1; j <= np; ++j)
        if (!claimed[static_cast<std::size_t>(j)]) ++size;

    try {
        new_list.atoms.Allocate(size, ATOM_TYPE{});
    } catch (const std::bad_alloc&) {
        new_list.atoms.Deallocate();
        return;
    }
    new_list.num_atoms = size;
    int32_t place = 0;
    // Matched atoms go to the front, with the number of their peak written over chem_symb;
    // unmatched atoms follow unchanged.
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t t = tag[static_cast<std::size_t>(i - 1)];
        if (t == 0) continue;
        ATOM_TYPE& a = new_list.atoms(++place);
        a = atom_list.atoms(i);
        a.chem_symb = vtlo::Fmt("(i2)", t);
    }
    for (int32_t i = 1; i <= n; ++i)
        if (tag[static_cast<std::size_t>(i - 1)] == 0) new_list.atoms(++place) = atom_list.atoms(i);
    for (int32_t j = 1; j <= np; ++j) {
        if (claimed[static_cast<std::size_t>(j)]) continue;
        ATOM_TYPE& a = new_list.atoms(++place);
        // place is the index in the new list and not the peak number, so in the case of 5 atoms
        // and 2 unclaimed peaks the labels are Pk_6 and Pk_7.
        a.label = "Pk_" + std::to_string(place);
        a.chem_symb = "**";
        a.x = peak(j);
        a.occ = peaks(4, j);
        a.active = true;
        a.mult = Legacy_Get_Multip_Pos(a.x, spg);
    }
}

// ---- the atom listing ----

namespace {

// The ellipsoid lines of six betas.
void Ellipsoid(int32_t unit, const std::array<float, 6>& b, const LEGACY_CELL_TYPE& cell) {
    constexpr double pi = 3.141592653589793;
    // A beta divided by 2 pi squared is a mean-square displacement term in lattice axes. The two
    // products that follow form C m C^T with C = Cr_Orth_cel, which carries it to orthonormal
    // axes.
    auto u = [&](float v) { return static_cast<float>(0.5 * static_cast<double>(v) / pi / pi); };
    float m[3][3] = {{u(b[0]), u(b[3]), u(b[4])}, {u(b[3]), u(b[1]), u(b[5])}, {u(b[4]), u(b[5]), u(b[2])}};
    float cm[3][3], cart[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0;
            for (int l = 0; l < 3; ++l) s += cell.Cr_Orth_cel(i + 1, l + 1) * m[l][j];
            cm[i][j] = s;
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0;
            for (int l = 0; l < 3; ++l) s += cm[i][l] * cell.Cr_Orth_cel(j + 1, l + 1);
            cart[i][j] = s;
        }
    vtlo::Col_Mat3<float> a, v;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a(i + 1, j + 1) = cart[i][j];
    Legacy_Vec3<float> e{};
    // Only on orthonormal axes are the eigenvalues squared displacements along perpendicular
    // directions. Column k of v goes with e[k - 1].
    Legacy_Diagonalize_3x3(a.view(), e, v.view());
    Line(unit, "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)");
    for (int k = 1; k <= 3; ++k) {
        const float l = e[static_cast<std::size_t>(k - 1)];
        std::string s(15, ' ');
        s += vtlo::Fmt("(f10.5)", l);
        // A negative eigenvalue has no real root, so its row ends in the message instead of an
        // amplitude.
        s += l < 0 ? "          --- " : "          ---(";
        for (int i = 1; i <= 3; ++i) s += vtlo::Fmt("(1x,f10.5)", v(i, k));
        if (l < 0) s += "   -> Matrix U non-positive definite!";
        else s += ")" + vtlo::Fmt("(f14.5)", std::sqrt(l));
        Line(unit, s);
    }
    const float ueq = (e[0] + e[1] + e[2]) / 3.0f;
    Line(unit, "               Isotropic temperature factor Uequiv(A**2): " + vtlo::Fmt("(f8.4)", ueq));
    // B is 8 pi squared times U, so a Uequiv of 0.0127 gives a Bequiv of about 1.003.
    const float beq = static_cast<float>(static_cast<double>(8.0f * ueq) * 9.869604401089358);
    Line(unit, "               Isotropic temperature factor Bequiv(A**2): " + vtlo::Fmt("(f8.4)", beq));
    Line(unit, "");
}

std::string Six(const std::array<float, 6>& v) {
    std::string s;
    for (float x : v) s += vtlo::Fmt("(f12.6)", x);
    return s;
}

}  // namespace

void Legacy_Write_Atom_List(const ATOM_LIST_TYPE& atom_list, const int32_t* variant, const int32_t* unit,
                            const LEGACY_CELL_TYPE* cell) {
    const int32_t lun = unit ? *unit : 6;
    const int32_t var = variant ? *variant : 0;
    if (atom_list.num_atoms == 0) {
        Line(lun, "");
        Line(lun, "  => No atoms provided!");
        Line(lun, "");
        return;
    }
    Line(lun, "");
    Line(lun, "        Atoms information:");
    Line(lun, "        ------------------");
    Line(lun, "");
    static const char* const heads[3] = {
        "Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult",
        "Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   Active   Mult",
        "Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult      Mx       My       Mz    Active"};
    // Also guards the index into heads. Another variant prints no atom rows, but the loop still
    // runs to see whether the anisotropic table is needed.
    const bool rows = var >= 0 && var <= 2;
    if (rows) {
        const std::string h = heads[var];
        Line(lun, "    " + h);
        Line(lun, "    " + std::string(h.size(), '='));
    }
    const int32_t n = Atom_Count(atom_list);
    bool any_aniso = false;
    for (int32_t i = 1; i <= n; ++i) {
        const ATOM_TYPE& a = atom_list.atoms(i);
        // Set before the skip, so the anisotropic table does not depend on the variant.
        if (a.th_type.View() == "aniso") any_aniso = true;
        if (!rows) continue;
        const std::string flag = a.active ? " " : "-";
        const std::string info = a.info.Blank() ? "" : std::string(vtlo::Trim_Right("  " + a.info.Str()));
        std::string l;
        Put(l, 5, a.label.View());
        Put(l, 16, a.chem_symb.View());
        std::string nums;
        for (float v : a.x) nums += vtlo::Fmt("(f10.4)", v);
        nums += vtlo::Fmt("(2f10.4)", a.biso, a.occ);
        if (var == 0) {
            // Columns are absolute: five f10.4 fields from 21 end at 70 and the i9 at 79, so info
            // starts at 80. A change of format must move the columns after it.
            Put(l, 21, nums + vtlo::Fmt("(i9)", a.mult));
            Put(l, 80, info);
        } else if (var == 1) {
            Put(l, 21, nums + vtlo::Fmt("(2f10.4)", a.moment, a.charge));
            Put(l, 96, flag);
            Put(l, 97, vtlo::Fmt("(i9)", a.mult));
            Put(l, 106, info);
        } else {
            // Here the multiplicity ends at 79 and the three moment components at 109, which puts
            // the flag at 110.
            Put(l, 21, nums + vtlo::Fmt("(i9,3f10.4)", a.mult, a.m_xyz[0], a.m_xyz[1], a.m_xyz[2]));
            Put(l, 110, flag);
            Put(l, 111, info);
        }
        Line(lun, l);
    }
    if (!any_aniso) return;
    Line(lun, "");
    Line(lun, "");
    const std::string h = "Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23";
    Line(lun, "    " + h);
    Line(lun, "    " + std::string(h.size(), '='));
    auto first = [&](const ATOM_TYPE& a) {
        std::string l;
        Put(l, 5, a.label.View());
        Put(l, 16, a.u_type.View());
        Put(l, 20, Six(a.u));
        Line(lun, l);
    };
    auto tagged = [&](std::string_view kind, const std::array<float, 6>& v) {
        std::string l;
        Put(l, 16, kind);
        Put(l, 20, Six(v));
        Line(lun, l);
    };
    for (int32_t i = 1; i <= n; ++i) {
        const ATOM_TYPE& a = atom_list.atoms(i);
        if (a.th_type.View() != "aniso") continue;
        const std::string_view kind = a.u_type.View();
        // Ellipsoid takes betas, so the other two kinds are converted for it. Conversions to or
        // from betas need the cell, while U and B differ by a constant factor and need none. An
        // anisotropic atom with another u_type gets no line.
        if (kind == "beta") {
            first(a);
            if (cell) {
                tagged("U_ij", Legacy_Convert_Betas_U(a.u, *cell));
                tagged("B_ij", Legacy_Convert_Betas_B(a.u, *cell));
                Ellipsoid(lun, a.u, *cell);
            }
        } else if (kind == "u_ij") {
            first(a);
            tagged("B_ij", Legacy_Convert_U_B(a.u));
            if (cell) {
                const auto beta = Legacy_Convert_U_Betas(a.u, *cell);
                tagged("Beta", beta);
                Ellipsoid(lun, beta, *cell);
            }
        } else if (kind == "b_ij") {
            first(a);
            tagged("U_ij", Legacy_Convert_B_U(a.u));
            if (cell) {
                const auto beta = Legacy_Convert_B_Betas(a.u, *cell);
                tagged("Beta", beta);
                Ellipsoid(lun, beta, *cell);
            }
        }
    }
}

// ---- extended atom records ----

void Legacy_Init_Atom_Ext(ATOM_EXT_TYPE& atom) {
    // Copied out before the reset and put back after it, so these two fields survive while the
    // rest returns to the defaults of the type.
    const auto multiplier = atom.var_free_multiplier;
    const auto code = atom.var_free_code;
    atom = ATOM_EXT_TYPE{};
    atom.var_free_multiplier = multiplier;
    atom.var_free_code = code;
}

void Legacy_Allocate_Atom_Ext_List(const int32_t& n, ATOM_EXT_LIST_TYPE& list, const int32_t* value,
                                   const std::array<float, 3>* three_values) {
    // Set before the allocation, so the defaults also stand after a failed one. num_atoms is n in
    // that case too, so ask atoms.Allocated() before using the array.
    list.num_atoms = n;
    list.value_given = false;
    list.value = 0;
    list.vector = {0, 0, 1};
    try {
        list.atoms.Allocate(n, ATOM_EXT_TYPE{});
    } catch (const std::bad_alloc&) {
        list.atoms.Deallocate();
        return;
    }
    if (value) {
        list.value_given = true;
        list.value = *value;
    }
    if (three_values) list.vector = *three_values;
}

void Legacy_Free_Array_2(ATOM_EXT_LIST_TYPE& list) {
    // Only the array goes; num_atoms, value and vector keep what they held.
    if (list.atoms.Allocated()) list.atoms.Deallocate();
}

}  // namespace vtlo_legacy
