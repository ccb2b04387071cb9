// Powder numor readers: the dispatcher, the readers of K2C, K2E (three
// layouts), K3E, K8 and K24, and the K24 reader of named values.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_numor_work.h"
#include "instruments/vtlo_oxn_instrm_data.h"

namespace vtlo {

using namespace numor_detail;

namespace {

// Reads powder numor files into a POWDER_NUMOR_TYPE, with a second K24 reader that keeps named
// values in a GENERIC_NUMOR_TYPE. Read_Powder_Numor picks the reader from the instrument code. A
// reader loads the lines, counts and locates the blocks, then reads them one at a time into shared
// buffers such as Block_Reals and Block_Ints, copying values out before the next read replaces
// them. Errors travel through the shared Lib_Error, and Numor_Header_Only makes the powder readers
// stop early. None of this state is local, so two reads must not overlap.
bool failed() { return Lib_Error.ierr != 0; }

// The constant false result lets a bool helper report and refuse in one statement, as in "return
// fail(...)".
bool fail(const std::string& msg) {
    Set_Error_Flag(1, msg);
    return false;
}

// The lines of the numor file; false (and the reader's message) when the file
// is missing or has no line.
bool load_lines(const std::string& path, const std::string& missing_msg, std::vector<std::string>& lines) {
    if (!is_regular_file(path) || !Read_Numor_Lines(path, lines) || lines.empty()) return fail(missing_msg + path);
    return true;
}

// The blocks of one letter, 1-based (1 R, 2 A, 3 S, 4 F, 5 I, 6 J, 7 V). A
// block the file lacks reads as empty; a failed read stops the reader with
// the block reader's message (false).
bool read_a(const std::vector<std::string>& lines, int k, int32_t& nch, std::string& value, std::size_t len = 80) {
    // Block_Lines has to describe the same lines, so Count_Numor_Blocks and Find_Numor_Blocks must
    // have run on this file first. The K24 readers pass a longer len than the default 80.
    Read_A_Block(lines, Block_Lines(2, k, 1), Block_Lines(2, k, 2), nch, value, len);
    return !failed();
}
bool read_r(const std::vector<std::string>& lines, int32_t& numor) {
    int32_t third = 0;
    // The R block also yields a second number, which is dropped here.
    Read_R_Block(lines, Block_Lines(1, 1, 1), Block_Lines(1, 1, 2), numor, third);
    return !failed();
}
bool read_f(const std::vector<std::string>& lines, int k) {
    Read_F_Block(lines, Block_Lines(4, k, 1), Block_Lines(4, k, 2));
    return !failed();
}
bool read_i(const std::vector<std::string>& lines, int k) {
    Read_I_Block(lines, Block_Lines(5, k, 1), Block_Lines(5, k, 2));
    return !failed();
}
bool read_j(const std::vector<std::string>& lines, int k) {
    Read_J_Block(lines, Block_Lines(6, k, 1), Block_Lines(6, k, 2));
    return !failed();
}

float F(int k) { return Block_Reals[static_cast<std::size_t>(k - 1)]; }
int32_t I(int k) { return Block_Ints[static_cast<std::size_t>(k - 1)]; }

// A header block that has values must have at least `need` of them.
bool header_values(int32_t count, int32_t need, const std::string& path) {
    // With need = 24, a count of 10 fails, while 24 or 0 passes. Zero means the block gave no
    // values, so callers still test for at least one before taking any. The need passed in should
    // equal the highest index read afterwards and must grow with it.
    if (count >= 1 && count < need) return fail(" Incomplete header block in file " + path);
    return true;
}

bool counts_equal(const std::array<int32_t, 7>& want) {
    return EQUAL_VECTOR_I(Vec_View<const int32_t>(Block_Count), Vec_View<const int32_t>(want), 7);
}

// Instrument code and header from A block 1: header = characters 5-14,
// three blanks, characters 15-32.
void code_and_header(const std::string& a, POWDER_NUMOR_TYPE& num, bool upper) {
    // The code is upper-cased just for K8; the other readers keep the case found in the file.
    std::string code = sub(a, 1, 4);
    num.instrument = std::string(Trim_Right(upper ? Upper_Case(code) : code));
    num.header = std::string(Trim_Right(sub(a, 5, 14) + "   " + sub(a, 15, 32)));
}

// The two tables may not hold more values than the file could give: ten a
// line at most. Negative sizes count as zero.
bool tables_fit(int64_t rows, int64_t cells, int64_t frames, std::size_t nlines, const std::string& path) {
    // A file of 100 lines allows 1064 values per table. Checking before allocation keeps a damaged
    // size field from requesting a huge table, and 64-bit products keep two large sizes from
    // wrapping round to a small number.
    const int64_t limit = 10 * static_cast<int64_t>(nlines) + 64;
    rows = std::max<int64_t>(rows, 0);
    cells = std::max<int64_t>(cells, 0);
    frames = std::max<int64_t>(frames, 0);
    if (rows * frames > limit || cells * frames > limit) return fail(" Numor sizes out of range in file " + path);
    return true;
}

int table_size(int64_t n) { return n > 0 ? static_cast<int>(n) : 0; }

// Clears the header-only switch when the read that set it returns.
struct Header_Only_Guard {
    // Being a destructor, the reset happens on whichever path leaves Read_Powder_Numor. It writes
    // false and does not restore an earlier value. With set false it does nothing, so a switch the
    // caller turned on beforehand stays on and still applies to the read.
    bool set;
    ~Header_Only_Guard() {
        if (set) Numor_Header_Only = false;
    }
};

}  // namespace

// ---------------------------------------------------------------------
// Entry point
// ---------------------------------------------------------------------

void Read_Powder_Numor(std::string_view file_name, std::string_view instrument, POWDER_NUMOR_TYPE& num,
                       std::optional<bool> header_only) {
    // The record and the error state are reset before the arguments are looked at, so a blank file
    // or instrument name returns a freshly initialized record and no error. Callers that need to
    // tell this from a successful read must check the names themselves.
    Initialize_Powder_Numor(num);
    Clear_Error();
    std::string file(Trim_Right(file_name));
    std::string inst(Trim_Right(instrument));
    if (Is_Blank(file) || Is_Blank(inst)) return;
    // Matching uses the first four characters after leading blanks, in upper case: " k2c" selects
    // K2C, but "K24B1" becomes "K24B" and is refused.
    std::string code(Trim_Right(Upper_Case(std::string(Trim_Left(inst)).substr(0, 4))));
    // The compressed mark is sought in the file's base name only.
    std::size_t slash = file.find_last_of("/\\");
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    // The mark counts anywhere in the base name, so "012345.Z.old" is refused as well.
    if (base.find(".Z") != std::string::npos) {
        fail(" Numor file is compressed. Please uncompress the numor before to use this routine");
        return;
    }
    const bool ho = header_only.value_or(false);
    if (ho) Numor_Header_Only = true;
    Header_Only_Guard guard{ho};
    if (code == "K2C")
        Read_Numor_K2C(file, num);
    else if (code == "K2E")
        Read_Numor_K2E(file, num);
    else if (code == "K3E")
        Read_Numor_K3E(file, num);
    else if (code == "K8")
        Read_Numor_K8(file, num);
    else if (code == "K24")
        Read_Numor_K24(file, num);
    else
        fail(" Not Implemented for the Powder Instrument name: " + inst);
}

// ---------------------------------------------------------------------
// K2C
// ---------------------------------------------------------------------

void Read_Numor_K2C(std::string_view file_name, POWDER_NUMOR_TYPE& num) {
    Initialize_Powder_Numor(num);
    Clear_Error();
    const std::string path(Trim_Right(file_name));
    std::vector<std::string> lines;
    if (!load_lines(path, " Problems trying to read the Numor for K2C Instrument in file ", lines)) return;
    const char* bad_format = "This numor does not correspond with K2C Format";
    // Block_Count is filled here, and a wrong layout is refused before any block is located or
    // read.
    Count_Numor_Blocks(lines);
    if (!counts_equal({1, 2, 1, 1, 2, 0, 0})) {
        fail(bad_format);
        return;
    }
    Find_Numor_Blocks(lines);

    if (!read_r(lines, num.numor)) return;
    int32_t nch = 0;
    std::string a;
    if (!read_a(lines, 1, nch, a)) return;
    if (nch >= 1) code_and_header(a, num, false);
    // The block counts are not enough to identify the instrument, since one K2E layout has the
    // same ones, so the code from the header is tested too.
    if (Upper_Case(num.instrument).find("K2C") == std::string::npos) {
        fail(bad_format);
        return;
    }
    if (!read_a(lines, 2, nch, a)) return;
    if (nch >= 1) num.title = std::string(Trim_Right(sub(a, 1, Powder_Title_Len)));

    // The need of 24 comes from I(24), the highest integer taken below; the real block likewise
    // needs 50 for F(46 + 4).
    if (!read_i(lines, 1) || !header_values(Block_Int_Count, 24, path)) return;
    if (Block_Int_Count >= 1) {
        num.manip = I(4);
        num.nangles = I(5);
        num.nframes = I(7);
        num.npixels = I(24);
    }
    if (!read_f(lines, 1) || !header_values(Block_Real_Count, 50, path)) return;
    if (Block_Real_Count >= 1) {
        num.scan_type = "2theta";
        num.wave = F(18);
        for (int k = 0; k < 5; ++k) num.conditions[static_cast<std::size_t>(k)] = F(46 + k);
    }
    // A header-only read stops before the tables are sized, so the sizes are known but no counts,
    // time or monitor are stored.
    if (Numor_Header_Only) return;

    // Rows: time, monitor and angle of each frame, at least those three.
    const int64_t rows = std::max<int64_t>(int64_t(num.nangles) + 2, 3);
    if (!tables_fit(rows, num.npixels, num.nframes, lines.size(), path)) return;
    num.counts = Numor_Table<float>(table_size(num.npixels), table_size(num.nframes), 0.0f);
    num.tmc_ang = Numor_Table<float>(table_size(rows), table_size(num.nframes), 0.0f);

    // I block 2: one record of monitor, time, angle, an unused value and the
    // cell counts per frame, ncells + nangles + 2 values long.
    if (!read_i(lines, 2)) return;
    // An empty count block is not an error: the tables stay filled with zeros.
    if (Block_Int_Count < 1) return;
    // With 400 cells and 2 angles a record has 404 values: v[0] to v[3] are the leading four and
    // v[4] to v[403] the cells. The last condition below keeps v[3 + npixels] inside the record,
    // and the test on nframes also protects the division after the loop.
    const int64_t record = int64_t(num.npixels) + num.nangles + 2;
    if (num.nframes < 1 || int64_t(Block_Int_Count) != int64_t(num.nframes) * record ||
        record < int64_t(num.npixels) + 4) {
        fail("Counts problems in Numor format for K2C Instrument");
        return;
    }
    float time = 0.0f, monitor = 0.0f;
    for (int32_t f = 1; f <= num.nframes; ++f) {
        const int32_t* v = Block_Ints.data() + (f - 1) * record;
        // The file gives monitor before time, but the table holds time in row 1 and monitor in row
        // 2, as the K3E reader also stores them. Time and angle are scaled by 0.001, so 90000
        // becomes 90; the monitor is kept as it is.
        num.tmc_ang(2, f) = static_cast<float>(v[0]);
        num.tmc_ang(1, f) = static_cast<float>(v[1]) * 0.001f;
        num.tmc_ang(3, f) = static_cast<float>(v[2]) * 0.001f;
        for (int32_t c = 1; c <= num.npixels; ++c) num.counts(c, f) = static_cast<float>(v[3 + c]);
        time += num.tmc_ang(1, f);
        monitor += num.tmc_ang(2, f);
    }
    // Time is the total over the frames, whereas the monitor is their mean: monitors of 100, 200
    // and 300 give 200.
    num.time = time;
    num.monitor = monitor / static_cast<float>(num.nframes);
}

// ---------------------------------------------------------------------
// K3E
// ---------------------------------------------------------------------

void Read_Numor_K3E(std::string_view file_name, POWDER_NUMOR_TYPE& num) {
    Initialize_Powder_Numor(num);
    Clear_Error();
    const std::string path(Trim_Right(file_name));
    std::vector<std::string> lines;
    if (!load_lines(path, " Problems trying to read the Numor for K3E Instrument in file ", lines)) return;
    Count_Numor_Blocks(lines);
    Find_Numor_Blocks(lines);

    int32_t nch = 0;
    std::string a;
    if (!read_a(lines, 1, nch, a)) return;
    if (Upper_Case(sub(a, 1, 4)).find("K3E") == std::string::npos) {
        fail("This numor does not correspond to K3E Format");
        return;
    }
    if (!read_r(lines, num.numor)) return;
    if (!read_a(lines, 1, nch, a)) return;
    if (nch >= 1) code_and_header(a, num, false);
    if (!read_a(lines, 2, nch, a)) return;
    if (nch >= 1) {
        num.title = std::string(Trim_Right(sub(a, 1, Powder_Title_Len)));
        // The scan type sits in characters 73 to 80 of the same text that opens with the title.
        num.scan_type = std::string(Trim_Right(sub(a, 73, 80)));
    }
    if (!read_i(lines, 1) || !header_values(Block_Int_Count, 31, path)) return;
    if (Block_Int_Count >= 1) {
        num.manip = I(4);
        num.nangles = I(5);
        num.nframes = I(7);
        num.calc_type = I(9);
        num.npixels = I(24);
        for (int k = 0; k < 7; ++k) num.int_header[static_cast<std::size_t>(k)] = I(25 + k);
    }
    if (!read_f(lines, 1) || !header_values(Block_Real_Count, 50, path)) return;
    if (Block_Real_Count >= 1) {
        num.wave = F(18);
        for (int k = 0; k < 3; ++k) num.scans[static_cast<std::size_t>(k)] = F(36 + k);
        for (int k = 0; k < 5; ++k) num.conditions[static_cast<std::size_t>(k)] = F(46 + k);
    }

    const int64_t nvalues = int64_t(num.nangles) + 3;  // time, monitor, third value, angles
    // Three rows are kept even if the stated number of angles is negative, since rows 1 and 2 are
    // read back for the sums whatever the block held.
    const int64_t rows = std::max<int64_t>(nvalues, 3);
    if (!tables_fit(rows, num.npixels, num.nframes, lines.size(), path)) return;
    num.counts = Numor_Table<float>(table_size(num.npixels), table_size(num.nframes), 0.0f);
    num.tmc_ang = Numor_Table<float>(table_size(rows), table_size(num.nframes), 0.0f);
    num.time = 0.0f;
    num.monitor = 0.0f;
    for (int32_t f = 1; f <= num.nframes; ++f) {
        if (!read_f(lines, f + 1)) return;
        // An exact match is required because the next loop writes one table row per value; more
        // values than nvalues would run past the rows allocated.
        if (Block_Real_Count < 1 || int64_t(Block_Real_Count) != nvalues) {
            fail("Problem reading Time, Monitor, Counts, Angles parameters in Frame: " + std::to_string(f) +
                 " Numor:" + numor6(num.numor));
            return;
        }
        // Values 2 and 3 are stored unchanged and the others are scaled by 0.001, so a first value
        // of 60000 becomes 60.
        for (int32_t j = 1; j <= Block_Real_Count; ++j) num.tmc_ang(j, f) = (j == 2 || j == 3) ? F(j) : F(j) * 0.001f;
        num.time += num.tmc_ang(1, f);
        num.monitor += num.tmc_ang(2, f);
        // A header-only read ends inside the first frame, after its F block. Time and monitor are
        // then those of frame 1, not the sum and mean, and the counts table exists but holds
        // zeros.
        if (Numor_Header_Only) return;
        if (!read_i(lines, f + 1)) return;
        if (Block_Int_Count != num.npixels) {
            fail("Problem reading Counts in Frame: " + std::to_string(f));
            return;
        }
        for (int32_t c = 1; c <= num.npixels; ++c) num.counts(c, f) = static_cast<float>(I(c));
    }
    // The mean monitor per frame; none without frames.
    num.monitor = num.nframes > 0 ? num.monitor / static_cast<float>(num.nframes) : 0.0f;
}

// ---------------------------------------------------------------------
// K8
// ---------------------------------------------------------------------

namespace {

// The text after the colon between "Title" and "Subtitle"; false when there
// is none.
bool k8_title(const std::string& a, std::string& title) {
    // From "Title : NiO Subtitle" the text between the keys is ": NiO ", and the result is " NiO":
    // the right end is trimmed, but a blank after the colon stays. The search is case-sensitive,
    // so the "title" inside "Subtitle" does not match. On failure the output is left untouched.
    std::size_t p = a.find("Title");
    if (p == std::string::npos) return false;
    std::size_t s = a.find("Subtitle");
    std::size_t from = p + 5;  // 0-based first character after "Title"
    // "Subtitle" must start beyond the end of "Title", otherwise the length s - from would be zero
    // or wrap round.
    if (s == std::string::npos || s <= from) return false;
    std::string text(Trim_Left(a.substr(from, s - from)));
    std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    title = std::string(Trim_Right(text.substr(colon + 1))).substr(0, Powder_Title_Len);
    return true;
}

}  // namespace

void Read_Numor_K8(std::string_view file_name, POWDER_NUMOR_TYPE& num) {
    Initialize_Powder_Numor(num);
    Clear_Error();
    const std::string path(Trim_Right(file_name));
    std::vector<std::string> lines;
    if (!load_lines(path, " Problems trying to read the Numor for K8 Instrument in file ", lines)) return;
    Count_Numor_Blocks(lines);
    Find_Numor_Blocks(lines);

    int32_t nch = 0;
    std::string a;
    if (!read_a(lines, 1, nch, a)) return;
    if (Upper_Case(sub(a, 1, 4)).find("K8") == std::string::npos) {
        fail("This numor does not correspond with K8 Format");
        return;
    }
    // Nine detectors of 64 cells, one frame each.
    num.nframes = 9;
    num.npixels = 64;
    // Both tables are made before the header-only return, because values of the first F block go
    // into column 1 of tmc_ang. A header-only read therefore leaves a counts table of zeros.
    num.counts = Numor_Table<float>(64, 9, 0.0f);
    num.tmc_ang = Numor_Table<float>(12, 9, 0.0f);

    if (!read_r(lines, num.numor)) return;
    if (!read_a(lines, 1, nch, a)) return;
    if (nch >= 1) code_and_header(a, num, true);
    if (!read_a(lines, 2, nch, a)) return;
    if (nch >= 1) {
        std::string title;
        if (k8_title(a, title)) num.title = title;
        num.scan_type = "2Theta";
    }
    if (!read_f(lines, 1) || !header_values(Block_Real_Count, 39, path)) return;
    // The need of 39 matches F(27 + 12): rows 4 to 12 take values 31 to 39. Columns 2 to 9 of
    // tmc_ang stay zero, as the block is not repeated per detector.
    if (Block_Real_Count >= 1) {
        num.monitor = F(1);
        num.time = F(2);
        num.wave = F(5);
        num.scans[0] = F(12);
        num.tmc_ang(1, 1) = F(2);
        num.tmc_ang(2, 1) = F(1);
        num.tmc_ang(3, 1) = F(11);
        for (int r = 4; r <= 12; ++r) num.tmc_ang(r, 1) = F(27 + r);
    }
    if (!read_f(lines, 2) || !header_values(Block_Real_Count, 3, path)) return;
    if (Block_Real_Count >= 1) {
        // The block lists the temperatures in the reverse of the stored order, so they are
        // assigned one by one and not in a loop.
        num.conditions[2] = F(1);  // sample
        num.conditions[1] = F(2);  // regulation
        num.conditions[0] = F(3);  // set-point
    }
    if (Numor_Header_Only) return;

    for (int d = 1; d <= 9; ++d) {
        if (!read_i(lines, d)) return;
        if (Block_Int_Count != 64) {
            fail("Problem reading Counts for Detector " + std::to_string(d) + " for K8 Instrument");
            return;
        }
        for (int c = 1; c <= 64; ++c) num.counts(c, d) = static_cast<float>(I(c));
    }
}

// ---------------------------------------------------------------------
// K2E
// ---------------------------------------------------------------------

void Read_Numor_K2E(std::string_view file_name, POWDER_NUMOR_TYPE& num) {
    Initialize_Powder_Numor(num);
    Clear_Error();
    const std::string path(Trim_Right(file_name));
    std::vector<std::string> lines;
    if (!load_lines(path, " Problems trying to read the Numor for K2E Instrument in file ", lines)) return;
    Count_Numor_Blocks(lines);
    int layout = 0;
    if (counts_equal({1, 2, 1, 2, 2, 0, 0}))
        layout = 1;
    else if (counts_equal({1, 2, 1, 1, 2, 0, 0}))
        layout = 2;
    else if (counts_equal({1, 2, 1, 2, 1, 0, 0}))
        layout = 3;
    if (layout == 0) {
        fail("This numor does not correspond with K2E Format");
        return;
    }
    Find_Numor_Blocks(lines);
    Initialize_Powder_Numor(num);
    num.scan_type = "2theta";
    num.nframes = 1;

    if (!read_r(lines, num.numor)) return;
    // The scan step is not read from the file but chosen by the numor, so the R block must come
    // first: 102576 gives 0.2 and 102577 gives 0.1.
    num.scans[1] = num.numor < 102577 ? 0.2f : 0.1f;
    int32_t nch = 0;
    std::string a;
    if (!read_a(lines, 1, nch, a)) return;
    if (nch >= 1) code_and_header(a, num, false);
    if (!read_a(lines, 2, nch, a)) return;
    if (nch >= 1) num.title = std::string(Trim_Right(sub(a, 1, Powder_Title_Len)));

    if (!read_i(lines, 1) || !header_values(Block_Int_Count, layout == 1 ? 31 : 8, path)) return;
    if (Block_Int_Count >= 1) {
        if (layout == 1) {
            num.manip = I(4);
            num.nangles = I(5);
            num.calc_type = I(9);
            num.npixels = I(24);
            for (int k = 0; k < 7; ++k) num.int_header[static_cast<std::size_t>(k)] = I(25 + k);
        } else {
            num.int_header[0] = I(8);
        }
    }
    // Indexed by layout, with entry 0 as filler. Each need is the highest index that layout takes
    // below: F(50), F(48) and F(18).
    static constexpr int f1_need[] = {0, 50, 48, 18};
    if (!read_f(lines, 1) || !header_values(Block_Real_Count, f1_need[layout], path)) return;
    if (Block_Real_Count >= 1) {
        num.wave = F(18);
        // Layout 3 has its own positions for temperatures, scan start, monitor and time. The other
        // two share the temperatures, and get monitor and time from their second block.
        if (layout == 3) {
            for (int k = 0; k < 3; ++k) num.conditions[static_cast<std::size_t>(k)] = F(15 + k);
            num.scans[0] = F(3);
            num.monitor = F(1);
            num.time = F(2);
        } else {
            for (int k = 0; k < 3; ++k) num.conditions[static_cast<std::size_t>(k)] = F(46 + k);
            if (layout == 1) {
                num.conditions[3] = F(49);
                num.conditions[4] = F(50);
                num.scans[0] = F(7);
            }
        }
    }

    const std::string numor_text = numor6(num.numor);
    if (layout == 1) {
        // Cells are checked now and rows later, because the row count depends on the length of F
        // block 2, which has not been read yet.
        if (!tables_fit(0, num.npixels, 1, lines.size(), path)) return;
        num.counts = Numor_Table<float>(table_size(num.npixels), 1, 0.0f);
        num.monitor = 0.0f;
        num.time = 0.0f;
        if (!read_f(lines, 2)) return;
        const int32_t n = Block_Real_Count;
        if (n < 3) {  // time, monitor and the third value are always taken
            fail("Problem reading Time, Monitor, Counts, Angles parameters in Numor:" + numor_text);
            return;
        }
        // Rows beyond the n values read remain zero; a negative number of angles cannot shrink the
        // table below n.
        const int64_t rows = std::max<int64_t>(int64_t(n) + num.nangles, n);
        if (!tables_fit(rows, 0, 1, lines.size(), path)) return;
        num.tmc_ang = Numor_Table<float>(table_size(rows), 1, 0.0f);
        for (int32_t j = 1; j <= n; ++j) num.tmc_ang(j, 1) = (j == 2 || j == 3) ? F(j) : F(j) * 0.001f;
        num.time = num.tmc_ang(1, 1);
        num.monitor = num.tmc_ang(2, 1);
        // The counts table already exists at this point, so a header-only read of layout 1 returns
        // it filled with zeros, unlike layouts 2 and 3, which allocate later.
        if (Numor_Header_Only) return;
        if (!read_i(lines, 2)) return;
        if (Block_Int_Count != num.npixels) {
            fail("Problem reading Counts in Numor:" + numor_text);
            return;
        }
        for (int32_t c = 1; c <= num.npixels; ++c) num.counts(c, 1) = static_cast<float>(I(c));
    } else if (layout == 2) {
        if (!read_i(lines, 2)) return;
        const int32_t n = Block_Int_Count;
        if (n < 1) return;
        if (n < 3) {  // monitor, time and scan start come first
            fail("Problem reading Counts in Numor:" + numor_text);
            return;
        }
        // The first three integers are monitor, time and scan start, so 1603 values mean 1600
        // cells and cell c is I(c + 3). Time and scan start are scaled by 0.001. An empty block
        // returned above without an error, while one or two values are refused.
        num.npixels = n - 3;
        num.monitor = static_cast<float>(I(1));
        num.time = static_cast<float>(I(2)) * 0.001f;
        num.scans[0] = static_cast<float>(I(3)) * 0.001f;
        // Setting npixels before this return lets a header-only caller learn the size without the
        // counts.
        if (Numor_Header_Only || num.npixels <= 0) return;
        num.counts = Numor_Table<float>(num.npixels, 1, 0.0f);
        for (int32_t c = 1; c <= num.npixels; ++c) num.counts(c, 1) = static_cast<float>(I(c + 3));
    } else {
        // The whole second F block is counts; no leading values have to be skipped.
        if (!read_f(lines, 2)) return;
        const int32_t n = Block_Real_Count;
        if (n < 1) return;
        num.npixels = n;
        if (Numor_Header_Only) return;
        num.counts = Numor_Table<float>(n, 1, 0.0f);
        for (int32_t c = 1; c <= n; ++c) num.counts(c, 1) = F(c);
    }
}

// ---------------------------------------------------------------------
// K24
// ---------------------------------------------------------------------

namespace {

// The opening of both K24 readers: the lines and the located blocks.
bool open_k24(const std::string& path, std::vector<std::string>& lines) {
    if (!load_lines(path, " Problems trying to read the numor for K24 Instrument in file ", lines)) return false;
    Count_Numor_Blocks(lines);
    if (!counts_equal({1, 2, 1, 6, 0, 1, 0}))
        return fail("This numor: " + path + " does not correspond with K24 Format");
    Find_Numor_Blocks(lines);
    return true;
}

constexpr std::size_t K24_A_Len = 1024;

// 1-based position of the first key in s, 0 when absent.
std::size_t pos1(const std::string& s, std::string_view key) {
    // Counting from 1 leaves 0 free to mean absent, and the result can be passed straight to sub.
    std::size_t p = s.find(key);
    return p == std::string::npos ? 0 : p + 1;
}

}  // namespace

void Read_Numor_K24(std::string_view file_name, POWDER_NUMOR_TYPE& num) {
    Initialize_Powder_Numor(num);
    Clear_Error();
    const std::string path(Trim_Right(file_name));
    std::vector<std::string> lines;
    if (!open_k24(path, lines)) return;
    Initialize_Powder_Numor(num);
    num.scan_type = "2theta";
    num.nframes = 1;

    if (!read_r(lines, num.numor)) return;
    int32_t nch = 0;
    std::string a;
    if (!read_a(lines, 1, nch, a, K24_A_Len)) return;
    if (nch >= 1) code_and_header(a, num, false);
    if (!read_a(lines, 2, nch, a, K24_A_Len)) return;
    if (nch >= 1) {
        // "Title :" up to the character before "Local"; then the sample name
        // (after "SAMPLE" and its colon, up to "Experimentalist") and "--"
        // before it.
        std::string title;
        if (std::size_t t = pos1(a, "Title :"); t > 0) {
            std::size_t l = pos1(a, "Local");
            // For "Title :ABC Local", t is 1 and l is 12, so characters 8 to 10 give "ABC"; the
            // single character before "Local" is left out. Testing l >= 2 first keeps the unsigned
            // l - 2 from wrapping when the key is absent.
            if (l >= 2 && l - 2 >= t + 7) title = sub(a, t + 7, l - 2);
            num.title = std::string(Trim_Right(title.substr(0, Powder_Title_Len)));
        }
        if (std::size_t s = pos1(a, "SAMPLE             :"); s > 0) {
            std::size_t e = pos1(a, "Experimentalist");
            std::string sample;
            if (e >= 2 && e - 2 >= s + 20) sample = sub(a, s + 20, e - 2);
            // Sample "NiO" and title "run 1" give "NiO--run 1". The cut comes after joining, so a
            // long sample name pushes the title out; an empty sample leaves the title starting
            // with "--".
            num.title =
                std::string(Trim_Right((std::string(Trim_Right(sample)) + "--" + num.title).substr(0, Powder_Title_Len)));
        }
    }
    if (!read_f(lines, 1) || !header_values(Block_Real_Count, 4, path)) return;
    if (Block_Real_Count >= 1) num.wave = F(4);
    // Monitor and time sit near the end of F block 5, the block Read_Generic_Numor_K24 stores as
    // acq_params; block 6 is its sample_status.
    if (!read_f(lines, 5) || !header_values(Block_Real_Count, 52, path)) return;
    if (Block_Real_Count >= 1) {
        num.monitor = F(51);
        num.time = F(52);
    }
    if (!read_f(lines, 6) || !header_values(Block_Real_Count, 5, path)) return;
    if (Block_Real_Count >= 1) {
        num.conditions[0] = F(2);
        num.conditions[1] = F(3);
        num.conditions[2] = F(4);
        num.scans[0] = F(5);
    }
    // The cell count and the scan step depend on the J block, so a header-only read does not set
    // them.
    if (Numor_Header_Only) return;

    if (!read_j(lines, 1)) return;
    const int32_t n = Block_Int_Count > 0 ? Block_Int_Count : 0;
    num.npixels = n;
    // The step spreads a fixed 160 over the cells: 3200 cells give 0.05. The test avoids dividing
    // by zero for an empty block.
    num.scans[1] = n > 0 ? 160.0f / static_cast<float>(n) : 0.0f;
    if (n > 0) {
        num.counts = Numor_Table<float>(n, 1, 0.0f);
        for (int32_t c = 1; c <= n; ++c) num.counts(c, 1) = static_cast<float>(I(c));
    }
}

// Keeps names beside the values so that Write_Generic_Numor can print them. It does not look at
// Numor_Header_Only and reads the counts regardless.
void Read_Generic_Numor_K24(std::string_view file_name, GENERIC_NUMOR_TYPE& num) {
    num = GENERIC_NUMOR_TYPE{};
    Clear_Error();
    const std::string path(Trim_Right(file_name));
    std::vector<std::string> lines;
    if (!open_k24(path, lines)) return;

    if (!read_r(lines, num.numor)) return;
    int32_t nch = 0;
    std::string a;
    if (!read_a(lines, 1, nch, a, K24_A_Len)) return;
    // instrument 1-4, experiment 5-14, date 15-32 and two blanks
    if (nch >= 1) num.header = std::string(Trim_Right(sub(a, 1, 32)));

    if (!read_a(lines, 2, nch, a, K24_A_Len)) return;
    BASIC_NUMC_TYPE& s = num.sample_info;
    // A text of up to 80 characters has no items to split: the four names are fixed, the text
    // becomes the first value, and the other three stay empty.
    if (nch >= 1 && nch <= 80) {
        s.count = 4;
        s.names = {"Name", "Local Contact", "Experimentalist", "Proposal Number"};
        s.values.assign(4, std::string());
        num.title = std::string(Trim_Right(sub(a, 1, 80)));
        s.values[0] = num.title;
    } else if (nch > 80) {
        // Tab-separated "name:value" items; the entry count is the quotient
        // plus the remainder of the characters by 80.
        const int32_t n = nch / 80 + nch % 80;
        s.count = n;
        s.names.assign(static_cast<std::size_t>(n), std::string());
        s.values.assign(static_cast<std::size_t>(n), std::string());
        std::string rest = a;
        for (int32_t i = 0; i < n; ++i) {
            // Text counts as an item when a tab closes it; once no tab is left, the remaining
            // entries stay empty.
            std::size_t p = rest.find('\t');
            std::string item;
            if (p != std::string::npos) {
                item = rest.substr(0, std::min<std::size_t>(p, 80));
                rest = rest.substr(p + 1);
            }
            // The split is at the first colon, so "Time:12:30" gives the name "Time" and the value
            // "12:30". Without a colon the whole item becomes a value with an empty name.
            std::size_t q = item.find(':');
            if (q == std::string::npos) {
                s.values[static_cast<std::size_t>(i)] = std::string(Trim_Right(item));
            } else {
                s.names[static_cast<std::size_t>(i)] =
                    std::string(Trim_Right(item.substr(0, std::min<std::size_t>(q, 40))));
                s.values[static_cast<std::size_t>(i)] = std::string(Trim_Right(item.substr(q + 1)));
            }
        }
    }

    // F blocks 1 to 6: the names stand in the block's text lines from the
    // second on, five a line in fields of 16 characters.
    BASIC_NUMR_TYPE* blocks[6] = {&num.optics,       &num.mono_motors, &num.diff_motors,
                                  &num.detector_das, &num.acq_params,  &num.sample_status};
    // The order of the pointer array ties each group to its F block, so reordering it would file
    // values under the wrong heading. A block without values leaves its group as it was
    // initialized.
    for (int j = 1; j <= 6; ++j) {
        if (!read_f(lines, j)) return;
        const int32_t n = Block_Real_Count;
        if (n < 1) continue;
        BASIC_NUMR_TYPE& b = *blocks[j - 1];
        b.count = n;
        b.names.assign(static_cast<std::size_t>(n), std::string());
        for (int32_t k = 0; k < n; ++k) {
            // For k = 7 the name is on text line index 2, characters 33 to 48; index 0 is skipped.
            // If the text lines run out, the remaining names stay empty but the values are still
            // stored, and the listing skips those entries.
            const int32_t line = 1 + k / 5;  // 0-based index into the text lines
            if (line >= Block_Text_Count || line >= static_cast<int32_t>(Block_Text.size())) break;
            const std::string& t = Block_Text[static_cast<std::size_t>(line)];
            const std::size_t first = static_cast<std::size_t>(16 * (k % 5) + 1);
            b.names[static_cast<std::size_t>(k)] = std::string(Trim_Right(sub(t, first, first + 15)));
        }
        // The values are copied out because the next read_f reuses the shared buffer.
        b.values.assign(Block_Reals.begin(), Block_Reals.begin() + n);
    }

    if (!read_j(lines, 1)) return;
    if (Block_Int_Count >= 1) {
        // The listing prints this count beside the single name, while the counts themselves are
        // kept in values.
        num.counts_info.count = Block_Int_Count;
        num.counts_info.names = {" N. of Counts"};
        num.counts_info.values.assign(Block_Ints.begin(), Block_Ints.begin() + Block_Int_Count);
    }
}

}  // namespace vtlo
