// The inverse-efficiency array, the program error text and the ombrix
// calibration reader.
#include "powder/polvex/polvex_calibration.h"

#include <cstdint>
#include <string>

#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

std::string ERR_MESS;
Matrix<float> EFFICIENCY_INV;

void READ_CALIBRATION_OMBRIX(std::string_view file_name, int32_t& ierr) {
    ierr = 0;
    const std::string name(Trim_Right(file_name));
    if (!File_Exists(name)) {
        ierr = 1;
        ERR_MESS = "read_calibration_ombrix: file " + name + " not found";
        return;
    }
    auto fail = [&](int line) {
        ierr = 1;
        ERR_MESS = "read_calibration_ombrix: error reading file " + name + " at line " + std::to_string(line);
    };
    bool opened = false;
    List_Stream in = List_Stream::Open(name, opened);
    if (!opened) return fail(0);
    // the line of a failed read: the first missing line at an end of file
    auto failed_line = [&](const List_Result& r) {
        return r.status == Read_Status::End_Of_File ? in.Line_Count() + 1 : in.Line_Number();
    };

    // line 1: the writer's instrument line
    if (List_Result r = in.Read(); !r.ok()) return fail(failed_line(r));
    // line 2: a word, then the horizontal and vertical pixel counts
    std::string word;
    int32_t nx = 0, nz = 0;
    if (List_Result r = in.Read(word, nx, nz); !r.ok()) return fail(failed_line(r));
    // line 3: column headings
    if (List_Result r = in.Read(); !r.ok()) return fail(failed_line(r));

    if (nx < 1 || nz < 1) {
        EFFICIENCY_INV = Matrix<float>();
        return;
    }
    // Every data read takes at least one line: a file too short for nx * nz
    // of them fails at its end, and the array is never sized beyond the file.
    const int64_t wanted = int64_t(nx) * int64_t(nz);
    const int64_t available = int64_t(in.Line_Count()) - in.Line_Number();
    if (wanted > available) {
        EFFICIENCY_INV = Matrix<float>();
        int32_t ii = 0, jj = 0;
        float value = 0;
        for (;;) {
            List_Result r = in.Read(ii, jj, value);
            if (!r.ok()) return fail(failed_line(r));
            if (ii < 1 || ii > nx || jj < 1 || jj > nz) return fail(in.Line_Number());
        }
    }
    EFFICIENCY_INV = Matrix<float>(nz, nx, 1.0f);
    for (int64_t k = 0; k < wanted; ++k) {
        int32_t ii = 0, jj = 0;
        float value = 0;
        List_Result r = in.Read(ii, jj, value);
        if (!r.ok()) return fail(failed_line(r));
        if (ii < 1 || ii > nx || jj < 1 || jj > nz) return fail(in.Line_Number());
        EFFICIENCY_INV(jj, ii) = value;
    }
}

}  // namespace vtlo
