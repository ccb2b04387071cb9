// Closing a table of Seitz generators in twelfths, and the space group of a
// list of generator operators.
#include <algorithm>
#include <string>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "runtime/vtlo_format.h"

namespace vtlo_legacy {

namespace {

using Seitz = Legacy_Seitz;

// Elements are stored column by column and addressed from 1, so At(s, 1, 4) is element 12 and the
// translation fills elements 12 to 14. Code here goes through At and never depends on the layout
// itself.
int32_t& At(Seitz& s, int i, int j) { return s[static_cast<std::size_t>((j - 1) * 4 + (i - 1))]; }
int32_t At(const Seitz& s, int i, int j) { return s[static_cast<std::size_t>((j - 1) * 4 + (i - 1))]; }

Seitz Identity4() {
    Seitz s{};
    for (int i = 1; i <= 4; ++i) At(s, i, i) = 1;
    return s;
}

// The rotation part is null but the bottom row is already 0 0 0 1, so an operator built on it
// needs only its rotation and translation filled in.
Seitz Cleared() {
    Seitz s{};
    At(s, 4, 4) = 1;
    return s;
}

Legacy_Rot Rotation_Of(const Seitz& s) {
    Legacy_Rot r{};
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) r(i, j) = At(s, i, j);
    return r;
}

// Reduction of a normalised translation by the lattice of index; returns
// whether the null test holds (meaningful in the powers step only).
bool Reduce(Legacy_Vec3I& t, int32_t index, std::span<const int32_t> moduli) {
    int32_t& t1 = t[0];
    int32_t& t2 = t[1];
    int32_t& t3 = t[2];
    switch (index) {
        // Takes components in 0..11, so one subtraction of the centring vector leaves none
        // negative. With A centring (0,7,9) becomes (0,1,3) and gives false, while (0,6,6) becomes
        // (0,0,0) and gives true. Where a component is too small, t is left untouched.
        case 2:
            if (t2 >= 6 && t3 >= 6) {
                t2 -= 6;
                t3 -= 6;
                return t2 == 0 && t3 == 0;
            }
            return false;
        case 3:
            if (t1 >= 6 && t3 >= 6) {
                t1 -= 6;
                t3 -= 6;
                return t1 == 0 && t3 == 0;
            }
            return false;
        case 4:
            if (t1 >= 6 && t2 >= 6) {
                t1 -= 6;
                t2 -= 6;
                return t1 == 0 && t2 == 0;
            }
            return false;
        case 5:
            if (t1 >= 6 && t2 >= 6 && t3 >= 6) {
                t1 -= 6;
                t2 -= 6;
                t3 -= 6;
                return t1 == 0 && t2 == 0 && t3 == 0;
            }
            return false;
        // The first component chooses which of the two vectors fits: from 8 up it is (8,4,4), from
        // 4 to 7 it is (4,8,8). So (9,5,4) and (5,9,8) both come down to (1,1,0).
        case 6:
            if (t1 >= 8 && t2 >= 4 && t3 >= 4) {
                t1 -= 8;
                t2 -= 4;
                t3 -= 4;
            } else if (t1 >= 4 && t1 < 8 && t2 >= 8 && t3 >= 8) {
                t1 -= 4;
                t2 -= 8;
                t3 -= 8;
            } else {
                return false;
            }
            return t1 == 0 && t2 == 0 && t3 == 0;
        // At most one of the three face vectors is taken off, the first whose two components both
        // reach 6. For example (7,2,8) fails the first two tests and loses (6,0,6), which leaves
        // (1,2,2).
        case 7:
            if (t2 >= 6 && t3 >= 6) {
                t2 -= 6;
                t3 -= 6;
            } else if (t2 >= 6 && t3 < 6 && t1 >= 6) {
                t1 -= 6;
                t2 -= 6;
            } else if (t2 < 6 && t1 >= 6 && t3 >= 6) {
                t1 -= 6;
                t3 -= 6;
            } else {
                return false;
            }
            return t1 == 0 && t2 == 0 && t3 == 0;
        case 8:
            for (int32_t L : moduli) {
                // The test on L comes first because a zero modulus would make the remainders below
                // divide by zero. What one modulus leaves is passed on to the next.
                if (L > 0 && t1 >= L && t2 >= L && t3 >= L) {
                    t1 %= L;
                    t2 %= L;
                    t3 %= L;
                    if (t1 == 0 && t2 == 0 && t3 == 0) return true;
                }
            }
            return false;
        default:
            return false;
    }
}

// Expects s reduced to 0..11. Index 1, the primitive lattice, falls to the default and gives false
// even for a zero vector, so there the search in the closing rests on exact equality of entries.
bool Lattice_Vector(const Legacy_Vec3I& s, int32_t index, std::span<const int32_t> moduli) {
    auto pair = [](int32_t a, int32_t b) { return (a == 0 && b == 0) || (a == 6 && b == 6); };
    switch (index) {
        case 2: return pair(s[1], s[2]);
        case 3: return pair(s[0], s[2]);
        case 4: return pair(s[0], s[1]);
        case 5: return s == Legacy_Vec3I{0, 0, 0} || s == Legacy_Vec3I{6, 6, 6};
        case 6: return s == Legacy_Vec3I{0, 0, 0} || s == Legacy_Vec3I{8, 4, 4} || s == Legacy_Vec3I{4, 8, 8};
        case 7: {
            const int zeros = (s[0] == 0) + (s[1] == 0) + (s[2] == 0);
            const int sixes = (s[0] == 6) + (s[1] == 6) + (s[2] == 6);
            return zeros >= 2 || sixes >= 2;
        }
        case 8:
            if (s == Legacy_Vec3I{0, 0, 0}) return true;
            for (int32_t L : moduli)
                if (s[0] == L && s[1] == L && s[2] == L) return true;
            return false;
        default: return false;
    }
}

Legacy_Vec3I Translation_Of(const Seitz& s) { return {At(s, 1, 4), At(s, 2, 4), At(s, 3, 4)}; }
void Set_Translation(Seitz& s, const Legacy_Vec3I& t) {
    for (int i = 1; i <= 3; ++i) At(s, i, 4) = t[static_cast<std::size_t>(i - 1)];
}

}  // namespace

// Plain 4x4 product in which only the last column is reduced; its bottom element is 1 and stays
// so. A two-fold screw along z with translation (0,0,6), multiplied by itself, gives 6 + 6 = 12 in
// the third row, which folds to 0 and leaves the identity.
Legacy_Seitz Legacy_Seitz_Product(const Legacy_Seitz& a, const Legacy_Seitz& b) {
    Seitz c{};
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            int32_t v = 0;
            for (int k = 1; k <= 4; ++k) v += At(a, i, k) * At(b, k, j);
            At(c, i, j) = v;
        }
    for (int i = 1; i <= 4; ++i) At(c, i, 4) = Legacy_Mod12(At(c, i, 4));
    return c;
}

bool Legacy_Same_Rotation(const Legacy_Seitz& a, const Legacy_Seitz& b) {
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            if (At(a, i, j) != At(b, i, j)) return false;
    return true;
}

// Translations become whole twelfths within the cell, one half turning into 6, so that later
// comparisons of operators are exact integer tests and not float ones.
Legacy_Seitz Legacy_Seitz_From_Op(const Legacy_Rot& rot, const Legacy_Tr& tr) {
    Seitz s = Cleared();
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) At(s, i, j) = rot(i, j);
    const Legacy_Vec3I v = Legacy_To_Twelfths(tr);
    for (int i = 1; i <= 3; ++i) At(s, i, 4) = Legacy_Mod12(v[static_cast<std::size_t>(i - 1)]);
    return s;
}

// Works in two passes over the same table: first the powers of each generator are appended, then
// products of entries until a pass finds nothing new. Entry 1 is the identity and the generators
// follow it in the order given. False means the error text is set and the table must not be used,
// as it may be partly filled.
bool Legacy_Close_Generator_Table(std::span<const Legacy_Seitz> generators, int32_t lat_index,
                                  std::span<const int32_t> moduli, Legacy_Seitz_Table& table) {
    for (Seitz& e : table.entry) e = Cleared();
    table.entry[0] = Identity4();
    table.count = 1;
    const int32_t ng = static_cast<int32_t>(generators.size());
    // One place is kept for the identity, so at most Legacy_Max_Seitz - 1 generators can be
    // loaded.
    if (ng > Legacy_Max_Seitz - 1) {
        Legacy_Set_Symmetry_Error(" Dimension of Table exceeded (I)");
        return false;
    }
    // A rotation part that is none of a finite group (determinant other than
    // +-1, or no power the identity) would be multiplied without end.
    for (const Seitz& g : generators)
        if (Legacy_Rotation_Order(Rotation_Of(g)) == 0) {
            Legacy_Set_Symmetry_Error(" A generator has a rotation part of no finite order: no group is built");
            return false;
        }
    for (int32_t k = 0; k < ng; ++k) table.entry[static_cast<std::size_t>(k + 1)] = generators[static_cast<std::size_t>(k)];
    table.count = ng + 1;
    // A reference, so that the search below and the caller both see each entry as soon as it is
    // appended.
    int32_t& count = table.count;
    auto T = [&](int32_t m) -> Seitz& { return table.entry[static_cast<std::size_t>(m - 1)]; };

    // P is in the table: equal to an entry, or of equal rotation with the sum
    // or the difference of the translations a lattice vector.
    auto known = [&](const Seitz& P) {
        const Legacy_Vec3I tp = Translation_Of(P);
        for (int32_t m = 1; m <= count; ++m) {
            const Seitz& E = T(m);
            if (P == E) return true;
            if (!Legacy_Same_Rotation(P, E)) continue;
            const Legacy_Vec3I tm = Translation_Of(E);
            Legacy_Vec3I s{}, d{};
            for (std::size_t c = 0; c < 3; ++c) {
                // Adding 48, a multiple of 12, keeps the argument of the difference positive
                // without changing its residue: 3 - 9 + 48 = 42 gives 6.
                s[c] = Legacy_Mod12(tp[c] + tm[c]);
                d[c] = Legacy_Mod12(tp[c] - tm[c] + 48);
            }
            if (Lattice_Vector(s, lat_index, moduli) || Lattice_Vector(d, lat_index, moduli)) return true;
        }
        return false;
    };

    // Powers of each loaded generator.
    for (int32_t g = 2; g <= ng + 1; ++g) {
        const int32_t type = Legacy_Rotation_Type(Rotation_Of(T(g)));
        // The type gives the order except for two improper cases: -1 has order 2, and -3 has order
        // 6 because its cube is the inversion. For -2, -4 and -6 the sign is simply dropped.
        const int32_t order = type == -1 ? 2 : (type == -3 ? 6 : (type < 0 ? -type : type));
        Seitz P = Identity4();
        for (int32_t r = 1; r <= order - 1; ++r) {
            // At r = 1 this is the generator itself, which known finds at once; the first
            // candidate for a new entry is the square. The loop stops before the full order, where
            // the rotation part returns to the identity.
            P = Legacy_Seitz_Product(P, T(g));
            // An entry that differs by a centring vector is the same coset.
            if (known(P)) continue;
            Legacy_Vec3I t = Translation_Of(P);
            if (Reduce(t, lat_index, moduli)) continue;
            Set_Translation(P, t);
            // Tested before the count moves, since T(count) would otherwise write past the end of
            // the table.
            if (count + 1 > Legacy_Max_Seitz) {
                Legacy_Set_Symmetry_Error(" Dimension of Table exceeded (I)");
                return false;
            }
            ++count;
            T(count) = P;
        }
    }

    // Closure under products.
    for (;;) {
        // The size is fixed for the pass, and entries added during it are multiplied in the next
        // one. The loop must end: each further pass needs a new entry, and the table has a fixed
        // capacity.
        const int32_t n0 = count;
        if (n0 == 1) return true;
        bool added = false;
        for (int32_t i = 1; i <= n0; ++i) {
            // Starts at i, so squares are included and each pair is multiplied in one order only,
            // the lower entry on the left. The caller tests the finished list as a group on its
            // own.
            for (int32_t j = i; j <= n0; ++j) {
                Seitz P = Legacy_Seitz_Product(T(i), T(j));
                Legacy_Vec3I tp = Translation_Of(P);
                // The result of Reduce is not used here; whether the product is new is left to
                // known, after the reduced translation has been put back.
                Reduce(tp, lat_index, moduli);
                Set_Translation(P, tp);
                if (known(P)) continue;
                if (count + 1 > Legacy_Max_Seitz) {
                    Legacy_Set_Symmetry_Error(" Dimension of Table exceeded (II): " +
                                              vtlo::Fmt_I(count + 1, 5));
                    return false;
                }
                ++count;
                T(count) = P;
                added = true;
            }
        }
        if (!added) return true;
    }
}

namespace {

// A null matrix is no symmetry rotation, so it serves as the mark of an operator slot that has
// been taken out. The compaction drops every slot so marked.
bool Null_Rotation(const Legacy_Rot& r) { return r == Legacy_Rot{}; }

Legacy_Rot Minus(const Legacy_Rot& r) {
    Legacy_Rot m = r;
    for (int32_t& e : m.e) e = -e;
    return m;
}

Legacy_Rot Identity3() { return Legacy_Rot::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}); }

Legacy_Vec3I Mod12(const Legacy_Vec3I& v) { return {Legacy_Mod12(v[0]), Legacy_Mod12(v[1]), Legacy_Mod12(v[2])}; }

// r v, in twelfths.
Legacy_Vec3I Turned(const Legacy_Rot& r, const Legacy_Vec3I& v) {
    // The result is not reduced and may be negative; the caller folds it into the cell.
    Legacy_Vec3I w{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) w[static_cast<std::size_t>(i - 1)] += r(i, j) * v[static_cast<std::size_t>(j - 1)];
    return w;
}

}  // namespace

// The arrays rot and tr serve both ways: generators on entry, overwritten as they are sorted out,
// and the reduced operators on return, with n changed to match. On return centro is 1 without an
// inversion, 2 with one at the origin and 0 with one elsewhere, in which case centre holds its
// position. A failure sets the symmetry error and returns at once, so the outputs count only when
// no error is set.
void Legacy_Group_From_Generators(int32_t& system, int32_t& centro, int32_t& lat_index, int32_t& n,
                                  std::span<Legacy_Rot> rot, std::span<Legacy_Tr> tr, vtlo::Fixed_String& bravais,
                                  Legacy_Tr& centre, int32_t& num_gen, vtlo::Fixed_String& lattice_symbol,
                                  int32_t* count, Legacy_Alloc_Matrix<float>* vectors) {
    // These three keep their contents between calls, so one call must finish before the next
    // begins. Columns of work past ncentring and moduli past nmod may hold values of an earlier
    // call, which is why both counts go along with them.
    static vtlo::Col_Matrix<float> work(3, Legacy_Max_Centring);
    static std::array<int32_t, Legacy_Max_Centring> moduli{};
    static Legacy_Seitz_Table table;

    // Released before any check, so that a call that fails does not leave the vectors of an
    // earlier one behind.
    if (vectors && vectors->Allocated()) vectors->Deallocate();
    system = 0;
    centro = 1;
    lat_index = 0;
    centre = {0.0f, 0.0f, 0.0f};
    bravais.Clear();
    lattice_symbol.Clear();
    legacy_num_lat = 0;
    for (int32_t j = 1; j <= Legacy_Max_Centring; ++j)
        for (int i = 1; i <= 3; ++i) legacy_lat_tr(i, j) = 0.0f;

    if (n > static_cast<int32_t>(rot.size()) || n > static_cast<int32_t>(tr.size())) {
        Legacy_Set_Symmetry_Error(" Legacy_Group_From_Generators: more generators than the operator arrays hold");
        return;
    }
    // A zero or negative n means no generators. Every loop over them is then skipped, and the
    // result is the identity alone on a primitive lattice.
    const int32_t ng = n > 0 ? n : 0;
    auto R = [&](int32_t k) -> Legacy_Rot& { return rot[static_cast<std::size_t>(k - 1)]; };
    auto Tr = [&](int32_t k) -> Legacy_Tr& { return tr[static_cast<std::size_t>(k - 1)]; };
    const Legacy_Rot id = Identity3();
    const Legacy_Rot minus_id = Minus(id);
    // Null slots, pure translations and inversions are left out of the pairing, because each has a
    // step of its own further down. A slot that the pairing turns into one of them drops out for
    // later values of i too.
    auto passed_over = [&](int32_t k) {
        return Null_Rotation(R(k)) || Legacy_Is_Identity(R(k)) || Legacy_Is_Minus_Identity(R(k));
    };

    // Pair reduction.
    for (int32_t i = 1; i <= ng; ++i) {
        if (passed_over(i)) continue;
        for (int32_t j = i + 1; j <= ng; ++j) {
            if (passed_over(j)) continue;
            const Legacy_Vec3I vi = Legacy_To_Twelfths(Tr(i));
            const Legacy_Vec3I vj = Legacy_To_Twelfths(Tr(j));
            if (R(j) == R(i)) {
                // Two operators of equal rotation differ by a pure translation, which replaces the
                // second one. With translations (0,0,6) and (6,6,6) the difference is (6,6,0), so
                // slot j becomes the C centring vector and slot i stays as the only operator of
                // that rotation.
                Legacy_Vec3I d{};
                for (std::size_t c = 0; c < 3; ++c) d[c] = Legacy_Mod12(vi[c] - vj[c] + 48);
                if (d == Legacy_Vec3I{0, 0, 0}) {
                    // Equal modulo the cell: the second one is a plain duplicate and its slot is
                    // emptied.
                    R(j) = Legacy_Rot{};
                    Tr(j) = {0.0f, 0.0f, 0.0f};
                } else {
                    R(j) = id;
                    for (std::size_t c = 0; c < 3; ++c) Tr(j)[c] = static_cast<float>(d[c]) / 12.0f;
                }
            } else if (R(j) == Minus(R(i))) {
                // g_j g_i^-1 is the inversion with translation t_i + t_j.
                Legacy_Vec3I s{};
                for (std::size_t c = 0; c < 3; ++c) s[c] = Legacy_Mod12(vi[c] + vj[c] + 48);
                R(j) = minus_id;
                for (std::size_t c = 0; c < 3; ++c) Tr(j)[c] = static_cast<float>(s[c]) / 12.0f;
            }
        }
    }

    // Pure translations.
    enum { P, A, B, C, I, Rf, F, Z };
    // Indexed by the enum above, whose order is shared by the letters PABCIRFZ and the rows of
    // conv and conv_count, and which gives lat_index as value plus one. P starts true, so a list
    // without translations comes out primitive.
    bool flag[8] = {true, false, false, false, false, false, false, false};
    int32_t k = 0;
    for (int32_t kk = 1; kk <= ng; ++kk) {
        if (!Legacy_Is_Identity(R(kk))) continue;
        // Reduced modulo the cell first: a whole-cell translation (x+1,y,z)
        // is the identity, not a centring of the lattice.
        Legacy_Vec3I v = Legacy_To_Twelfths(Tr(kk));
        for (int32_t& c : v) c = Legacy_Mod12(c);
        if (v != Legacy_Vec3I{0, 0, 0}) {
            if (k >= Legacy_Max_Centring - 1) {
                Legacy_Set_Symmetry_Error(" Legacy_Group_From_Generators: more than 191 pure translations");
                return;
            }
            ++k;
            int32_t hit = -1;
            for (int32_t p = 0; p < 6 && hit < 0; ++p)
                if (v == Legacy_Centring_Patterns[p].v) hit = p;
            if (hit < 0) flag[Z] = true;
            else flag[hit < 5 ? hit + 1 : Rf] = true;
            for (int i = 1; i <= 3; ++i) work(i, k) = static_cast<float>(v[static_cast<std::size_t>(i - 1)]) / 12.0f;
        }
        // The translation now lives in work, so its slot is emptied and does not reach the closing
        // as a generator.
        R(kk) = Legacy_Rot{};
        Tr(kk) = {0.0f, 0.0f, 0.0f};
    }

    // Two inversions differ by a pure translation of the group, which the
    // removal of the inversions below would lose: it is collected as well.
    for (int32_t i = 1; i <= ng; ++i) {
        if (!Legacy_Is_Minus_Identity(R(i))) continue;
        const Legacy_Vec3I vi = Legacy_To_Twelfths(Tr(i));
        for (int32_t j = i + 1; j <= ng; ++j) {
            if (!Legacy_Is_Minus_Identity(R(j))) continue;
            const Legacy_Vec3I vj = Legacy_To_Twelfths(Tr(j));
            Legacy_Vec3I d{};
            // Inversions with translations (0,0,0) and (6,6,0) give (6,6,0), a C vector that
            // neither of them shows alone.
            for (std::size_t c = 0; c < 3; ++c) d[c] = Legacy_Mod12(vi[c] - vj[c] + 48);
            if (d == Legacy_Vec3I{0, 0, 0}) continue;
            // A difference already collected is passed over, so k counts distinct vectors here and
            // stays within the columns of work.
            bool have = false;
            for (int32_t c = 1; c <= k && !have; ++c) {
                const Legacy_Vec3I w = Legacy_To_Twelfths({work(1, c), work(2, c), work(3, c)});
                have = Legacy_Mod12(w[0]) == d[0] && Legacy_Mod12(w[1]) == d[1] && Legacy_Mod12(w[2]) == d[2];
            }
            if (have) continue;
            if (k >= Legacy_Max_Centring - 1) {
                Legacy_Set_Symmetry_Error(" Legacy_Group_From_Generators: more than 191 pure translations");
                return;
            }
            ++k;
            int32_t hit = -1;
            for (int32_t p = 0; p < 6 && hit < 0; ++p)
                if (d == Legacy_Centring_Patterns[p].v) hit = p;
            if (hit < 0) flag[Z] = true;
            else flag[hit < 5 ? hit + 1 : Rf] = true;
            for (int c = 1; c <= 3; ++c) work(c, k) = static_cast<float>(d[static_cast<std::size_t>(c - 1)]) / 12.0f;
        }
    }

    // The centring the generators imply: the pure translations collected,
    // closed under sums and under the rotations of the generators (modulo
    // the cell, in twelfths). Centring vectors that a rotation carries onto
    // no centring vector (the C vector beside a three-fold along [111],
    // which implies F; a vector along a of a 4-fold along c) are completed
    // to the lattice of the group the generators make.
    std::vector<Legacy_Vec3I> implied;
    {
        // Keeps implied free of the zero vector and of repeats, which the comparison with the
        // decided lattice further down relies on.
        auto add = [&](const Legacy_Vec3I& v) {
            const Legacy_Vec3I w = Mod12(v);
            if (w != Legacy_Vec3I{0, 0, 0} && std::find(implied.begin(), implied.end(), w) == implied.end())
                implied.push_back(w);
        };
        for (int32_t c = 1; c <= k; ++c) add(Legacy_To_Twelfths({work(1, c), work(2, c), work(3, c)}));
        std::vector<Legacy_Rot> turns;
        for (int32_t kk = 1; kk <= ng; ++kk)
            if (!Null_Rotation(R(kk)) && !Legacy_Is_Identity(R(kk))) turns.push_back(R(kk));
        // The list grows while it is walked, so it goes by index, and v and u are copies because
        // push_back may move the storage. It ends when no turn or sum gives a new vector. From
        // (6,6,0) and a three-fold along [111] it reaches (0,6,6) and (6,0,6), the full set of F.
        for (std::size_t i = 0; i < implied.size(); ++i) {
            const Legacy_Vec3I v = implied[i];
            for (const Legacy_Rot& r : turns) add(Turned(r, v));
            // Running j up to i sums every pair once, when its later member is reached, and
            // doubles each vector too: (8,4,4) gives (16,8,8), which folds to (4,8,8).
            for (std::size_t j = 0; j <= i; ++j) {
                const Legacy_Vec3I u = implied[j];
                add({v[0] + u[0], v[1] + u[1], v[2] + u[2]});
            }
            if (implied.size() > static_cast<std::size_t>(Legacy_Max_Centring - 1)) {
                Legacy_Set_Symmetry_Error(" Legacy_Group_From_Generators: more than 191 pure translations");
                return;
            }
        }
        // Sorted, so that two lists can be compared as sets with a plain vector comparison.
        std::sort(implied.begin(), implied.end());
    }

    // Lattice decision.
    if ((flag[A] && (flag[B] || flag[C])) || (flag[B] && flag[C])) {
        flag[F] = true;
        flag[A] = flag[B] = flag[C] = flag[I] = flag[P] = false;
    }
    if (flag[Rf] && (flag[F] || flag[I] || flag[A] || flag[B] || flag[C])) flag[Z] = true;
    if (flag[Z])
        for (int f = P; f < Z; ++f) flag[f] = false;
    static const float third = 1.0f / 3.0f, two_thirds = 2.0f / 3.0f;
    // Row f holds the vectors of letter f apart from the zero vector; the R row is the obverse
    // setting on hexagonal axes. The rows for P and Z are empty, the latter because its vectors
    // come from the generators.
    static const Legacy_Tr conv[8][3] = {
        {},
        {{0.0f, 0.5f, 0.5f}},
        {{0.5f, 0.0f, 0.5f}},
        {{0.5f, 0.5f, 0.0f}},
        {{0.5f, 0.5f, 0.5f}},
        {{two_thirds, third, third}, {third, two_thirds, two_thirds}},
        {{0.5f, 0.5f, 0.0f}, {0.5f, 0.0f, 0.5f}, {0.0f, 0.5f, 0.5f}},
        {}};
    static const int32_t conv_count[8] = {0, 1, 1, 1, 1, 2, 3, 0};
    int32_t ncentring = 0;
    // The flag of P may still be set beside another one, so the order matters: a later letter
    // overwrites the symbol, index and vectors of an earlier one.
    for (int f = P; f <= F; ++f) {
        if (!flag[f]) continue;
        lattice_symbol = std::string(1, "PABCIRFZ"[f]);
        lat_index = f + 1;
        ncentring = conv_count[f];
        for (int32_t j = 0; j < ncentring; ++j)
            for (int i = 1; i <= 3; ++i) work(i, j + 1) = conv[f][j][static_cast<std::size_t>(i - 1)];
    }
    int32_t nmod = 0;
    // Expects the given vectors in the first columns of work. The count and the symbol are handed
    // to the completion along with them, so moduli is filled only afterwards, with the largest
    // component of each vector: (3,3,3) gives 3.
    auto unconventional = [&](int32_t given) {
        lat_index = 8;
        ncentring = given;
        Legacy_Complete_Centring(ncentring, vtlo::Col_View(work.data(), 3, Legacy_Max_Centring), lattice_symbol);
        for (int32_t j = 1; j <= ncentring; ++j) {
            const Legacy_Vec3I v = Legacy_To_Twelfths({work(1, j), work(2, j), work(3, j)});
            moduli[static_cast<std::size_t>(j - 1)] = std::max({v[0], v[1], v[2]});
        }
        nmod = ncentring;
    };
    if (flag[Z]) {
        unconventional(k);
        if (legacy_symm_error) return;
    }
    // The lattice decided holds where it is the implied one (every list of
    // generators whose centring is closed); otherwise the implied one does:
    // a conventional lattice when it is one, else its vectors as given.
    {
        std::vector<Legacy_Vec3I> decided;
        for (int32_t j = 1; j <= ncentring; ++j) decided.push_back(Mod12(Legacy_To_Twelfths({work(1, j), work(2, j), work(3, j)})));
        std::sort(decided.begin(), decided.end());
        // For the C vector beside a three-fold along [111], decided holds one vector and implied
        // the three of F. The search below then finds F and replaces symbol, index and vectors
        // together.
        if (decided != implied) {
            int match = -1;
            for (int f = A; f <= F && match < 0; ++f) {
                std::vector<Legacy_Vec3I> v;
                for (int32_t j = 0; j < conv_count[f]; ++j) v.push_back(Mod12(Legacy_To_Twelfths(conv[f][j])));
                std::sort(v.begin(), v.end());
                if (v == implied) match = f;
            }
            // Moduli belong to index 8 alone. Any set by the first decision are dropped here, and
            // the last branch fills them anew.
            nmod = 0;
            if (implied.empty() || match >= 0) {
                const int f = implied.empty() ? P : match;
                lattice_symbol = std::string(1, "PABCIRFZ"[f]);
                lat_index = f + 1;
                ncentring = conv_count[f];
                for (int32_t j = 0; j < ncentring; ++j)
                    for (int i = 1; i <= 3; ++i) work(i, j + 1) = conv[f][j][static_cast<std::size_t>(i - 1)];
            } else {
                for (std::size_t j = 0; j < implied.size(); ++j)
                    for (int i = 1; i <= 3; ++i)
                        work(i, static_cast<int32_t>(j + 1)) = static_cast<float>(implied[j][static_cast<std::size_t>(i - 1)]) / 12.0f;
                unconventional(static_cast<int32_t>(implied.size()));
                if (legacy_symm_error) return;
            }
        }
    }

    // Both pointers must be given, otherwise neither output is filled. The zero vector is not
    // among the columns, so a primitive lattice gives a count of 0.
    if (count && vectors) {
        *count = ncentring;
        vectors->Allocate(3, ncentring);
        for (int32_t j = 1; j <= ncentring; ++j)
            for (int i = 1; i <= 3; ++i) (*vectors)(i, j) = work(i, j);
    }
    if (lattice_symbol.Blank()) {
        Legacy_Set_Symmetry_Error(" Lattice Type couldn't be determined");
        return;
    }
    Legacy_Set_Lattice(lattice_symbol.View(), ncentring, vtlo::Col_View<const float>(work.data(), 3, Legacy_Max_Centring));

    // An inversion whose translation is a centring vector lies at the origin.
    auto at_origin = [&](const Legacy_Tr& t) {
        const Legacy_Vec3I v = Legacy_To_Twelfths(t);
        // Step 0 stands for the zero vector, which work does not list; without it no inversion of
        // a primitive lattice would be found at the origin.
        for (int32_t j = 0; j <= ncentring; ++j) {
            const Legacy_Vec3I c = j == 0 ? Legacy_Vec3I{0, 0, 0}
                                          : Legacy_To_Twelfths({work(1, j), work(2, j), work(3, j)});
            bool same = true;
            for (std::size_t i = 0; i < 3; ++i) same = same && Legacy_Mod12(v[i] - c[i]) == 0;
            if (same) return true;
        }
        return false;
    };

    // Inversions.
    for (int32_t kk = 1; kk <= ng; ++kk) {
        if (!Legacy_Is_Minus_Identity(R(kk))) continue;
        if (at_origin(Tr(kk))) {
            // An inversion at the origin wins over others whatever their order. Otherwise x goes
            // to t - x, which leaves t / 2 fixed: a translation of (0.5,0,0) puts the centre at
            // (0.25,0,0).
            centro = 2;
        } else if (centro != 2) {
            centro = 0;
            centre = {Tr(kk)[0] / 2.0f, Tr(kk)[1] / 2.0f, Tr(kk)[2] / 2.0f};
        }
        // Taken out so that the closing works on the other generators alone; centro and centre now
        // stand for the inversion.
        R(kk) = Legacy_Rot{};
        Tr(kk) = {0.0f, 0.0f, 0.0f};
    }

    // Compaction.
    int32_t kept = 0;
    for (int32_t kk = 1; kk <= ng; ++kk) {
        if (Null_Rotation(R(kk))) continue;
        ++kept;
        // Since kept never passes kk, moving an operator forward cannot overwrite one that is
        // still to be read, and the order of the generators is kept.
        if (kept != kk) {
            R(kept) = R(kk);
            Tr(kept) = Tr(kk);
        }
    }
    num_gen = kept;

    // Closing.
    std::vector<Legacy_Seitz> gens;
    if (kept <= Legacy_Max_Seitz - 1)
        for (int32_t kk = 1; kk <= kept; ++kk) gens.push_back(Legacy_Seitz_From_Op(R(kk), Tr(kk)));
    else
        gens.resize(static_cast<std::size_t>(kept));  // refused before anything is loaded
    if (!Legacy_Close_Generator_Table(gens, lat_index,
                                      std::span<const int32_t>(moduli.data(), static_cast<std::size_t>(nmod)), table))
        return;
    // A pure translation in the closed table is a centring translation that
    // the lattice decision never saw: the table is then no list of cosets.
    for (int32_t m = 2; m <= table.count; ++m) {
        if (Legacy_Is_Identity(Rotation_Of(table.entry[static_cast<std::size_t>(m - 1)]))) {
            Legacy_Set_Symmetry_Error(
                " Legacy_Group_From_Generators: the generators imply a centring translation not given among them");
            return;
        }
    }
    // The inversion (-1, c) taken out of the generators must take the closed
    // list onto itself: (-1, c)(R, t)(-1, c) = (R, c - R c - t) is the entry
    // of R only when c - R c - 2 t is a centring vector, and an inversion
    // the closing produced, (-1, t), is the same one only when c - t is.
    // Otherwise the generators imply a centring vector they do not give (a
    // 4-fold screw through an inversion centre implies half the screw's
    // translation), and the list closed without it would be no group.
    if (centro != 1) {
        // The fixed point of an inversion is half its translation, so doubling centre gives the
        // translation back.
        const Legacy_Vec3I c = centro == 2 ? Legacy_Vec3I{0, 0, 0}
                                           : Legacy_To_Twelfths({2.0f * centre[0], 2.0f * centre[1], 2.0f * centre[2]});
        for (int32_t m = 1; m <= table.count; ++m) {
            const Seitz& s = table.entry[static_cast<std::size_t>(m - 1)];
            const bool inverse = Legacy_Is_Minus_Identity(Rotation_Of(s));
            Legacy_Tr d{};
            for (int i = 1; i <= 3; ++i) {
                int32_t v = c[static_cast<std::size_t>(i - 1)] - (inverse ? 1 : 2) * At(s, i, 4);
                for (int j = 1; j <= 3 && !inverse; ++j) v -= At(s, i, j) * c[static_cast<std::size_t>(j - 1)];
                d[static_cast<std::size_t>(i - 1)] = static_cast<float>(v) / 12.0f;
            }
            // With the inversion at the origin, a 4-fold screw of translation (0,0,3) gives d =
            // (0,0,-6) in twelfths, which is no vector of a primitive lattice, and the list is
            // refused. A translation of (0,0,6) gives -12, a whole cell, and passes.
            if (!at_origin(d)) {
                Legacy_Set_Symmetry_Error(
                    " Legacy_Group_From_Generators: the generators imply a centring translation not given among them");
                return;
            }
        }
    }
    if (table.count > static_cast<int32_t>(rot.size()) || table.count > static_cast<int32_t>(tr.size())) {
        Legacy_Set_Symmetry_Error(" Legacy_Group_From_Generators: the group has more operators than the arrays hold");
        return;
    }
    // The reduced list first: where the closing produced the inversion, the
    // proper rotations in table order, then the others.
    int32_t inversion = 0;
    // A generator of type -3 brings the inversion in as its cube, although no inversion stood
    // among the generators.
    for (int32_t m = 1; m <= table.count && inversion == 0; ++m)
        if (Legacy_Is_Minus_Identity(Rotation_Of(table.entry[static_cast<std::size_t>(m - 1)]))) inversion = m;
    std::vector<int32_t> order;
    for (int32_t m = 1; m <= table.count; ++m) order.push_back(m);
    // Multiplying by the inversion pairs each proper rotation with an improper one, so the proper
    // ones are half the table. Placing them first lets n be halved below without moving anything.
    if (inversion != 0) {
        std::vector<int32_t> proper, improper;
        for (int32_t m = 1; m <= table.count; ++m) {
            const Legacy_Rot r = Rotation_Of(table.entry[static_cast<std::size_t>(m - 1)]);
            (Legacy_Rotation_Type(r) > 0 ? proper : improper).push_back(m);
        }
        order = proper;
        order.insert(order.end(), improper.begin(), improper.end());
    }
    // The whole table is written out, also where n is halved afterwards; the improper half then
    // stays in the arrays behind the first n operators.
    n = table.count;
    for (int32_t m = 1; m <= n; ++m) {
        const Seitz& s = table.entry[static_cast<std::size_t>(order[static_cast<std::size_t>(m - 1)] - 1)];
        R(m) = Rotation_Of(s);
        for (int i = 1; i <= 3; ++i) Tr(m)[static_cast<std::size_t>(i - 1)] = static_cast<float>(At(s, i, 4)) / 12.0f;
    }
    if (inversion != 0) {
        n = table.count / 2;
        // Only where no inversion was given as a generator. One that was given has already fixed
        // centro and centre, and the check above has tied it to the closed table.
        if (centro == 1) {
            const Seitz& s = table.entry[static_cast<std::size_t>(inversion - 1)];
            const Legacy_Tr t = {static_cast<float>(At(s, 1, 4)) / 12.0f, static_cast<float>(At(s, 2, 4)) / 12.0f,
                                 static_cast<float>(At(s, 3, 4)) / 12.0f};
            if (at_origin(t)) {
                centro = 2;
            } else {
                centro = 0;
                centre = {t[0] / 2.0f, t[1] / 2.0f, t[2] / 2.0f};
            }
        }
    }

    // Every list accepted is a group: the reduced list with the inversion and
    // the centring holds each operator once and the product of every two
    // (modulo the cell).
    {
        std::vector<Legacy_Vec3I> lattice{{0, 0, 0}};
        for (int32_t j = 1; j <= ncentring; ++j) lattice.push_back(Legacy_To_Twelfths({work(1, j), work(2, j), work(3, j)}));
        const Legacy_Vec3I c =
            Legacy_To_Twelfths({2.0f * centre[0], 2.0f * centre[1], 2.0f * centre[2]});
        std::vector<Legacy_Op_Key> keys;
        for (int32_t m = 1; m <= n; ++m) {
            const Legacy_Vec3I t = Legacy_To_Twelfths(Tr(m));
            for (const Legacy_Vec3I& v : lattice) {
                keys.push_back(Legacy_Op_Key_Of(R(m), {t[0] + v[0], t[1] + v[1], t[2] + v[2]}));
                if (centro == 1) continue;
                const Legacy_Vec3I o = centro == 0 ? c : Legacy_Vec3I{0, 0, 0};
                // The product of (-1, o) and (R, t) is (-R, o - t), so the other half of a centred
                // group is made from the reduced list and need not be stored.
                keys.push_back(Legacy_Op_Key_Of(Minus(R(m)), {o[0] - t[0] + v[0], o[1] - t[1] + v[1], o[2] - t[2] + v[2]}));
            }
        }
        // With n = 3, the three lattice points of R and an inversion this is 3 * 3 * 2 = 18 keys.
        // If removing repeats shortens the list, two entries stood for the same operator.
        const std::size_t whole = keys.size();
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        if (keys.size() != whole || !Legacy_Is_Group_Set(keys)) {
            Legacy_Set_Symmetry_Error(
                " Legacy_Group_From_Generators: the operators made from the generators are no group modulo their "
                "lattice");
            return;
        }
    }

    char family = ' ';
    Legacy_Crystal_System_From_Rotations(n, std::span<const Legacy_Rot>(rot.data(), static_cast<std::size_t>(n)),
                                         system, family);
    std::string b(2, ' ');
    if (system != 0) b[0] = family;
    // By now lat_index lies in 1..8, because each way through the lattice decision sets it or
    // returns.
    b[1] = "PABCIRFZ"[lat_index - 1];
    bravais = b;
}

}  // namespace vtlo_legacy
