// The run of Ombrix: banner, log header, job echo, the run's files and
// folders, the fatal stop and the driver of the passes over the scans.
#include "programs/ombrix/ombrix_run.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/ombrix/ombrix_first_pass.h"
#include "programs/ombrix/ombrix_integration.h"
#include "programs/ombrix/ombrix_job.h"
#include "programs/ombrix/ombrix_kept.h"
#include "programs/ombrix/ombrix_library.h"
#include "programs/ombrix/ombrix_markers.h"
#include "programs/ombrix/ombrix_phases.h"
#include "programs/ombrix/ombrix_predict.h"
#include "programs/ombrix/ombrix_scan.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_readback.h"

namespace vtlo {

const char* const Ombrix_Version = " (Vantelo08) 1.0";

void write_banner(std::ostream& out) {
    const std::string rule = Fmt("(1x,60a)", std::string(60, '-'));
    out << rule << '\n'
        << Fmt("(1x,a)", " 3D Integration program of Bragg reflections in 2D detectors") << '\n'
        << rule << '\n'
        << Fmt("(1x,a)", std::string(" Program: Ombrix") + Ombrix_Version) << '\n'
        << rule << '\n';
}

void write_header() {
    std::ostream& log = Ombrix_Files.log;
    write_banner(log);
    Date_Time_Value t = Ombrix_Report_Clock();
    char date[16], time[32];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", t.day, t.month, t.year);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.millisecond);
    std::string tm(time);
    tm.resize(10);
    log << Fmt("(/,1x,3(a,1x))", "Date and time:", std::string(date), tm) << '\n';
}

void write_vtl_content(std::ostream& out, const OMBRIX_VTL_TYPE& vtl, const OMBRIX_PHASES& phases) {
    out << Fmt("(/,1x,a)", "VTL content:") << '\n';
    out << Fmt("(4x,a,1x,a)", "Instrument file:", vtl.instrument_file) << '\n';
    out << Fmt("(4x,a)", "Phases information:") << '\n';
    write_phase_info(out, phases, vtl.nphases);
    out << Fmt("(4x,a)", "Integration parameters:") << '\n';
    out << Fmt("(6x,a,1x,a)", "Method:", Fixed_Text(vtl.method, 20)) << '\n';
    // A value of a one-value line too wide for its field is written in the
    // most precise form that fits it (a monitor of 100000.0 does not fit
    // F8.2); one whose field's decimals lose more than 0.5 % of it, as the
    // echo of a value given does (a monitor of 1e-9 is no 0.00).
    const auto L = [](float v, int w, int d) {
        return Fmt_F(v, w, d).find('*') != std::string::npos ? Fmt_F_Lossless(v, w, d) : Fmt_Echo(v, w, d);
    };
    out << Fmt("(6x,a,1x,a)", "Dmask:", L(vtl.dmask, 5, 2)) << '\n';
    out << Fmt("(6x,a,1x,a)", "Fex_b:", L(vtl.fex_b, 5, 2)) << '\n';
    out << Fmt("(6x,a,1x,a)", "Fex_p:", L(vtl.fex_p, 5, 2)) << '\n';
    out << Fmt("(6x,a,1x,a)", "Monitor:", L(vtl.monitor, 8, 2)) << '\n';
    out << Fmt("(6x,a,1x,a)", "Overlap:", L(std::sqrt(vtl.overlap), 6, 2)) << '\n';
    out << Fmt("(6x,17x,4x,2(7x,a3))", "Min", "Max") << '\n';
    out << Fmt_Listing("(6x,a17,4x,3f10.2)", "Sin(th) / lambda:", vtl.srang[0], vtl.srang[1]) << '\n';
    out << Fmt("(6x,14x,7x,4(6x,a4))", "Zmin", "Zmax", "Xmin", "Xmax") << '\n';
    out << Fmt_Listing("(6x,a14,7x,4i10)", "Detector area:", vtl.Zmin, vtl.Zmax, vtl.Xmin, vtl.Xmax) << '\n';
    out << Fmt("(6x,18x,3x,4x,a6,6x,a4,4x,a6)", "Nsigma", "Size", "Signoi") << '\n';
    out << Fmt_Listing("(6x,a18,3x,f10.2,i10,f10.2)", "Strong parameters:", vtl.Nsigma, vtl.Size, vtl.Signoi) << '\n';
    if (vtl.test_box_set) {
        out << Fmt("(6x,21x,3(3x,a7))", "Delta_Z", "Delta_X", "Delta_F") << '\n';
        out << Fmt_Listing("(6x,a9,12x,3i10)", "Test box:", vtl.test_box) << '\n';
    }
}

bool open_files(const std::string& filecod, bool integrate, bool append) {
    const std::string name(Trim_Right(filecod));
    // The log is written in its place; the three result files through
    // temporary files (with append, copies of the old files, at their end).
    auto open = [](std::ofstream& f, std::string& keep, const std::string& path, std::optional<Result_File>* result,
                   bool app) {
        keep = path;
        f.close();
        f.clear();
        const auto mode = app ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc;
        bool opened = false;
        errno = 0;
        if (result) {
            result->emplace(path, app ? Result_Mode::Append : Result_Mode::Replace);
            opened = (*result)->Target_Replaceable() && (*result)->Open_With([&](const std::string& temp) {
                f.open(temp, mode);
                return f.is_open();
            });
        } else {
            // writable for the users the folder lets write
            opened = Open_Shared_Stream(f, path, mode);
        }
        if (!opened || !f)
            return Ombrix_Write_Failed("open_files: cannot open the file " + path,
                                       result ? Ombrix_Written_Path(*result, path) : path, errno,
                                       result ? (*result)->reason() : std::string());
        return true;
    };
    if (!open(Ombrix_Files.log, Ombrix_Files.log_name, name + ".log", nullptr, false)) return false;
    if (!open(Ombrix_Files.mrk, Ombrix_Files.mrk_name, name + ".mrk", &Ombrix_Files.mrk_file, false)) return false;
    if (integrate) {
        if (!open(Ombrix_Files.hkl, Ombrix_Files.hkl_name, name + ".hkl", &Ombrix_Files.hkl_file, append))
            return false;
        if (!open(Ombrix_Files.qev, Ombrix_Files.qev_name, name + ".qev", &Ombrix_Files.qev_file, append))
            return false;
    }
    return true;
}

void close_files(bool integrate) {
    if (Ombrix_Files.log.is_open()) Ombrix_Files.log.close();
    if (Ombrix_Files.mrk.is_open()) Ombrix_Files.mrk.close();
    if (integrate) {
        if (Ombrix_Files.hkl.is_open()) Ombrix_Files.hkl.close();
        if (Ombrix_Files.qev.is_open()) Ombrix_Files.qev.close();
    }
}

bool make_folders(const std::string& method) {
    std::vector<std::string> folders{"Boxes", "Info", "Markers"};
    if (method.compare(0, 3, "pro") != 0) folders.push_back("Masks");
    for (const std::string& f : folders) {
        errno = 0;
        if (!Make_Directories(f)) return Ombrix_Write_Failed("make_folders: cannot create the folder " + f, f, errno);
    }
    return true;
}

int stop_ombrix(float start_cpu) {
    // A run that stops puts none of its results in place (its set, made by
    // Ombrix_Main, puts none in place when the run returns).
    for (std::ofstream* f : {&Ombrix_Files.mrk, &Ombrix_Files.hkl, &Ombrix_Files.qev})
        if (f->is_open()) f->close();
    for (std::optional<Result_File>* f : {&Ombrix_Files.mrk_file, &Ombrix_Files.hkl_file, &Ombrix_Files.qev_file})
        f->reset();
    float now = static_cast<float>(Cpu_Time());
    std::cout << Fmt("(a,a)", " => Ombrix stopped!: ", Trim_Right(Ombrix_Program_Error.msg)) << '\n';
    std::cout << Fmt("(a,f10.4,a)", " => Total CPU-time: ", now - start_cpu, " seconds") << std::endl;
    return 1;
}

int Ombrix_No_Scan_Used(float start_cpu, const std::string& why) {
    Ombrix_Program_Error.set(why);
    return stop_ombrix(start_cpu);
}

namespace {

// A written file that went bad (disk full, say) stops the run like one that
// cannot be opened.
bool files_written_ok() {
    struct Item {
        std::ofstream* f;
        const std::string* name;
        const std::optional<Result_File>* file;
    };
    static const std::optional<Result_File> none;
    for (Item it : {Item{&Ombrix_Files.log, &Ombrix_Files.log_name, &none},
                    Item{&Ombrix_Files.hkl, &Ombrix_Files.hkl_name, &Ombrix_Files.hkl_file},
                    Item{&Ombrix_Files.qev, &Ombrix_Files.qev_name, &Ombrix_Files.qev_file}}) {
        errno = 0;
        if (it.f->is_open()) it.f->flush();
        if (it.f->is_open() && !*it.f)
            return Ombrix_Write_Failed("cannot write the file " + *it.name, Ombrix_Written_Path(*it.file, *it.name),
                                       errno);
    }
    return true;
}

// Where the instrument file's WAVE is below 0.01, each scan brings the
// wavelength it is predicted and integrated with (one that gives nothing
// sound is refused by the scan check, Ombrix_Scan_Use).
void take_scan_wavelength(float start_wave, const NEXUS_TYPE& scan) {
    if (start_wave < 0.01f) Current_Instrm.wave = scan.wave;
}

// What the integration pass says of a scan, once: its refusal, where its
// results would hold a value that is not finite (false: the scan gave
// none), or how many of its reflections the counting time normalised.
bool say_integration(const NEXUS_TYPE& scan, const OMBRIX_PASS_NOTES& notes, const OMBRIX_PASS_COUNTERS& c) {
    if (!notes.refusal.empty()) {
        std::cout << "    Scan " << Trim_Right(scan.filename) << ": " << notes.refusal << ": skipped" << std::endl;
        return false;
    }
    if (notes.by_time > 0)
        std::cout << "    " << notes.by_time << " of " << c[1] + c[2]
                  << " reflections integrated normalised by the counting time: "
                  << (scan.is_monitor
                          ? "the mean monitor of their frames is at or below " + Fmt_Short(Ombrix_Monitor_Floor)
                          : "the scan holds no monitor")
                  << std::endl;
    return true;
}

}  // namespace

std::string empty_run_line(const std::vector<std::string>& scans, float wave) {
    std::string names;
    for (std::size_t k = 0; k < scans.size(); ++k) names += (k ? ", " : "") + scans[k];
    return std::string("no reflection of the crystal's cell falls on the detector in ") +
           (scans.size() == 1 ? "scan " : "scans ") + names + ": check the wavelength (" + Fmt_Short(wave) +
           " \u00c5 read), the UB and the srang range";
}

int Ombrix_Main(const std::vector<std::string>& args) {
    Clear_Error();
    const float start_cpu = static_cast<float>(Cpu_Time());
    write_banner(std::cout);
    Ombrix_Program_Error.clear();
    Ombrix_Scan_Error.clear();

    OMBRIX_VTL_TYPE vtl;
    OMBRIX_PHASES phases;

    // The run's results, put in place together at its end; made before the
    // job is read, so that what a killed run left here is finished first.
    Result_Set results;
    if (!results.ok()) {
        Ombrix_Program_Error.set(results.problem());
        return stop_ombrix(start_cpu);
    }
    std::cout << " => Reading vtl file" << std::endl;
    read_vtl(args, vtl, phases);
    // A job without scans has nothing to integrate: it would replace the
    // last results by empty ones.
    if (!Ombrix_Program_Error.flag && vtl.scan_files.empty())
        Ombrix_Program_Error.set("read_vtl: no scans given in " + Ombrix_Job_File.file_name + job_glued_note("scans"));
    if (Ombrix_Program_Error.flag) return stop_ombrix(start_cpu);

    const float start_wave = Current_Instrm.wave;
    const std::string name(Trim_Right(vtl.filecod));
    const Nexus_Scan_Use scan_use = Ombrix_Scan_Use(vtl.integrate, start_wave < 0.01f, vtl.instrument_file);

    // Peak library (ombrix_library.h): with use_library, read_library of
    // library_file when library_named (on a read error "    Error reading
    // library from <file>", then create), else " => Creating empty library
    // <name>.lib" and create_library.
    TYPE_LIBRARY library;
    if (vtl.use_library) {
        if (vtl.library_named) {
            std::cout << " => Reading library " << Trim_Right(vtl.library_file) << std::endl;
            read_library(Trim_Right(vtl.library_file), library);
            if (library.read_error) {
                std::cout << "    Error reading library from " << Trim_Right(vtl.library_file) << std::endl;
                std::cout << " => Creating empty library " << name << ".lib" << std::endl;
                const auto read = library.read;
                create_library(vtl.filecod, library);
                // made anew: where that is the file it was to be read from
                // (missing or damaged), another run may put its own there
                // meanwhile, and the commit takes this run's peaks into it
                if (read && read->file == library.lib_file) library.read = read;
            }
        } else {
            std::cout << " => Creating empty library " << name << ".lib" << std::endl;
            create_library(vtl.filecod, library);
        }
    }

    if (!open_files(vtl.filecod, vtl.integrate, vtl.append)) return stop_ombrix(start_cpu);
    write_header();
    write_vtl_content(Ombrix_Files.log, vtl, phases);
    if (!files_written_ok()) return stop_ombrix(start_cpu);

    std::array<int32_t, 5> counters{};  // total, strong, weak, edge, failed
    if (!make_folders(vtl.method)) return stop_ombrix(start_cpu);

    if (!vtl.user_hkl) {
        std::cout << " => Generating list of accesible reflections" << std::endl;
        Ombrix_Files.log << Fmt("(/,1x,a)", "Generating list of accesible reflections") << '\n';
        generate_reflection_lists(vtl, phases);
    }

    const int nscans = static_cast<int>(vtl.scan_files.size());
    std::vector<OMBRIX_REFLIST> saved(static_cast<std::size_t>(nscans));
    // What the integration needs of each scan, kept from its first pass so
    // that its counts are read once; the kept boxes of all scans together take
    // at most three quarters of one scan's counts.
    std::vector<OMBRIX_KEPT_SCAN> kept(static_cast<std::size_t>(nscans));
    int64_t budget = -1;
    OMBRIX_REFLIST list;
    NEXUS_TYPE& scan = Ombrix_Scan;
    const int npasses = vtl.integrate ? 2 : 1;
    int scans_read = 0;  // scans of the first pass whose files were read
    int scans_used = 0;  // ... that were taken and whose reflections were computed
    int scans_integrated = 0, scans_refused = 0;  // of the integration pass
    OMBRIX_LIMIT_COUNTS left_out;                  // of the scan being predicted
    int64_t found = 0;  // reflections predicted in the first pass, or left out by a motor's limits
    std::vector<std::string> empty_scans;          // the predicted scans that found none
    float empty_wave = 0.0f;                       // the wavelength of the first of them

    for (int pass = 1; pass <= npasses; ++pass) {
        std::cout << (pass == 1 ? " => First loop over scans: strong reflections and library"
                                : " => Second loop over scans: integration")
                  << std::endl;
        for (int i = 0; i < nscans; ++i) {
            const std::string& file = vtl.scan_files[static_cast<std::size_t>(i)];
            OMBRIX_KEPT_SCAN& keep = kept[static_cast<std::size_t>(i)];
            if (pass == 2 && keep.valid) {
                // The scan as its first pass left it; its counts are read
                // again only when the kept boxes do not cover every
                // reflection's background box (the library grew beyond them).
                announce_scan(file);
                const bool reread = !kept_boxes_suffice(vtl, library, keep, saved[static_cast<std::size_t>(i)]);
                Nexus_Array<int32_t> spare = std::move(scan.counts);
                spare.clear();
                scan = std::move(keep.record);
                scan.counts = std::move(spare);
                if (reread) {
                    load_scan(file, scan, false, scan_use, false);
                    if (!Ombrix_Scan_Error.flag) apply_angle_offsets(scan);
                }
                take_scan_wavelength(start_wave, scan);
                if (Ombrix_Scan_Error.flag) {
                    std::cout << "    " << Trim_Right(Ombrix_Scan_Error.msg) << std::endl;
                    Ombrix_Scan_Error.clear();
                    continue;
                }
                std::cout << "    Integrating scan" << std::endl;
                OMBRIX_PASS_NOTES notes;
                const OMBRIX_PASS_COUNTERS c = integrate_scan(vtl, scan, phases, library, saved[static_cast<std::size_t>(i)],
                                                              reread ? nullptr : &keep.boxes, &notes, &results);
                std::vector<OMBRIX_KEPT_BOX>().swap(keep.boxes);
                keep = OMBRIX_KEPT_SCAN{};
                for (std::size_t k = 0; k < counters.size(); ++k) counters[k] += c[k];
                if (Ombrix_Program_Error.flag) return stop_ombrix(start_cpu);
                ++(say_integration(scan, notes, c) ? scans_integrated : scans_refused);
                continue;
            }
            const bool read = load_scan(file, scan, true, scan_use, pass == 1);
            if (pass == 1 && read) ++scans_read;
            take_scan_wavelength(start_wave, scan);
            if (Ombrix_Scan_Error.flag) {
                std::cout << "    " << Trim_Right(Ombrix_Scan_Error.msg) << std::endl;
                Ombrix_Scan_Error.clear();
                continue;
            }
            apply_angle_offsets(scan);

            if (pass == 1) {
                if (vtl.user_hkl) {
                    std::cout << "    Loading hkls from user.hkl" << std::endl;
                    read_user_hkl(Trim_Right(file), list);
                } else {
                    std::cout << "    Computing reflections in scan" << std::endl;
                    compute_scan_reflections(scan, phases, vtl.nphases, vtl.stl_limit, list, vtl.srang[0],
                                             &left_out);
                    if (!Ombrix_Scan_Error.flag && !write_markers(list, scan.filcod, &results))
                        return stop_ombrix(start_cpu);
                }
                if (Ombrix_Scan_Error.flag) {
                    std::cout << "    " << Trim_Right(Ombrix_Scan_Error.msg) << std::endl;
                    Ombrix_Scan_Error.clear();
                    continue;
                }
                std::cout << Fmt("(4x,i6,a)", static_cast<int32_t>(list.size()), " reflections found") << std::endl;
                if (!vtl.user_hkl) {
                    for (const OMBRIX_LIMIT_COUNT& c : left_out) {
                        found += c.count;
                        const std::string line =
                            limit_count_line(c, Trim_Right(scan.filcod), Trim_Right(vtl.instrument_file));
                        std::cout << "    " << line << std::endl;
                        Ombrix_Files.log << Fmt("(4x,a)", line) << '\n';
                    }
                    if (list.empty()) {
                        if (empty_scans.empty()) empty_wave = Current_Instrm.wave;
                        empty_scans.emplace_back(Trim_Right(scan.filcod));
                    }
                    found += static_cast<int64_t>(list.size());
                }
                ++scans_used;

                if (vtl.integrate) {
                    std::cout << "    First pass" << std::endl;
                    first_pass(vtl, scan, phases, library, list, &results);
                    if (Ombrix_Program_Error.flag) return stop_ombrix(start_cpu);
                    // strong peaks found far from where the run put them
                    if (const std::string far = strong_offset_line(list, scan.filcod); !far.empty()) {
                        std::cout << "    " << far << std::endl;
                        Ombrix_Files.log << Fmt("(4x,a)", far) << '\n';
                    }
                    if (!list.empty()) {
                        saved[static_cast<std::size_t>(i)] = list;
                        if (budget < 0) budget = static_cast<int64_t>(scan.counts.size()) * 3;
                        keep_scan(vtl, library, scan, list, budget, keep);
                    }
                }
            } else if (!saved[static_cast<std::size_t>(i)].empty()) {
                std::cout << "    Integrating scan" << std::endl;
                OMBRIX_PASS_NOTES notes;
                const OMBRIX_PASS_COUNTERS c =
                    integrate_scan(vtl, scan, phases, library, saved[static_cast<std::size_t>(i)], nullptr, &notes,
                                   &results);
                for (std::size_t k = 0; k < counters.size(); ++k) counters[k] += c[k];
                if (Ombrix_Program_Error.flag) return stop_ombrix(start_cpu);
                ++(say_integration(scan, notes, c) ? scans_integrated : scans_refused);
            }
        }
        // Predicted scans that all came out empty, none for a motor's limits:
        // what a wavelength in the wrong unit, the UB of another crystal or
        // an srang range beyond the detector gives, said once.
        if (pass == 1 && found == 0 && !empty_scans.empty()) {
            const std::string line = empty_run_line(empty_scans, empty_wave);
            std::cout << "    " << line << std::endl;
            Ombrix_Files.log << Fmt("(/,1x,a)", line) << '\n';
        }
        // A run given scans of which none could be read, or none used (each
        // refused or skipped), has nothing to integrate or to learn: it
        // fails, before the library is written, and says which.
        if (pass == 1 && nscans > 0 && scans_used == 0)
            return Ombrix_No_Scan_Used(start_cpu, scans_read == 0
                                                      ? "no scan could be read"
                                                      : "no scan could be used: each scan read was refused or skipped");
        // every scan integrated refused its results: nothing is put in place
        if (pass == 2 && scans_refused > 0 && scans_integrated == 0)
            return Ombrix_No_Scan_Used(start_cpu, "no scan could be used: each scan read was refused or skipped");
        if (pass == 1 && vtl.use_library) {
            if (vtl.method.compare(0, 3, "box") == 0) average_library(library);
            write_library(library, &results);
            if (Ombrix_Program_Error.flag) return stop_ombrix(start_cpu);
        }
    }

    if (vtl.integrate) {
        std::cout << " => Integration summary:" << '\n';
        const char* labels[6] = {"Number of total reflections       :", "Number of integrated reflections  :",
                                 "Number of strong reflections      :", "Number of weak reflections        :",
                                 "Number of edge reflections        :", "Number of integrations aborted    :"};
        const int32_t values[6] = {counters[0], counters[1] + counters[2], counters[1], counters[2], counters[3],
                                   counters[4]};
        for (int k = 0; k < 6; ++k) std::cout << Fmt("(6x,a,i6)", labels[k], values[k]) << '\n';
        std::cout.flush();
    }
    if (!files_written_ok()) return stop_ombrix(start_cpu);
    if (!Ombrix_Commit_Results(results)) return stop_ombrix(start_cpu);
    if (vtl.integrate) close_files(true);
    return 0;
}

}  // namespace vtlo
