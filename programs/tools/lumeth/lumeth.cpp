#include "lumeth.h"

#include <cmath>
#include <limits>

#include "nexus_mod.h"
#include "tools_joblines.h"
#include "vtlo_listread.h"
#include "vtlo_platform.h"
#include "vtlo_text.h"

namespace vtlo {

int Lumeth_Read_Job(const std::vector<std::string>& lines, Lumeth_Job& job) {
    bool scans_seen = false;
    Job_Line jl;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!Split_Job_Line(lines[i], jl)) continue;
        if (jl.keyword == "scans") {
            int32_t n = 0;
            if (scans_seen || !Read_Job_Values(jl.values, n) || n < 0 ||
                static_cast<std::size_t>(n) > lines.size() - i - 1)
                return 1;
            scans_seen = true;
            job.scans.clear();
            for (int32_t k = 1; k <= n; ++k) {
                std::string name;
                if (!List_Read(lines[i + static_cast<std::size_t>(k)], name).ok() || name.empty()) return 1;
                job.scans.push_back(name);
            }
        } else if (jl.keyword == "fit") {
            std::string name;
            if (!Read_Job_Values(jl.values, name) || name.empty()) return 1;
            job.fit_file = name;
            job.fit_given = true;
        } else if (jl.keyword == "eff") {
            std::string name;
            if (!Read_Job_Values(jl.values, name) || name.empty()) return 1;
            job.eff_file = name;
            job.eff_given = true;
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
    for (int64_t v : work)
        if (v > std::numeric_limits<int32_t>::max()) return false;
    for (std::size_t i = 0; i < work.size(); ++i) frame[i] = static_cast<int32_t>(work[i]);
    return true;
}

int Lumeth_Main(const std::vector<std::string>& args, std::ostream& out) {
    if (args.empty()) {
        out << " => Error! A VTL file must be given!\n";
        return 1;
    }
    const std::string& job_name = args[0];
    if (!File_Exists(job_name)) {
        out << " => Error! VTL file " << Padded_Text(job_name, 1024) << " not found\n";
        return 1;
    }
    out << " => Reading VTL file " << Trim_Right(job_name) << '\n';
    std::vector<std::string> lines;
    Lumeth_Job job;
    if (!Read_Job_File(job_name, lines) || Lumeth_Read_Job(lines, job) != 0) {
        out << " => Error reading VTL file\n";
        return 1;
    }
    if (!job.fit_given) {
        out << " => Error! Fit file not given\n";
        return 1;
    }
    const std::string fit_name(Trim_Right(job.fit_file));
    if (!File_Exists(fit_name)) {
        out << " => Error! File " << fit_name << " does not exist\n";
        return 1;
    }
    out << " => Reading fitting from " << fit_name << '\n';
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

    int status = 0;
    Lumeth_Random rng;
    std::vector<int64_t> work;
    NEXUS_TYPE scan;
    for (const std::string& raw_name : job.scans) {
        const std::string name(Trim_Right(raw_name));
        INITIALIZE_NEXUS(scan);
        out << " => Reading " << name << '\n';
        err_nexus = false;
        READ_NEXUS(name, scan, std::nullopt, true);
        if (err_nexus) {
            out << " => Error reading " << name << '\n' << "      " << ERR_NEXUS_MESS << '\n';
            continue;
        }
        if (scan.nz != Lumeth_Nz || scan.nx != Lumeth_Nx || !scan.counts.allocated() ||
            scan.counts.extent(1) != Lumeth_Nz || scan.counts.extent(2) != Lumeth_Nx ||
            scan.counts.extent(3) != scan.nframes) {
            out << " => Error reading " << name << '\n'
                << "      scan is " << scan.nz << " x " << scan.nx << " pixels, not 256 x 640\n";
            continue;
        }
        bool ok = true;
        const std::size_t npix = static_cast<std::size_t>(Lumeth_Nz) * Lumeth_Nx;
        for (int32_t f = 1; ok && f <= scan.nframes; ++f) {
            int32_t* frame = scan.counts.data() + npix * static_cast<std::size_t>(f - 1);
            ok = Lumeth_Align_Frame(frame, fit, rng, work);
            if (!ok || eff.empty()) continue;
            for (int x = 1; ok && x <= Lumeth_Nx; ++x)
                for (int z = 1; z <= Lumeth_Nz; ++z) {
                    const double e = eff[static_cast<std::size_t>((z - 1) / 32 * Lumeth_Nx + (x - 1))];
                    if (!(std::isfinite(e) && e > 0)) continue;
                    int32_t& c = frame[static_cast<std::size_t>((z - 1) + Lumeth_Nz * (x - 1))];
                    const double q = std::round(static_cast<double>(c) / e);
                    if (!(q >= -2147483648.0 && q <= 2147483647.0)) {
                        ok = false;
                        break;
                    }
                    c = static_cast<int32_t>(q);
                }
        }
        if (!ok) {
            out << " => Error! Scan " << name << ": corrected counts beyond the 32-bit range, not written\n";
            status = 1;
            continue;
        }
        const std::string out_name = scan.filcod + "_align.nxs";
        out << " => Writting nexus file " << out_name << '\n';
        scan.data_ordering = "TopRightColMajor";
        err_nexus = false;
        WRITE_SIMPLE_NEXUS(out_name, scan, true);
        if (err_nexus) {
            out << " => Error writing " << out_name << '\n' << "      " << ERR_NEXUS_MESS << '\n';
            status = 1;
        }
    }
    return status;
}

}  // namespace vtlo
