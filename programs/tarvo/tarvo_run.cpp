// Tarvo: the run over the numors of the configuration, in list order
// (contract in tarvo_run.h).
#include "programs/tarvo/tarvo_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_checks.h"
#include "programs/tarvo/tarvo_files.h"
#include "programs/tarvo/tarvo_printouts.h"
#include "programs/tarvo/tarvo_reflection.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

std::string Twin_Block(const Tarvo_Mat3& M) {
    // an element of -10 or less fills its F10.6 and stands after a blank
    return Fmt_Listing("(/\" Masking of Reflections from a Twin Included.\"/\" Transformation Matrix between the "
                       "Orientation Matrices: \"/15X,\"[\",3F10.6,\"]\"/\" [Twin Ub]-1 = [\",3F10.6,\"][Ub]-1\"/15X,"
                       "\"[\",3F10.6,\"]\"/)",
                       M[0], M[1], M[2]);
}

std::string Flag_Legend() {
    const TARVO_CONFIG_TYPE& c = config;
    const std::string first =
        Fmt("(2X,\"Flags Are:\"/\" F1 - Strong Peak  F2 - Strong Peak Relegated to Weak Channel\"/\" F3 - Bad Egg  "
            "F4 - Fried Egg\"/\" F5  - Uneven Background\"/\" F6 - Calculated and Observed Peak Centres differ by "
            "more\")");
    const std::string second =
        Fmt("(1X,\"     than  \",F5.2,\" Deg.\"/\" F7 - Process and Measurement Wavelengths differ.\"/\" F8 - Process "
            "with Measurement UB-Matrix.\"/\" F9,F12  - Integration Points for Peak Requested Outside\"/\"           "
            "Nu Data Limits. (Rows\",I3,\" To\",I3,\")\"/\" [F10,F13 - Gamma (+,-) (Columns\",I3,\" To\",I3,\")\"/\" "
            "F11,F14 -  Omega (-,+) (Frames\",I3,\" To\",I3,\")]\"/\" F15 - Data Points in peak have been Masked "
            "Out\"/\" F16 - Rotation Angle Sticking\"/\" F17 - Calculated Centre Outside Data\"/)",
            c.centre_limit, c.i_first, c.i_last, c.j_first, c.j_last, Configured_First_Frame(), Configured_Last_Frame());
    return first + "\n" + second;
}

std::string Flag_Column_Header() {
    std::vector<int32_t> n;
    for (int32_t k = 2; k <= 17; ++k) n.push_back(k);
    return Fmt("(2X,A,16I4)", "Numor  F1", n);
}

Tarvo_Numor Numor_From_Record(const Tarvo_Numor_View& rec, int32_t numor, const Tarvo_Frame_List& time,
                              const Tarvo_Frame_List& monitor, const Tarvo_Frame_List& gamma,
                              const Tarvo_Frame_List& scan, const Tarvo_Stack<float>& counts) {
    Tarvo_Numor n;
    n.numor = numor;
    n.geometry = rec.calc_type;
    n.scan_code = rec.manip;
    n.hkl = rec.hkl_min;
    n.angles = rec.angles;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) n.ub[i][j] = rec.ub[i][j];
    n.step = rec.scans[1];
    n.wave = rec.wave;
    n.coupling = rec.coupling_factor;
    n.reg_temp = rec.conditions[1];
    n.sample_temp = rec.conditions[2];
    n.nframes = rec.nframes;
    const std::size_t k = std::min(std::size_t(std::max(0, rec.nframes)), time.size());
    auto take = [&](const Tarvo_Frame_List& v) { return std::vector<float>(v.begin(), v.begin() + std::ptrdiff_t(k)); };
    n.time = take(time);
    n.monitor = take(monitor);
    n.gamma = take(gamma);
    n.scan = take(scan);
    n.counts = &counts;
    return n;
}

bool Load_Tarvo_Numor(int32_t numor, Tarvo_Numor& out) {
    Load_Numor(numor);
    if (err_prog) return false;
    // TarvoLegacy has no pixel-order step: it integrates the counts as loaded.
    out = Numor_From_Record(current_numor, numor, frame_time, frame_monitor, frame_gamma, frame_omega,
                            Tarvo_Legacy_Build() ? frame_counts : oriented_counts);
    return true;
}

Tarvo_Numor_Hooks Program_Hooks() {
    Tarvo_Numor_Hooks h;
    h.flatten = [](float gamma, float nu, const Vec3f& centre, float coupling, float step) {
        Flatten_Two_Theta_Background(voxel_class, gamma, nu, centre[0], centre[1], centre[2], coupling, step);
    };
    h.print_frame = [](const std::array<int32_t, 3>& lower, const std::array<int32_t, 3>& upper) {
        Print_Frame(lower, upper, voxel_class);
    };
    h.print_omega_scan = [](const std::vector<float>& P, const std::vector<float>& sigma, const std::vector<float>& B,
                            const std::array<int32_t, 3>& upper, const std::array<int32_t, 3>& lower) {
        Print_Omega_Scan(P, sigma, B, upper, lower);
    };
    h.print_count_map = [](Tarvo_File* unit) {
        if (unit) Print_Count_Map(unit);
    };
    // TarvoLegacy writes no ellipse files.
    if (Tarvo_Legacy_Build()) return h;
    h.write_ellipses = [](int32_t numor, const Vec3f& hp, const Tarvo_Mat3& A, const Vec3f& centre,
                          const Vec3f& factors) {
        Write_Ellipses_2D(numor, hp[0], hp[1], hp[2], A, centre[0], centre[1], centre[2], factors[0], factors[1],
                          factors[2]);
    };
    return h;
}

namespace {

void To_All(const std::string& text, bool out, bool ans, bool flg) {
    if (out) std::cout << text << '\n';
    if (ans)
        if (Tarvo_File* f = Output_File(".ans")) f->Write_Line(text);
    if (flg)
        if (Tarvo_File* f = Output_File(".flg")) f->Write_Line(text);
}

const std::string Debug_File = "debug.inf";

// A record of the run written in its place: one that cannot be made stops
// the run, as the listing's does.
std::unique_ptr<Tarvo_File> Open_Replacing(const std::string& name) {
    std::string why;
    std::unique_ptr<Tarvo_File> f = Open_Tarvo_File(name, "Unknown", false, &why);
    if (!f) {
        std::cout << "  -> Cannot Open " << name << " as Mode: Unknown" << Result_Not_Written(why) << std::endl;
        throw Tarvo_Exit{1};
    }
    return f;
}

// The folder of the ellipse files, made at the start of the run: one that
// cannot be made stops it.
void Make_Ellipse_Folder() {
    const std::string folder = "Ellipsoids";
    errno = 0;
    if (Make_Directories(folder)) return;
    const int err = errno;
    const File_Node node = Node_Of(folder.c_str(), true);
    const std::string why =
        node.exists && node.kind != File_Node::Kind::Folder ? "it is not a folder" : Write_Failure_Reason(folder, err);
    std::cout << " => Cannot make the folder " << folder << Result_Not_Written(why) << std::endl;
    throw Tarvo_Exit{1};
}

}  // namespace

std::string Missing_Numors_Line(int32_t first, int32_t last, const std::string& folder) {
    const std::string numors =
        first == last ? "Numor " + Fmt_I(first, 0, 6) : "Numors " + Fmt_I(first, 0, 6) + " to " + Fmt_I(last, 0, 6);
    return " !!! " + numors + " not found in " + folder + " Skipped !!!";
}

int Tarvo_Run(const Numor_Loader& load, const Tarvo_Numor_Hooks& hooks, const Numor_Finder& find,
              Result_Set* results) {
    TARVO_CONFIG_TYPE& c = config;
    const bool legacy = Tarvo_Legacy_Build();
    if (!legacy) Make_Ellipse_Folder();
    const double t0 = Cpu_Time();
    Tarvo_Run_State st;
    st.hooks = hooks;
    // kept with the run's files, so that a run that stops says it too when
    // it was not written whole
    output_files[Debug_File] = Open_Replacing(Debug_File);
    st.debug = Output_File(Debug_File);
    if (c.twin_given) {
        Tarvo_Matrix3 t{}, ti{};
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) t[i][j] = c.ub_twin[i][j];
        std::string message;
        if (!Tarvo_Invert3(t, ti, message)) {
            if (!legacy) std::cout << " => " << message << '\n';
            std::cout << " => The UB matrix of the twin (TWI) is singular" << '\n';
            return 1;
        }
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) {
                double v = 0.0;
                for (std::size_t k = 0; k < 3; ++k) v += double(ti[i][k]) * c.ub[k][j];
                st.twin_M[i][j] = float(v);
            }
        st.have_twin = true;
        To_All(Twin_Block(st.twin_M), true, true, true);
    }
    const std::string legend = Flag_Legend(), header = Flag_Column_Header();
    To_All(legend, false, false, true);
    To_All(legend, true, false, false);
    To_All(header, false, false, true);
    To_All(header, true, false, false);
    const std::string lib_file = file_code + ".lib";
    // the library as it was read: at the commit, one that other runs
    // rewrote meanwhile takes this run's entries in
    const File_Node lib_read = Result_Read_Mark(lib_file);
    Read_Library(lib_file, st.library);
    st.f8 = !c.ub_given;
    st.f7 = c.wavelength >= 0.0f;
    // The ellipse parameters are a result of the run, put in place with the
    // others at its end.
    {
        const std::string name = file_code + ".ell";
        Close_Output_File(".ell", results);
        if (std::unique_ptr<Tarvo_File> f = Open_Tarvo_File(name, "Unknown", true))
            output_files[".ell"] = std::move(f);
        else
            std::cout << " -> Cannot Open " << name << " as Mode: Unknown" << '\n';
    }
    Tarvo_File* ell = Output_File(".ell");
    st.ell = ell;

    // The numors that can be found: a numor of the list that is not among
    // them is not loaded, and the numors missing one after the other are
    // said in one line.
    std::vector<int32_t> found;
    const bool known = find && find(found);
    auto missing = [&](int32_t n) { return known && !std::binary_search(found.begin(), found.end(), n); };
    const std::string folder(Trim_Right(c.data_dir));

    int32_t numors_read = 0, numors_used = 0;
    for (std::size_t at = 0; at < numor_list.size(); ++at) {
        const int32_t numor = numor_list[at];
        if (missing(numor)) {
            std::size_t last = at;
            while (last + 1 < numor_list.size() && int64_t(numor_list[last + 1]) == int64_t(numor_list[last]) + 1 &&
                   missing(numor_list[last + 1]))
                ++last;
            // where the first of them would have been loaded
            Nudged_Refinement(st.sums);
            std::cout << Missing_Numors_Line(numor, numor_list[last], folder) << '\n';
            at = last;
            continue;
        }
        Numor_Work w;
        w.flags.fill(0);
        if (st.f7) w.flags[std::size_t(Flag_At_Position(7) - 1)] = 1;
        if (st.f8) w.flags[std::size_t(Flag_At_Position(8) - 1)] = 1;
        c.k_first = Configured_First_Frame();
        c.k_last = Configured_Last_Frame();
        Nudged_Refinement(st.sums);
        Tarvo_Numor num;
        err_prog = false;
        err_prog_mess.clear();
        if (!load(numor, num)) {
            std::cout << err_prog_mess << '\n';
            err_prog = false;
            err_prog_mess.clear();
            continue;
        }
        // Without a WAV of the job each numor brings the wavelength of the
        // run: one that is not a number above 0 refines no matrix (0) or a
        // mirrored one, one outside the wavelengths a WAV may give (1e-30
        // puts every reflection at 0) none that means anything, and each is
        // skipped as a numor that cannot be read.
        const bool wave_above_0 = std::isfinite(num.wave) && num.wave > 0.0f;
        if (!(c.wavelength > 0.0f) &&
            (!wave_above_0 || num.wave < Tarvo_Min_Wavelength || num.wave > Tarvo_Max_Wavelength)) {
            const std::string why = "The Wavelength " + Fmt_Short(num.wave) +
                                    (wave_above_0 ? " is outside 0.01 to 100" : " is not above 0") +
                                    " and no WAV is given";
            if (legacy)
                std::cout << Fmt("(1X,A,1X,I6,1X,A)", "!!! " + why + ". Numor", numor, "Skipped !!!") << '\n';
            else
                std::cout << Fmt("(1X,I6,1X,A)", numor, "**** " + why + ", Skipped") << '\n';
            continue;
        }
        if (num.nframes < 2) {
            if (legacy)
                std::cout << Fmt("(1X,A,1X,I6,1X,A)", "!!! The Number of Frames is < 2. Numor", numor, "Skipped !!!")
                          << '\n';
            else
                std::cout << Fmt("(1X,I6,1X,A)", numor, "**** The Number of Frames is < 2, Skipped") << '\n';
            continue;
        }
        if (std::isfinite(num.step) && num.step < 0.0f) {
            // A scan of decreasing angle is a sound measurement that the
            // integration does not take: said as found, with its step.
            const std::string angle = num.scan_code == 4 ? "phi" : "omega";
            const std::string why = "the scan's " + angle + " decreases (step " + Fmt_Short(num.step) +
                                    "): " + Tarvo_Program_Name() + " takes scans of increasing " + angle + " only";
            if (legacy)
                std::cout << Fmt("(1X,A,1X,I6,1X,A)", "!!! " + why + ". Numor", numor, "Skipped !!!") << '\n';
            else
                std::cout << Fmt("(1X,I6,1X,A)", numor, "**** " + why + ", Skipped") << '\n';
            continue;
        }
        if (!(num.step > 0.0f)) {
            if (legacy)
                std::cout << Fmt("(1X,A,1X,I6,1X,A)", "!!! The scan has no Step. Numor", numor, "Skipped !!!") << '\n';
            else
                std::cout << Fmt("(1X,I6,1X,A)", numor, "**** The scan has no Step, Skipped") << '\n';
            continue;
        }
        // a numor of one frame, or whose scanned angle does not move, is no
        // more of use than one that cannot be read
        ++numors_read;
        if (Process_Numor(num, st, w)) ++numors_used;
    }

    int status = 0;
    // A run given numors none of which could be read, or used (each read one
    // skipped with its line), fails; the end of the run leaves its results
    // as the last good run left them.
    if (!numor_list.empty() && numors_read == 0) {
        Fatal_Error_Stop("No numor of the intervals could be read", nullptr, std::nullopt, false);
        status = 1;
    } else if (!numor_list.empty() && numors_used == 0) {
        Fatal_Error_Stop("No numor of the intervals could be used", nullptr, std::nullopt, false);
        status = 1;
    }
    // A file that was not written whole makes the run fail.
    if (ell && !ell->Finish()) {
        std::cout << Tarvo_Record_Not_Written(*ell) << '\n';
        status = 1;
    }
    st.ell = nullptr;
    End_Refinement(st.sums);
    // The library opened by the set-up, or one of its own for a run without
    // it; written in place only once the run is over and complete.
    Tarvo_File* lib_out = Output_File(".lib");
    if (!lib_out || lib_out->finished()) {
        Close_Output_File(".lib", results);
        if (std::unique_ptr<Tarvo_File> f = Open_Tarvo_File(lib_file, "Unknown", true))
            output_files[".lib"] = std::move(f);
        lib_out = Output_File(".lib");
    }
    if (Result_File* f = lib_out ? lib_out->result_file() : nullptr)
        f->Merge_At_Commit(lib_read, [learnt = std::move(st.learnt)](const std::string& present, std::ostream& out) {
            return Merge_Library(present, learnt, out);
        });
    // a result not written is said once, the first
    const bool said = Tarvo_Result_Failure_Said();
    if (!lib_out || !Write_Library(*lib_out, st.library)) {
        if (lib_out) lib_out->Finish();
        if (!said)
            std::cout << " => The library file " << lib_file << " could not be written"
                      << Result_Not_Written(lib_out ? lib_out->reason() : std::string()) << '\n';
        status = 1;
    }
    std::cout << Fmt("(A,F10.4,A)", " => Cpu-Time: ", Cpu_Time() - t0, " Seconds") << '\n';
    if (Tarvo_File* debug = Output_File(Debug_File); debug && !debug->Close()) {
        std::cout << Tarvo_Record_Not_Written(*debug) << '\n';
        status = 1;
    }
    output_files.erase(Debug_File);
    c.k_first = Configured_First_Frame();
    c.k_last = Configured_Last_Frame();
    return status;
}

}  // namespace vtlo
