// Lumeth: row realignment of the 256 x 640-pixel detector by fitted
// polynomials (contract in lumeth.h).
#include "programs/tools/lumeth/lumeth.h"

#include <algorithm>
#include <cmath>

#include "programs/tools/joblines/tools_frames.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

static_assert(Lumeth_Nz == Frame_Tool_Nz && Lumeth_Nx == Frame_Tool_Nx);

std::string Lumeth_Read_Job(const std::vector<std::string>& lines, Lumeth_Job& job, std::string_view job_file) {
    bool scans_seen = false;
    Job_Line jl;
    // the files each keyword's lines named: the last line stands, and lines
    // of other files are said
    Keyword_Repeats repeats;
    const std::initializer_list<std::string_view> keywords = {"scans", "fit", "eff"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!Split_Job_Line(lines[i], jl)) continue;
        // a keyword glued to its value by a character that is no separator
        if (std::string note = Job_Glued_Note(lines[i], keywords); !note.empty()) return note;
        if (jl.keyword == "scans") {
            if (std::string why = Read_Job_Scans(lines, i, jl, scans_seen, job.scans, keywords); !why.empty())
                return why;
        } else if (jl.keyword == "fit") {
            if (std::string why = Read_Job_Name(jl, job.fit_file, job.fit_given); !why.empty()) return why;
            repeats.Note_Text(jl.keyword, i + 1, lines[i], job.fit_file);
        } else if (jl.keyword == "eff") {
            if (std::string why = Read_Job_Name(jl, job.eff_file, job.eff_given); !why.empty()) return why;
            repeats.Note_Text(jl.keyword, i + 1, lines[i], job.eff_file);
        }
    }
    job.notes = repeats.Notes(job_file);
    return {};
}

bool Lumeth_Read_Fit(List_Stream& st, Lumeth_Fit& fit) {
    fit.assign(Lumeth_Nx, {});
    for (auto& record : fit)
        if (!st.Read(record).ok()) return false;
    return true;
}

bool Lumeth_Read_Eff(List_Stream& st, std::vector<double>& eff) {
    eff.assign(8 * static_cast<std::size_t>(Lumeth_Nx), 1.0);
    for (double& e : eff) {
        int32_t unused = 0;
        if (!st.Read(unused, e).ok()) return false;
    }
    return true;
}

namespace {

// p_x(s) by Horner's rule, as every count is moved.
inline double Row_Poly(const std::array<double, 6>& c, double s) {
    return ((((c[0] * s + c[1]) * s + c[2]) * s + c[3]) * s + c[4]) * s + c[5];
}

// The polynomial q (highest power first) at s.
double Horner(const std::vector<double>& q, double s) {
    double v = 0.0;
    for (double a : q) v = v * s + a;
    return v;
}

// Between lo and hi, where turned(lo) != turned(hi): the point where turned
// changes, to the last bit (a halving of [lo, hi] each step, 1100 at most:
// every double of [0, 256] is reached).
template <class Turned>
double Turn_Point(double lo, double hi, Turned turned) {
    const bool at_lo = turned(lo);
    for (int i = 0; i < 1100; ++i) {
        const double mid = lo + (hi - lo) * 0.5;
        if (!(mid > lo && mid < hi)) break;
        (turned(mid) == at_lo ? lo : hi) = mid;
    }
    return hi;
}

// The points of (a, b) where the polynomial q (highest power first, finite
// coefficients) changes sign, ascending: on each piece between the sign
// changes of its derivative q is monotone and changes sign at most once.
void Sign_Changes(std::vector<double> q, double a, double b, std::vector<double>& out) {
    q.erase(q.begin(), std::find_if(q.begin(), q.end(), [](double v) { return v != 0.0; }));
    if (q.size() < 2) return;  // a constant
    double m = 0.0;
    for (double v : q) m = std::max(m, std::fabs(v));
    for (double& v : q) v /= m;  // the same points; the derivatives cannot overflow
    const std::size_t d = q.size() - 1;
    std::vector<double> dq(d);
    for (std::size_t j = 0; j < d; ++j) dq[j] = q[j] * static_cast<double>(d - j);
    std::vector<double> turns;
    Sign_Changes(dq, a, b, turns);
    double x0 = a;
    bool neg0 = Horner(q, a) < 0.0;
    auto piece = [&](double x1) {
        const bool neg1 = Horner(q, x1) < 0.0;
        if (neg1 != neg0) out.push_back(Turn_Point(x0, x1, [&](double s) { return Horner(q, s) < 0.0; }));
        x0 = x1;
        neg0 = neg1;
    };
    for (double t : turns) piece(t);
    piece(b);
}

}  // namespace

void Lumeth_Row_Weights(const std::array<double, 6>& c, int z, std::vector<double>& weights) {
    weights.assign(static_cast<std::size_t>(Lumeth_Nz) + 1, 0.0);
    if (!std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); })) {
        weights[Lumeth_Nz] = 1.0;  // p(s) is infinite or not a number for every s: every count dropped
        return;
    }
    const double a = z - 1, b = z;
    // the turning points of p, from the sign changes of p'
    std::vector<double> turns;
    double m = 0.0;
    for (std::size_t k = 0; k < 5; ++k) m = std::max(m, std::fabs(c[k]));
    if (m > 0.0) Sign_Changes({5 * (c[0] / m), 4 * (c[1] / m), 3 * (c[2] / m), 2 * (c[3] / m), c[4] / m}, a, b, turns);
    // on each monotone piece, where p crosses -1, 1, 2, ..., 256: the edges
    // of the rows it sends counts to
    std::vector<double> cuts{a};
    double x0 = a, v0 = Row_Poly(c, a);
    auto piece = [&](double x1) {
        const double v1 = Row_Poly(c, x1);
        const double lo = std::min(v0, v1), hi = std::max(v0, v1);
        auto cross = [&](double level) {
            cuts.push_back(Turn_Point(x0, x1, [&](double s) { return Row_Poly(c, s) >= level; }));
        };
        if (lo < -1.0 && hi >= -1.0) cross(-1.0);
        for (double level = std::max(1.0, std::floor(lo) + 1.0); level <= std::min(256.0, hi); level += 1.0)
            cross(level);
        cuts.push_back(x1);
        x0 = x1;
        v0 = v1;
    };
    for (double t : turns) piece(t);
    piece(b);
    std::sort(cuts.begin(), cuts.end());
    // between two cuts p keeps to one row: the row of the middle
    for (std::size_t i = 1; i < cuts.size(); ++i) {
        const double lo = cuts[i - 1], hi = cuts[i];
        if (!(hi > lo)) continue;
        const double v = Row_Poly(c, lo + (hi - lo) * 0.5);
        weights[v > -1.0 && v < 256.0 ? static_cast<std::size_t>(static_cast<int>(v)) : Lumeth_Nz] += hi - lo;
    }
}

bool Lumeth_Align_Frame(int32_t* frame, const Lumeth_Fit& fit, Lumeth_Random& rng, std::vector<int64_t>& work) {
    work.assign(static_cast<std::size_t>(Lumeth_Nz) * Lumeth_Nx, 0);
    std::vector<double> weights;
    for (int x = 1; x <= Lumeth_Nx; ++x) {
        const auto& c = fit[static_cast<std::size_t>(x - 1)];
        int64_t* col = work.data() + static_cast<std::size_t>(Lumeth_Nz) * (x - 1);
        const int32_t* in = frame + static_cast<std::size_t>(Lumeth_Nz) * (x - 1);
        for (int z = 1; z <= Lumeth_Nz; ++z) {
            const int32_t n = in[z - 1];
            if (n > Frame_Tool_Draw_Limit) {
                Lumeth_Row_Weights(c, z, weights);
                Spread_Counts(n, weights, rng, [col](std::size_t u, int64_t k) {
                    if (u < static_cast<std::size_t>(Lumeth_Nz)) col[u] += k;
                });
                continue;
            }
            for (int32_t k = 0; k < n; ++k) {
                const double s = static_cast<double>(z - 1) + rng.Next();
                const double p = Row_Poly(c, s);
                // truncation toward zero lands in 0..255 exactly for p in (-1, 256)
                if (p > -1.0 && p < 256.0) ++col[static_cast<int>(p)];
            }
        }
    }
    return Narrow_Counts(work, frame);
}

int Lumeth_Main(const std::vector<std::string>& args, std::ostream& out) {
    // The scans the run writes, put in place together at its end; made
    // first, so that what a killed run left is finished before anything is
    // read.
    Result_Set results;
    // a folder holding results of a run cut short that this run cannot
    // finish is not written
    if (!results.ok()) {
        out << " => Error! " << results.problem() << '\n';
        return 1;
    }
    Lumeth_Job job;
    if (!Frame_Tool_Read_Job(args, out, [&](const std::vector<std::string>& lines) {
            return Lumeth_Read_Job(lines, job, Trim_Right(args[0]));
        }))
        return 1;
    for (const std::string& note : job.notes) out << " => " << note << '\n';
    std::string fit_name;
    if (!Frame_Tool_Input(job.fit_given, job.fit_file, "Fit", "fitting", args[0], out, fit_name)) return 1;
    Lumeth_Fit fit(Lumeth_Nx);
    {
        bool ok = false;
        List_Stream st = List_Stream::Open(fit_name, ok);
        if (!ok || !Lumeth_Read_Fit(st, fit)) {
            out << " => Error while reading " << fit_name << '\n';
            return 1;
        }
    }

    // efficiency of block b (1..8), column x at eff[(b - 1) * 640 + x - 1]
    std::vector<double> eff;
    if (job.eff_given) {
        const std::string eff_name(Trim_Right(job.eff_file));
        const std::string problem = Input_File_Problem(eff_name, "does not exist");
        if (!problem.empty()) {
            out << " => Warning! Efficiency file " << eff_name << " " << problem << '\n';
        } else {
            out << " => Reading efficiencies from " << eff_name << '\n';
            bool ok = false;
            List_Stream st = List_Stream::Open(eff_name, ok);
            if (!ok || !Lumeth_Read_Eff(st, eff)) {
                out << " => Error while reading " << eff_name << '\n';
                return 1;
            }
            int bad = 0;
            for (double e : eff)
                if (!(std::isfinite(e) && e > 0)) ++bad;
            if (bad > 0)
                out << " => Warning! " << bad
                    << " efficiency records (block and column) not positive and finite: counts left as aligned there\n";
        }
    }

    Lumeth_Random rng;
    std::vector<int64_t> work;
    return Frame_Tool_Scans(job.scans, "_align.nxs", out, [&](int32_t* frame) {
        if (!Lumeth_Align_Frame(frame, fit, rng, work)) return false;
        if (eff.empty()) return true;
        for (int x = 1; x <= Lumeth_Nx; ++x)
            for (int z = 1; z <= Lumeth_Nz; ++z) {
                const double e = eff[static_cast<std::size_t>((z - 1) / 32 * Lumeth_Nx + (x - 1))];
                if (!(std::isfinite(e) && e > 0)) continue;
                int32_t& c = frame[static_cast<std::size_t>((z - 1) + Lumeth_Nz * (x - 1))];
                const double q = std::round(static_cast<double>(c) / e);
                if (!(q >= -2147483648.0 && q <= 2147483647.0)) return false;
                c = static_cast<int32_t>(q);
            }
        return true;
    }, results);
}

}  // namespace vtlo
