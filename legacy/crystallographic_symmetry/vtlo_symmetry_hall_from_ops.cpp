// The Hall symbol of a group given by its operators: the rotations of the
// Hall notation recognised in the reduced list, at most four generators
// chosen by crystal family with their translation symbols, the symbol text
// written, and its identification among the tabulated settings.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/symmetry_tables/vtlo_space_group_tables.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

struct Hall_Matrix {
    std::array<std::array<int32_t, 3>, 3> rows;
    int32_t order;
    char axis1;
    char axis2;
};

// The nineteen rotations of the Hall notation with the axis characters a
// match gives.
const Hall_Matrix kHallMatrices[19] = {
    {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, 2, 'x', ' '},
    {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, 2, 'y', ' '},
    {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, 2, 'z', ' '},
    {{{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}}, 2, '\'', 'x'},
    {{{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}}, 2, '\'', 'y'},
    {{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}, 2, '\'', 'z'},
    {{{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}}, 2, '"', 'x'},
    {{{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}}, 2, '"', 'y'},
    {{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, 2, '"', 'z'},
    {{{{1, 0, 0}, {0, 0, -1}, {0, 1, -1}}}, 3, 'x', ' '},
    {{{{-1, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, 3, 'y', ' '},
    {{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, 3, 'z', ' '},
    {{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, 3, '*', ' '},
    {{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}, 4, 'x', ' '},
    {{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, 4, 'y', ' '},
    {{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, 4, 'z', ' '},
    {{{{1, 0, 0}, {0, 1, -1}, {0, 1, 0}}}, 6, 'x', ' '},
    {{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 1}}}, 6, 'y', ' '},
    {{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, 6, 'z', ' '},
};

struct Symbol_Vector {
    char letter;
    Legacy_Vec3I v;
};
const Symbol_Vector kSymbols[8] = {{'n', {6, 6, 6}}, {'a', {6, 0, 0}}, {'b', {0, 6, 0}}, {'c', {0, 0, 6}},
                                   {'d', {3, 3, 3}}, {'u', {3, 0, 0}}, {'v', {0, 3, 0}}, {'w', {0, 0, 3}}};

struct Entry {
    int32_t order = 0;
    char axis1 = ' ';
    char axis2 = ' ';
    std::string symbols;  // up to three characters
};

bool Same(const Legacy_Rot& r, const Hall_Matrix& m, int sign) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (r(i, j) != sign * m.rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]) return false;
    return true;
}

int Abs(int v) { return v < 0 ? -v : v; }

int32_t Sum(const Legacy_Vec3I& v) { return v[0] + v[1] + v[2]; }

// The translation (in twelfths, unreduced) with the centring vector of
// smallest component sum taken off; ties keep the earlier choice.
Legacy_Vec3I Centring_Reduced(const Legacy_Vec3I& t, char lattice) {
    std::vector<Legacy_Vec3I> cands;
    switch (lattice) {
        case 'A': cands = {{0, 6, 6}}; break;
        case 'B': cands = {{6, 0, 6}}; break;
        case 'C': cands = {{6, 6, 0}}; break;
        case 'I': cands = {{6, 6, 6}}; break;
        case 'R': cands = {{8, 4, 4}, {4, 8, 8}}; break;
        case 'F': cands = {{6, 6, 0}, {6, 0, 6}, {0, 6, 6}}; break;
        default: break;
    }
    Legacy_Vec3I best = t;
    for (const Legacy_Vec3I& l : cands) {
        Legacy_Vec3I c{};
        for (std::size_t i = 0; i < 3; ++i) c[i] = (t[i] - l[i] + 48) % 12;
        if (Sum(c) < Sum(best)) best = c;
    }
    return best;
}

// Up to three passes of the first symbol that fits the remainder.
void Decompose(Legacy_Vec3I rem, std::string& symbols) {
    for (int pass = 0; pass < 3; ++pass) {
        if (rem[0] == 0 && rem[1] == 0 && rem[2] == 0) break;
        for (const Symbol_Vector& s : kSymbols) {
            if (s.v[0] <= rem[0] && s.v[1] <= rem[1] && s.v[2] <= rem[2]) {
                symbols += s.letter;
                for (std::size_t i = 0; i < 3; ++i) rem[i] -= s.v[i];
                break;
            }
        }
    }
}

// Part of the table's block structure: the reduced operator count the
// entries of a block need (0: no check).
int32_t Block_Numops(int e) {
    if (e <= 14) return 1;
    if (e <= 162) return 2;
    if (e <= 426) return 4;
    if (e <= 494) return 8;
    if (e <= 502) return 3;
    return 0;
}

}  // namespace

void Legacy_Hall_From_Operators(SPACE_GROUP_TYPE& spg, vtlo::Fixed_String* hall_text) {
    std::string text;
    std::vector<Entry> entries;
    const int32_t nops = std::max<int32_t>(0, std::min(spg.numops, spg.symop.Allocated() ? spg.symop.Size() : 0));
    std::vector<SYM_OPER_TYPE> work(static_cast<std::size_t>(nops));
    for (int32_t k = 1; k <= nops; ++k) work[static_cast<std::size_t>(k - 1)] = spg.symop(k);
    const char lat = spg.spg_lat.Length() > 0 ? spg.spg_lat(1) : ' ';
    if (spg.centred == 0 || spg.centred == 1) text = std::string(1, lat);
    else if (spg.centred == 2) text = std::string("-") + lat;

    if (spg.centred == 0) {
        Legacy_Vec3I t{};
        for (std::size_t i = 0; i < 3; ++i) t[i] = Legacy_Nint(24.0f * spg.centre_coord[i]);
        Entry e;
        e.order = -1;
        e.axis1 = 'z';
        Decompose(Centring_Reduced(t, lat), e.symbols);
        entries.push_back(e);
    }

    // Recognition: rotations outside the table are zeroed and drop out.
    for (SYM_OPER_TYPE& op : work) {
        bool found = false;
        for (const Hall_Matrix& m : kHallMatrices)
            if (Same(op.rot, m, 1) || Same(op.rot, m, -1)) {
                found = true;
                break;
            }
        if (!found) op.rot = Legacy_Rot{};
    }
    auto is_zero = [](const Legacy_Rot& r) {
        for (int32_t v : r.e)
            if (v != 0) return false;
        return true;
    };
    std::array<int32_t, 7> count{};
    for (const SYM_OPER_TYPE& op : work)
        if (!is_zero(op.rot)) {
            const int a = Abs(Legacy_Rotation_Type(op.rot));
            if (a >= 1 && a <= 6) ++count[static_cast<std::size_t>(a)];
        }
    std::size_t front = 0;
    for (int order : {6, 4, 3, 2}) {
        if (count[static_cast<std::size_t>(order)] == 0) continue;
        for (std::size_t i = 0; i < work.size(); ++i)
            if (!is_zero(work[i].rot) && Abs(Legacy_Rotation_Type(work[i].rot)) == order) {
                std::swap(work[i], work[front]);
                ++front;
            }
    }
    const std::size_t w = front;
    auto fail = [&]() { Legacy_Set_Symmetry_Error(" Error in generators"); };
    if (w == 0) {
        Entry e;
        e.order = 1;
        e.axis1 = 'z';
        entries.push_back(e);
    }
    count = {};
    for (std::size_t i = 0; i < w; ++i) ++count[static_cast<std::size_t>(Abs(Legacy_Rotation_Type(work[i].rot)))];
    if (count[6] >= 1) count[3] = 0;

    for (std::size_t k = 0; k < w; ++k) {
        const SYM_OPER_TYPE& op = work[k];
        const int32_t order = Legacy_Rotation_Type(op.rot);
        const int a = Abs(order);
        char ax1 = ' ', ax2 = ' ';
        for (const Hall_Matrix& m : kHallMatrices)
            if (m.order == a && Same(op.rot, m, order > 0 ? 1 : -1)) {
                ax1 = m.axis1;
                ax2 = m.axis2;
                break;
            }
        Legacy_Vec3I t{};
        for (std::size_t i = 0; i < 3; ++i) t[i] = (Legacy_Nint(12.0f * op.tr[i]) + 48) % 12;
        t = Centring_Reduced(t, lat);
        std::string symbols;
        if ((a == 3 || a == 6) && (ax1 == 'x' || ax1 == 'y' || ax1 == 'z')) {
            const std::size_t axis = static_cast<std::size_t>(ax1 - 'x');
            bool off_zero = true;
            for (std::size_t i = 0; i < 3; ++i)
                if (i != axis && t[i] != 0) off_zero = false;
            if (off_zero) {
                char digit = ' ';
                const int32_t v = t[axis];
                if (a == 3) digit = v == 4 ? '1' : v == 8 ? '2' : ' ';
                else digit = v == 2 ? '1' : v == 4 ? '2' : v == 8 ? '4' : v == 10 ? '5' : ' ';
                if (digit != ' ') {
                    symbols += digit;
                    t[axis] = 0;
                }
            }
        }
        Decompose(t, symbols);
        auto add = [&](char c1, char c2) {
            if (entries.size() >= 4) {
                fail();
                return false;
            }
            entries.push_back(Entry{order, c1, c2, symbols});
            return true;
        };
        if (w == 1) {
            if (!add(ax1, ' ')) return;
            continue;
        }
        if (count[6] >= 1) {
            if (a == 6 && ax1 == 'z' && !add('z', ' ')) return;
            if (a == 2 && (ax1 == '\'' || ax1 == '"') && ax2 == 'z' && !add(ax1, 'z')) return;
        }
        if (count[4] >= 1) {
            if (((a == 4 && ax1 == 'z') || (a == 3 && ax1 == '*') || (a == 2 && ax1 == 'x')) && !add(ax1, ' '))
                return;
        }
        if (count[3] >= 1 && count[4] == 0) {
            if (a == 3 && (ax1 == 'z' || ax1 == '*') && !add(ax1, ' ')) return;
            // Of the face-diagonal two-folds only those perpendicular to z
            // are generators: on rhombohedral axes the three-fold along the
            // body diagonal makes the other two of -y,-x,-z, and taking them
            // as well gave a symbol naming no group (or, with an inversion
            // off the origin, a fifth generator and no group at all).
            const bool face_diagonal = ax1 == '\'' || ax1 == '"';
            if (a == 2 && (ax1 == 'z' || ax1 == 'x' || (face_diagonal && ax2 == 'z')) && !add(ax1, ax2)) return;
        }
        if (count[2] >= 1 && count[3] == 0 && count[4] == 0 && count[6] == 0) {
            if (a == 2 && (ax1 == 'z' || ax1 == 'x') && !add(ax1, ' ')) return;
        }
    }

    if (entries.size() >= 2) {
        int kq = -1, jq = -1;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].axis1 == '\'') kq = static_cast<int>(i);
            if (entries[i].axis1 == '"') jq = static_cast<int>(i);
        }
        if (kq >= 0 && jq >= 0) {
            const int drop = entries[static_cast<std::size_t>(kq)].axis2 != 'z' ? kq : jq;
            entries.erase(entries.begin() + drop);
        }
    }
    auto ao = [&](std::size_t i) { return Abs(entries[i].order); };
    auto rule2 = [&]() {
        if (ao(0) < ao(1) || (ao(0) == ao(1) && entries[1].axis1 == 'z')) std::swap(entries[0], entries[1]);
    };
    auto rotate = [&](std::size_t first, std::size_t last) {  // (first..last) -> (first+1..last, first)
        std::rotate(entries.begin() + static_cast<std::ptrdiff_t>(first),
                    entries.begin() + static_cast<std::ptrdiff_t>(first + 1),
                    entries.begin() + static_cast<std::ptrdiff_t>(last + 1));
    };
    if (entries.size() == 2) {
        rule2();
    } else if (entries.size() == 3) {
        if (ao(0) == 1 || ao(0) == 3) rotate(0, 2);
        if (ao(1) == 1 || ao(1) == 3) std::swap(entries[1], entries[2]);
        rule2();
    } else if (entries.size() == 4) {
        if (ao(0) == 1) rotate(0, 3);
        if (ao(1) == 1) rotate(1, 3);
        if (ao(2) == 1) std::swap(entries[2], entries[3]);
        if (ao(0) == 3) rotate(0, 2);
        if (ao(1) == 3) std::swap(entries[1], entries[2]);
        rule2();
    }

    // The text.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        text.resize(vtlo::Len_Trim(text));
        text += ' ';
        text += std::to_string(e.order);
        const int a = Abs(e.order);
        bool write_axis = false;
        if (a != 1) {
            if (i == 0) {
                write_axis = e.axis1 != 'z';
            } else if (i == 1) {
                if (a == 2) {
                    const int a1 = ao(0);
                    if (a1 == 2 || a1 == 4) write_axis = e.axis1 != 'x';
                    else if (a1 == 3 || a1 == 6) write_axis = e.axis1 != '\'';
                } else {
                    write_axis = true;
                }
            } else if (i == 2) {
                write_axis = a != 3;
            }
        }
        if (write_axis) text += e.axis1;
        text += e.symbols;
    }
    // A group centric at the origin keeps only its leading minus sign: either
    // sign of a generator gives the same group there.
    if (!text.empty() && text[0] == '-')
        text.erase(std::remove(text.begin() + 1, text.end(), '-'), text.end());

    vtlo::Fixed_String key(16, text);
    int found = 0;
    for (int e = 1; e <= Num_Spg_Settings && Spg_Settings.Allocated(); ++e)
        if (Spg_Settings(e).hall == key) {
            found = e;
            break;
        }
    if (found > 0) {
        const int32_t need = Block_Numops(found);
        if (need != 0 && spg.numops != need) found = 0;
    }
    // The text keeps no translation it cannot spell (a component of 1/12, an
    // origin shift), so a group away from a setting's origin can write the
    // setting's symbol: a setting found by its text is the group's only when
    // their operators agree. Another spelling of a tabulated setting's symbol
    // is found by the operators alone, and the table's symbol is then the
    // group's own.
    const char letter = spg.spg_lat.Length() > 0 ? spg.spg_lat(1) : ' ';
    const std::vector<Legacy_Op_Key> ops = Legacy_Operator_Set(spg);
    if (!ops.empty()) {
        const std::vector<int> same = Legacy_Settings_Of_Operators(ops, letter);
        if (found > 0 && std::find(same.begin(), same.end(), found) == same.end()) found = 0;
        if (found == 0 && !same.empty()) {
            found = same.front();
            text = std::string(Spg_Settings(found).hall.Trimmed());
        }
    }
    if (text.empty() || text[0] != '-') text.insert(text.begin(), ' ');
    if (found > 0) {
        const SPG_SETTING_TYPE& s = Spg_Settings(found);
        spg.numspg = s.number;
        spg.spg_symb = s.hm.View();
        spg.hall = s.hall.View();
        Legacy_Laue_Symbol(s.laue, spg.laue);
        Legacy_Point_Group_Symbol(s.pg, spg.pg);
        spg.info = s.choice.View();
        spg.setting = "Tabulated Setting";
        for (int i = 1; i <= 3; ++i) {
            spg.asym_unit(i, 1) = static_cast<float>(s.asu[static_cast<std::size_t>(i - 1)]) / 24.0f;
            spg.asym_unit(i, 2) = static_cast<float>(s.asu[static_cast<std::size_t>(i + 2)]) / 24.0f;
        }
    } else {
        spg.spg_symb = "Unknown";
        spg.info = "Gen. ";
        spg.setting = "Non-standard Setting";
    }
    if (hall_text) *hall_text = vtlo::Fixed_String(40, text).View();
}

}  // namespace vtlo_legacy
