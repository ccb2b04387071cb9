// The run of Tunor.
#include "programs/tunor/tunor_main.h"

#include <cerrno>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/tunor/tunor_cost.h"
#include "programs/tunor/tunor_crystal.h"
#include "programs/tunor/tunor_fit.h"
#include "programs/tunor/tunor_job.h"
#include "programs/tunor/tunor_listings.h"
#include "programs/tunor/tunor_records.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_readback.h"
#include "runtime/vtlo_result_file.h"

namespace vtlo {

namespace {
double Start_Cpu = 0.0;
// The log file's name once it is open ("" before).
std::string Log_Name;

// The line of a log that cannot be made or written ("created" or
// "written"), with the system's reason where it is told (`error`: errno
// saved at the failure).
std::string Log_Failure(const std::string& name, const char* what, int error) {
    const std::string reason = Write_Failure_Reason(name, error);
    return "Error! The log file " + name + " cannot be " + what + (reason.empty() ? "" : ": " + reason);
}

// False, with the run's error set, when a write to the log failed (a full
// disk, say): what was written is flushed first, so the failure shows.
bool Log_Written() {
    if (!Tunor_Log.is_open()) return true;
    errno = 0;
    Tunor_Log.flush();
    if (Tunor_Log.good()) return true;
    if (Tunor_Error.ierr == 0) Tunor_Error.set(Log_Failure(Log_Name, "written", errno));
    return false;
}
}

// Why the fit cannot start from the state vector's start values, or "": no
// reflection has setting angles there (a wavelength that reaches none), or
// the cost there, the sum of 16 (dx^2 + dz^2 + domega^2) over the
// reflections, is no finite number of single precision (an offset of 1e30):
// what the fit would list from there is the start values, not a result.
std::string Start_Problem() {
    if (Tunor_Nref < 1) return std::string();
    if (Tunor_Unreachable >= Tunor_Nref)
        return "no reflection has setting angles at the start values (" + std::to_string(Tunor_Unreachable) +
               " of " + std::to_string(Tunor_Nref) + " unreachable)";
    double cost = 0.0;
    for (int32_t i = 0; i < Tunor_Nref && static_cast<std::size_t>(i) < Tunor_Spot_Calc.size(); ++i) {
        const Tunor_Reflection& r = Tunor_Reflections[static_cast<std::size_t>(i)];
        const std::array<float, 3>& c = Tunor_Spot_Calc[static_cast<std::size_t>(i)];
        const double d[3] = {double(r.x) - c[0], double(r.z) - c[1], double(r.ang[1]) - c[2]};
        for (double v : d) cost += 16.0 * v * v;
    }
    if (!(cost <= double(std::numeric_limits<float>::max())))
        return "the cost at the start values is not a finite number (the initial state vector above)";
    return std::string();
}

std::string Fit_Not_Run_Reason(const std::string& info_text) {
    if (Tunor_Cond.nfree >= 1) return std::string(Trim_Right(info_text));
    const std::string undetermined = Undetermined_Names();
    if (!undetermined.empty()) return "none of the varied parameters is determined by the data: " + undetermined;
    return "no parameter is refined (no VARY line frees one)";
}

std::string Tunor_Job_Name(const std::string& arg) {
    const std::size_t slash = arg.find_last_of("/\\");
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = arg.rfind('.');
    if (dot == std::string::npos || dot < base) return arg;
    return arg.substr(0, dot);
}

void Get_Tunor_Job(const std::vector<std::string>& args, std::string& job_name) {
    if (args.empty()) {
        Tunor_Error.set(" => Error! A vtl name must be given");
        return;
    }
    const std::string& arg = args[0];
    job_name = Tunor_Job_Name(arg);
    Both(" => Reading input file");
    std::cout.flush();
    // A name that is no readable file is said to be what it is.
    const std::string problem = Input_File_Problem(arg, "does not exist");
    if (!problem.empty()) {
        Tunor_Error.set("The file: " + std::string(Trim_Right(arg)) + " " + problem);
        return;
    }
    Clear_Error();
    Tunor_Job_Text = Read_File(std::string(Trim_Right(arg)));
    if (Lib_Error.ierr > 0) {
        Tunor_Error.set(Lib_Error.msg, Lib_Error.ierr);
        return;
    }
    Both("        Ok\n");
}

bool Open_Tunor_Log(const std::string& job_name) {
    if (Tunor_Log.is_open()) Tunor_Log.close();
    Tunor_Log.clear();
    const std::string name = job_name + ".log";
    // writable for the users the folder lets write
    return Open_Shared_Stream(Tunor_Log, name) && Tunor_Log.good();
}

int Stop_Tunor() {
    Set_Tunor_Series(0.0, 0.0);
    const double elapsed = Cpu_Time() - Start_Cpu;
    const std::string cpu = Fmt("(a,f10.4,a)", " => Total CPU-time: ", static_cast<float>(elapsed), " seconds") + "\n";
    const bool failed = Tunor_Error.ierr > 0;
    if (failed) {
        Both("\n => Tunor stopped!: " + std::string(Trim_Right(Tunor_Error.msg)) + "\n");
        Both(cpu);
    } else {
        Both("\n" + cpu);
    }
    std::cout.flush();
    // The log's last lines: a failure to write them shows at its closing.
    bool log_failed = false;
    int log_error = 0;
    if (Tunor_Log.is_open()) {
        errno = 0;
        Tunor_Log.close();
        log_failed = Tunor_Log.fail();
        log_error = errno;
    }
    if (log_failed && !failed) {
        std::cout << " => " << Log_Failure(Log_Name, "written", log_error) << '\n';
        std::cout.flush();
    }
    return failed || log_failed ? 1 : 0;
}

void Write_Final_Block(std::ostream& out, const std::string& info_text, float chi2) {
    out << "\n => Result of the refinement:\n";
    out << "    " << (Trim_Both(info_text).empty() ? std::string("(no convergence text: the fit was stopped)")
                                                     : std::string(Trim_Right(info_text)))
        << '\n';
    out << Fmt("(4X,A,G14.6)", "Final Chi2:", chi2) << '\n';
    if (Tunor_Cond.singular) out << "    Warning! Singular curvature matrix: " << Trim_Right(Lib_Error.msg) << '\n';
    const std::string undetermined = Undetermined_Warning();
    if (!undetermined.empty()) out << undetermined << '\n';
    out << Fmt("(4X,A10,2A14,A6)", "Parameter", "Value", "Sigma", "Code") << '\n';
    for (int32_t i = 0; i < Tunor_State.n_par; ++i) {
        const std::string name(Trim_Right(Tunor_State.par_name[i]));
        const std::string value = Fmt_F_Lossless(Tunor_State.value[i], 14, 6);
        if (static_cast<std::size_t>(i) < Tunor_Undetermined.size() && Tunor_Undetermined[static_cast<std::size_t>(i)])
            out << Fmt("(4X,A10,A,14X,I6,2X,A)", name, value, Tunor_State.code[i], "not determined by the data");
        else
            out << Fmt("(4X,A10,2A,I6)", name, value, Fmt_Echo(Tunor_State.sigma[i], 14, 6), Tunor_State.code[i]);
        out << '\n';
    }
    out << Fmt("(4X,A,I6)", "Reflections without setting angles (unreachable):", Tunor_Unreachable) << '\n';
    out << Fmt("(4X,A,I8)", "Evaluations of the cost:", Tunor_Evaluations) << '\n';
    if (Tunor_Refused_Phase != 0)
        out << Fmt("(4X,A,I2,A)", "The fit ended: a trial cell of phase", Tunor_Refused_Phase, " was refused: ")
            << Tunor_Refused_Msg << '\n';
}

int Tunor_Main(const std::vector<std::string>& args) {
    Start_Cpu = Cpu_Time();
    // The run writes records only (its log, standard output): a file-size
    // limit met by them is a failed write, reported, as in the other
    // programs, and a cleanup signal takes their road.
    Guard_Result_Files();
    Reset_Tunor_Records();
    Reset_Tunor_Cost();
    Clear_Error();
    if (Tunor_Log.is_open()) Tunor_Log.close();
    Log_Name.clear();
    write_banner_tunor(std::cout);
    std::string job_name;
    Get_Tunor_Job(args, job_name);
    if (Tunor_Error.ierr > 0) return Stop_Tunor();
    errno = 0;
    if (!Open_Tunor_Log(job_name)) {
        Tunor_Error.set(Log_Failure(job_name + ".log", "created", errno));
        return Stop_Tunor();
    }
    Log_Name = job_name + ".log";
    write_banner_tunor(Tunor_Log);
    Read_Tunor_Input();
    if (Tunor_Error.ierr > 0) return Stop_Tunor();
    Init_UB_Matrices();
    if (Tunor_Error.ierr > 0) return Stop_Tunor();
    Write_Detector_Geometry(std::cout);
    Write_Detector_Geometry(Tunor_Log);
    if (Current_Instrm.ipsd != 2 && Current_Instrm.ipsd != 3) {
        Tunor_Error.set("Error! Detector kind " + std::to_string(Current_Instrm.ipsd) +
                        " not handled: only 2 (flat) and 3 (curved about the vertical axis)");
        return Stop_Tunor();
    }
    Fill_State_Vector();
    // The instrument's wavelength, where the job gives none, is the start too.
    if (Tunor_State.n_par < 1 || !(Tunor_State.value[0] > 0.0f && std::isfinite(Tunor_State.value[0]))) {
        std::ostringstream wave;
        wave << (Tunor_State.n_par < 1 ? 0.0f : Tunor_State.value[0]);
        Tunor_Error.set("Error! The wavelength of the instrument file " + std::string(Trim_Right(Tunor_Instrument_File)) +
                        ", WAVE " + wave.str() + ", must be above 0 (or WAVE given)");
        return Stop_Tunor();
    }
    State_To_Instrument();
    Find_Undetermined();
    // The fit raises an evaluation limit below 5 for each refined parameter
    // (LM_DIF): the listing shows the limit the fit uses, after a line.
    if (!Tunor_Maxfun_Default && Tunor_Cond.nfree >= 1 && Tunor_Cond.maxfun < 5 * Tunor_Cond.nfree) {
        const int32_t used = 200 * Tunor_Cond.nfree + 200;
        Both("    Warning! MAXFUN " + std::to_string(Tunor_Cond.maxfun) + " is below 5 evaluations for each of the " +
             std::to_string(Tunor_Cond.nfree) + " refined parameters: " + std::to_string(used) + " used\n");
        Tunor_Cond.maxfun = used;
    }
    Write_Conditions(std::cout);
    Write_Conditions(Tunor_Log);
    Write_Initial_State(std::cout);
    Write_Initial_State(Tunor_Log);
    // From the prediction at the start values to the final listing the
    // regions over the reflections are one series (tunor_records.h). A run
    // that fits makes at least these evaluations of the cost: the two
    // predictions, the fit's start (twice), its first Jacobian (n) and first
    // step; and the two reflection listings. The final prediction and listing
    // follow every region. The least work counts with them the check of the
    // n varied parameters (2 n + 1), which came just before, its regions
    // sized each alone: the run's short regions are one stretch of the
    // cores' time, though the check is not of the series.
    int32_t varied = 0;
    for (int32_t i = 0; i < Tunor_State.n_par; ++i) varied += Tunor_State.code[i] != 0;
    const double nref = static_cast<double>(Tunor_Nref);
    Set_Tunor_Series(nref * (static_cast<double>(3 * varied + 6) * Tunor_Predict_Ns + 2.0 * Tunor_Row_Ns),
                     nref * (Tunor_Predict_Ns + Tunor_Row_Ns));
    Predict_Spots();
    const std::string unreachable =
        Fmt("(4X,A,I6)", "Reflections without setting angles (unreachable):", Tunor_Unreachable) + "\n";
    Both(unreachable);
    if (const std::string why = Start_Problem(); !why.empty()) {
        Tunor_Error.set("Error! The fit cannot run: " + why);
        Log_Written();
        return Stop_Tunor();
    }
    Write_LM_Header(std::cout);
    Write_LM_Header(Tunor_Log);
    Write_Cycle(Tunor_Log);
    Write_Instrument_Parameters(Tunor_Log);
    Write_Phases(Tunor_Log);
    Write_Reflections(Tunor_Log);
    std::cout.flush();
    // No fit for a log that cannot take its lines.
    if (!Log_Written()) return Stop_Tunor();

    float chi2 = 0.0f;
    std::string info_text;
    Tunor_Fit(chi2, info_text);
    // A fit that could not run has no result: the start values are not one.
    if (info_text.rfind("Improper input", 0) == 0) {
        Tunor_Error.set("Error! The fit cannot run: " + Fit_Not_Run_Reason(info_text));
        Log_Written();
        return Stop_Tunor();
    }

    // The final values, and the predictions that belong to them.
    State_To_Instrument();
    Predict_Spots();
    Write_Final_Block(std::cout, info_text, chi2);
    Write_Final_Block(Tunor_Log, info_text, chi2);
    Write_Reflections(Tunor_Log);
    Tunor_Error = Tunor_Error_Type();
    Log_Written();
    return Stop_Tunor();
}

}  // namespace vtlo
