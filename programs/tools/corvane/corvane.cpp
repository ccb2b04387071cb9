#include "corvane.h"

#include <limits>

#include "nexus_mod.h"
#include "tools_joblines.h"
#include "vtlo_platform.h"
#include "vtlo_text.h"

namespace vtlo {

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

int Corvane_Read_Job(const std::vector<std::string>& lines, Corvane_Job& job) {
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
        } else if (jl.keyword == "mask") {
            std::string name;
            if (!Read_Job_Values(jl.values, name) || name.empty()) return 1;
            job.mask_file = name;
            job.mask_given = true;
        }
    }
    return 0;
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

bool Corvane_Correct_Frame(int32_t* frame, const Corvane_Mask& mask, Corvane_Random& rng,
                           std::vector<int64_t>& work) {
    work.assign(static_cast<std::size_t>(Corvane_Nz) * Corvane_Nx, 0);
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
    for (int64_t v : work)
        if (v > std::numeric_limits<int32_t>::max()) return false;
    for (std::size_t i = 0; i < work.size(); ++i) frame[i] = static_cast<int32_t>(work[i]);
    return true;
}

int Corvane_Main(const std::vector<std::string>& args, std::ostream& out) {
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
    Corvane_Job job;
    if (!Read_Job_File(job_name, lines) || Corvane_Read_Job(lines, job) != 0) {
        out << " => Error reading VTL file\n";
        return 1;
    }
    if (!job.mask_given) {
        out << " => Error! Mask file not given\n";
        return 1;
    }
    const std::string mask_name(Trim_Right(job.mask_file));
    if (!File_Exists(mask_name)) {
        out << " => Error! File " << mask_name << " does not exist\n";
        return 1;
    }
    out << " => Reading masking from " << mask_name << '\n';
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

    int status = 0;
    Corvane_Random rng;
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
        if (scan.nz != Corvane_Nz || scan.nx != Corvane_Nx || !scan.counts.allocated() ||
            scan.counts.extent(1) != Corvane_Nz || scan.counts.extent(2) != Corvane_Nx ||
            scan.counts.extent(3) != scan.nframes) {
            out << " => Error reading " << name << '\n'
                << "      scan is " << scan.nz << " x " << scan.nx << " pixels, not 256 x 640\n";
            continue;
        }
        bool ok = true;
        const std::size_t npix = static_cast<std::size_t>(Corvane_Nz) * Corvane_Nx;
        for (int32_t f = 1; ok && f <= scan.nframes; ++f)
            ok = Corvane_Correct_Frame(scan.counts.data() + npix * static_cast<std::size_t>(f - 1), mask, rng, work);
        if (!ok) {
            out << " => Error! Scan " << name << ": corrected counts beyond the 32-bit range, not written\n";
            status = 1;
            continue;
        }
        const std::string out_name = scan.filcod + "_zcorr.nxs";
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
