// Symmetry constraints of a magnetic moment at a site: the fixed space of
// the averaged moment matrices of the site's stabiliser, its free
// parameters, letters, multipliers and refinement codes, with a listing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Turns the operators that leave a site in place into 3x3 averaged matrices and reads from the
// eigenvectors of eigenvalue 1 which moment components are free, tied or zero. Derive does this
// numerical work for both entry points: Derive_Free_Parameters takes a general n by n matrix,
// while Derive_Moment_Constraints builds the average itself, projects the moment with it and then
// numbers the parameters. Data goes from operator list to average, projected moment, letters and
// multipliers, and last to the refinement codes. The caller's counter carries the last parameter
// number used from one site to the next. Listing output is optional and never changes the
// numerical results.
constexpr double kTol = 1e-6;
constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz";

// Gives the letter of a parameter by its 0-based index, so 0 is 'a' and 25 is 'z'; a higher index
// shares '*'.
char Letter(std::size_t j) { return j < kAlphabet.size() ? kAlphabet[j] : '*'; }

// The general step; letters as characters, '0' for a fixed component.
struct Free_Parameters {
    // Stays false when the eigenvalue solver fails or an eigenvector has no usable component; k is
    // then 0, the letters are '0' and the numbers zero.
    bool ok = false;
    int32_t k = 0;
    std::vector<char> letter;
    // Factor of each component relative to its parameter: with letter 'a' and factor -2 the
    // component is -2 times parameter a.
    std::vector<float> mult;
    std::vector<float> value;
    std::vector<int32_t> tied_twice;  // components tied to more than one parameter (1-based)
};

// Keeps the eigenvectors whose eigenvalue is 1, the directions the matrix leaves unchanged. One
// such vector gives every component directly as a multiple of a single parameter; two or more are
// first reduced to row echelon form, so that each parameter belongs to one pivot component.
Free_Parameters Derive(int32_t n, vtlo::Vec_View<const float> vector, vtlo::Mat_View<double> matrix) {
    Free_Parameters r;
    const auto un = static_cast<std::size_t>(n > 0 ? n : 0);
    r.letter.assign(un, '0');
    r.mult.assign(un, 0.0f);
    r.value.assign(un, 0.0f);
    if (n <= 0) {
        r.ok = true;
        return r;
    }
    std::vector<double> wr(un), wi(un);
    vtlo::Col_Matrix<double> z(n, n, 0.0);
    int32_t ierr = 0;
    RG_ORT(n, matrix, vtlo::Vec_View<double>(wr.data(), n), vtlo::Vec_View<double>(wi.data(), n), true,
           vtlo::Col_View(z.data(), n, n), ierr);
    if (ierr != 0) return r;
    auto vec = [&](int32_t i) { return static_cast<double>(vector(i)); };

    // Eigenvectors of eigenvalue 1, each scaled to +1 at its component of
    // smallest magnitude (position p).
    std::vector<std::vector<double>> e;
    std::vector<int32_t> pos;
    for (int32_t j = 1; j <= n; ++j) {
        const auto uj = static_cast<std::size_t>(j - 1);
        // The imaginary part is tested too, because a complex eigenvalue with real part 1 is no
        // fixed direction.
        if (std::fabs(wr[uj] - 1.0) >= kTol || std::fabs(wi[uj]) >= kTol) continue;
        double zmin = 1e6;
        int32_t p = 0;
        for (int32_t i = 1; i <= n; ++i) {
            const double a = std::fabs(z(i, j));
            // Components below the tolerance count as zero and are passed over, since dividing by
            // one would blow rounding noise up into huge multipliers.
            if (a >= kTol && a < zmin) {
                zmin = a;
                p = i;
            }
        }
        if (p == 0) return r;  // a direction the solver left undetermined
        // The sign makes component p positive as well as of size one. For (0.5, -0.25, 0), p is 2
        // and s is -4, which gives (-2, 1, 0).
        const double s = (z(p, j) < 0.0 ? -1.0 : 1.0) / zmin;
        std::vector<double> v(un);
        for (int32_t i = 1; i <= n; ++i) v[static_cast<std::size_t>(i - 1)] = z(i, j) * s;
        v[static_cast<std::size_t>(p - 1)] = 1.0;
        e.push_back(std::move(v));
        pos.push_back(p);
    }
    r.k = static_cast<int32_t>(e.size());
    r.ok = true;
    if (r.k == 1) {
        // With one parameter, all values are rebuilt from component p of the input, so they obey
        // the ratios exactly even if the input did not.
        const double v = vec(pos[0]);
        for (std::size_t i = 0; i < un; ++i) {
            r.value[i] = static_cast<float>(e[0][i] * v);
            r.mult[i] = static_cast<float>(e[0][i]);
            if (std::fabs(e[0][i]) > kTol) r.letter[i] = 'a';
        }
        return r;
    }
    if (r.k == 0) return r;

    // Gauss-Jordan on the rows e(1..k): pivots left to right.
    std::vector<std::vector<double>>& m = e;
    std::vector<std::size_t> pivot_col;
    std::size_t row = 0;
    for (std::size_t c = 0; c < un && row < m.size(); ++c) {
        // Taking the largest entry in the column as pivot limits rounding error; a column without
        // one above the tolerance is skipped and its component becomes tied or fixed.
        std::size_t best = row;
        for (std::size_t q = row + 1; q < m.size(); ++q)
            if (std::fabs(m[q][c]) > std::fabs(m[best][c])) best = q;
        if (std::fabs(m[best][c]) < kTol) continue;
        std::swap(m[row], m[best]);
        // Copied first, because the loop below overwrites this element while it divides the row.
        const double d = m[row][c];
        for (double& x : m[row]) x /= d;
        for (std::size_t q = 0; q < m.size(); ++q) {
            if (q == row) continue;
            const double f = m[q][c];
            if (f == 0.0) continue;
            for (std::size_t i = 0; i < un; ++i) m[q][i] -= f * m[row][i];
        }
        for (std::size_t q = 0; q < m.size(); ++q) {
            if (q != row) m[q][c] = 0.0;
        }
        m[row][c] = 1.0;
        pivot_col.push_back(c);
        ++row;
    }
    for (std::size_t i = 0; i < un; ++i) {
        const auto pc = std::find(pivot_col.begin(), pivot_col.end(), i);
        if (pc != pivot_col.end()) {
            // The letter follows the order of the pivots, not the component number: rows (1,1,0)
            // and (0,0,1) have pivots in columns 1 and 3, giving letters a, a, b.
            r.letter[i] = Letter(static_cast<std::size_t>(pc - pivot_col.begin()));
            r.mult[i] = 1.0f;
            r.value[i] = vector(static_cast<int>(i + 1));
            continue;
        }
        // A component that is no pivot takes the first row with a nonzero entry here. Reduced rows
        // (1,0,-1) and (0,1,1) make component 3 equal to b - a, so it gets letter a, multiplier -1
        // and an entry in tied_twice. With no such row it stays fixed at zero.
        int found = 0;
        for (std::size_t q = 0; q < pivot_col.size(); ++q) {
            if (std::fabs(m[q][i]) <= kTol) continue;
            if (++found == 1) {
                r.letter[i] = Letter(q);
                r.mult[i] = static_cast<float>(m[q][i]);
                r.value[i] = vector(static_cast<int>(i + 1));
            }
        }
        if (found > 1) r.tied_twice.push_back(static_cast<int32_t>(i + 1));
    }
    return r;
}

struct Listing {
    std::optional<int32_t> unit;
    // A failed write raises the module's error flag and drops the unit, so later calls do nothing
    // while the calculation runs on.
    void Put(const std::string& line) {
        if (!unit) return;
        if (vtlo::Write_Line(*unit, line).ok()) return;
        io_formats_error = true;
        io_formats_message = " Error writing on unit " + std::to_string(*unit);
        unit.reset();
    }
};

std::string Letters_Line(const std::array<char, 3>& l) {
    std::string s = " String with free parameters: ( ";
    for (std::size_t i = 0; i < 3; ++i) {
        s += l[i];
        s += i < 2 ? ", " : " )";
    }
    return s;
}

// Entry i of a text list without its trailing blanks; empty when the list
// does not hold it.
std::string_view Entry_Text(const Legacy_Alloc_Texts& t, int32_t i) {
    if (!t.Allocated() || i < 1 || i > t.Size()) return {};
    return t(i).Trimmed();
}

// Fills with blanks so that the next text starts at the given 1-based column; text that already
// reaches it gets one separating blank instead of being cut.
void Pad_To(std::string& s, std::size_t column) {
    if (s.size() < column - 1) s.resize(column - 1, ' ');
    else s += ' ';
}

void Final_Lines(Listing& out, const Legacy_Tr& codes, const Legacy_Tr& moment, const char* moment_head) {
    out.Put(vtlo::Fmt("(a,3f14.6)", " Final codes: ", codes[0], codes[1], codes[2]));
    out.Put(vtlo::Fmt("(a,3f14.6)", moment_head, moment[0], moment[1], moment[2]));
}

}  // namespace

// On failure the count and multipliers are 0, the letters '0', and the values repeat the input
// vector. Each output is filled only as far as its own size allows.
void Derive_Free_Parameters(int32_t n, vtlo::Vec_View<const float> vector, vtlo::Mat_View<double> matrix,
                            int32_t& count, vtlo::Vec_View<float> multipliers, vtlo::Fixed_String_Array& letters,
                            vtlo::Vec_View<float> values) {
    const Free_Parameters r = Derive(n, vector, matrix);
    count = r.ok ? r.k : 0;
    for (int32_t i = 1; i <= n; ++i) {
        const auto ui = static_cast<std::size_t>(i - 1);
        if (i <= multipliers.size()) multipliers(i) = r.ok ? r.mult[ui] : 0.0f;
        if (i <= values.size()) values(i) = r.ok ? r.value[ui] : (i <= vector.size() ? vector(i) : 0.0f);
        if (static_cast<std::size_t>(i) <= letters.Size()) letters(static_cast<std::size_t>(i)) = std::string(1, r.letter[ui]);
    }
}

void Derive_Moment_Constraints(const Legacy_Tr& position, Legacy_Tr& moment, const MAGNETIC_SPACE_GROUP_TYPE& group,
                               int32_t& counter, Legacy_Tr& codes, std::optional<int32_t> stabiliser_order,
                               std::optional<std::span<const int32_t>> stabiliser_ops,
                               std::optional<vtlo::Mat_View<const float>> stabiliser_trans,
                               std::optional<int32_t> listing) {
    // Incoming codes serve only as a switch: all zero means the moment is not refined, and the
    // moment, codes and counter stay as they are. Otherwise their old numbers are replaced below.
    if (std::fabs(codes[0]) + std::fabs(codes[1]) + std::fabs(codes[2]) < 1e-6f) return;
    Listing out{listing};
    out.Put("");
    out.Put(" => Calculation of symmetry constraints for magnetic moments ");

    // The stabiliser: operator numbers, the identity first.
    std::vector<int32_t> ops;
    // A supplied stabiliser is used only when all three arguments are present, although the
    // translations are not read. Operator numbers outside the group are dropped.
    if (stabiliser_order && stabiliser_ops && stabiliser_trans) {
        const int32_t order = std::min<int32_t>(*stabiliser_order, static_cast<int32_t>(stabiliser_ops->size()));
        for (int32_t i = 0; i < order; ++i) {
            const int32_t op = (*stabiliser_ops)[static_cast<std::size_t>(i)];
            if (op >= 1 && op <= group.multiplicity && op <= group.msym_op.Size()) ops.push_back(op);
        }
    } else {
        // At least one slot, so the buffers are never empty even for a group of multiplicity 0.
        const int32_t room = std::max<int32_t>(group.multiplicity, 1);
        std::vector<int32_t> ptr(static_cast<std::size_t>(room), 0);
        vtlo::Col_Matrix<float> atr(3, room, 0.0f);
        int32_t order = 0;
        Legacy_Get_Stabilizer_2(position, group, order, ptr, vtlo::Col_View(atr.data(), 3, room));
        out.Put(vtlo::Fmt("(a,i3)", " => Stabilizer without identity, order:", order));
        for (int32_t i = 0; i < std::min(order, room); ++i) {
            const int32_t op = ptr[static_cast<std::size_t>(i)];
            if (op >= 1 && op <= group.msym_op.Size()) ops.push_back(op);
        }
    }
    const int32_t o = counter;
    const auto order = static_cast<int32_t>(ops.size());

    if (order <= 1) {
        const std::array<int32_t, 3> ic{o + 1, o + 2, o + 3};
        // A code is ten times the parameter number plus the multiplier, here 1. With the counter
        // at 5 the codes are 61, 71 and 81, and the counter moves to 8.
        for (std::size_t i = 0; i < 3; ++i) codes[i] = static_cast<float>(10 * std::abs(ic[i]) + 1);
        counter = o + 3;
        out.Put(" General position, no constraints in moment ");
        out.Put(Letters_Line({'a', 'b', 'c'}));
        out.Put(vtlo::Fmt("(a,3i6)", " Resulting integer codes: ", ic[0], ic[1], ic[2]));
        Final_Lines(out, codes, moment, " Constrained moment: ");
        return;
    }

    // The averaged moment matrix, column order.
    vtlo::Col_Matrix<double> avg(3, 3, 0.0);
    for (int32_t s = 0; s < order; ++s) {
        const int32_t op = ops[static_cast<std::size_t>(s)];
        const Legacy_Rot& rot = group.msym_op(op).rot;
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) avg(i, j) += static_cast<double>(rot(i, j));
        if (out.unit) {
            std::string line = "     Operator " + vtlo::Fmt("(i2)", s + 1) + ": ";
            Pad_To(line, 20);
            line += Entry_Text(group.symop_symbol, op);
            Pad_To(line, 55);
            line += Entry_Text(group.msymop_symbol, op);
            Pad_To(line, 75);
            // These nine numbers are the running sum up to this operator, column by column, not
            // yet divided by the order.
            for (int j = 1; j <= 3; ++j)
                for (int i = 1; i <= 3; ++i) line += vtlo::Fmt("(f8.4)", avg(i, j));
            out.Put(line);
        }
    }
    float total = 0.0f;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) {
            avg(i, j) /= static_cast<double>(order);
            total += static_cast<float>(std::fabs(avg(i, j)));
        }
    // Operators whose moment matrices cancel, such as R and -R, leave a zero average and so no
    // allowed moment. The counter is not advanced, and the zeroed codes make a later call for this
    // site return at once.
    if (total < 1e-6f || group.magnetic_type == 2) {
        moment = {0.0f, 0.0f, 0.0f};
        codes = {0.0f, 0.0f, 0.0f};
        out.Put(" Grey point group or symmetry paramagnetic site: the attached moment is zero ");
        Final_Lines(out, codes, moment, " Constrained moment: ");
        return;
    }
    // Averaging over a group gives a projector, so this removes the forbidden part of the moment.
    // It must come before Derive, which copies the values unchanged when there are several
    // parameters. A twofold axis along z averages to diag(0,0,1) and turns (1,2,3) into (0,0,3).
    std::array<float, 3> projected{};
    for (int i = 1; i <= 3; ++i) {
        double s = 0.0;
        for (int j = 1; j <= 3; ++j) s += avg(i, j) * static_cast<double>(moment[static_cast<std::size_t>(j - 1)]);
        projected[static_cast<std::size_t>(i - 1)] = static_cast<float>(s);
    }
    const Free_Parameters r =
        Derive(3, vtlo::Vec_View<const float>(projected.data(), 3), vtlo::Col_View(avg.data(), 3, 3));
    // Without a solution the moment, codes and counter keep their incoming values.
    if (!r.ok) return;

    std::array<int32_t, 3> ic{};
    std::array<char, 3> letters{};
    for (std::size_t i = 0; i < 3; ++i) {
        letters[i] = r.letter[i];
        if (r.letter[i] == '0') continue;
        for (int32_t j = 1; j <= r.k; ++j)
            if (Letter(static_cast<std::size_t>(j - 1)) == r.letter[i]) {
                // Components that share a letter get the same parameter number, which is what ties
                // them in the refinement.
                ic[i] = o + j;
                break;
            }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        moment[i] = r.value[i];
        codes[i] = 0.0f;
        const float m = r.mult[i];
        if (std::fabs(m) > 1e-6f) {
            const float c = static_cast<float>(10 * std::abs(ic[i])) + std::fabs(m);
            // The sign of the multiplier goes on the whole code: parameter 6 with multiplier -0.5
            // gives -60.5. Fixed components keep code 0.
            codes[i] = m < 0.0f ? -c : c;
        }
    }
    // Advances by the number of parameters, not of components, so the next site starts at the
    // first unused number.
    counter = o + r.k;
    out.Put(vtlo::Fmt("(a,i4)", " Number of free parameters: ", r.k));
    out.Put(vtlo::Fmt("(a,3f14.6)", " Multipliers: ", r.mult[0], r.mult[1], r.mult[2]));
    out.Put(Letters_Line(letters));
    for (const int32_t c : r.tied_twice)
        out.Put(vtlo::Fmt("(a,i2,a)", " Component ", c, " depends on more than one free parameter: coded with the first"));
    out.Put(vtlo::Fmt("(a,3i6)", " Resulting integer codes: ", ic[0], ic[1], ic[2]));
    Final_Lines(out, codes, moment, " Constrained Moment: ");
}

}  // namespace vtlo_legacy
