// Peak library of Ombrix: slots, replacement of the weakest peak, averaging,
// and the library file.
#include "programs/ombrix/ombrix_library.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "foundation/vtlo_maths.h"
#include "runtime/vtlo_convert.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

void reset(TYPE_LIBRARY& library) { library = TYPE_LIBRARY{}; }

// Position (1-based) of the smallest ratio among the first n places; the
// first of equal ones.
int32_t weakest_place(const TYPE_SLOT& s) {
    int32_t best = 1;
    for (int32_t p = 2; p <= s.npeaks; ++p)
        if (s.peak_sn[static_cast<std::size_t>(p - 1)] < s.peak_sn[static_cast<std::size_t>(best - 1)]) best = p;
    return best;
}

// Offers a peak to the slot of its direction (add_to_library's rule).
void offer_peak(TYPE_LIBRARY& library, const Ombrix_Library_Offer& peak) {
    auto ij = find_slot(library, peak.gamma, peak.nu);
    if (!ij) return;
    TYPE_SLOT& s = library.slot(ij->first, ij->second);
    int32_t place = 0;
    if (s.npeaks < Ombrix_Slot_Peaks) {
        place = ++s.npeaks;
    } else {
        if (!(peak.sig_noise > s.peak_sn[static_cast<std::size_t>(s.iweakest - 1)])) return;
        place = s.iweakest;
    }
    s.peak_size[static_cast<std::size_t>(place - 1)] = peak.size;
    s.peak_sn[static_cast<std::size_t>(place - 1)] = peak.sig_noise;
    s.iweakest = weakest_place(s);
}

}  // namespace

void create_library(std::string_view job_name, TYPE_LIBRARY& library) {
    reset(library);
    // The name without the blanks and tabs after it.
    library.lib_file = std::string(Trim_Right(job_name, " \t")) + ".lib";
    library.gamma_max = 180.0f;
    library.gamma_min = 0.0f;
    library.nu_max = 15.0f;
    library.nu_min = -15.0f;
    library.ngamma = 60;
    library.gamma_step = 180.0f / 60;
    library.nnu = 10;
    library.nu_step = 30.0f / 10;
    library.slots.assign(static_cast<std::size_t>(library.ngamma * library.nnu), TYPE_SLOT{});
}

void read_library(std::string_view file_name, TYPE_LIBRARY& library) {
    reset(library);
    library.lib_file = std::string(Trim_Right(file_name, " \t"));
    library.read_error = true;
    // the file as it is before it is read, for the merge at the commit
    library.read = Ombrix_Library_Read{library.lib_file, Result_Read_Mark(library.lib_file)};

    // The file is opened for reading only: a missing file is a failed read
    // and nothing is created.
    bool ok = false;
    List_Stream in = List_Stream::Open(library.lib_file, ok);
    if (!ok) return;

    std::string word;
    float gmin = 0, gstep = 0, nmin = 0, nstep = 0;
    int32_t ng = 0, nn = 0;
    if (!in.Read(gmin, gstep, ng).ok()) return;
    if (!in.Read(nmin, nstep, nn).ok()) return;
    library.gamma_min = gmin;
    library.gamma_step = gstep;
    library.ngamma = ng;
    library.nu_min = nmin;
    library.nu_step = nstep;
    library.nnu = nn;

    // Counts are checked before anything is allocated.
    if (ng < 0 || nn < 0) return;
    if ((ng > 0 && !(gstep > 0)) || (nn > 0 && !(nstep > 0))) return;
    const int64_t nslots = static_cast<int64_t>(ng) * nn;
    if (nslots > 0 && 2 + 7 * nslots > in.Line_Count()) return;

    std::vector<TYPE_SLOT> slots(static_cast<std::size_t>(nslots));
    library.slots.clear();
    for (int32_t i = 1; i <= ng; ++i) {
        for (int32_t j = 1; j <= nn; ++j) {
            TYPE_SLOT& s = slots[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ng) * (j - 1)];
            float cg = 0, cn = 0;
            if (!in.Read(word, cg, cn, s.npeaks, s.iweakest).ok()) return;
            if (s.npeaks < 0 || s.npeaks > Ombrix_Slot_Peaks) return;
            if (s.npeaks == 0 ? s.iweakest != 0 : (s.iweakest < 1 || s.iweakest > s.npeaks)) return;
            if (!in.Read(word, s.slot_box).ok()) return;
            for (int p = 0; p < Ombrix_Slot_Peaks; ++p)
                if (!in.Read(s.peak_size[static_cast<std::size_t>(p)], s.peak_sn[static_cast<std::size_t>(p)]).ok())
                    return;
        }
    }
    library.slots = std::move(slots);
    library.read_error = false;
}

std::optional<std::pair<int32_t, int32_t>> find_slot(const TYPE_LIBRARY& library, float gamma, float nu) {
    if (library.ngamma <= 0 || library.nnu <= 0) return std::nullopt;
    int32_t i = 0, j = 0;
    // gamma at its turn nearest the middle of the library's range: the one
    // within it when any is (a library reaching past 180 holds the gammas
    // the prediction answers a turn below)
    const double middle = double(library.gamma_min) + 0.5 * double(library.gamma_step) * library.ngamma;
    gamma = static_cast<float>(Angle_Nearest_Turn(gamma, middle));
    if (!Checked_Int((gamma - library.gamma_min) / library.gamma_step, i)) return std::nullopt;
    if (!Checked_Int((nu - library.nu_min) / library.nu_step, j)) return std::nullopt;
    if (i < 0 || i >= library.ngamma || j < 0 || j >= library.nnu) return std::nullopt;
    return std::make_pair(i + 1, j + 1);
}

void add_to_library(const TYPE_OMBRIX_REFLECTION& reflection, TYPE_LIBRARY& library) {
    const Ombrix_Library_Offer peak{reflection.gamma_calc, reflection.nu_calc,
                                    {reflection.est_box[6], reflection.est_box[7], reflection.est_box[8]},
                                    reflection.sig_noise};
    // every peak offered, also one no slot takes: another run's library,
    // into which the commit takes them, may have other slots
    if (library.read) library.learnt.push_back(peak);
    offer_peak(library, peak);
}

void average_library(TYPE_LIBRARY& library) {
    library.averaged = true;
    for (TYPE_SLOT& s : library.slots) {
        if (s.npeaks < 1) continue;
        for (int k = 0; k < 3; ++k) {
            int64_t sum = 0;
            for (int p = 0; p < s.npeaks; ++p) sum += s.peak_size[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)];
            const float mean = static_cast<float>(sum) / static_cast<float>(s.npeaks);
            int32_t v = 0;
            if (Checked_Nint(mean, v)) s.slot_box[static_cast<std::size_t>(k)] = v;
        }
    }
}

std::vector<std::string> library_lines(const TYPE_LIBRARY& library) {
    std::vector<std::string> lines;
    // Every real is read back by the next run: a value too wide for its
    // field is written in the most precise form that fits it.
    lines.push_back(Fmt("(F8.2,1X,F8.2,1X,I4)", Fmt_Lossless(library.gamma_min), Fmt_Lossless(library.gamma_step),
                        library.ngamma));
    lines.push_back(
        Fmt("(F8.2,1X,F8.2,1X,I4)", Fmt_Lossless(library.nu_min), Fmt_Lossless(library.nu_step), library.nnu));
    if (library.ngamma <= 0 || library.nnu <= 0) return lines;
    for (int32_t i = 1; i <= library.ngamma; ++i) {
        for (int32_t j = 1; j <= library.nnu; ++j) {
            const TYPE_SLOT& s = library.slot(i, j);
            const float cg = (static_cast<float>(i) - 0.5f) * library.gamma_step + library.gamma_min;
            const float cn = (static_cast<float>(j) - 0.5f) * library.nu_step + library.nu_min;
            lines.push_back(Fmt("(A4,1X,F8.2,1X,F8.2,2(1X,I3))", "SLOT", Fmt_Lossless(cg), Fmt_Lossless(cn), s.npeaks,
                                s.iweakest));
            lines.push_back(Fmt("(2X,A3,3(2X,I8))", "BOX", s.slot_box));
            for (int p = 0; p < Ombrix_Slot_Peaks; ++p)
                lines.push_back(Fmt("(5X,3(2X,I8),2X,F8.2)", s.peak_size[static_cast<std::size_t>(p)],
                                    Fmt_Lossless(s.peak_sn[static_cast<std::size_t>(p)])));
        }
    }
    return lines;
}

bool merge_library(const TYPE_LIBRARY& library, const std::string& present, std::ostream& out) {
    TYPE_LIBRARY now;
    read_library(present, now);
    if (now.read_error) create_library("", now);
    for (const Ombrix_Library_Offer& peak : library.learnt) offer_peak(now, peak);
    if (library.averaged) average_library(now);
    for (const std::string& l : library_lines(now)) out << l << '\n';
    return true;
}

bool write_library(const TYPE_LIBRARY& library, Result_Set* results) {
    const std::string& target = library.lib_file;
    vtlo::Result_File file(target);
    if (library.read && library.read->file == target) {
        // what the merge needs, for the commit after this library is gone
        auto learnt = std::make_shared<TYPE_LIBRARY>();
        learnt->learnt = library.learnt;
        learnt->averaged = library.averaged;
        file.Merge_At_Commit(library.read->node, [learnt](const std::string& present, std::ostream& out) {
            return merge_library(*learnt, present, out);
        });
    }
    std::ostream& out = file.stream();
    for (const std::string& l : library_lines(library)) out << l << '\n';
    return Ombrix_Put_Result(file, true, "write_library: cannot write the library file " + target, results);
}

}  // namespace vtlo
