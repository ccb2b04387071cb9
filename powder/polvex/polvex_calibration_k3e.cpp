// Kestrel calibration files of the instrument K3E.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "powder/polvex/polvex_calibration.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

namespace {
constexpr int K3E_Size = 128;
}

// Picks the reader from the name in Current_Instrm, so the instrument must be loaded before this
// call. On failure ierr is 1 and ERR_MESS holds the reason.
void READ_CALIBRATION_KESTREL(std::string_view file_name, int32_t& ierr) {
    ierr = 0;
    const std::string name(Trim_Right(file_name));
    if (!File_Exists(name)) {
        ierr = 1;
        ERR_MESS = "read_calibration_kestrel: file " + name + " not found";
        return;
    }
    // Only the first ten characters are searched, in lower case; "k3e" further along the name is
    // not found.
    const std::string instrument = Lower_Case(Current_Instrm.name).substr(0, 10);
    if (instrument.find("k3e") != std::string::npos) {
        READ_CALIBRATION_KESTREL_K3E(name, ierr);
        return;
    }
    ierr = 1;
    ERR_MESS = "read_calibration_kestrel: calibration for instrument " + std::string(Trim_Right(instrument)) +
               " not implemented";
}

void READ_CALIBRATION_KESTREL_K3E(std::string_view file_name, int32_t& ierr) {
    ierr = 0;
    const std::string name(Trim_Right(file_name));
    auto fail = [&]() {
        ierr = 1;
        ERR_MESS = "read_calibration_kestrel: error reading file " + name;
    };
    // Replaced before the file is opened, so a failed read loses the earlier factors and can leave
    // this matrix partly filled.
    EFFICIENCY_INV = Matrix<float>(K3E_Size, K3E_Size);
    bool opened = false;
    List_Stream in = List_Stream::Open(name, opened);
    if (!opened) return fail();
    for (int k = 0; k < 2; ++k)
        if (!in.Read().ok()) return fail();

    // first and last active pixel of every column, counted from 1
    std::array<std::array<int64_t, 2>, K3E_Size> active{};
    // Line k describes columns 2k - 1 and 2k. Limits are widened to 64 bits before 1 is added, so
    // the largest 32-bit value cannot overflow.
    for (int k = 1; k <= K3E_Size / 2; ++k) {
        std::string_view line;
        if (!in.Read_Line_View(line)) return fail();
        // Text from a '*' onwards is dropped; without one, find returns npos and the whole line
        // stays.
        line = line.substr(0, line.find('*'));
        std::array<int32_t, 4> v{};
        if (!List_Read(line, v).ok()) return fail();
        active[std::size_t(2 * k - 2)] = {int64_t(v[0]) + 1, int64_t(v[1]) + 1};
        active[std::size_t(2 * k - 1)] = {int64_t(v[2]) + 1, int64_t(v[3]) + 1};
    }
    if (!in.Read().ok()) return fail();

    // 21 reads of 6 values and one of 2 per column; even columns run downwards
    for (int c = 1; c <= K3E_Size; ++c) {
        int n = 0;  // values of this column stored so far
        // 21 * 6 + 2 = 128 values, one per row.
        for (int read = 1; read <= 22; ++read) {
            std::array<float, 6> six{};
            std::array<float, 2> two{};
            const bool last = read == 22;
            List_Result r = last ? in.Read(two) : in.Read(six);
            if (!r.ok()) return fail();
            const float* v = last ? two.data() : six.data();
            for (int i = 0; i < (last ? 2 : 6); ++i, ++n) {
                // In an even column n = 0 lands in row 128 and n = 127 in row 1.
                const int row = c % 2 == 1 ? n + 1 : K3E_Size - n;
                EFFICIENCY_INV(row, c) = v[i];
            }
        }
    }

    // rows outside each column's active range are flagged -1
    for (int c = 1; c <= K3E_Size; ++c) {
        const auto& a = active[std::size_t(c - 1)];
        // Turning an even column over swaps its limits: 138 and 250 become rows 6 and 118.
        const int64_t i1 = c % 2 == 1 ? a[0] : 256 - a[1];
        const int64_t i2 = c % 2 == 1 ? a[1] : 256 - a[0];
        // i1 = 129 or i2 = 0 still passes and flags the whole column; anything further would take
        // the loops below outside the matrix.
        if (i1 > K3E_Size + 1 || i2 < 0) {
            ierr = 1;
            // Counted from the first range line: columns 5 and 6 both give 3.
            ERR_MESS = "read_calibration_kestrel: active pixel range out of bounds at line " + std::to_string((c + 1) / 2);
            return;
        }
        for (int64_t row = 1; row < i1; ++row) EFFICIENCY_INV(int(row), c) = -1.0f;
        for (int64_t row = i2 + 1; row <= K3E_Size; ++row) EFFICIENCY_INV(int(row), c) = -1.0f;
    }
}

}  // namespace vtlo
