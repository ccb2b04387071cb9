// Powder numor readers of the K8, K2C, K2E and K3E diffractometers.
//
// A reader resets the record, holds the file as lines, counts and locates
// its blocks and takes the header from blocks R 1, A 1, A 2, I 1 and F 1
// (the K8 also F 2), then the frames. It stops at the first failure: its
// own, or that of a block parser (with the parser's message). A header
// block holding values, but fewer than the positions read, is a failure;
// so are sizes the file cannot hold, found before anything is sized.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// What the entries of an A-block text end in besides their text: blanks and
// the line ends written with it.
constexpr std::string_view Line_End_Blanks = " \n\r";

enum { L_R = 1, L_A = 2, L_S = 3, L_F = 4, L_I = 5, L_J = 6, L_V = 7 };

// Zero-padded to six digits for messages: 1234 becomes "001234". A number that does not fit gives
// six asterisks, which keeps the width fixed.
std::string numor6(int32_t n) {
    if (n < 0 || n > 999999) return "******";
    char b[16];
    std::snprintf(b, sizeof b, "%06d", static_cast<int>(n));
    return b;
}

// Lines first and last of block (letter, k); both 0 when the file has none,
// so that the parser reports the block as bad.
void block(int letter, int32_t k, int32_t& first, int32_t& last) {
    first = last = 0;
    // The allocation test has to come first, since the extent means nothing for a table that was
    // not set up. The extent is tested apart from the count because the two come from different
    // tables.
    if (!block_lines.Allocated() || k < 1 || k > block_counts[static_cast<std::size_t>(letter - 1)] ||
        k > block_lines.Extent(2))
        return;
    first = block_lines(letter, k, 1);
    last = block_lines(letter, k, 2);
}

// Characters from..to (1-based) of a text, as far as it goes.
std::string chars(const vtlo::Fixed_String& t, std::size_t from, std::size_t to) {
    // Both ends are clamped: an end past the text is shortened, and a start past it gives an empty
    // string where substr would throw.
    const std::string& s = t.Str();
    if (from > s.size() || to < from) return std::string();
    return s.substr(from - 1, std::min(to, s.size()) - from + 1);
}

// fv and iv read the values left by the latest parse, counted from 1. They check no range, so the
// caller has to compare block_real_count or block_int_count with the highest index it uses, and
// has to take its values before the next parse replaces them.
float fv(int k) { return block_reals[static_cast<std::size_t>(k - 1)]; }
int32_t iv(int k) { return block_ints[static_cast<std::size_t>(k - 1)]; }

// The file's lines and its block tables, for one reading.
struct Numor_File {
    std::string name;  // the path without trailing blanks
    std::vector<std::string> lines;
    int32_t count = 0;

    // False (with the reader's message) when the file has no line.
    bool open(std::string_view file_name, const std::string& code) {
        return open_as(file_name, " Problems trying to read the Numor for " + code + " Instrument in file ");
    }
    bool open_as(std::string_view file_name, const std::string& message) {
        // Kept for the messages of the later checks, which are raised long after the path argument
        // was used.
        name = std::string(vtlo::Trim_Right(file_name));
        Legacy_Read_File_Lines(file_name, count);
        if (count < 1) {
            Legacy_Set_Instrm_Error(message + name);
            return false;
        }
        Legacy_Read_File_Lines_Checked(file_name, count, lines);
        // The file is read twice, first for the count and then for the text. If the second reading
        // gives fewer lines, the count follows it, so the block search stays within the lines
        // held.
        if (static_cast<int32_t>(lines.size()) < count) count = static_cast<int32_t>(lines.size());
        // Only counts the blocks. Their positions need a separate call to locate, which lets a
        // reader test the block signature first and refuse a foreign file early.
        Legacy_Count_Numor_Blocks(Numor_Lines(lines), count);
        return true;
    }
    void locate() { Legacy_Find_Numor_Blocks(Numor_Lines(lines), count); }

    // Each parse returns false when the parser failed (its message kept).
    bool R(int32_t k, int32_t& numor) {
        // The third value of the R block is required by the parser but not used by these readers.
        int32_t first, last, third = 0;
        block(L_R, k, first, last);
        Legacy_Read_R_Block(Numor_Lines(lines), first, last, numor, third);
        // The error flag is shared by the whole module, so the result is right only if the flag
        // was clear before the call. Each reader clears it at its start and stops at the first
        // false.
        return !Instrm_Error;
    }
    bool A(int32_t k, int32_t& nchars, vtlo::Fixed_String& text) {
        int32_t first, last;
        block(L_A, k, first, last);
        Legacy_Read_A_Block(Numor_Lines(lines), first, last, nchars, text);
        return !Instrm_Error;
    }
    // Leaves its numbers in block_reals and its text lines in block_text, where the next F block
    // overwrites them.
    bool F(int32_t k) {
        int32_t first, last;
        block(L_F, k, first, last);
        Legacy_Read_F_Block(Numor_Lines(lines), first, last);
        return !Instrm_Error;
    }
    bool J(int32_t k) {
        int32_t first, last;
        block(L_J, k, first, last);
        Legacy_Read_J_Block(Numor_Lines(lines), first, last);
        return !Instrm_Error;
    }
    bool I(int32_t k) {
        int32_t first, last;
        block(L_I, k, first, last);
        Legacy_Read_I_Block(Numor_Lines(lines), first, last);
        return !Instrm_Error;
    }
    // A block with values but fewer than `need`: the header is incomplete.
    bool short_of(int32_t n, int32_t need) {
        // A count of 0 is no failure: the callers then skip the assignments and keep the defaults.
        // With need = 39, a block of 0 or 39 values passes and one of 12 is refused.
        if (n > 0 && n < need) {
            Legacy_Set_Instrm_Error(" Incomplete header block in file " + name);
            return true;
        }
        return false;
    }
    void sizes_out_of_range() { Legacy_Set_Instrm_Error(" Numor sizes out of range in file " + name); }
};

// instrm and header from an A block 1 text.
void take_a1(POWDER_NUMOR_TYPE& p, const vtlo::Fixed_String& a, bool upper) {
    // Characters 1-4 are the instrument name, and 5-14 and 15-32 are joined with three blanks as
    // the header. The generic K24 reader stores the same two ranges as experiment name and date.
    const std::string code = chars(a, 1, 4);
    p.instrm = upper ? Legacy_Upper_Case(code) : code;
    p.header = chars(a, 5, 14) + "   " + chars(a, 15, 32);
}

bool code_in_first_four(const vtlo::Fixed_String& a, const char* code) {
    // The name may stand anywhere in the four characters and in either case, so " k8 " passes for
    // K8.
    return Legacy_Upper_Case(chars(a, 1, 4)).find(code) != std::string::npos;
}

void alloc(vtlo::Col_Matrix<float>& m, int64_t rows, int64_t cols) {
    // Negative sizes become 0, but the cast to int does not test the upper end. Sizes taken from a
    // file header are therefore compared with the length of the file before they get here.
    m = vtlo::Col_Matrix<float>(static_cast<int>(rows < 0 ? 0 : rows), static_cast<int>(cols < 0 ? 0 : cols), 0.0f);
}

bool same_counts(const std::array<int32_t, 7>& layout) {
    // All seven counts have to match; one additional block of any kind makes the layout a
    // different one.
    return Legacy_Equal_Vector_I(vtlo::Vec_View<const int32_t>(block_counts.data(), 7),
                                 vtlo::Vec_View<const int32_t>(layout.data(), 7), 7);
}

// 1-based position of the first key in text, 0 when absent.
std::size_t position(const std::string& text, std::string_view key) {
    // Gives 0 for a missing key, which cannot be confused with a match at the start of the text,
    // since that gives 1.
    const std::size_t p = text.find(key);
    return p == std::string::npos ? 0 : p + 1;
}

// Characters from..to (1-based) of text; empty when to < from.
std::string span(const std::string& text, std::size_t from, std::size_t to) {
    // A start of 0 also gives an empty string, so positions derived from a missing key need no
    // test of their own.
    if (from < 1 || to < from || from > text.size()) return std::string();
    return text.substr(from - 1, std::min(to, text.size()) - from + 1);
}


// Opens a K24 numor and tests its block signature; the blocks located.
bool open_k24(std::string_view file_name, Numor_File& f) {
    if (!f.open_as(file_name, " Problems trying to read the numor for K24 Instrument in file ")) return false;
    // The signature is tested while only the block counts are known; both K24 readers rely on it
    // and make no check of the instrument name.
    if (!same_counts({1, 2, 1, 6, 0, 1, 0})) {
        Legacy_Set_Instrm_Error("This numor: " + f.name + " does not correspond with K24 Format");
        return false;
    }
    f.locate();
    return true;
}

}  // namespace

void Legacy_Read_Numor_K8(std::string_view file_name, POWDER_NUMOR_TYPE& pnum) {
    pnum = POWDER_NUMOR_TYPE{};
    // A flag left over from an earlier reading would make the first block parse look failed.
    Instrm_Error = false;
    Numor_File f;
    if (!f.open(file_name, "K8")) return;
    f.locate();
    vtlo::Fixed_String a(80);
    int32_t nchars = 0;
    if (!f.A(1, nchars, a)) return;
    if (!code_in_first_four(a, "K8")) {
        Legacy_Set_Instrm_Error("This numor does not correspond with K8 Format");
        return;
    }
    pnum.nframes = 9;
    pnum.npixels = 64;
    alloc(pnum.counts, 64, 9);
    // Twelve rows hold time, monitor, start angle and nine further values. Only column 1 is
    // filled, and the K8 adder takes its start angle from row 3 of that column.
    alloc(pnum.tmc_ang, 12, 9);
    if (!f.R(1, pnum.numor)) return;
    if (!f.A(1, nchars, a)) return;
    if (nchars > 0) take_a1(pnum, a, true);
    if (!f.A(2, nchars, a)) return;
    if (nchars > 0) {
        std::string text = a.Str();
        const std::size_t t = text.find("Title");
        const std::size_t s = text.find("Subtitle");
        if (t != std::string::npos) {
            // 1-based: characters t+5 .. s-1 of the text
            const std::size_t from = t + 6, to = (s == std::string::npos) ? 0 : s;
            text = (to >= from) ? text.substr(from - 1, to - from + 1) : std::string();
            text = std::string(vtlo::Trim_Left(text));
        }
        // If "Title" was not found, the whole text is searched and what follows its first colon
        // becomes the title.
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos) pnum.title = vtlo::Trim_Right(std::string_view(text).substr(colon + 1));
        pnum.scantype = "2Theta";
    }
    if (!f.F(1)) return;
    // The highest value read is fv(30 + 9), hence 39.
    if (f.short_of(block_real_count, 39)) return;
    if (block_real_count > 0) {
        pnum.wave = fv(5);
        pnum.monitor = fv(1);
        pnum.time = fv(2);
        pnum.scans[0] = fv(12);
        pnum.tmc_ang(1, 1) = fv(2);
        pnum.tmc_ang(2, 1) = fv(1);
        pnum.tmc_ang(3, 1) = fv(11);
        for (int b = 1; b <= 9; ++b) pnum.tmc_ang(3 + b, 1) = fv(30 + b);
    }
    if (!f.F(2)) return;
    if (f.short_of(block_real_count, 3)) return;
    if (block_real_count > 0) {
        // The block order is reversed on purpose of the shared record: its first value goes to
        // element 2, which the pattern header takes as the sample temperature, and its third to
        // element 0, the setpoint.
        pnum.environment[2] = fv(1);
        pnum.environment[1] = fv(2);
        pnum.environment[0] = fv(3);
    }
    // The counts were sized at the start, so a header-only reading returns a full 64 x 9 table of
    // zeros.
    if (header_only) return;
    for (int b = 1; b <= 9; ++b) {
        if (!f.I(b)) return;
        // The loop below reads exactly 64 values, so a block of any other length ends the reading;
        // modules before b keep their counts.
        if (block_int_count != 64) {
            Legacy_Set_Instrm_Error("Problem reading Counts for Detector " + std::to_string(b) + " for K8 Instrument");
            return;
        }
        for (int i = 1; i <= 64; ++i) pnum.counts(i, b) = static_cast<float>(iv(i));
    }
}

void Legacy_Read_Numor_K3E(std::string_view file_name, POWDER_NUMOR_TYPE& pnum) {
    pnum = POWDER_NUMOR_TYPE{};
    Instrm_Error = false;
    Numor_File f;
    if (!f.open(file_name, "K3E")) return;
    f.locate();
    vtlo::Fixed_String a(80);
    int32_t nchars = 0;
    if (!f.A(1, nchars, a)) return;
    if (!code_in_first_four(a, "K3E")) {
        Legacy_Set_Instrm_Error("This numor does not correspond to K3E Format");
        return;
    }
    if (!f.R(1, pnum.numor)) return;
    if (!f.A(1, nchars, a)) return;
    if (nchars > 0) take_a1(pnum, a, false);
    if (!f.A(2, nchars, a)) return;
    if (nchars > 0) {
        pnum.title = chars(a, 1, 32);
        pnum.scantype = chars(a, 73, 80);
    }
    if (!f.I(1)) return;
    // The last descriptor is iv(24 + 7), hence 31.
    if (f.short_of(block_int_count, 31)) return;
    if (block_int_count > 0) {
        pnum.principal_angle = iv(4);
        pnum.calc_angle_type = iv(9);
        pnum.nangles = iv(5);
        pnum.nframes = iv(7);
        pnum.npixels = iv(24);
        for (int k = 1; k <= 7; ++k) pnum.int_desc[static_cast<std::size_t>(k - 1)] = iv(24 + k);
    }
    if (!f.F(1)) return;
    if (f.short_of(block_real_count, 50)) return;
    if (block_real_count > 0) {
        pnum.scans = {fv(36), fv(37), fv(38)};
        pnum.wave = fv(18);
        for (int k = 1; k <= 5; ++k) pnum.environment[static_cast<std::size_t>(k - 1)] = fv(45 + k);
    }
    // Every frame has an F and an I block of lines of its own, its counts
    // ten to a line and its values five to a line.
    const int64_t npix = pnum.npixels, nfr = pnum.nframes, rows = int64_t(pnum.nangles) + 3;
    // A file of 200 lines can hold at most 200 frames, 2000 pixels and 1000 angle rows by this
    // rule. The sizes are 64-bit, so adding 3 to a huge angle count cannot overflow before the
    // comparison.
    if (nfr > f.count || npix > int64_t(f.count) * 10 || rows > int64_t(f.count) * 5) {
        f.sizes_out_of_range();
        return;
    }
    alloc(pnum.counts, npix, nfr);
    alloc(pnum.tmc_ang, rows, nfr);
    pnum.time = 0.0f;
    pnum.monitor = 0.0f;
    // Leaves before the division by the frame count at the end.
    if (pnum.nframes < 1) return;
    for (int32_t i = 1; i <= pnum.nframes; ++i) {
        if (!f.F(i + 1)) return;
        if (block_real_count <= 0 || block_real_count != pnum.nangles + 3) {
            Legacy_Set_Instrm_Error("Problem reading Time, Monitor, Counts, Angles parameters in Frame: " +
                                    std::to_string(i) + " Numor:" + numor6(pnum.numor));
            return;
        }
        // Rows 1 and 4 upwards are multiplied by 0.001, while rows 2 and 3 are stored as read: a
        // first value of 60000 becomes a time of 60.
        pnum.tmc_ang(1, i) = fv(1) * 0.001f;
        pnum.tmc_ang(2, i) = fv(2);
        pnum.tmc_ang(3, i) = fv(3);
        for (int32_t k = 4; k <= pnum.nangles + 3; ++k) pnum.tmc_ang(k, i) = fv(k) * 0.001f;
        pnum.time += pnum.tmc_ang(1, i);
        pnum.monitor += pnum.tmc_ang(2, i);
        // A header-only reading ends within frame 1, so time and monitor then hold the values of
        // that frame alone.
        if (header_only) return;
        if (!f.I(i + 1)) return;
        if (block_int_count != pnum.npixels) {
            Legacy_Set_Instrm_Error("Problem reading Counts in Frame: " + std::to_string(i));
            return;
        }
        for (int32_t c = 1; c <= pnum.npixels; ++c) pnum.counts(c, i) = static_cast<float>(iv(c));
    }
    // The time is the total over the frames but the monitor their mean: two frames of 60 with
    // monitors 1000 and 1200 give a time of 120 and a monitor of 1100.
    pnum.monitor = pnum.monitor / static_cast<float>(pnum.nframes);
}

void Legacy_Read_Numor_K2C(std::string_view file_name, POWDER_NUMOR_TYPE& pnum) {
    pnum = POWDER_NUMOR_TYPE{};
    Instrm_Error = false;
    Numor_File f;
    if (!f.open(file_name, "K2C")) return;
    // A K2E numor can have the very same block counts, which is why the instrument name is tested
    // as well further down.
    if (!same_counts({1, 2, 1, 1, 2, 0, 0})) {
        Legacy_Set_Instrm_Error("This numor does not correspond with K2C Format");
        return;
    }
    f.locate();
    if (!f.R(1, pnum.numor)) return;
    vtlo::Fixed_String a(80);
    int32_t nchars = 0;
    if (!f.A(1, nchars, a)) return;
    if (nchars > 0) take_a1(pnum, a, false);
    // A blank name, left when the first A block has no characters, is refused here too.
    if (Legacy_Upper_Case(pnum.instrm.View()).find("K2C") == std::string::npos) {
        Legacy_Set_Instrm_Error("This numor does not correspond with K2C Format");
        return;
    }
    if (!f.A(2, nchars, a)) return;
    if (nchars > 0) pnum.title = chars(a, 1, 32);
    if (!f.I(1)) return;
    if (f.short_of(block_int_count, 24)) return;
    if (block_int_count > 0) {
        pnum.principal_angle = iv(4);
        pnum.nangles = iv(5);
        pnum.nframes = iv(7);
        pnum.npixels = iv(24);
    }
    if (!f.F(1)) return;
    if (f.short_of(block_real_count, 50)) return;
    if (block_real_count > 0) {
        pnum.wave = fv(18);
        for (int k = 1; k <= 5; ++k) pnum.environment[static_cast<std::size_t>(k - 1)] = fv(45 + k);
        pnum.scantype = "2theta";
    }
    if (header_only) return;
    // All frames sit in I block 2, ten values to a line.
    const int64_t npix = pnum.npixels, nfr = pnum.nframes, rows = int64_t(pnum.nangles) + 2;
    // Monitor and time, the angles and the counts of one frame. With 64 pixels and 1 angle it is
    // 64 + 3 = 67, so 25 frames need 1675 values.
    const int64_t frame_len = npix + rows;
    if (npix < 0 || nfr < 0 || rows < 0 || npix > int64_t(f.count) * 10 || nfr > int64_t(f.count) * 10 ||
        rows > int64_t(f.count) * 10 || (nfr > 0 && frame_len * nfr > int64_t(f.count) * 10)) {
        f.sizes_out_of_range();
        return;
    }
    alloc(pnum.counts, npix, nfr);
    alloc(pnum.tmc_ang, rows, nfr);
    if (!f.I(2)) return;
    // An empty block is not reported as an error: the tables stay at zero, and so do the total
    // time and the monitor.
    if (block_int_count <= 0) return;
    // At least one angle is required because the third value of each frame is read as its
    // two-theta; with none it would be the first count.
    if (block_int_count != nfr * frame_len || pnum.nangles < 1) {
        Legacy_Set_Instrm_Error("Counts problems in Numor format for K2C Instrument");
        return;
    }
    // Frame f: monitor, time, two-theta, the other angles, the counts.
    float ftime = 0.0f, fmon = 0.0f;
    for (int32_t fr = 1; fr <= pnum.nframes; ++fr) {
        // Offset of the values before frame fr. With 67 values a frame, frame 2 has j = 67:
        // monitor in iv(68), time in iv(69), two-theta in iv(70), and with one angle the 64 counts
        // in iv(71) to iv(134).
        const int64_t j = int64_t(fr - 1) * frame_len;
        // The block gives the monitor before the time but the record keeps the time in row 1,
        // hence the crossed indices. Further angles are not copied, so rows from 4 on stay 0.
        pnum.tmc_ang(1, fr) = static_cast<float>(iv(static_cast<int>(j + 2))) * 0.001f;
        pnum.tmc_ang(2, fr) = static_cast<float>(iv(static_cast<int>(j + 1)));
        pnum.tmc_ang(3, fr) = static_cast<float>(iv(static_cast<int>(j + 3))) * 0.001f;
        const int64_t c0 = j + pnum.nangles + 2;
        for (int32_t c = 1; c <= pnum.npixels; ++c)
            pnum.counts(c, fr) = static_cast<float>(iv(static_cast<int>(c0 + c)));
        ftime += pnum.tmc_ang(1, fr);
        fmon += pnum.tmc_ang(2, fr);
    }
    pnum.time = ftime;
    pnum.monitor = pnum.nframes > 0 ? fmon / static_cast<float>(pnum.nframes) : 0.0f;
}

void Legacy_Read_Numor_K2E(std::string_view file_name, POWDER_NUMOR_TYPE& pnum) {
    pnum = POWDER_NUMOR_TYPE{};
    Instrm_Error = false;
    Numor_File f;
    if (!f.open(file_name, "K2E")) return;
    int layout = 0;
    if (same_counts({1, 2, 1, 2, 2, 0, 0}))
        layout = 1;
    else if (same_counts({1, 2, 1, 1, 2, 0, 0}))
        layout = 2;
    else if (same_counts({1, 2, 1, 2, 1, 0, 0}))
        layout = 3;
    if (layout == 0) {
        Legacy_Set_Instrm_Error("This numor does not correspond with K2E Format");
        return;
    }
    f.locate();
    Legacy_Initialize_Powder_Numor(pnum);
    pnum.scantype = "2theta";
    pnum.nframes = 1;
    if (!f.R(1, pnum.numor)) return;
    // The value depends on the numor alone and needs R block 1 read first: 102576 gives 0.2 and
    // 102577 gives 0.1.
    pnum.scans[1] = pnum.numor >= 102577 ? 0.1f : 0.2f;
    vtlo::Fixed_String a(80);
    int32_t nchars = 0;
    if (!f.A(1, nchars, a)) return;
    if (nchars > 0) take_a1(pnum, a, false);
    if (!f.A(2, nchars, a)) return;
    if (nchars > 0) pnum.title = chars(a, 1, 32);
    if (!f.I(1)) return;
    // Layout 1 reads up to iv(31), the other two only iv(8).
    if (f.short_of(block_int_count, layout == 1 ? 31 : 8)) return;
    if (block_int_count > 0) {
        if (layout == 1) {
            pnum.principal_angle = iv(4);
            pnum.calc_angle_type = iv(9);
            pnum.nangles = iv(5);
            pnum.npixels = iv(24);
            for (int k = 1; k <= 7; ++k) pnum.int_desc[static_cast<std::size_t>(k - 1)] = iv(24 + k);
        } else {
            pnum.int_desc[0] = iv(8);
        }
    }
    if (!f.F(1)) return;
    // Layout 3 reads no further than fv(18); the other two are required to have 50 values, of
    // which layout 2 uses those up to fv(48).
    if (f.short_of(block_real_count, layout == 3 ? 18 : 50)) return;
    if (block_real_count > 0) {
        pnum.wave = fv(18);
        if (layout == 3) {
            pnum.scans[0] = fv(3);
            pnum.monitor = fv(1);
            pnum.time = fv(2);
            for (int k = 1; k <= 3; ++k) pnum.environment[static_cast<std::size_t>(k - 1)] = fv(14 + k);
        } else {
            if (layout == 1) pnum.scans[0] = fv(7);
            for (int k = 1; k <= (layout == 1 ? 5 : 3); ++k)
                pnum.environment[static_cast<std::size_t>(k - 1)] = fv(45 + k);
        }
    }
    const std::string nm = numor6(pnum.numor);
    if (layout == 1) {
        const int64_t npix = pnum.npixels, rows = int64_t(pnum.nangles) + 4;
        if (npix > int64_t(f.count) * 10 || rows > int64_t(f.count) * 5) {
            f.sizes_out_of_range();
            return;
        }
        alloc(pnum.counts, npix, 1);
        alloc(pnum.tmc_ang, rows, 1);
        pnum.monitor = 0.0f;
        pnum.time = 0.0f;
        if (!f.F(2)) return;
        if (block_real_count < 3) {
            Legacy_Set_Instrm_Error("Problem reading Time, Monitor, Counts, Angles parameters in Numor:" + nm);
            return;
        }
        // With one angle there are 5 rows: of a block of 7 values 5 are stored, and a block of 4
        // leaves row 5 at zero.
        const int64_t n = std::min<int64_t>(block_real_count, rows);  // values without a row are dropped
        for (int64_t k = 1; k <= n; ++k) {
            const float v = fv(static_cast<int>(k));
            // The second value is the monitor and stays as read, as does the third; the others are
            // scaled by 0.001.
            pnum.tmc_ang(static_cast<int>(k), 1) = (k == 2 || k == 3) ? v : v * 0.001f;
        }
        pnum.time = fv(1) * 0.001f;
        pnum.monitor = fv(2);
        if (header_only) return;
        if (!f.I(2)) return;
        if (block_int_count != pnum.npixels) {
            Legacy_Set_Instrm_Error("Problem reading Counts in Numor:" + nm);
            return;
        }
        for (int32_t c = 1; c <= pnum.npixels; ++c) pnum.counts(c, 1) = static_cast<float>(iv(c));
    } else if (layout == 2) {
        if (!f.I(2)) return;
        if (block_int_count <= 0) return;
        // The three values before the counts have to be there; exactly three means a numor without
        // pixels, which is accepted.
        if (block_int_count < 3) {
            Legacy_Set_Instrm_Error("Problem reading Counts in Numor:" + nm);
            return;
        }
        // A block of 1603 values gives 1600 pixels, whose counts start at iv(4).
        pnum.npixels = block_int_count - 3;
        pnum.monitor = static_cast<float>(iv(1));
        pnum.time = static_cast<float>(iv(2)) * 0.001f;
        pnum.scans[0] = static_cast<float>(iv(3)) * 0.001f;
        // The test comes this late because monitor, time and start value share the block with the
        // counts, so the block is parsed even for a header-only reading.
        if (header_only || pnum.npixels <= 0) return;
        alloc(pnum.counts, pnum.npixels, 1);
        for (int32_t c = 1; c <= pnum.npixels; ++c) pnum.counts(c, 1) = static_cast<float>(iv(c + 3));
    } else {
        if (!f.F(2)) return;
        if (block_real_count <= 0) return;
        // The length of the block is the only source of the pixel count in this layout, so it is
        // set before a header-only reading ends.
        pnum.npixels = block_real_count;
        if (header_only) return;
        alloc(pnum.counts, pnum.npixels, 1);
        for (int32_t c = 1; c <= pnum.npixels; ++c) pnum.counts(c, 1) = fv(c);
    }
}

// Reads one frame whose counts lie in J block 1. Wavelength, monitor and time, and temperatures
// come from F blocks 1, 5 and 6, and the title is put together from keyed pieces of the second A
// block.
void Legacy_Read_Numor_K24(std::string_view file_name, POWDER_NUMOR_TYPE& pnum) {
    pnum = POWDER_NUMOR_TYPE{};
    Instrm_Error = false;
    Numor_File f;
    if (!open_k24(file_name, f)) return;
    Legacy_Initialize_Powder_Numor(pnum);
    pnum.scantype = "2theta";
    pnum.nframes = 1;
    if (!f.R(1, pnum.numor)) return;
    // Longer than the 80 characters of the other readers, because the title and sample are
    // searched for by key across the whole second A block.
    vtlo::Fixed_String a(1024);
    int32_t nchars = 0;
    if (!f.A(1, nchars, a)) return;
    if (nchars > 0) take_a1(pnum, a, false);
    if (!f.A(2, nchars, a)) return;
    if (nchars > 0) {
        const std::string& text = a.Str();
        const std::size_t t = position(text, "Title :"), l = position(text, "Local");
        // t + 7 is the character after the seven of "Title :", and l - 2 drops the one in front of
        // "Local". In "Title : NaCl Local", t is 1 and l is 14, so characters 8 to 12 are taken.
        // Without "Local" the end is 0 and the title empty.
        if (t > 0) pnum.title = span(text, t + 7, l >= 2 ? l - 2 : 0);
        const std::size_t s = position(text, "SAMPLE             :"), e = position(text, "Experimentalist");
        if (s > 0) {
            const std::string sample(vtlo::Trim_Right(span(text, s + 20, e >= 2 ? e - 2 : 0)));
            // The sample is put in front of the title, so the title has to be set first.
            pnum.title = sample + "--" + std::string(pnum.title.Trimmed());
        }
    }
    if (!f.F(1)) return;
    if (f.short_of(block_real_count, 4)) return;
    if (block_real_count > 0) pnum.wave = fv(4);
    if (!f.F(5)) return;
    // Monitor and time are the values 51 and 52 of the block, hence the 52.
    if (f.short_of(block_real_count, 52)) return;
    if (block_real_count > 0) {
        pnum.monitor = fv(51);
        pnum.time = fv(52);
    }
    if (!f.F(6)) return;
    if (f.short_of(block_real_count, 5)) return;
    if (block_real_count > 0) {
        pnum.environment[0] = fv(2);
        pnum.environment[1] = fv(3);
        pnum.environment[2] = fv(4);
        pnum.scans[0] = fv(5);
    }
    if (header_only) return;
    if (!f.J(1)) return;
    const int32_t m = block_int_count;
    pnum.npixels = m;
    if (m <= 0) return;  // no cells: no step
    // The step follows from the number of cells: 1600 cells give 0.1 and 3200 give 0.05. The
    // return before it keeps the division from a zero m.
    pnum.scans[1] = 160.0f / static_cast<float>(m);
    alloc(pnum.counts, m, 1);
    for (int32_t i = 1; i <= m; ++i) pnum.counts(i, 1) = static_cast<float>(iv(i));
}

// Keeps the blocks of a K24 numor as named lists instead of picking out known values. It passes
// the same signature test as the powder reader, then copies the A, F and J blocks in order. The
// header_only switch is not consulted, so the counts are read as well.
void Legacy_Read_Numor_Generic_K24(std::string_view file_name, GENERIC_NUMOR_TYPE& gnum) {
    gnum = GENERIC_NUMOR_TYPE{};
    Instrm_Error = false;
    Numor_File f;
    if (!open_k24(file_name, f)) return;
    if (!f.R(1, gnum.numor)) return;
    vtlo::Fixed_String a(1024);
    int32_t nchars = 0;
    if (!f.A(1, nchars, a)) return;
    if (nchars > 0) {
        gnum.instrm = chars(a, 1, 4);
        gnum.expname = chars(a, 5, 14);
        gnum.date = chars(a, 15, 32);
    }
    if (!f.A(2, nchars, a)) return;
    // A short text has no entries to split: it becomes both the title and the value of the first
    // of four fixed names, and the other three values are left unset.
    if (nchars >= 1 && nchars <= 80) {
        BASIC_NUMC_TYPE& b = gnum.sample_info;
        b.n = 4;
        b.names = vtlo::Fixed_String_Array(4, 40);
        b.values = vtlo::Fixed_String_Array(4, 80);
        const char* names[] = {"Name", "Local Contact", "Experimentalist", "Proposal Number"};
        for (std::size_t k = 1; k <= 4; ++k) b.names(k) = names[k - 1];
        const std::string text(vtlo::Trim_Right(chars(a, 1, 80)));
        b.values(1) = text;
        gnum.title = text;
    } else if (nchars > 80) {
        // One entry per tab-ended piece, and the rest after the last tab
        // when it holds more than blanks and line ends.
        std::vector<std::string> entries;
        std::string rest(a.Trimmed());
        // Each turn removes a piece together with its tab, so the loop ends when no tab is left.
        // "Name: A", a tab and "Proposal: B" give two entries, the second taken from the rest
        // after the loop.
        for (std::size_t tab; (tab = rest.find('\t')) != std::string::npos;) {
            entries.push_back(rest.substr(0, std::min<std::size_t>(tab, 80)));
            rest.erase(0, tab + 1);
        }
        if (!vtlo::Trim_Right(rest, Line_End_Blanks).empty()) entries.push_back(rest.substr(0, 80));
        BASIC_NUMC_TYPE& b = gnum.sample_info;
        b.n = static_cast<int32_t>(entries.size());
        if (b.n > 0) {
            b.names = vtlo::Fixed_String_Array(entries.size(), 40);
            b.values = vtlo::Fixed_String_Array(entries.size(), 80);
        }
        for (std::size_t k = 1; k <= entries.size(); ++k) {
            const std::string& e = entries[k - 1];
            // Only the first colon divides an entry, so "Start: 12:30" has the name "Start" and
            // keeps 12:30 whole in its value. An entry without a colon gets a value but no name.
            const std::size_t colon = e.find(':');
            if (colon == std::string::npos) {
                b.values(k) = vtlo::Trim_Right(e, Line_End_Blanks);
            } else {
                b.names(k) = e.substr(0, colon);
                b.values(k) = vtlo::Trim_Right(std::string_view(e).substr(colon + 1), Line_End_Blanks);
            }
        }
    }
    // The order is that of F blocks 1 to 6, so moving an entry would store a block under another
    // heading. The powder reader takes the wavelength from block 1, monitor and time from block 5
    // and temperatures from block 6.
    BASIC_NUMR_TYPE* fblocks[] = {&gnum.diff_optics, &gnum.mono_motors, &gnum.diff_motors,
                                  &gnum.detector_das, &gnum.acq_params, &gnum.sample_status};
    for (int k = 1; k <= 6; ++k) {
        if (!f.F(k)) return;
        const int32_t p = block_real_count;
        // An empty block leaves its list as reset and does not stop the reading of the later ones.
        if (p <= 0) continue;
        BASIC_NUMR_TYPE& b = *fblocks[k - 1];
        b.n = p;
        b.names = vtlo::Fixed_String_Array(static_cast<std::size_t>(p), 40);
        // Copied at once, since the next F block overwrites block_reals.
        b.values.assign(block_reals.begin(), block_reals.begin() + p);
        // Text lines 2 on carry five names of 16 columns each; names past
        // the values are not stored.
        std::size_t next = 1;
        for (int32_t t = 2; t <= block_text_count && t <= static_cast<int32_t>(block_text.Size()); ++t) {
            const vtlo::Fixed_String& line = block_text(static_cast<std::size_t>(t));
            for (std::size_t c = 0; c < 5 && next <= static_cast<std::size_t>(p); ++c, ++next)
                b.names(next) = chars(line, 16 * c + 1, 16 * c + 16);
        }
    }
    if (!f.J(1)) return;
    const int32_t m = block_int_count;
    if (m <= 0) return;
    BASIC_NUMI_TYPE& c = gnum.counts_info;
    c.n = m;
    c.names = vtlo::Fixed_String_Array(1, 40);
    // One name stands for the whole list of counts, so names and values differ in length here,
    // unlike in the F block lists.
    c.names(1) = " N. of Counts";
    c.values.assign(block_ints.begin(), block_ints.begin() + m);
}

// Checks the arguments, chooses the reader by the instrument code and, when header is true,
// switches the shared header_only flag on for the length of the call. The generic K24 reader is
// not reached from here.
void Legacy_Read_Powder_Numor(std::string_view file_name, std::string_view instrument, POWDER_NUMOR_TYPE& pnum,
                              std::optional<bool> header) {
    pnum = POWDER_NUMOR_TYPE{};
    Legacy_Init_Err_Instrm_Data();
    if (vtlo::Is_Blank(file_name)) {
        Legacy_Set_Instrm_Error(" No numor file name given");
        return;
    }
    if (vtlo::Is_Blank(instrument)) {
        Legacy_Set_Instrm_Error(" No instrument name given");
        return;
    }
    const std::string_view name = vtlo::Trim_Right(instrument);
    std::string code = Legacy_Upper_Case(vtlo::Trim_Left(name));
    // Leading blanks go before the cut to four characters, so "  k2e" still gives "K2E". The trim
    // after the cut lets shorter names match, as "K8  " becomes "K8".
    code = std::string(vtlo::Trim_Right(code.substr(0, 4)));
    // The path is kept whole; its last part (after "/" or "\") is the file.
    const std::string path(vtlo::Trim_Right(file_name));
    const std::size_t cut = path.find_last_of("/\\");
    const std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
    // Only the file part is searched, so a directory name containing ".Z" does no harm, while a
    // ".Z" anywhere in the file name is refused.
    if (base.find(".Z") != std::string::npos) {
        Legacy_Set_Instrm_Error(" Numor file is compressed. Please uncompress the numor before to use this routine");
        return;
    }
    const bool switched = header.value_or(false);
    // Set only when asked for: a flag already switched on elsewhere stays in force when header is
    // false or absent.
    if (switched) header_only = true;
    if (code == "K2C")
        Legacy_Read_Numor_K2C(path, pnum);
    else if (code == "K2E")
        Legacy_Read_Numor_K2E(path, pnum);
    else if (code == "K3E")
        Legacy_Read_Numor_K3E(path, pnum);
    else if (code == "K8")
        Legacy_Read_Numor_K8(path, pnum);
    else if (code == "K24")
        Legacy_Read_Numor_K24(path, pnum);
    else
        Legacy_Set_Instrm_Error(" Not Implemented for the Powder Instrument name: " + std::string(name));
    // Has to be reached after every branch, the failed ones included; a return added between the
    // two switches would leave later readings without counts.
    if (switched) header_only = false;
}

}  // namespace vtlo_legacy
