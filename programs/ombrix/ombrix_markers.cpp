// User reflection list ("user.hkl") and marker files of Ombrix.
#include "programs/ombrix/ombrix_markers.h"

#include <fstream>
#include <iostream>

#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_convert.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"

namespace vtlo {

// The list is emptied before the file is opened, so without a readable user.hkl the caller gets an
// empty list and no message.
void read_user_hkl(std::string_view scan_name, OMBRIX_REFLIST& list) {
    const std::string want(Trim_Right(scan_name));
    list.clear();
    bool ok = false;
    List_Stream in = List_Stream::Open("user.hkl", ok);
    if (!ok) return;
    // One reading serves both the count and the records, so a line that
    // cannot be read is skipped alike for both.
    while (!in.At_End()) {
        // Taken before the read, which moves the stream on, so that the warning names the line
        // where the record began.
        const int first_line = in.Line_Number() + 1;
        std::array<float, 3> hkl{};
        int32_t dom = 0, phase = 0;
        float z = 0, x = 0, frame = 0, gamma = 0, nu = 0;
        std::string name;
        List_Result r = in.Read(hkl, dom, phase, z, x, frame, gamma, nu, name);
        if (r.status == Read_Status::End_Of_File) break;
        if (!r.ok()) {
            std::cout << "    Warning! user.hkl line " << first_line << " cannot be read: skipped" << '\n';
            continue;
        }
        // The scan name is the last item, so a line meant for another scan must also read in full,
        // or it is warned about.
        if (Trim_Right(name) != want) continue;
        TYPE_OMBRIX_REFLECTION rec;
        rec.phase_index = phase;
        rec.domain_index = dom;
        rec.refl_hkl = hkl;
        rec.gamma_calc = gamma;
        rec.nu_calc = nu;
        // Positions and frames count from 0 in the file and from 1 in the list; write_markers
        // takes the 1 off again.
        rec.z_calc = z + 1.0f;
        rec.x_calc = x + 1.0f;
        rec.frame_calc = frame + 1.0f;
        rec.pred_centre = {rec.z_calc, rec.x_calc, rec.frame_calc};
        rec.lorentz = Ombrix_Lorentz(gamma, nu);
        list.push_back(std::move(rec));
    }
}

std::string marker_header() {
    // Widths follow the record format below: 1, three of 8, two of 10, five of 10.
    return Fmt("(a1,3(7x,a1),2(9x,a1),5a10)", "#", "H", "K", "L", "Z", "X", "Frame", "Box_Ini", "Box_end", "Phase",
               "Domain");
}

bool write_markers(const OMBRIX_REFLIST& list, std::string_view code, Result_Set* results) {
    // The run's own <name>.mrk is closed, without a line, by the first scan's
    // marker file.
    if (Ombrix_Files.mrk.is_open()) Ombrix_Files.mrk.close();
    const std::string path = Ombrix_Scan_Path("Markers", code, ".mrk");
    Result_File file(path);
    std::ostream& out = file.stream();
    if (out) {
        out << marker_header() << '\n';
        for (const TYPE_OMBRIX_REFLECTION& r : list) {
            int32_t ni = 0;
            // A frame that gives no 32-bit integer counts as 0 and prints as -1, -6 and 4.
            if (!Checked_Nint(r.frame_calc, ni)) ni = 0;
            // Widened so that n - 6 cannot overflow near the lowest 32-bit value.
            const int64_t n = ni;
            // The box is five frames either side, not clipped to the scan: frame_calc 11.0 prints
            // 10, 5, 15, and 1.0 prints 0, -5, 5.
            out << Fmt("(1x,3f8.3,2f10.3,5i10)", r.refl_hkl, r.z_calc - 1.0f, r.x_calc - 1.0f, n - 1, n - 6, n + 4,
                       r.phase_index, r.domain_index)
                << '\n';
        }
    }
    return Ombrix_Put_Result(file, true, "write_markers: cannot write the file " + path, results);
}

}  // namespace vtlo
