#include "programs/tools/lumeth/lumeth.h"

#include <cmath>

#include "programs/tools/joblines/tools_frames.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

static_assert(Lumeth_Nz == Frame_Tool_Nz && Lumeth_Nx == Frame_Tool_Nx);

int Lumeth_Read_Job(const std::vector<std::string>& lines, Lumeth_Job& job) {
    bool scans_seen = false;
    Job_Line jl;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!Split_Job_Line(lines[i], jl)) continue;
        if (jl.keyword == "scans") {
            if (!Read_Job_Scans(lines, i, jl, scans_seen, job.scans)) return 1;
        } else if (jl.keyword == "fit") {
            if (!Read_Job_Name(jl, job.fit_file, job.fit_given)) return 1;
        } else if (jl.keyword == "eff") {
            if (!Read_Job_Name(jl, job.eff_file, job.eff_given)) return 1;
        }
    }
    return 0;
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

bool Lumeth_Align_Frame(int32_t* frame, const Lumeth_Fit& fit, Lumeth_Random& rng, std::vector<int64_t>& work) {
    work.assign(static_cast<std::size_t>(Lumeth_Nz) * Lumeth_Nx, 0);
    for (int x = 1; x <= Lumeth_Nx; ++x) {
        const auto& c = fit[static_cast<std::size_t>(x - 1)];
        int64_t* col = work.data() + static_cast<std::size_t>(Lumeth_Nz) * (x - 1);
        const int32_t* in = frame + static_cast<std::size_t>(Lumeth_Nz) * (x - 1);
        for (int z = 1; z <= Lumeth_Nz; ++z) {
            const int32_t n = in[z - 1];
            for (int32_t k = 0; k < n; ++k) {
                const double s = static_cast<double>(z - 1) + rng.Next();
                const double p = ((((c[0] * s + c[1]) * s + c[2]) * s + c[3]) * s + c[4]) * s + c[5];
                // truncation toward zero lands in 0..255 exactly for p in (-1, 256)
                if (p > -1.0 && p < 256.0) ++col[static_cast<int>(p)];
            }
        }
    }
    return Narrow_Counts(work, frame);
}

int Lumeth_Main(const std::vector<std::string>& args, std::ostream& out) {
    Lumeth_Job job;
    if (!Frame_Tool_Read_Job(args, out, [&job](const std::vector<std::string>& lines) {
            return Lumeth_Read_Job(lines, job) == 0;
        }))
        return 1;
    std::string fit_name;
    if (!Frame_Tool_Input(job.fit_given, job.fit_file, "Fit", "fitting", out, fit_name)) return 1;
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
        if (!File_Exists(eff_name)) {
            out << " => Warning! Efficiency file " << eff_name << " does not exist\n";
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
    });
}

}  // namespace vtlo
