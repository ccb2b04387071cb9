// Rotation types, the lookup in the table of 36 rotations, Laue class and
// point group, crystal system, and the Laue-class and point-group symbols by
// number.
#include <string>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"

namespace vtlo_legacy {

// Determinant and trace fix the type: a proper rotation by angle a has trace 1 + 2 cos a in any
// cell, so the integer trace is enough. For example -x,-y,z has determinant 1 and trace -1 and is
// a 2. A result of 0 means that no type fits, and callers treat it as an error.
int32_t Legacy_Rotation_Type(const Legacy_Rot& rot) {
    const int32_t t = Legacy_Trace_I(rot);
    const int32_t d = Legacy_Triple_Product_I(rot);
    if (d == 1) {
        switch (t) {
            case 3: return 1;
            case 2: return 6;
            case 1: return 4;
            case 0: return 3;
            case -1: return 2;
            default: return 0;
        }
    }
    // An improper operator is the negative of a proper one, so its trace is negated too: a mirror
    // has trace 1 where the 2-fold has -1. Negating a 6 (trace 2) gives trace -2, the type -6.
    if (d == -1) {
        switch (t) {
            case 1: return -2;
            case 0: return -3;
            case -1: return -4;
            case -2: return -6;
            case -3: return -1;
            default: return 0;
        }
    }
    return 0;
}

int32_t Legacy_Rotation_Order(const Legacy_Rot& rot) {
    const int32_t type = Legacy_Rotation_Type(rot);
    if (type == 0) return 0;
    // An odd rotation combined with the inversion needs twice as many steps to return to the
    // identity, so -1 has order 2 and -3 has order 6. The even types -2, -4 and -6 keep the order
    // of their number.
    const int32_t order = type == -1 ? 2 : type == -3 ? 6 : (type < 0 ? -type : type);
    // The trace and the determinant name a type; the power tells a rotation
    // from a matrix of the same trace that is none (a shear x+y,y,z).
    Legacy_Rot p = rot;
    // At the top of a pass p is rot to the power k - 1, and after the loop it is rot to the power
    // of the order. For order 1 the loop does not run and rot itself has to be the identity.
    for (int32_t k = 2; k <= order; ++k) {
        Legacy_Rot q{};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                int64_t v = 0;
                for (int m = 1; m <= 3; ++m) v += static_cast<int64_t>(p(i, m)) * rot(m, j);
                // The sum is tested in 64 bits before it is narrowed to 32. A power with an entry
                // beyond 1000 is given up as not being a rotation.
                if (v > 1000 || v < -1000) return 0;
                q(i, j) = static_cast<int32_t>(v);
            }
        p = q;
    }
    // The shear x+y,y,z shows why this test is needed: trace 3 and determinant 1 make it type 1,
    // but its entry (1,2) is 1 and not 0, so the order returned is 0.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (p(i, j) != (i == j ? 1 : 0)) return 0;
    return order;
}

// Finds rot, or its negative, among the table entries first to last (1-based) and returns a signed
// index: k for entry k itself, -k for its negative. No match gives num = 0 and sets the error. The
// error state is cleared on entry, so an error from an earlier call does not survive this one.
void Legacy_Check_Rotation_Part(const Legacy_Rot& rot, int32_t first, int32_t last, int32_t& num) {
    Legacy_Clear_Symmetry_Error();
    const auto& table = legacy_rot_mat();
    const int32_t lo = first < 1 ? 1 : first;
    const int32_t hi = last > 36 ? 36 : last;
    // The whole range is tried with sign 1 before sign -1, so a negative index means that no entry
    // in the range equals rot itself.
    for (int32_t sign : {1, -1}) {
        for (int32_t k = lo; k <= hi; ++k) {
            const Legacy_Rot& r = table[static_cast<std::size_t>(k - 1)];
            bool equal = true;
            for (std::size_t e = 0; e < 9 && equal; ++e) equal = rot.e[e] == sign * r.e[e];
            if (equal) {
                num = sign * k;
                return;
            }
        }
    }
    num = 0;
    std::string msg = " Try to re-write your S.O. using a rotational part";
    // The wording is chosen by the range the caller gave, not by the clipped lo and hi.
    if (first == 1 && last == 24) msg += " identical to a S.O. of the space group P m -3 m";
    else if (first == 25 && last == 36) msg += " identical to a S.O. of the space group P 6/m m m";
    else msg += " identical to a S.O. of the space group P m -3 m or P 6/m m m";
    Legacy_Set_Symmetry_Error(msg);
}

namespace {

// Counts of the rotation types of a list: index type + 6.
struct Type_Counts {
    // Types run from -6 to 6, so the offset of 6 maps them to slots 0 to 12; type 2 is counted in
    // slot 8.
    std::array<int32_t, 13> n{};
    int32_t& operator[](int32_t type) { return n[static_cast<std::size_t>(type + 6)]; }
};

}  // namespace

// Counts the operators by type and reads the class from the counts, looking up one operator's
// orientation where counts alone are ambiguous. For a centric group the list is expected to hold
// one operator of each inversion pair, so m-3, of order 24, is recognised at N = 12. Both symbols
// are emptied first, and they stay empty when no branch fits the counts; that case sets no error
// of its own.
void Legacy_Laue_And_Point_Group(const SPACE_GROUP_TYPE& spg, vtlo::Fixed_String& laue, vtlo::Fixed_String& pg) {
    pg.Clear();
    laue.Clear();
    Legacy_Clear_Symmetry_Error();
    const int32_t numops = spg.numops < spg.symop.Size() ? spg.numops : spg.symop.Size();
    if (spg.numops <= 0 || numops <= 0) {
        Legacy_Set_Symmetry_Error(" No symmetry operators are given");
        return;
    }
    Type_Counts c;
    // Operators are numbered from 1, so 0 can stand for "no operator of this type".
    std::array<int32_t, 13> first{};  // first operator of each type
    for (int32_t k = 1; k <= numops; ++k) {
        const int32_t t = Legacy_Rotation_Type(spg.symop(k).rot);
        if (t == 0) {
            Legacy_Set_Symmetry_Error(" Rotation Not Determined");
            return;
        }
        ++c[t];
        if (first[static_cast<std::size_t>(t + 6)] == 0) first[static_cast<std::size_t>(t + 6)] = k;
    }
    int32_t N = 0;
    for (int32_t v : c.n) N += v;
    const bool centric = spg.centred != 1;
    // Lookup of the first operator of a type in a range; 0 when there is none.
    auto lookup = [&](int32_t type, int32_t lo, int32_t hi, bool& found) {
        const int32_t k = first[static_cast<std::size_t>(type + 6)];
        found = k != 0;
        int32_t num = 0;
        if (found) Legacy_Check_Rotation_Part(spg.symop(k).rot, lo, hi, num);
        return num;
    };
    bool found = false;

    // The branches go from high to low symmetry and the order matters: 23 also holds three 2-folds
    // and would pass for 222, and a group with a 6-fold also holds two 3-folds. Each test adds the
    // counts of a type and its negative, so it does not matter which member of an inversion pair
    // is listed.
    if (c[3] + c[-3] == 8) {
        if (N == 12) {
            pg = centric ? "m-3" : "23";
            laue = "m-3";
        } else if (N == 24) {
            if (centric) pg = "m-3m";
            else if (c[4] == 6) pg = "432";
            else if (c[-4] == 6) pg = "-43m";
            laue = "m-3m";
        }
    } else if (c[6] + c[-6] == 2) {
        if (N == 6) {
            if (centric) pg = "6/m";
            else if (c[6] == 2) pg = "6";
            else if (c[-6] == 2) pg = "-6";
            laue = "6/m";
        } else if (N == 12) {
            if (centric) {
                pg = "6/mmm";
            } else {
                // The groups -62m and -6m2 have equal counts of each type and differ only in the
                // direction of their 2-folds, so the table index of the first 2-fold decides.
                if (c[-6] == 2) {
                    const int32_t num = lookup(2, 25, 36, found);
                    if (found) pg = num == 31 ? "-62m" : "-6m2";
                }
                // The seven 2-folds of 622 are the one along the main axis and six across it. In
                // 6mm six mirrors take the place of those six.
                if (c[6] == 2 && c[2] == 7) pg = "622";
                if (c[6] == 2 && c[-2] == 6) pg = "6mm";
            }
            laue = "6/mmm";
        }
    } else if (c[3] + c[-3] == 2) {
        if (N == 3) {
            pg = centric ? "-3" : "3";
            laue = "-3";
        } else if (N == 6) {
            // Without hexagonal axes there is a single orientation to name, so the counts are
            // enough. With hexagonal axes 312 and 32, or 31m and 3m, have equal counts and need
            // the lookup.
            if (!spg.hexagonal) {
                if (centric) pg = "-3m";
                else if (c[2] == 3) pg = "32";
                else if (c[-2] == 3) pg = "3m";
                laue = "-3m";
            } else if (centric) {
                // The mirror perpendicular to [1 -1 0] is the inversion times the
                // 2-fold along it: a reduced list holding the proper half of the
                // group names its class by that 2-fold.
                int32_t num = lookup(-2, 25, 36, found);
                if (found) {
                    pg = num == -34 ? "-31m" : "-3m";
                } else {
                    num = lookup(2, 25, 36, found);
                    if (found) pg = num == 34 ? "-31m" : "-3m";
                }
                // In this centric case the point group and the Laue class have the same symbol, so
                // one is copied from the other. If neither a mirror nor a 2-fold was found both
                // stay empty.
                if (found) laue = pg.Trimmed();
            } else {
                if (c[2] == 3) {
                    const int32_t num = lookup(2, 25, 36, found);
                    if (num == 34) {
                        pg = "312";
                        laue = "-31m";
                    } else {
                        pg = "32";
                        laue = "-3m";
                    }
                }
                if (c[-2] == 3) {
                    const int32_t num = lookup(-2, 25, 36, found);
                    if (num == -34) {
                        pg = "31m";
                        laue = "-31m";
                    } else {
                        pg = "3m";
                        laue = "-3m";
                    }
                }
            }
        }
    } else if (c[4] + c[-4] == 2) {
        if (N == 4) {
            if (centric) pg = "4/m";
            else if (c[4] == 2) pg = "4";
            else if (c[-4] == 2) pg = "-4";
            laue = "4/m";
        } else if (N == 8) {
            if (centric) {
                pg = "4/mmm";
            } else {
                // As with -62m and -6m2, the counts of -42m and -4m2 are equal; here the first
                // mirror decides.
                if (c[-4] == 2) {
                    const int32_t num = lookup(-2, 1, 24, found);
                    pg = num == -4 ? "-4m2" : "-42m";
                }
                if (c[4] == 2 && c[2] == 5) pg = "422";
                if (c[4] == 2 && c[-2] == 4) pg = "4mm";
            }
            laue = "4/mmm";
        }
    } else if (c[2] + c[-2] == 3) {
        if (centric) {
            pg = "mmm";
        } else {
            if (c[2] == 3) pg = "222";
            // The direction of the single 2-fold gives the setting: index 4 puts it first (2mm),
            // index 3 second (m2m), and otherwise it is third (mm2).
            if (c[-2] == 2) {
                const int32_t num = lookup(2, 1, 24, found);
                pg = num == 4 ? "2mm" : (num == 3 ? "m2m" : "mm2");
            }
        }
        laue = "mmm";
    } else if (c[2] + c[-2] == 1) {
        if (centric) pg = "2/m";
        else if (c[2] == 1) pg = "2";
        else if (c[-2] == 1) pg = "m";
        laue = "2/m";
    } else if (N == 1) {
        pg = centric ? "-1" : "1";
        laue = "-1";
    }
}

// Numbers the systems from 1 (triclinic) to 7 (cubic) with the same tests as the Laue class, but
// without looking at the group order. The list must hold one operator of each inversion pair,
// since a doubled list would double the counts. On an undetermined rotation system and letter keep
// their old values.
void Legacy_Crystal_System_From_Rotations(int32_t n, std::span<const Legacy_Rot> rot, int32_t& system,
                                          char& letter) {
    Type_Counts c;
    const int32_t count = n < static_cast<int32_t>(rot.size()) ? n : static_cast<int32_t>(rot.size());
    for (int32_t k = 0; k < count; ++k) {
        const int32_t t = Legacy_Rotation_Type(rot[static_cast<std::size_t>(k)]);
        if (t == 0) {
            Legacy_Set_Symmetry_Error(" Axes rotation wrong");
            return;
        }
        // Identity and inversion occur in any system and say nothing here; a list of nothing else,
        // or an empty one, ends as triclinic.
        if (t != 1 && t != -1) ++c[t];
    }
    if (c[3] + c[-3] == 8) {
        system = 7;
        letter = 'c';
    } else if (c[6] + c[-6] == 2) {
        // Hexagonal and trigonal share the letter h, so only the number tells 6 from 5.
        system = 6;
        letter = 'h';
    } else if (c[3] + c[-3] == 2) {
        system = 5;
        letter = 'h';
    } else if (c[4] + c[-4] == 2) {
        system = 4;
        letter = 't';
    } else if (c[2] + c[-2] == 3) {
        system = 3;
        letter = 'o';
    } else if (c[2] + c[-2] == 1) {
        system = 2;
        letter = 'm';
    } else {
        system = 1;
        letter = 'a';
    }
}

// Reads the rotation part of each text and hands the list to the function above. An n beyond the
// array is cut to its size, and a negative n gives an empty list and so system 1, letter a.
void Legacy_Crystal_System_From_Texts(int32_t n, const vtlo::Fixed_String_Array& texts, int32_t& system,
                                      char& letter) {
    const int32_t count = n < static_cast<int32_t>(texts.Size()) ? n : static_cast<int32_t>(texts.Size());
    std::vector<Legacy_Rot> rot(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int32_t k = 1; k <= count; ++k) Legacy_Read_Xsym(texts(static_cast<std::size_t>(k)).View(), 1, rot[static_cast<std::size_t>(k - 1)]);
    Legacy_Crystal_System_From_Rotations(count, rot, system, letter);
}

// The number is a 1-based index into the table of symbols. Outside 1 to 16 the error is set and
// symbol keeps its old value.
void Legacy_Laue_Symbol(int32_t number, vtlo::Fixed_String& symbol) {
    Legacy_Clear_Symmetry_Error();
    if (number < 1 || number > 16) {
        Legacy_Set_Symmetry_Error(" Laue Number Incorrect");
        return;
    }
    symbol = legacy_laue_class()(static_cast<std::size_t>(number)).View();
}

// Works like the Laue symbol, with 1 to 41 as the valid range.
void Legacy_Point_Group_Symbol(int32_t number, vtlo::Fixed_String& symbol) {
    Legacy_Clear_Symmetry_Error();
    if (number < 1 || number > 41) {
        Legacy_Set_Symmetry_Error(" Point Group Number Incorrect");
        return;
    }
    symbol = legacy_point_group()(static_cast<std::size_t>(number)).View();
}

}  // namespace vtlo_legacy
