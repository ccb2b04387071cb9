// Corvane: z-correction of the 256 x 640-pixel detector by a mask of row
// boundaries (contract in corvane.h).
#include "programs/tools/corvane/corvane.h"

#include <algorithm>

#include "programs/tools/joblines/tools_frames.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

static_assert(Corvane_Nz == Frame_Tool_Nz && Corvane_Nx == Frame_Tool_Nx);

namespace {

bool Record_Valid(int32_t c, const std::array<int32_t, 19>& b) {
    if (c < 1 || c > Corvane_Nx) return false;
    for (int k = 1; k <= 18; ++k)  // b(k + 1) != b(k)
        if (b[static_cast<std::size_t>(k)] == b[static_cast<std::size_t>(k - 1)]) return false;
    for (int k = 2; k <= 18; ++k) {  // b2 .. b18 within 1..257, increasing
        const int32_t v = b[static_cast<std::size_t>(k - 1)];
        if (v < 1 || v > Corvane_Nz + 1) return false;
        if (k > 2 && v <= b[static_cast<std::size_t>(k - 2)]) return false;
    }
    return true;
}

}  // namespace

std::string Corvane_Read_Job(const std::vector<std::string>& lines, Corvane_Job& job, std::string_view job_file) {
    bool scans_seen = false;
    Job_Line jl;
    // the files each keyword's lines named: the last line stands, and lines
    // of other files are said
    Keyword_Repeats repeats;
    const std::initializer_list<std::string_view> keywords = {"scans", "mask"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!Split_Job_Line(lines[i], jl)) continue;
        // a keyword glued to its value by a character that is no separator
        if (std::string note = Job_Glued_Note(lines[i], keywords); !note.empty()) return note;
        if (jl.keyword == "scans") {
            if (std::string why = Read_Job_Scans(lines, i, jl, scans_seen, job.scans, keywords); !why.empty())
                return why;
        } else if (jl.keyword == "mask") {
            if (std::string why = Read_Job_Name(jl, job.mask_file, job.mask_given); !why.empty()) return why;
            repeats.Note_Text(jl.keyword, i + 1, lines[i], job.mask_file);
        }
    }
    job.notes = repeats.Notes(job_file);
    return {};
}

int Corvane_Read_Mask(List_Stream& st, Corvane_Mask& mask) {
    mask.b.assign(Corvane_Nx, {});
    if (!st.Read(mask.t).ok()) return 1;
    std::vector<bool> given(Corvane_Nx, false);
    for (int record = 2;; ++record) {
        int32_t c = 0;
        std::array<int32_t, 19> b{};
        const List_Result r = st.Read(c, b);
        if (r.status == Read_Status::End_Of_File && r.items == 0) break;
        if (!r.ok() || !Record_Valid(c, b)) return record;
        mask.b[static_cast<std::size_t>(c - 1)] = b;
        given[static_cast<std::size_t>(c - 1)] = true;
    }
    for (int x = 1; x <= Corvane_Nx; ++x)
        if (!given[static_cast<std::size_t>(x - 1)]) return -x;
    return 0;
}

void Corvane_Row_Weights(float p, float q, int z, std::vector<double>& weights) {
    weights.assign(static_cast<std::size_t>(Corvane_Nz) + 1, 0.0);
    constexpr uint32_t draws = uint32_t{1} << 24;
    // the run a draw k falls in: its row 0..255, or 256 below row 1, 257
    // beyond row 256, 258 not a number (then for every k), each one run
    auto run_of = [&](uint32_t k) {
        const double zr = static_cast<double>(z) + static_cast<double>(static_cast<float>(k) * 0x1p-24f);
        const double v = zr * static_cast<double>(p) + static_cast<double>(q);
        if (v >= 1.0 && v < 257.0) return static_cast<int>(v) - 1;
        return v < 1.0 ? 256 : v >= 257.0 ? 257 : 258;
    };
    for (uint32_t k = 0; k < draws;) {
        const int r = run_of(k);
        uint32_t lo = k, hi = draws;  // run_of(lo) == r; hi the first draw beyond the run
        while (hi - lo > 1) {
            const uint32_t mid = lo + (hi - lo) / 2;
            (run_of(mid) == r ? lo : hi) = mid;
        }
        weights[static_cast<std::size_t>(std::min(r, Corvane_Nz))] += static_cast<double>(hi - k);
        k = hi;
    }
}

bool Corvane_Correct_Frame(int32_t* frame, const Corvane_Mask& mask, Corvane_Random& rng,
                           std::vector<int64_t>& work) {
    work.assign(static_cast<std::size_t>(Corvane_Nz) * Corvane_Nx, 0);
    std::vector<double> weights;
    const auto& t = mask.t;
    for (int x = 1; x <= Corvane_Nx; ++x) {
        const auto& b = mask.b[static_cast<std::size_t>(x - 1)];
        int64_t* col = work.data() + static_cast<std::size_t>(Corvane_Nz) * (x - 1);
        const int32_t* in = frame + static_cast<std::size_t>(Corvane_Nz) * (x - 1);
        for (int k = 1; k <= 18; ++k) {
            const std::size_t i = static_cast<std::size_t>(k - 1);
            const int first = k == 1 ? 1 : b[i];
            const int last = k == 18 ? Corvane_Nz : b[i + 1] - 1;
            if (last < first) continue;
            const float p = (t[i + 1] - t[i]) / static_cast<float>(b[i + 1] - b[i]);
            const float q = t[i] - static_cast<float>(b[i]) * p;
            for (int z = first; z <= last; ++z) {
                const int32_t n = in[z - 1];
                if (n > Frame_Tool_Draw_Limit) {
                    Corvane_Row_Weights(p, q, z, weights);
                    Spread_Counts(n, weights, rng, [col](std::size_t u, int64_t c) {
                        if (u < static_cast<std::size_t>(Corvane_Nz)) col[u] += c;
                    });
                    continue;
                }
                for (int32_t m = 0; m < n; ++m) {
                    // z + r held exactly (in float it rounds up to z + 1 for r near 1
                    // from row 128 on, moving the count into the next row)
                    const double zr = static_cast<double>(z) + static_cast<double>(rng.Next());
                    const double v = zr * static_cast<double>(p) + static_cast<double>(q);
                    // truncation toward zero lands in 1..256 exactly for v in [1, 257)
                    if (v >= 1.0 && v < 257.0) ++col[static_cast<int>(v) - 1];
                }
            }
        }
    }
    return Narrow_Counts(work, frame);
}

int Corvane_Main(const std::vector<std::string>& args, std::ostream& out) {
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
    Corvane_Job job;
    if (!Frame_Tool_Read_Job(args, out, [&](const std::vector<std::string>& lines) {
            return Corvane_Read_Job(lines, job, Trim_Right(args[0]));
        }))
        return 1;
    for (const std::string& note : job.notes) out << " => " << note << '\n';
    std::string mask_name;
    if (!Frame_Tool_Input(job.mask_given, job.mask_file, "Mask", "masking", args[0], out, mask_name)) return 1;
    Corvane_Mask mask;
    {
        bool ok = false;
        List_Stream st = List_Stream::Open(mask_name, ok);
        const int r = ok ? Corvane_Read_Mask(st, mask) : 1;
        if (r == 1) {
            out << " => Error while reading " << mask_name << '\n';
            return 1;
        }
        if (r > 1) {
            out << " => Error while reading " << mask_name << ", record " << r << '\n';
            return 1;
        }
        if (r < 0) {
            out << " => Error! Mask file gives no record for column " << -r << '\n';
            return 1;
        }
    }

    Corvane_Random rng;
    std::vector<int64_t> work;
    return Frame_Tool_Scans(job.scans, "_zcorr.nxs", out,
                            [&](int32_t* frame) { return Corvane_Correct_Frame(frame, mask, rng, work); }, results);
}

}  // namespace vtlo
