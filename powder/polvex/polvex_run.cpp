// The road of one Polvex run.
#include "powder/polvex/polvex_run.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "powder/polvex/polvex_calibration.h"
#include "powder/polvex/polvex_integration.h"
#include "powder/polvex/polvex_job.h"
#include "powder/polvex/polvex_messages.h"
#include "reflections/vtlo_diffpatt.h"
#include "runtime/vtlo_convert.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"

namespace vtlo {

int32_t Corrected_Count(int32_t count, float factor) {
    const double v = double(count) * double(factor);
    int32_t out = 0;
    if (Checked_Int(v, out)) return out;
    if (std::isnan(v)) return -1;
    return v > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

namespace {

// Writes one pattern into the run's set. A pattern that cannot be written
// stops the run at once (the writer's message, the system's reason, and
// that none of the run's patterns was put in place): no later pattern is
// tried.
void Write_One(const std::string& name, DIFFPAT_E_TYPE& pat, float xmin, float xmax, Result_Set& results,
               double t_ini) {
    std::cout << "    Writing pattern " << Trim_Right(name) << '\n';
    Clear_Error();
    Write_Pattern(Trim_Right(name), pat, "xys", nullptr, xmin, xmax, &results);
    if (Lib_Error.ierr == 0) return;
    ERR_MESS = std::string(Trim_Right(Lib_Error.msg)) + Result_Not_Written("");
    Clear_Error();
    STOP_PROGRAM(t_ini);
}

// The points of a pattern that no counted cell reached, said on the console
// and in the pattern's info (its header's "! INFO:" line).
void Say_Unreached(DIFFPAT_E_TYPE& pat, const std::vector<bool>& reached) {
    const std::string text = Polvex_Unreached_Text(pat, reached);
    pat.info = Polvex_Unreached_Text(pat, reached, 512);
    if (!text.empty()) std::cout << "    " << text << '\n';
}

// The end of a run that made its patterns: all of them in place together,
// else none (exit status 1).
int Put_In_Place(Result_Set& results, double t_ini) {
    // a run whose console output was lost fails whole too
    if (Standard_Output_Failed()) return 1;
    if (results.Commit()) return 0;
    // a folder a run cut short blocked meanwhile is said as at the start
    ERR_MESS = !results.ok() ? results.problem() + Result_Not_Written("")
                             : "cannot write the file " + results.failed_target() +
                                   Result_Not_Written(results.failed_reason());
    STOP_PROGRAM(t_ini);
    return 1;
}

}  // namespace

int Polvex_Main() {
    // The patterns of the run, put in place together at its end; made first,
    // so that what a killed run left is finished before anything is read.
    Result_Set results;
    const double t_ini = Cpu_Time();
    WRITE_BANNER(std::cout);
    // a folder holding results of a run cut short that this run cannot
    // finish is not written
    if (!results.ok()) {
        ERR_MESS = results.problem();
        STOP_PROGRAM(t_ini);
    }
    std::cout << " => Reading vtl file polvex.vtl\n";
    // The job file must be there: without it the run would only say that no
    // scan was given.
    const std::string problem = Input_File_Problem("polvex.vtl", "not found in " + Working_Folder());
    if (!problem.empty()) {
        ERR_MESS = "polvex.vtl " + problem;
        STOP_PROGRAM(t_ini);
    }
    VTL_TYPE vtl;
    int32_t ierr = 0;
    READ_VTL(vtl, ierr);
    if (ierr > 0) STOP_PROGRAM(t_ini);
    if (vtl.nscans < 1) {
        ERR_MESS = "No scans were given in polvex.vtl";
        STOP_PROGRAM(t_ini);
    }
    if (!vtl.single && !vtl.sum) {
        std::cout << " => Neither single nor sum options were selected. Nothing to do. Bye.\n";
        return 0;
    }
    const bool wave_from_scans = Current_Instrm.wave < 0.01f;

    if (vtl.apply_calib) {
        const std::string file(Trim_Right(vtl.calibration_file));
        const std::string& gen = vtl.calibration_gen;
        if (gen == "ombrix") {
            std::cout << "     => Calibration generator: ombrix\n        Reading calibration file: " << file << '\n';
            READ_CALIBRATION_OMBRIX(file, ierr);
        } else if (gen == "mantid") {
            std::cout << "     => Calibration generator: mantid\n        Reading calibration file: " << file << '\n'
                      << "        Data path: " << Trim_Both(vtl.calibration_path) << '\n';
            READ_CALIBRATION_MANTID(file, Trim_Both(vtl.calibration_path), ierr);
        } else if (gen == "kestrel") {
            std::cout << "     => Calibration generator: kestrel\n        Reading calibration file: " << file << '\n';
            READ_CALIBRATION_KESTREL(file, ierr);
        }
        if (ierr > 0) {
            std::cout << "        Warning! Error reading calibration: -> " << Trim_Right(ERR_MESS) << '\n'
                      << "        Calibration will not be applied\n";
            vtl.apply_calib = false;
        }
    }
    if (vtl.is_tth_axis) {
        std::cout << "     => Building common two theta axis from user input\n";
        GET_TTH_AXIS(vtl.tth_max, vtl.tth_min, vtl.delta_tth);
    }

    const std::size_t nscans = std::size_t(vtl.nscans);
    std::vector<DIFFPAT_E_TYPE> single_pat(nscans);
    std::vector<std::string> filcods(nscans);
    std::vector<bool> is_read(nscans, false);
    std::vector<std::vector<bool>> reached(nscans);  // each pattern's points some cell reached
    std::size_t nread = 0;  // scans read, integrated or not
    NEXUS_TYPE scan;

    for (std::size_t k = 0; k < nscans; ++k) {
        const std::string name(Trim_Both(vtl.scans[k]));
        std::cout << " => Processing nexus file " << name << '\n';
        READ_NEXUS(name, scan);
        if (err_nexus) {
            std::cout << "    " << Trim_Right(ERR_NEXUS_MESS) << '\n';
            err_nexus = false;
            ERR_NEXUS_MESS = " ";
            continue;
        }
        ++nread;
        // What the scan holds, against what its pattern takes of it: rows
        // of the instrument's, no count below 0, the detector's angles (its
        // gamma, unless the job gives one, and its nu), a monitor above 0
        // in frame 1 and, where the pattern takes the scan's own wavelength,
        // one it can use (HDF5/nexus_mod.h).
        Nexus_Scan_Use use;
        use.rows = vtl.is_gamma ? Nexus_Rows({7}) : Nexus_Rows({IS_CALBRIN && !scan.is_virtual ? 8 : 4, 7});
        use.frames = 1;
        use.norm = Nexus_Norm::Monitor;
        use.wavelength = wave_from_scans;
        if (!wave_from_scans) {
            // the instrument's, written into the pattern: a scan's own far
            // from it is said
            use.wavelength_taken = Current_Instrm.wave;
            use.wavelength_taken_from = Instrument_Wave_Source();
        }
        use.written = Nexus_Written_Temperature | Nexus_Written_Setpoint;  // the pattern's header
        use.nz = Current_Instrm.nz;
        const Nexus_Scan_Verdict verdict = Nexus_Scan_Check(scan, use);
        if (!verdict.ok()) {
            std::cout << "    " << verdict.refusal << ": scan skipped\n";
            continue;
        }
        for (const std::string& note : verdict.notes) std::cout << "    " << note << '\n';
        if (vtl.apply_calib) {
            if (EFFICIENCY_INV.rows() == scan.nz && EFFICIENCY_INV.cols() == scan.nx && scan.counts.allocated() &&
                scan.counts.extent(3) >= 1) {
                std::cout << "    Applying calibration correction\n";
                for (int32_t l = 1; l <= scan.nx; ++l)
                    for (int32_t m = 1; m <= scan.nz; ++m)
                        scan.counts(m, l, 1) = Corrected_Count(scan.counts(m, l, 1), EFFICIENCY_INV(m, l));
            } else {
                std::cout << "    Calibration field: nexus and efficiency dimensions are inconsistent\n";
            }
        }
        if (wave_from_scans) Current_Instrm.wave = scan.wave;
        if (!GET_POWDER_PATTERN(vtl, scan, single_pat[k])) continue;
        // a pattern that would hold a value no result may hold (counts
        // normalised beyond a 4-byte real; its temperatures the scan check
        // has held finite) refuses its scan, which then takes no part in the
        // sums
        if (const std::string bad = Pattern_Not_Finite(single_pat[k]); !bad.empty()) {
            std::cout << "    Scan " << name << ": its pattern would hold " << bad << " (its counts normalised to the monitor "
                      << Fmt_Short(vtl.monitor) << " by the monitor " << Fmt_Short(scan.monitor(1))
                      << " of frame 1), which is not a finite number: scan skipped\n";
            continue;
        }
        // the points no counted cell reaches, said once a pattern, here and
        // in its header
        reached[k].assign(single_pat[k].x.size(), false);
        for (std::size_t i = 0; i < reached[k].size() && i < Last_Point_Weights().size(); ++i)
            reached[k][i] = Last_Point_Weights()[i] > 0.0f;
        Say_Unreached(single_pat[k], reached[k]);
        filcods[k] = scan.filcod.substr(0, 180);
        is_read[k] = true;
        if (vtl.single) {
            const DIFFPAT_E_TYPE& p = single_pat[k];
            const float xmin = vtl.is_tth_min ? vtl.tth_min : p.xmin;
            const float xmax = vtl.is_tth_max ? vtl.tth_max : p.xmax;
            std::string file;
            GET_PATTERN_FILENAME(vtl.temperature_in_label, scan.temperature, vtl.label, scan.filcod, file);
            Write_One(file, single_pat[k], xmin, xmax, results, t_ini);
        }
    }

    // Scans were given: a run that made no pattern of any of them failed.
    if (std::find(is_read.begin(), is_read.end(), true) == is_read.end()) {
        ERR_MESS = nread == 0 ? "no scan could be read" : "no scan could be integrated";
        STOP_PROGRAM(t_ini);
    }

    if (vtl.sum) {
        std::cout << " => Computing pattern sums\n";
        if (N_TTH < 2) {
            std::cout << " => No scan was read: no sums\n";
            return Put_In_Place(results, t_ini);
        }
        DIFFPAT_E_TYPE sum_pat;
        Allocate_Pattern(sum_pat, N_TTH);
        sum_pat.radiation = "neutron";
        sum_pat.scat_var = "2theta";
        sum_pat.xmin = TTH_AXIS.front();
        sum_pat.xmax = TTH_AXIS.back();
        sum_pat.step = TTH_AXIS[1] - TTH_AXIS[0];
        sum_pat.norm_monitor = vtl.monitor;
        const float xmin = vtl.is_tth_min ? vtl.tth_min : sum_pat.xmin;
        const float xmax = vtl.is_tth_max ? vtl.tth_max : sum_pat.xmax;
        const std::size_t group = std::size_t(vtl.nsum);
        for (std::size_t ini = 0; ini < nscans; ini += group) {
            const std::size_t end = std::min(ini + group, nscans) - 1;
            sum_pat.x = TTH_AXIS;
            std::fill(sum_pat.y.begin(), sum_pat.y.end(), 0.0f);
            std::fill(sum_pat.sigma.begin(), sum_pat.sigma.end(), 0.0f);
            int32_t n = 0;
            float tsample = 0, tset = 0;
            std::vector<bool> sum_reached;  // the points some cell of a scan summed reached
            // The group's pattern is named after the first and the last of
            // its scans that were summed: a scan that could not be read gives
            // no file code.
            std::size_t first = ini, last = end;
            for (std::size_t p = ini; p <= end; ++p) {
                if (!is_read[p]) continue;
                // an aligned run puts every pattern on the one axis
                if (single_pat[p].y.size() != sum_pat.y.size()) continue;
                if (n == 0) {
                    first = p;
                    sum_reached.assign(sum_pat.y.size(), false);
                }
                last = p;
                ++n;
                for (std::size_t i = 0; i < sum_reached.size() && i < reached[p].size(); ++i)
                    sum_reached[i] = sum_reached[i] || reached[p][i];
                tsample += single_pat[p].sample_temp;
                tset += single_pat[p].setpoint_temp;
                for (std::size_t i = 0; i < sum_pat.y.size(); ++i) {
                    sum_pat.y[i] += single_pat[p].y[i];
                    sum_pat.sigma[i] += single_pat[p].sigma[i];
                }
            }
            if (n == 0) {
                std::cout << "    No scan of scans " << ini + 1 << " to " << end + 1
                          << " was read: no pattern written\n";
                continue;
            }
            const std::string title = "Integration of scans [" + std::string(Trim_Right(filcods[first])) + "," +
                                      std::string(Trim_Right(filcods[last])) + "]";
            sum_pat.title = title.substr(0, 180);
            sum_pat.sample_temp = tsample / float(n);
            sum_pat.setpoint_temp = tset / float(n);
            sum_pat.conversion[0] = single_pat[first].conversion[0];
            const float fn = float(n);
            for (std::size_t i = 0; i < sum_pat.y.size(); ++i) {
                sum_pat.y[i] /= fn;
                sum_pat.sigma[i] /= fn * fn;
            }
            Say_Unreached(sum_pat, sum_reached);
            std::string file;
            GET_PATTERN_FILENAME(vtl.temperature_in_label, sum_pat.sample_temp, vtl.label, filcods[first], file,
                                 filcods[last]);
            Write_One(file, sum_pat, xmin, xmax, results, t_ini);
        }
    }
    return Put_In_Place(results, t_ini);
}

}  // namespace vtlo
