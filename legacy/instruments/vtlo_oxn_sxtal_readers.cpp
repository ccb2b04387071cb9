// Single-crystal numor readers of the K5, K12 and K18 instruments and the
// dispatch of single-crystal numors by instrument name.
//
// A reader resets the record, holds the file as lines, locates its blocks
// and takes the header from blocks A 1, R 1, A 2, I 1 and F 1, then each
// frame j from blocks F j+1 and I j+1. It stops at the first failure: its
// own, or that of a block parser (with the parser's message). A header
// block that is missing or holds fewer values than the positions read, a
// frame block the file lacks, and sizes the file cannot hold are failures.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

enum { L_R = 1, L_A = 2, L_S = 3, L_F = 4, L_I = 5, L_J = 6, L_V = 7 };

struct Reader_Kind {
    const char* code;       // "K5", "K12", "K18"
    bool detector_test;     // I value 2 must be 2
    bool empty_frame_ok;    // a frame F block without values keeps a zero column
    bool exact_frame;       // only nangles + 3 frame values
    bool q_scan;            // three or more angles make a q-scan
};

constexpr Reader_Kind K5{"K5", false, true, false, true};
constexpr Reader_Kind K12{"K12", true, true, false, true};
constexpr Reader_Kind K18{"K18", true, false, true, false};

std::string numor6(int32_t n) {
    if (n < 0 || n > 999999) return "******";
    char b[16];
    std::snprintf(b, sizeof b, "%06d", static_cast<int>(n));
    return b;
}

std::string frame5(int32_t f) {
    if (f < -9999 || f > 99999) return "*****";
    return std::to_string(f);
}

// Lines first and last of block (letter, k); false when the file has none.
bool block(int letter, int32_t k, int32_t& first, int32_t& last) {
    first = last = 0;
    if (!block_lines.Allocated() || k < 1 || k > block_counts[static_cast<std::size_t>(letter - 1)] ||
        k > block_lines.Extent(2))
        return false;
    first = block_lines(letter, k, 1);
    last = block_lines(letter, k, 2);
    return first >= 1;
}

// Characters from..to (1-based) of a text, as far as it goes.
std::string chars(const vtlo::Fixed_String& t, std::size_t from, std::size_t to) {
    const std::string& s = t.Str();
    if (from > s.size()) return std::string();
    return s.substr(from - 1, std::min(to, s.size()) - from + 1);
}

// The text of a file, by the one reader of text files, and its lines as
// views into it, whole (a carriage return before the line end dropped); none
// for a file that cannot be read or is no regular file (a device that never
// ends, a pipe).
void read_lines(const std::string& path, std::string& text, std::vector<std::string_view>& lines) {
    text.clear();
    lines.clear();
    if (!vtlo::Read_Text(path, text)) return;
    for (std::size_t a = 0; a < text.size();) {
        std::size_t e = text.find('\n', a);
        const std::size_t next = e == std::string::npos ? text.size() : e + 1;
        if (e == std::string::npos) e = text.size();
        std::size_t n = e - a;
        if (n > 0 && text[a + n - 1] == '\r') --n;
        if (lines.size() >= static_cast<std::size_t>(INT32_MAX)) break;
        lines.emplace_back(text.data() + a, n);
        a = next;
    }
}

void read_sxtal(std::string_view file_name, SXTAL_NUMOR_TYPE& num, const Reader_Kind& kind) {
    num = SXTAL_NUMOR_TYPE{};
    Instrm_Error = false;
    const std::string name(vtlo::Trim_Right(file_name));
    const std::string code = kind.code;
    std::string text;
    std::vector<std::string_view> lines;
    read_lines(std::string(file_name), text, lines);
    if (lines.empty()) {
        Legacy_Set_Instrm_Error(" Problems trying to read the Numor for " + code + " Instrument in file " + name);
        return;
    }
    const int32_t count = static_cast<int32_t>(lines.size());
    const Numor_Lines nl(lines);

    block_counts.fill(0);
    for (int32_t i = 1; i <= count; ++i) {
        std::string_view l = nl(i);
        if (l.size() < 10) continue;
        const std::size_t p = Numor_Block_Letters.find(l[0]);
        if (p == std::string_view::npos) continue;
        if (l.substr(0, 10) == std::string(10, l[0])) ++block_counts[p];
    }
    Legacy_Find_Numor_Blocks(nl, count);

    const std::string incomplete = " Incomplete header block in file " + name;
    int32_t first = 0, last = 0, nchars = 0;
    vtlo::Fixed_String a_text(80);
    block(L_A, 1, first, last);
    Legacy_Read_A_Block(nl, first, last, nchars, a_text);
    if (Instrm_Error) return;
    if (a_text.Str().substr(0, 4).find(code) == std::string::npos) {
        Legacy_Set_Instrm_Error("This numor does not correspond with " + code + " Format");
        return;
    }
    if (!block(L_R, 1, first, last)) {
        Legacy_Set_Instrm_Error(incomplete);
        return;
    }
    int32_t third = 0;
    Legacy_Read_R_Block(nl, first, last, num.numor, third);
    if (Instrm_Error) return;
    block(L_A, 1, first, last);
    Legacy_Read_A_Block(nl, first, last, nchars, a_text);
    if (Instrm_Error) return;
    if (nchars >= 1) {
        num.instrm = chars(a_text, 1, 4);
        num.header = chars(a_text, 5, 14) + "   " + chars(a_text, 15, 32);
    }
    block(L_A, 2, first, last);
    Legacy_Read_A_Block(nl, first, last, nchars, a_text);
    if (Instrm_Error) return;
    if (nchars >= 1) {
        num.title = chars(a_text, 1, 60);
        num.scantype = chars(a_text, 73, 80);
        if (num.scantype.Blank()) num.scantype = "q-scan";
    }

    if (!block(L_I, 1, first, last)) {
        Legacy_Set_Instrm_Error(incomplete);
        return;
    }
    Legacy_Read_I_Block(nl, first, last);
    if (Instrm_Error) return;
    if (block_int_count < 31) {
        Legacy_Set_Instrm_Error(incomplete);
        return;
    }
    auto iv = [](int k) { return block_ints[static_cast<std::size_t>(k - 1)]; };
    if (kind.detector_test && iv(2) != 2) {
        Legacy_Set_Instrm_Error("This numor was made using Point detector in the " + code + " Instrument");
        return;
    }
    num.principal_angle = iv(4);
    num.nangles = iv(5);
    num.nframes = iv(7);
    num.calc_angle_type = iv(9);
    num.npixels = iv(24);
    for (int k = 1; k <= 7; ++k) num.int_desc[static_cast<std::size_t>(k - 1)] = iv(24 + k);

    if (!block(L_F, 1, first, last)) {
        Legacy_Set_Instrm_Error(incomplete);
        return;
    }
    Legacy_Read_F_Block(nl, first, last);
    if (Instrm_Error) return;
    if (block_real_count < 50) {
        Legacy_Set_Instrm_Error(incomplete);
        return;
    }
    auto fv = [](int k) { return block_reals[static_cast<std::size_t>(k - 1)]; };
    for (int k = 1; k <= 3; ++k) {
        num.hkl_min[static_cast<std::size_t>(k - 1)] = fv(k);
        num.hkl_max[static_cast<std::size_t>(k - 1)] = fv(21 + k);
        num.delta_hkl[static_cast<std::size_t>(k - 1)] = fv(24 + k);
        num.scans[static_cast<std::size_t>(k - 1)] = fv(35 + k);
    }
    for (int k = 1; k <= 5; ++k) {
        num.angles[static_cast<std::size_t>(k - 1)] = fv(3 + k);
        num.environment[static_cast<std::size_t>(k - 1)] = fv(45 + k);
    }
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) num.ub(i, k) = fv(5 + 3 * i + k);
    num.wave = fv(18);
    num.fblock30 = fv(30);
    num.preset = fv(39);
    num.coupling_fact = fv(43);

    if (vtlo_legacy::header_only) return;

    // Sizes from the file, checked against what the file can hold before
    // anything is sized: a frame needs lines of its own, and its counts ten
    // to a line.
    const int64_t npix = num.npixels > 0 ? num.npixels : 0;
    const int64_t nfr = num.nframes > 0 ? num.nframes : 0;
    const int64_t rows = int64_t(num.nangles) + 3 > 0 ? int64_t(num.nangles) + 3 : 0;
    if (nfr > count || npix > int64_t(count) * 10 || rows > int64_t(count) * 5 ||
        (nfr > 0 && (npix + rows) * nfr > int64_t(count) * 15)) {
        Legacy_Set_Instrm_Error(" Numor sizes out of range in file " + name);
        return;
    }
    num.counts = vtlo::Col_Matrix<float>(static_cast<int>(npix), static_cast<int>(nfr), 0.0f);
    num.tmc_ang = vtlo::Col_Matrix<float>(static_cast<int>(rows), static_cast<int>(nfr), 0.0f);
    bool q_scan = false;
    const float milli = 0.001f;
    for (int32_t j = 1; j <= num.nframes; ++j) {
        const std::string e3 = "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: " + frame5(j) +
                               ", Numor:" + numor6(num.numor);
        if (!block(L_F, j + 1, first, last)) {
            Legacy_Set_Instrm_Error(e3);
            return;
        }
        Legacy_Read_F_Block(nl, first, last);
        if (Instrm_Error) return;
        const int32_t n = block_real_count;
        const bool accepted = kind.exact_frame ? n == num.nangles + 3 : (n == 0 && kind.empty_frame_ok) || n >= 4;
        if (!accepted) {
            Legacy_Set_Instrm_Error(e3);
            return;
        }
        const int32_t m = n < rows ? n : static_cast<int32_t>(rows);  // values without a row are ignored
        for (int32_t r = 1; r <= m; ++r) {
            const float v = block_reals[static_cast<std::size_t>(r - 1)];
            num.tmc_ang(r, j) = (r == 2 || r == 3) ? v : v * milli;
        }
        if (n >= 6) q_scan = true;
        if (!block(L_I, j + 1, first, last)) {
            Legacy_Set_Instrm_Error("Problem reading Counts in the Frame: " + frame5(j));
            return;
        }
        Legacy_Read_I_Block(nl, first, last);
        if (Instrm_Error) return;
        if (block_int_count != num.npixels) {
            Legacy_Set_Instrm_Error("Problem reading Counts in the Frame: " + frame5(j));
            return;
        }
        for (int32_t p = 1; p <= num.npixels; ++p)
            num.counts(p, j) = static_cast<float>(block_ints[static_cast<std::size_t>(p - 1)]);
    }
    if (kind.q_scan && q_scan) num.scantype = "q-scan";
}

}  // namespace

void Legacy_Read_Numor_K5(std::string_view file_name, SXTAL_NUMOR_TYPE& num) { read_sxtal(file_name, num, K5); }
void Legacy_Read_Numor_K12(std::string_view file_name, SXTAL_NUMOR_TYPE& num) { read_sxtal(file_name, num, K12); }
void Legacy_Read_Numor_K18(std::string_view file_name, SXTAL_NUMOR_TYPE& num) { read_sxtal(file_name, num, K18); }

}  // namespace vtlo_legacy
