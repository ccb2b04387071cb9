// The current lattice centring: set from a symbol, found from a list of
// operators, and the completion of a set of centring vectors.
#include <cmath>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "runtime/vtlo_convert.h"

namespace vtlo_legacy {

namespace {

constexpr float Third = 1.0f / 3.0f;
constexpr float Two_Thirds = 2.0f / 3.0f;

struct Conventional {
    char letter;
    int32_t index;
    int32_t count;  // vectors besides the null one
    Legacy_Tr v[3];
};

const Conventional Conventional_Lattices[] = {
    {'P', 1, 0, {}},
    {'A', 2, 1, {{0.0f, 0.5f, 0.5f}}},
    {'B', 3, 1, {{0.5f, 0.0f, 0.5f}}},
    {'C', 4, 1, {{0.5f, 0.5f, 0.0f}}},
    {'I', 5, 1, {{0.5f, 0.5f, 0.5f}}},
    {'R', 6, 2, {{Two_Thirds, Third, Third}, {Third, Two_Thirds, Two_Thirds}}},
    {'F', 7, 3, {{0.5f, 0.5f, 0.0f}, {0.5f, 0.0f, 0.5f}, {0.0f, 0.5f, 0.5f}}},
};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

const Legacy_Twelfths_Pattern Legacy_Centring_Patterns[6] = {
    {{0, 6, 6}, 'A'}, {{6, 0, 6}, 'B'}, {{6, 6, 0}, 'C'}, {{6, 6, 6}, 'I'}, {{8, 4, 4}, 'R'}, {{4, 8, 8}, 'R'}};

int32_t Legacy_Nint(float x) {
    int32_t v = 0;
    if (!vtlo::Checked_Nint(static_cast<double>(x), v)) return 0;
    return v;
}

Legacy_Vec3I Legacy_To_Twelfths(const Legacy_Tr& t) {
    Legacy_Vec3I v{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Translations far outside a few cells are held at a bound of 10^6
        // twelfths, which no comparison with a centring pattern can meet.
        const float x = 12.0f * t[i];
        v[i] = x > 1.0e6f ? 1000000 : (x < -1.0e6f ? -1000000 : Legacy_Nint(x));
    }
    return v;
}

bool Legacy_In_Twelfths(const Legacy_Tr& t) {
    for (float x : t) {
        if (!std::isfinite(x)) return false;
        const double v = 12.0 * static_cast<double>(x);
        if (std::fabs(v) > 1.0e6 || std::fabs(v - std::nearbyint(v)) > 12.0 * 0.0005) return false;
    }
    return true;
}

Legacy_Tr Legacy_Into_Cell(const Legacy_Tr& t) {
    for (float x : t)
        if (!(x >= 0.0f && x < 1.0f)) return Legacy_Reduce_Mod_Lattice(t);
    return t;
}

bool Legacy_Is_Identity(const Legacy_Rot& r) {
    static const Legacy_Rot id = Legacy_Rot::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    return r == id;
}

bool Legacy_Is_Minus_Identity(const Legacy_Rot& r) {
    static const Legacy_Rot mi = Legacy_Rot::Rows({{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}});
    return r == mi;
}

void Legacy_Set_Lattice(std::string_view symbol) { Legacy_Set_Lattice_Impl(symbol, nullptr, nullptr); }

void Legacy_Set_Lattice(std::string_view symbol, int32_t count, vtlo::Mat_View<const float> vectors) {
    Legacy_Set_Lattice_Impl(symbol, &count, &vectors);
}

void Legacy_Set_Lattice_Impl(std::string_view symbol, const int32_t* count, const vtlo::Mat_View<const float>* vectors) {
    Legacy_Clear_Symmetry_Error();
    char letter = ' ';
    for (char c : symbol) {
        if (c != ' ' && c != '-') {
            letter = c;
            break;
        }
    }
    for (int i = 1; i <= 3; ++i) legacy_lat_tr(i, 1) = 0.0f;
    legacy_num_lat = 1;

    const char up = Upper(letter);
    for (const Conventional& l : Conventional_Lattices) {
        if (l.letter != up) continue;
        legacy_lat_letter = up;
        legacy_lat_index = l.index;
        legacy_num_lat = l.count + 1;
        for (int32_t j = 0; j < l.count; ++j)
            for (int i = 1; i <= 3; ++i) legacy_lat_tr(i, j + 2) = l.v[j][static_cast<std::size_t>(i - 1)];
        return;
    }
    if (up == 'Z' || up == 'X') {
        if (count == nullptr || vectors == nullptr) {
            legacy_lat_letter = letter;
            Legacy_Set_Symmetry_Error("Unconventional Lattice Symbol Z needs centring vectors");
            return;
        }
        const int32_t n = *count > 0 ? *count : 0;
        if (n > Legacy_Max_Centring - 1 || n > vectors->cols() || vectors->rows() < 3) {
            legacy_lat_letter = letter;
            Legacy_Set_Symmetry_Error(
                " Legacy_Set_Lattice: more centring vectors than the 191 of the table or than given");
            return;
        }
        legacy_lat_letter = 'Z';
        legacy_lat_index = 8;
        legacy_num_lat = n + 1;
        for (int32_t j = 1; j <= n; ++j)
            for (int i = 1; i <= 3; ++i) legacy_lat_tr(i, j + 1) = (*vectors)(i, j);
        return;
    }
    legacy_lat_letter = letter;
    std::string msg = "Wrong Lattice Symbol ";
    msg += letter;
    Legacy_Set_Symmetry_Error(msg);
}

void Legacy_Get_Lattice_Type(int32_t& system, int32_t& centro, int32_t& lat_index, int32_t n,
                             std::span<const Legacy_Rot> rot, std::span<const Legacy_Tr> tr,
                             vtlo::Fixed_String& bravais, Legacy_Tr& centre, vtlo::Fixed_String& letter,
                             std::optional<char> given) {
    system = 0;
    centro = 1;
    lat_index = 0;
    centre = {0.0f, 0.0f, 0.0f};
    bravais.Clear();
    letter.Clear();
    if (given) letter = std::string(1, *given);
    int32_t m = 0;
    static vtlo::Col_Matrix<float> work(3, Legacy_Max_Centring);

    const int32_t nops = Legacy_Clamp_Count(n, rot.size(), tr.size());
    auto collect = [&](const Legacy_Tr& t) {
        if (m >= Legacy_Max_Centring - 1) {
            Legacy_Set_Symmetry_Error(" Legacy_Get_Lattice_Type: more than 191 pure translations");
            return false;
        }
        ++m;
        for (int i = 1; i <= 3; ++i) work(i, m) = t[static_cast<std::size_t>(i - 1)];
        return true;
    };
    // A pure translation modulo the cell: a whole-cell one is the identity,
    // no centring vector.
    auto whole_cell = [](const Legacy_Tr& t) {
        const Legacy_Vec3I v = Legacy_To_Twelfths(t);
        return Legacy_Mod12(v[0]) == 0 && Legacy_Mod12(v[1]) == 0 && Legacy_Mod12(v[2]) == 0 &&
               Legacy_In_Twelfths(t);
    };

    if (!letter.Blank()) {
        if (n < 2) {
            letter = "P";
            lat_index = 1;
        } else {
            for (int32_t k = 2; k <= nops; ++k)
                if (Legacy_Is_Identity(rot[static_cast<std::size_t>(k - 1)]) &&
                    !whole_cell(tr[static_cast<std::size_t>(k - 1)]) &&
                    !collect(Legacy_Into_Cell(tr[static_cast<std::size_t>(k - 1)])))
                    return;
            letter = m > 0 ? "Z" : "P";
            lat_index = m > 0 ? 8 : 1;
        }
    } else {
        bool flag[8] = {};  // A B C I R F Z by index - 2
        for (int32_t k = 1; k <= nops; ++k) {
            if (!Legacy_Is_Identity(rot[static_cast<std::size_t>(k - 1)])) continue;
            const Legacy_Tr t = Legacy_Into_Cell(tr[static_cast<std::size_t>(k - 1)]);
            Legacy_Vec3I v = Legacy_To_Twelfths(t);
            for (int32_t& c : v) c = Legacy_Mod12(c);
            if (v == Legacy_Vec3I{0, 0, 0}) continue;
            if (!collect(t)) return;
            int32_t hit = -1;
            for (int32_t p = 0; p < 6 && hit < 0; ++p)
                if (v == Legacy_Centring_Patterns[p].v) hit = p;
            if (hit < 0) flag[6] = true;                 // Z
            else flag[hit < 5 ? hit : 4] = true;         // A B C I R
        }
        if ((flag[0] ? 1 : 0) + (flag[1] ? 1 : 0) + (flag[2] ? 1 : 0) >= 2) {
            flag[5] = true;
            flag[0] = flag[1] = flag[2] = flag[3] = false;
        }
        letter = "P";
        lat_index = 1;
        static const char letters[] = "ABCIRFZ";
        for (int32_t f = 0; f < 7; ++f)
            if (flag[f]) {
                letter = std::string(1, letters[f]);
                lat_index = f + 2;
            }
    }
    if (letter.Blank()) {
        Legacy_Set_Symmetry_Error(" Lattice Type couldn't be determined");
        return;
    }
    Legacy_Set_Lattice(letter.View(), m, vtlo::Col_View<const float>(work.data(), 3, Legacy_Max_Centring));

    for (int32_t k = 1; k <= nops; ++k) {
        if (!Legacy_Is_Minus_Identity(rot[static_cast<std::size_t>(k - 1)])) continue;
        const Legacy_Tr& t = tr[static_cast<std::size_t>(k - 1)];
        if (Legacy_To_Twelfths(t) != Legacy_Vec3I{0, 0, 0}) {
            centro = 0;
            centre = {t[0] / 2.0f, t[1] / 2.0f, t[2] / 2.0f};
        } else {
            centro = 2;
        }
    }
    char family = ' ';
    Legacy_Crystal_System_From_Rotations(nops, rot, system, family);
    std::string b(2, ' ');
    b[0] = family;
    b[1] = "PABCIRFZ"[lat_index - 1];
    bravais = b;
}

namespace {

float Abs_Sum(float a, float b, float c) { return std::fabs(a) + std::fabs(b) + std::fabs(c); }

int32_t Multiplier_Bound(const vtlo::Mat_View<float>& v, int32_t j) {
    int32_t bound = 0;
    bool first = true;
    for (int i = 1; i <= 3; ++i) {
        const float c = v(i, j);
        const int32_t b = std::fabs(c) <= 0.0006f ? 0 : Legacy_Nint(1.0f / c);
        if (first || b > bound) bound = b;
        first = false;
    }
    return bound;
}

// The vectors known so far by cells of 0.002 in each coordinate: a known
// vector within 0.0006 (the sum of the differences) of a candidate lies, in
// each coordinate, within 0.0007 of it (a margin for the rounding of the
// differences), so in one of the cells that box meets, one or two along each
// axis: only those are looked up and compared, not every vector, nor the 27
// cells about the candidate's own (a completion of 191 vectors tries some
// 340000 candidates, and a cell of 128 lattice points of a cubic group
// 200000).
class Known_Vectors {
public:
    explicit Known_Vectors(const vtlo::Mat_View<float>& v) : v_(v) {}
    void Add(int32_t j) { cells_[Key(Cell(v_(1, j)), Cell(v_(2, j)), Cell(v_(3, j)))].push_back(j); }
    bool Holds(const std::array<float, 3>& w) const {
        std::array<int64_t, 3> lo{}, hi{};
        for (std::size_t i = 0; i < 3; ++i) {
            lo[i] = Cell(static_cast<double>(w[i]) - margin);
            hi[i] = Cell(static_cast<double>(w[i]) + margin);
            // (a coordinate far off or not a number: its one cell)
            if (hi[i] < lo[i] || hi[i] - lo[i] > 1) lo[i] = hi[i] = Cell(static_cast<double>(w[i]));
        }
        for (int64_t a = lo[0]; a <= hi[0]; ++a)
            for (int64_t b = lo[1]; b <= hi[1]; ++b)
                for (int64_t c = lo[2]; c <= hi[2]; ++c) {
                    const auto it = cells_.find(Key(a, b, c));
                    if (it == cells_.end()) continue;
                    for (int32_t k : it->second)
                        if (Abs_Sum(w[0] - v_(1, k), w[1] - v_(2, k), w[2] - v_(3, k)) < 0.0006f) return true;
                }
        return false;
    }

private:
    static constexpr double margin = 0.0007;
    static int64_t Cell(double x) {
        // not a number, or far off: one cell (its comparisons fail or are exact all the same)
        const double y = x * 500.0;
        return std::isfinite(y) && std::fabs(y) < 1.0e12 ? static_cast<int64_t>(std::floor(y)) : 0;
    }
    // cells of one key are compared all the same: a collision costs time only
    static int64_t Key(int64_t a, int64_t b, int64_t c) {
        return static_cast<int64_t>((static_cast<uint64_t>(a) * 1000003u + static_cast<uint64_t>(b)) * 1000003u +
                                    static_cast<uint64_t>(c));
    }
    const vtlo::Mat_View<float>& v_;
    std::unordered_map<int64_t, std::vector<int32_t>> cells_;
};

}  // namespace

void Legacy_Complete_Centring(int32_t& count, vtlo::Mat_View<float> vectors, vtlo::Fixed_String& letter,
                              std::optional<int32_t> whole) {
    letter = "P";
    if (count <= 0) return;
    const int32_t ncol = vectors.cols();
    if (count > ncol || vectors.rows() < 3) {
        Legacy_Set_Symmetry_Error(" Legacy_Complete_Centring: more vectors than the columns of the array");
        return;
    }
    // Duplicates and null vectors.
    vtlo::Col_Matrix<float> copy(3, count);
    for (int32_t j = 1; j <= count; ++j)
        for (int i = 1; i <= 3; ++i) copy(i, j) = vectors(i, j);
    auto null_col = [&](int32_t j) { return Abs_Sum(copy(1, j), copy(2, j), copy(3, j)) < 0.0006f; };
    for (int32_t i = 1; i < count; ++i) {
        if (null_col(i)) continue;
        for (int32_t j = i + 1; j <= count; ++j)
            if (Abs_Sum(copy(1, j) - copy(1, i), copy(2, j) - copy(2, i), copy(3, j) - copy(3, i)) < 0.0006f)
                copy(1, j) = copy(2, j) = copy(3, j) = 0.0f;
    }
    int32_t kept = 0;
    for (int32_t j = 1; j <= count; ++j) {
        if (null_col(j)) continue;
        ++kept;
        for (int i = 1; i <= 3; ++i) vectors(i, kept) = copy(i, j);
    }
    count = kept;

    // Completion by integer combinations, modulo the lattice.
    std::vector<int32_t> bound(static_cast<std::size_t>(ncol) + 1, 0);
    Known_Vectors known_vectors(vectors);
    for (int32_t j = 1; j <= count; ++j) {
        bound[static_cast<std::size_t>(j)] = Multiplier_Bound(vectors, j);
        known_vectors.Add(j);
    }
    // A list that already holds the reduced image of each of its vectors and
    // of each sum of two (each null, known, or of a component above 0.9994)
    // is a lattice: every integer combination the passes try is then known,
    // and none is tried (a cell of 191 vectors of multiplier bounds up to
    // 192 tried a million combinations to find nothing, and rounding in
    // their large multiples could make one appear new).
    auto closed = [&]() {
        auto held = [&](std::array<float, 3> w) {
            w = Legacy_Reduce_Mod_Lattice(w);
            if (Abs_Sum(w[0], w[1], w[2]) < 0.0006f) return true;
            if (w[0] > 0.9994f || w[1] > 0.9994f || w[2] > 0.9994f) return true;
            return known_vectors.Holds(w);
        };
        for (int32_t i = 1; i <= count; ++i) {
            if (!held({vectors(1, i), vectors(2, i), vectors(3, i)})) return false;
            for (int32_t j = i; j <= count; ++j)
                if (!held({vectors(1, i) + vectors(1, j), vectors(2, i) + vectors(2, j), vectors(3, i) + vectors(3, j)}))
                    return false;
        }
        return true;
    };
    // A pass tries the pairs of the vectors known at its start; the pairs a
    // pass has tried give nothing new in the next (what they gave is known),
    // so each pass after the first tries the pairs holding a vector the one
    // before added.
    // A list of the whole count the caller gives is complete: the passes
    // end once it is reached (a cell of 128 lattice points of a cubic group
    // tried 200000 combinations, most of them after its last point).
    auto complete = [&] { return whole && count >= *whole; };
    bool added = !complete() && !closed();
    int32_t tried = 0;
    while (added) {
        added = false;
        const int32_t c0 = count;
        for (int32_t i = 1; i <= c0 && !complete(); ++i) {
            for (int32_t j = std::max(i, tried + 1); j <= c0 && !complete(); ++j) {
                for (int32_t a = 0; a <= bound[static_cast<std::size_t>(i)] && !complete(); ++a) {
                    for (int32_t b = 0; b <= bound[static_cast<std::size_t>(j)] && !complete(); ++b) {
                        std::array<float, 3> w{};
                        for (int r = 1; r <= 3; ++r)
                            w[static_cast<std::size_t>(r - 1)] =
                                static_cast<float>(a) * vectors(r, i) + static_cast<float>(b) * vectors(r, j);
                        w = Legacy_Reduce_Mod_Lattice(w);
                        if (Abs_Sum(w[0], w[1], w[2]) < 0.0006f) continue;
                        if (w[0] > 0.9994f || w[1] > 0.9994f || w[2] > 0.9994f) continue;
                        if (known_vectors.Holds(w)) continue;
                        if (count >= ncol) {
                            Legacy_Set_Symmetry_Error(
                                " Legacy_Complete_Centring: the completed set needs more columns than the array has");
                            return;
                        }
                        ++count;
                        for (int r = 1; r <= 3; ++r) vectors(r, count) = w[static_cast<std::size_t>(r - 1)];
                        bound[static_cast<std::size_t>(count)] = Multiplier_Bound(vectors, count);
                        known_vectors.Add(count);
                        added = true;
                    }
                }
            }
        }
        tried = c0;
        if (complete()) added = false;
    }

    // Naming.
    auto matches = [&](int32_t j, const Legacy_Tr& c) {
        return Abs_Sum(vectors(1, j) - c[0], vectors(2, j) - c[1], vectors(3, j) - c[2]) < 0.0006f;
    };
    const Conventional& A = Conventional_Lattices[1];
    const Conventional& B = Conventional_Lattices[2];
    const Conventional& C = Conventional_Lattices[3];
    const Conventional& I = Conventional_Lattices[4];
    const Conventional& R = Conventional_Lattices[5];
    const Conventional& F = Conventional_Lattices[6];
    char name = 'Z';
    if (count == 0) {
        name = 'P';
    } else if (count == 1) {
        if (matches(1, I.v[0])) name = 'I';
        else if (matches(1, A.v[0])) name = 'A';
        else if (matches(1, B.v[0])) name = 'B';
        else if (matches(1, C.v[0])) name = 'C';
    } else if (count == 2) {
        bool all = true;
        for (int32_t j = 1; j <= 2; ++j) all = all && (matches(j, R.v[0]) || matches(j, R.v[1]));
        if (all) name = 'R';
    } else if (count == 3) {
        bool all = true;
        for (int32_t j = 1; j <= 3; ++j)
            all = all && (matches(j, F.v[0]) || matches(j, F.v[1]) || matches(j, F.v[2]));
        if (all) name = 'F';
    }
    letter = std::string(1, name);
}

}  // namespace vtlo_legacy
