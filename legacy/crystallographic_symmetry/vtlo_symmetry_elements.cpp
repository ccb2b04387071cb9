// Symmetry-element symbols of operators ("2 (0,0,1/2) 0,0,z", "n (1/2,1/2,0)
// x,y,0"), their location texts, and the operators of a group that match the
// directional symbols of its Hermann-Mauguin symbol.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Tolerance for comparing fractions of the cell edges; it is wide enough to accept 0.3333 for 1/3.
constexpr float kEps = 0.0002f;

std::string F(float x) {
    vtlo::Fixed_String t(40);
    Legacy_Fraction_String(x, t);
    return std::string(t.Trimmed());
}

Legacy_Tr Mul(const Legacy_Rot& r, const Legacy_Tr& v) {
    Legacy_Tr w{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            w[static_cast<std::size_t>(i - 1)] += static_cast<float>(r(i, j)) * v[static_cast<std::size_t>(j - 1)];
    return w;
}

// The product applies b first; the element code uses it for powers of an operator.
Legacy_Rot Mul(const Legacy_Rot& a, const Legacy_Rot& b) {
    Legacy_Rot c{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            for (int k = 1; k <= 3; ++k) c(i, j) += a(i, k) * b(k, j);
    return c;
}

// The solution set of a linear system: coordinate i is ts[i] + x1[i] times the free coordinate
// numbered ix[i], counted from 1. An ix of 0 marks a constant coordinate, whose value is ts[i].
struct Solution {
    Legacy_Tr ts{};
    Legacy_Tr x1{};
    std::array<int32_t, 3> ix{};
};

// (R - I) x = rhs.
Solution Solve(const Legacy_Rot& r, const Legacy_Tr& rhs) {
    Legacy_Rot a = r;
    for (int i = 1; i <= 3; ++i) a(i, i) -= 1;
    Solution s;
    Legacy_Solve_System_3x3(a.view(), rhs, s.ts, s.x1, s.ix);
    return s;
}

std::string Location(const Solution& s) {
    vtlo::Fixed_String out(80);
    Legacy_Location_String(s.ts, s.x1, s.ix, out);
    return std::string(out.Trimmed());
}

// With no free coordinate the location text reduces to three plain numbers, which also serves for
// writing vectors.
std::string Point(const Legacy_Tr& p) { return Location({p, {0, 0, 0}, {0, 0, 0}}); }

// "+" or "-": the sense of rotation about the axis of s.
char Sense(const Solution& s, const Legacy_Rot& r, const Legacy_Tr& t, bool rotoinversion) {
    // Takes two points of the axis, p0 and p1, by setting the free coordinate to 0 and to 1. Their
    // difference a is the direction in which the sense is counted.
    Legacy_Tr p0{0, 0, 0}, p1{1, 1, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        if (s.ix[i] == 0) {
            p0[i] = p1[i] = s.ts[i];
        } else {
            const std::size_t k = static_cast<std::size_t>(s.ix[i] - 1);
            p0[i] = s.ts[i] + s.x1[i] * p0[k];
            p1[i] = s.ts[i] + s.x1[i] * p1[k];
        }
    }
    const Legacy_Tr a{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    // A point with v.P1 = 0 by the first non-zero component of P1.
    Legacy_Tr v{0.5f, 0.7f, 0.5f};
    if (std::fabs(p1[0]) > kEps)
        v = {-(0.7f * p1[1] * p1[1] + 0.5f * p1[2] * p1[2]) / p1[0], 0.7f * p1[1], 0.5f * p1[2]};
    else if (std::fabs(p1[1]) > kEps)
        v = {0.5f * p1[0], -(0.5f * p1[0] * p1[0] + 0.7f * p1[2] * p1[2]) / p1[1], 0.7f * p1[2]};
    else if (std::fabs(p1[2]) > kEps)
        v = {0.5f * p1[0], 0.7f * p1[1], -(0.5f * p1[0] * p1[0] + 0.7f * p1[1] * p1[1]) / p1[2]};
    // Moves v off the axis, or the determinant would vanish. For the axis 0,0,z the formula above
    // gives v = (0,0,0), and this step turns it into (0.5,1,1.5).
    for (std::size_t i = 0; i < 3; ++i)
        if (std::fabs(v[i] - p0[i]) <= kEps) v[i] = v[i] * v[i] + 0.5f * static_cast<float>(i + 1);
    // w is the image of v. A screw part shifts w along a, which adds a multiple of row 1 to row 3
    // and leaves the determinant unchanged, so t can be used in full.
    Legacy_Tr w = Mul(r, v);
    for (std::size_t i = 0; i < 3; ++i) w[i] += t[i];
    vtlo::Col_Mat3<float> m{};
    for (int j = 1; j <= 3; ++j) {
        const std::size_t c = static_cast<std::size_t>(j - 1);
        m(1, j) = a[c];
        m(2, j) = v[c] - p0[c];
        m(3, j) = w[c] - p0[c];
    }
    // For -y,x,z with v = (0.5,1,1.5) the image is (-1,0.5,1.5), and with a = (0,0,1) the
    // determinant is 0.25 + 1 = 1.25, so the sign is +. A rotoinversion also inverts the image,
    // which flips the sign of d, hence the opposite test.
    const float d = Legacy_Determ3D_R(m.view());
    const bool plus = rotoinversion ? !(d > 0.0f) : d > 0.0f;
    return plus ? '+' : '-';
}

bool Near(const Legacy_Tr& a, const Legacy_Tr& b) {
    for (std::size_t i = 0; i < 3; ++i)
        if (std::fabs(a[i] - b[i]) > kEps) return false;
    return true;
}

char Glide_Letter(const Legacy_Tr& g) {
    const float h = 0.5f, q = 0.25f;
    Legacy_Tr r{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Brings the component into the range -1/2 to 1/2 for the comparison with the d vectors:
        // 3/4 becomes 10.75, then 0.75, then -1/4. The letters a, b, c and n are compared with g
        // as given.
        float x = g[i] + 10.0f;
        x -= std::floor(x);
        if (x > 0.5f + kEps) x -= 1.0f;
        r[i] = x;
    }
    // The letter g remains for a glide vector that is in none of the lists.
    char letter = 'g';
    if (Near(g, {h, 0, 0})) letter = 'a';
    if (Near(g, {0, h, 0})) letter = 'b';
    if (Near(g, {0, 0, h})) letter = 'c';
    for (const Legacy_Tr& n : {Legacy_Tr{h, h, 0}, Legacy_Tr{0, h, h}, Legacy_Tr{h, 0, h}, Legacy_Tr{h, h, h},
                               Legacy_Tr{-h, h, h}, Legacy_Tr{h, -h, h}, Legacy_Tr{h, h, -h}})
        if (Near(g, n)) letter = 'n';
    for (const Legacy_Tr& d :
         {Legacy_Tr{q, q, 0}, Legacy_Tr{q, -q, 0}, Legacy_Tr{0, q, q}, Legacy_Tr{0, q, -q}, Legacy_Tr{q, 0, q},
          Legacy_Tr{-q, 0, q}, Legacy_Tr{q, q, q}, Legacy_Tr{q, q, -q}, Legacy_Tr{-q, q, q}, Legacy_Tr{q, -q, q},
          Legacy_Tr{-q, q, -q}, Legacy_Tr{-q, -q, q}, Legacy_Tr{q, -q, -q}})
        if (Near(r, d)) letter = 'd';
    return letter;
}

std::string Order_Text(int o) {
    std::string s = std::to_string(o);
    if (s.size() < 2) s += ' ';
    // Left-adjusted in two columns; the blank drops where a sign follows.
    return s;
}

}  // namespace

// Writes a point, line or plane as three coordinates, each a constant p[j] plus d[j] times the
// letter chosen by ix[j].
void Legacy_Location_String(const Legacy_Tr& p, const Legacy_Tr& d, const std::array<int32_t, 3>& ix,
                            vtlo::Fixed_String& out) {
    Legacy_Tr dd = d;
    // A line or plane stays the same when its parameters are rescaled, so coefficients of 1/2 are
    // avoided by doubling all of them. With d = (1/2,1,0) on y the text is y,2y,0. All entries
    // must be doubled together, or the direction would change.
    for (float c : d)
        if (F(c).find("1/2") != std::string::npos) {
            for (float& x : dd) x *= 2.0f;
            break;
        }
    std::string text;
    for (std::size_t j = 0; j < 3; ++j) {
        std::string piece;
        if (std::fabs(dd[j]) <= kEps) {
            piece = F(p[j]);
            if (!piece.empty() && piece[0] == '+') piece.erase(0, 1);
        } else {
            std::string c = F(dd[j]);
            // A coefficient of 1 or -1 is written as the bare letter or a minus sign, "x" and not
            // "1x".
            if (std::fabs(std::fabs(dd[j]) - 1.0f) <= kEps) {
                if (c == "+1") c = "";
                else if (c == "-1") c = "-";
            }
            if (!c.empty() && c[0] == '+') c.erase(0, 1);
            piece = c;
            if (ix[j] >= 1 && ix[j] <= 3) piece += "xyz"[ix[j] - 1];
            // The constant keeps its sign here because it follows a letter, as in x+1/2; a leading
            // plus is dropped elsewhere.
            if (p[j] != 0.0f) piece += F(p[j]);
        }
        text += (j ? "," : "") + piece;
    }
    out = Legacy_Pack_String(text);
}

// Splits the translation into the part along the element (screw or glide) and the rest, which
// fixes where the element lies. A matrix of undetermined type gives an empty text and no error,
// since the error state is cleared again at the end.
void Legacy_Symmetry_Element_Symbol(const Legacy_Rot& r, const Legacy_Tr& t, vtlo::Fixed_String& out) {
    out = "";
    Legacy_Clear_Symmetry_Error();
    const int o = Legacy_Rotation_Type(r);
    std::string s;
    auto half = [](const Legacy_Tr& v) { return Legacy_Tr{v[0] / 2, v[1] / 2, v[2] / 2}; };
    switch (o) {
        case 1:
            s = std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) <= 0.0006f ? "1" : "t (" + Point(t) + ")";
            break;
        case -1:
            // The inversion centre solves -x + t = x and so lies at t/2.
            s = "-1 " + Point(half(t));
            break;
        case 2: case 3: case 4: case 6: {
            Legacy_Tr w = t, term = t;
            Legacy_Rot p = r;
            // Sums t + R t + ... over o terms, which is the translation of the operator applied o
            // times. The parts across the axis cancel and o times the screw part remains. For
            // -x,-y,z+1/2 the sum is (0,0,1), the screw part (0,0,1/2), and the symbol "2
            // (0,0,1/2) 0,0,z".
            for (int k = 1; k < o; ++k) {
                term = Mul(p, t);
                for (std::size_t i = 0; i < 3; ++i) w[i] += term[i];
                p = Mul(p, r);
            }
            const bool screw = std::fabs(w[0]) > kEps || std::fabs(w[1]) > kEps || std::fabs(w[2]) > kEps;
            Legacy_Tr sc{w[0] / static_cast<float>(o), w[1] / static_cast<float>(o), w[2] / static_cast<float>(o)};
            Legacy_Tr tp = t;
            if (screw)
                for (std::size_t i = 0; i < 3; ++i) tp[i] -= sc[i];
            // The screw part has to be removed first, because an operator with one leaves no point
            // in place and the system would have no solution.
            const Solution sol = Solve(r, {-tp[0], -tp[1], -tp[2]});
            const char sense = Sense(sol, r, t, false);
            s = o == 2 ? Order_Text(o) : std::to_string(o) + sense;
            // A half turn is the same in both directions, so the 2-fold carries no sign.
            if (o == 2) s = "2";
            s += " ";
            if (screw) s += "(" + Point(sc) + ") ";
            s += Location(sol);
            break;
        }
        case -3: case -4: case -6: {
            // A rotoinversion leaves a single point in place, so this solution does not show the
            // axis. The square of the operator is a proper rotation about the same axis, without a
            // screw part, and its fixed line gives the axis. The text names the axis first and the
            // point after the semicolon.
            const Solution c = Solve(r, {-t[0], -t[1], -t[2]});
            const Legacy_Rot r2 = Mul(r, r);
            Legacy_Tr t2 = Mul(r, t);
            for (std::size_t i = 0; i < 3; ++i) t2[i] += t[i];
            const Solution axis = Solve(r2, {-t2[0], -t2[1], -t2[2]});
            s = std::to_string(o) + Sense(axis, r, t, true) + " " + Location(axis) + "; " + Location(c);
            break;
        }
        case -2: {
            // t + R t is the translation of the squared operator, twice the glide vector; zero
            // means a plain mirror. For x,-y,z+1/2 it is (0,0,1), so the glide is (0,0,1/2), the
            // letter c and the plane x,0,z.
            Legacy_Tr g = Mul(r, t);
            for (std::size_t i = 0; i < 3; ++i) g[i] += t[i];
            if (std::fabs(g[0]) <= kEps && std::fabs(g[1]) <= kEps && std::fabs(g[2]) <= kEps) {
                s = "m " + Location(Solve(r, {-t[0], -t[1], -t[2]}));
            } else {
                const Legacy_Tr gl = half(g);
                const Legacy_Tr tp{t[0] - gl[0], t[1] - gl[1], t[2] - gl[2]};
                const Solution sol = Solve(r, {-tp[0], -tp[1], -tp[2]});
                const char letter = Glide_Letter(gl);
                s = std::string(1, letter) + " ";
                // The letters a, b and c already state the glide vector, while n, d and g cover
                // several, so the vector is written out.
                if (letter == 'n' || letter == 'd' || letter == 'g') s += "(" + Point(gl) + ") ";
                s += Location(sol);
            }
            break;
        }
        default:
            break;
    }
    out = s;
    Legacy_Clear_Symmetry_Error();
}

// Cuts the Hermann-Mauguin symbol into directional entries and gives each the first operator whose
// element symbol contains it. For "P 21/c" the entries are 2 and c; with the operators in the
// order 1, 21, -1, c the numbers are 2 and 4. count is the number of entries, matched or not; an
// unmatched one gets number 0 and an empty text.
void Legacy_Generators_From_HM_Symbol(const SPACE_GROUP_TYPE& spg, vtlo::Fixed_String_Array& texts,
                                      std::span<int32_t> numbers, int32_t& count) {
    std::fill(numbers.begin(), numbers.end(), 0);
    // Skips the lattice letter; text after a colon is dropped as well, since it names no
    // direction.
    std::string s(spg.spg_symb.View().substr(std::min<std::size_t>(1, spg.spg_symb.View().size())));
    s = std::string(vtlo::Trim_Left(s));
    if (const std::size_t c = s.find(':'); c != std::string::npos) s.erase(c);
    auto first_word = [](std::string& rest) {
        rest = std::string(vtlo::Trim_Left(rest));
        const std::size_t b = rest.find(' ');
        std::string w = rest.substr(0, b);
        rest = b == std::string::npos ? std::string() : rest.substr(b);
        return w;
    };
    std::vector<std::string> words;
    std::string rest = s;
    words.push_back(first_word(rest));
    if (!vtlo::Is_Blank(rest)) words.push_back(first_word(rest));
    if (!vtlo::Is_Blank(rest)) {
        // The third word takes everything that is left, so there are at most three directions.
        words.emplace_back(vtlo::Trim_Left(rest));
    }
    std::vector<std::string> entries;
    for (std::string w : words) {
        w = std::string(vtlo::Trim_Right(w.substr(0, 6)));
        // A slash joins an axis and a plane of the same direction, and each needs its own
        // operator: 2/m gives 2 and m.
        if (const std::size_t sl = w.find('/'); sl != std::string::npos) {
            entries.push_back(w.substr(0, sl));
            entries.push_back(w.substr(sl + 1));
        } else {
            entries.push_back(w);
        }
    }
    std::vector<std::string> kept;
    // Entries that start with 1 name no symmetry element that could be searched for.
    for (const std::string& e : entries)
        if (!(e.size() >= 1 && e[0] == '1') && kept.size() < 6) kept.push_back(e);
    // Element symbols give the order and the sense but not the screw index, so 63 is cut to 6;
    // otherwise it could not be found in "6+".
    for (std::string& e : kept)
        if (e.size() == 2 && e[0] >= '2' && e[0] <= '6' && e[1] >= '1' && e[1] <= '5' && e != "22") e = e.substr(0, 1);
    count = static_cast<int32_t>(kept.size());
    std::vector<bool> matched(kept.size(), false);
    std::vector<int32_t> num(kept.size(), 0);
    std::size_t left = kept.size();
    const int32_t m = std::min(spg.multip, spg.symb_op.Allocated() ? spg.symb_op.Size() : 0);
    // The search starts at 2 because operator 1 is taken to be the identity, and it ends early
    // once every entry has its operator.
    for (int32_t k = 2; k <= m && left > 0; ++k) {
        SYM_OPER_TYPE op;
        Legacy_Read_Xsym(spg.symb_op(k).View(), 1, op.rot, &op.tr);
        vtlo::Fixed_String sym(60);
        Legacy_Symmetry_Element_Symbol(op.rot, op.tr, sym);
        std::string e(sym.View());
        // Keeps the part before the first blank, for example "4+" of "4+ 0,0,z", so that letters
        // in the location are not taken for a match.
        e = e.substr(0, std::min(e.find(' '), e.size())).substr(0, 6);
        for (std::size_t j = 0; j < kept.size(); ++j) {
            if (matched[j] || kept[j].empty() || e.find(kept[j]) == std::string::npos) continue;
            matched[j] = true;
            num[j] = k;
            --left;
            // An operator serves one entry at most, so equal entries, as in m m m, receive
            // different operators.
            break;
        }
    }
    for (std::size_t j = 0; j < kept.size(); ++j) {
        // Results beyond the size of the caller's arrays are dropped, while count still gives the
        // full number of entries.
        if (j < numbers.size()) numbers[j] = num[j];
        if (j < texts.Size()) texts(j + 1) = num[j] != 0 ? std::string(spg.symb_op(num[j]).View()) : std::string();
    }
}

}  // namespace vtlo_legacy
