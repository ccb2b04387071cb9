// The header copy of a scan record (COPY_NEXUS) and its listing for people
// (DISPLAY_NEXUS).
#include <algorithm>
#include <climits>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

// Copies the header of one scan record into another and prints a record as a text listing. The
// copy goes field by field, so whatever is not named here stays as the target had it: the arrays
// and sizes, but also nmotors, npixels and read_facts. A field added to the record's header
// therefore needs its own line here to be carried over. The listing prints the header
// unconditionally, then takes each array through its own allocation test and size limits, since
// sizes, flags and arrays are separate members that need not agree.
void COPY_NEXUS(const NEXUS_TYPE& s, NEXUS_TYPE& t) {
    t.manip = s.manip;
    t.numor = s.numor;
    t.fcoupling = s.fcoupling;
    t.magnetic_field = s.magnetic_field;
    t.reg_temp = s.reg_temp;
    t.scan_start = s.scan_start;
    t.scan_step = s.scan_step;
    t.scan_width = s.scan_width;
    t.setp_temp = s.setp_temp;
    t.temperature = s.temperature;
    t.virtual_cgap = s.virtual_cgap;
    t.wave = s.wave;
    t.hkl = s.hkl;
    t.ub = s.ub;
    t.data_ordering = s.data_ordering;
    t.end_time = s.end_time;
    t.experiment_id = s.experiment_id;
    t.filcod = s.filcod;
    t.filename = s.filename;
    t.geometry = s.geometry;
    t.instrument_name = s.instrument_name;
    t.local_contact = s.local_contact;
    t.scan_type = s.scan_type;
    t.source = s.source;
    t.user = s.user;
    // the flags come along without the arrays they describe
    t.is_canne = s.is_canne;
    t.is_chi = s.is_chi;
    t.is_gamma = s.is_gamma;
    t.is_mode = s.is_mode;
    t.is_monitor = s.is_monitor;
    t.is_nu = s.is_nu;
    t.is_omega = s.is_omega;
    t.is_phi = s.is_phi;
    t.is_psi = s.is_psi;
    t.is_timef = s.is_timef;
    t.is_total_counts = s.is_total_counts;
    t.is_tth = s.is_tth;
    t.is_ub = s.is_ub;
    t.is_virtual = s.is_virtual;
}

namespace {

// The first n values of a one-dimensional array, five to a line, or the line
// saying it is not allocated.
void List_Values(std::ostream& o, const std::string& heading, const char* name, const char* missing,
                 const Nexus_Array<float>& a, int64_t n, const char* edit) {
    // The test asks the array itself and not flags such as is_monitor, because a record filled by
    // COPY_NEXUS can have a flag set while the array behind it is absent.
    if (!a.allocated()) {
        o << "  => " << missing << " not allocated!\n";
        return;
    }
    o << heading << " of " << name << ":\n";
    // The array may be shorter than the frames asked for: a virtual detector's monitor has one
    // element, so n = 5 with size 1 gives k = 1. The cast needs n to be at least 0, which the
    // caller's clamp ensures.
    const std::size_t k = static_cast<std::size_t>(std::min<int64_t>(n, static_cast<int64_t>(a.size())));
    std::vector<float> v(a.begin(), a.begin() + k);
    o << Fmt(edit, v) << "\n";
}

}  // namespace

void DISPLAY_NEXUS(std::ostream& o, const NEXUS_TYPE& n) {
    const std::string rule = "   --------------------------------- ";
    o << "\n" << rule << "\n" << "   Content of the current NEXUS type \n" << rule << "\n\n";
    o << "           Numor: " << Fmt("(i6)", n.numor) << "\n";
    // The table holds pointers, so no text is copied; they stay valid because the record outlives
    // the call.
    const std::pair<const char*, const std::string*> texts[] = {
        {" Instrument_Name: ", &n.instrument_name}, {"   Local_Contact: ", &n.local_contact},
        {"            User: ", &n.user},            {"   Experiment_id: ", &n.experiment_id},
        {"          Filcod: ", &n.filcod},          {"        Filename: ", &n.filename},
        {"   Data_Ordering: ", &n.data_ordering},   {"        End_Time: ", &n.end_time},
        {"        Geometry: ", &n.geometry},        {"       Scan_Type: ", &n.scan_type},
        {"          Source: ", &n.source}};
    for (const auto& [label, text] : texts) o << label << Trim_Right(*text) << "\n";
    const std::pair<const char*, int32_t> ints[] = {{"           Manip: ", n.manip},
                                                    {"              Nz: ", n.nz},
                                                    {"              Nx: ", n.nx},
                                                    {"         Nframes: ", n.nframes}};
    for (const auto& [label, v] : ints) o << label << Fmt("(i8)", v) << "\n";
    o << "      Wavelength: " << Fmt("(f8.5)", n.wave) << "\n";
    o << "      f-coupling: " << Fmt("(f8.3)", n.fcoupling) << "\n";
    o << "       Mag.Field: " << Fmt("(f8.3)", n.magnetic_field) << "\n";
    o << "             hkl: (" << Fmt("(3f5.2)", n.hkl) << ")\n";
    const std::pair<const char*, float> reals[] = {
        {"       Reg.Temp.: ", n.reg_temp},   {"       Set.Temp.: ", n.setp_temp},
        {"     Temperature: ", n.temperature}, {"      Scan_start: ", n.scan_start},
        {"       Scan_step: ", n.scan_step},  {"      Scan_width: ", n.scan_width},
        {"    Virtual-cgap: ", n.virtual_cgap}};
    for (const auto& [label, v] : reals) o << label << Fmt("(f8.3)", v) << "\n";
    o << "\n        LOGICALS:\n";
    o << "     is_canne  is_chi   is_gamma is_mode is_monitor is_nu  is_omega  is_phi  is_psi   is_timef  is_tth "
         "is_virtual is_ub  is_total_counts\n";
    // The order must follow the column titles printed just above, which differs from the order of
    // declaration in the record: is_tth, is_virtual and is_ub come before is_total_counts. A new
    // flag needs a title, an entry here and a higher repeat count in the format.
    const std::vector<Fmt_Arg> flags = {n.is_canne, n.is_chi,   n.is_gamma, n.is_mode,    n.is_monitor,
                                        n.is_nu,    n.is_omega, n.is_phi,   n.is_psi,     n.is_timef,
                                        n.is_tth,   n.is_virtual, n.is_ub,  n.is_total_counts};
    o << Fmt_List("(14l9)", flags) << "\n\n";
    // Without the flag the matrix may be just its initial zeros, so it is left out.
    if (n.is_ub) {
        o << "       UB-matrix: \n";
        for (const auto& row : n.ub) o << Fmt("(10x,3f14.6)", row) << "\n";
    }

    // A negative nframes counts as 0 and the listing stops at five frames: 161 gives 5, 3 gives 3,
    // -1 gives 0.
    const int64_t nshow = std::min<int64_t>(std::max<int32_t>(n.nframes, 0), 5);
    const std::string first = nshow == 1 ? "  First value" : "  First 5 values";
    List_Values(o, first, "Monitor", "Monitor", n.monitor, nshow, "(5f12.2)");
    // The heading and the not-allocated line use different names for this array, which is why
    // List_Values takes both.
    List_Values(o, first, "Time", "Timef", n.timef, nshow, "(5f12.4)");
    List_Values(o, first, "Total_Counts", "Total_Counts", n.total_counts, nshow, "(5f12.4)");

    if (!n.angles.allocated()) {
        o << "  => Angles not allocated!\n";
    } else {
        o << first << " List of values of Angles:\n";
        // Element access does no bounds check, so the array's own extents decide what is read.
        // With nshow = 5 and an array of 8 by 3, three lines are printed; a first extent other
        // than 8 prints none.
        const int64_t frames = n.angles.extent(1) == 8 ? std::min<int64_t>(nshow, n.angles.extent(2)) : 0;
        for (int64_t f = 1; f <= frames; ++f) {
            std::vector<float> a(8);
            for (int r = 1; r <= 8; ++r) a[static_cast<std::size_t>(r - 1)] = n.angles(r, f);
            o << Fmt("(8f12.4)", a) << "\n";
        }
    }

    if (!n.counts.allocated()) {
        o << "  => Counts not allocated!\n";
    } else {
        o << "  Max-values of counts of the first " << Fmt("(i1)", static_cast<int32_t>(nshow)) << " frames\n";
        // An array of rank below 3 has extent 0 here, so the loop is skipped.
        const int64_t frames = std::min<int64_t>(nshow, n.counts.extent(3));
        const std::size_t pixels = static_cast<std::size_t>(n.counts.extent(1) * n.counts.extent(2));
        for (int64_t f = 1; f <= frames; ++f) {
            // Frames lie one after another as contiguous blocks: with 96 by 160 pixels a block is
            // 15360 values, and frame 3 starts at offset 30720.
            const int32_t* p = n.counts.data() + static_cast<std::size_t>(f - 1) * pixels;
            // the largest count of a frame without pixels is the lowest integer
            const int32_t top = pixels > 0 ? *std::max_element(p, p + pixels) : -INT32_MAX;
            o << "   Frame #" << Fmt("(i5)", static_cast<int32_t>(f)) << "  MaxVal (counts(:,:)) ="
              << Fmt("(i5)", top) << "\n";
        }
    }
    o << "   ------------------------------------------ \n\n";
}

}  // namespace vtlo
