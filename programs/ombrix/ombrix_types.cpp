// Program-wide state of Ombrix and the per-scan output paths.
#include "programs/ombrix/ombrix_types.h"

#include <cmath>
#include <cstdio>

#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_program_exit.h"

namespace vtlo {

// Holds the run's shared error states and output files, and carries written results to their final
// names. Writers hand finished files to Ombrix_Put_Result, which queues them in a Result_Set or
// commits them at once; Ombrix_Commit_Results then adds the run's own three files and commits the
// set, so it has to follow the last write. Failures return false with the text in
// Ombrix_Program_Error.
OMBRIX_ERROR_TYPE Ombrix_Program_Error;
OMBRIX_ERROR_TYPE Ombrix_Scan_Error;
OMBRIX_FILES_TYPE Ombrix_Files;

bool Ombrix_Put_Result(Result_File& file, bool written, const std::string& message, Result_Set* results) {
    // With a set the file is moved away here, so the reason for a failure is then asked of the
    // set, not of the file.
    if (results ? results->Add(std::move(file), written) : file.Commit(written)) return true;
    Ombrix_Program_Error.set(message + Result_Not_Written(results ? results->failed_reason() : file.reason()));
    return false;
}

bool Ombrix_Write_Failed(const std::string& message, const std::string& path, int error, const std::string& reason) {
    Ombrix_Program_Error.set(message + Result_Not_Written(reason.empty() ? Write_Failure_Reason(path, error) : reason));
    return false;
}

std::string Ombrix_Written_Path(const std::optional<Result_File>& file, const std::string& name) {
    return file && !file->path().empty() ? file->path() : name;
}

bool Ombrix_Commit_Results(Result_Set& results) {
    struct Run_File {
        std::ofstream* out;
        std::optional<Result_File>* file;
    };
    bool good = true;
    for (Run_File r : {Run_File{&Ombrix_Files.mrk, &Ombrix_Files.mrk_file}, Run_File{&Ombrix_Files.hkl, &Ombrix_Files.hkl_file},
                       Run_File{&Ombrix_Files.qev, &Ombrix_Files.qev_file}}) {
        // Closing flushes the last buffered output, so fail() below also sees an error that shows
        // only then. The loop runs on after a failure, so every stream is closed and every file
        // slot emptied.
        if (r.out->is_open()) r.out->close();
        if (good && *r.file && !results.Add(std::move(r.file->value()), !r.out->fail())) good = false;
        r.file->reset();
    }
    // a run whose console output was lost fails whole
    if (good && Standard_Output_Failed()) {
        Ombrix_Program_Error.set(Standard_Output_Failure(true));
        results.Discard();
        return false;
    }
    good = good && results.Commit();
    // a folder a run cut short blocked meanwhile is said as at the start
    if (!good && !results.ok())
        Ombrix_Program_Error.set(results.problem() + Result_Not_Written(""));
    else if (!good)
        Ombrix_Program_Error.set("cannot write the file " + results.failed_target() +
                                 Result_Not_Written(results.failed_reason()));
    results.Discard();
    return good;
}

std::string Ombrix_Scan_Path(std::string_view folder, std::string_view code, std::string_view extension) {
    std::string base = Path_Filename(code);
    return Join_Path(folder, base + std::string(extension));
}

Date_Time_Value Ombrix_Report_Clock() {
    if (auto fixed = Get_Env("OMBRIX_CLOCK")) {
        Date_Time_Value t;
        // All seven numbers must be read: a value without the milliseconds gives 6 and falls
        // through to the local time.
        if (std::sscanf(fixed->c_str(), "%d %d %d %d %d %d %d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                        &t.second, &t.millisecond) == 7)
            return t;
    }
    return Local_Date_Time();
}

float Ombrix_Lorentz(float gamma, float nu) {
    constexpr double Deg = 3.14159265358979323846 / 180.0;
    // Deg makes the arithmetic double until the final cast; gamma 30 with nu 0 gives 0.5.
    return static_cast<float>(std::sin(gamma * Deg) * std::cos(nu * Deg));
}

}  // namespace vtlo
