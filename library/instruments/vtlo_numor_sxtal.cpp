// Single-crystal numor readers: the dispatcher, the whole-file readers of
// K5, K12 and K18, and the frame-by-frame reader of K21.
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_numor_work.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_numor_fields.h"

namespace vtlo {

using namespace numor_detail;

namespace {

void frame_params_error(int32_t frame, int32_t numor) {
    Set_Error_Flag(1, "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: " + std::to_string(frame) +
                          ", Numor:" + numor6(numor));
}

void frame_counts_error(int32_t frame) {
    Set_Error_Flag(1, "Problem reading Counts in the Frame: " + std::to_string(frame));
}

bool failed() { return Lib_Error.ierr != 0; }

// Shape limits of the per-frame tables: at most INT32_MAX elements each.
bool sizes_ok(const SXTAL_NUMOR_TYPE& num) {
    int64_t rows = int64_t(num.nangles) + 3;
    int64_t nf = num.nframes > 0 ? num.nframes : 0;
    int64_t np = num.npixels > 0 ? num.npixels : 0;
    return num.nframes >= 0 && num.npixels >= 0 && num.nangles >= 0 && rows * nf <= INT32_MAX &&
           np * nf <= INT32_MAX;
}

// What differs between the single-crystal readers.
struct Sxtal_Kind {
    const char* code;       // sought in characters 1 to 4 of A block 1
    bool upper_code;        // the code is sought after upper-casing them
    const char* bad_code;   // message when it is missing
    bool test_point;        // I block 1 value 2 must be 2
    bool blank_q_scan;      // a blank scan type becomes "q-scan"
    const char* point_msg;  // message of the point-detector test
};

// Reads A block 1 and tests the instrument code in it.
bool test_code(const std::vector<std::string>& lines, const Sxtal_Kind& kind) {
    int32_t nch = 0;
    std::string value;
    Read_A_Block(lines, Block_Lines(2, 1, 1), Block_Lines(2, 1, 2), nch, value, 80);
    if (failed()) return false;
    std::string head = value.substr(0, 4);
    if (kind.upper_code) head = Upper_Case(head);
    if (head.find(kind.code) == std::string::npos) {
        Set_Error_Flag(1, kind.bad_code);
        return false;
    }
    return true;
}

// The header values of R block 1, A blocks 1 and 2, I block 1 and F block 1.
bool read_header(const std::vector<std::string>& lines, SXTAL_NUMOR_TYPE& num, const std::string& file,
                 const Sxtal_Kind& kind) {
    int32_t third = 0;
    Read_R_Block(lines, Block_Lines(1, 1, 1), Block_Lines(1, 1, 2), num.numor, third);
    if (failed()) return false;

    int32_t nch = 0;
    std::string a;
    Read_A_Block(lines, Block_Lines(2, 1, 1), Block_Lines(2, 1, 2), nch, a, 80);
    if (failed()) return false;
    if (nch >= 1) {
        num.instrument = std::string(Trim_Right(sub(a, 1, 4)));
        num.header = std::string(Trim_Right(sub(a, 5, 14) + "   " + sub(a, 15, 32)));
    }
    Read_A_Block(lines, Block_Lines(2, 2, 1), Block_Lines(2, 2, 2), nch, a, 80);
    if (failed()) return false;
    if (nch >= 1) {
        num.title = std::string(Trim_Right(sub(a, 1, 60)));
        num.scan_type = std::string(Trim_Right(sub(a, 73, 80)));
        if (kind.blank_q_scan && num.scan_type.empty()) num.scan_type = "q-scan";
    }

    Read_I_Block(lines, Block_Lines(5, 1, 1), Block_Lines(5, 1, 2));
    if (failed()) return false;
    if (Block_Int_Count >= 1) {
        if (Block_Int_Count < 31) {
            Set_Error_Flag(1, " Incomplete header block in file " + file);
            return false;
        }
        const auto& v = Block_Ints;
        if (kind.test_point && v[1] != 2) {
            Set_Error_Flag(1, kind.point_msg);
            return false;
        }
        num.manip = v[3];
        num.nangles = v[4];
        num.nframes = v[6];
        num.calc_type = v[8];
        num.npixels = v[23];
        for (int k = 0; k < 7; ++k) num.int_header[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(24 + k)];
    }

    Read_F_Block(lines, Block_Lines(4, 1, 1), Block_Lines(4, 1, 2));
    if (failed()) return false;
    if (Block_Real_Count >= 1) {
        if (Block_Real_Count < 50) {
            Set_Error_Flag(1, " Incomplete header block in file " + file);
            return false;
        }
        auto f = [](int k) { return Block_Reals[static_cast<std::size_t>(k - 1)]; };
        for (int i = 0; i < 3; ++i) {
            num.hkl_min[static_cast<std::size_t>(i)] = f(1 + i);
            num.hkl_max[static_cast<std::size_t>(i)] = f(22 + i);
            num.delta_hkl[static_cast<std::size_t>(i)] = f(25 + i);
            num.scans[static_cast<std::size_t>(i)] = f(36 + i);
            for (int j = 0; j < 3; ++j) num.ub[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = f(9 + 3 * i + j);
        }
        for (int i = 0; i < 5; ++i) {
            num.angles[static_cast<std::size_t>(i)] = f(4 + i);
            num.conditions[static_cast<std::size_t>(i)] = f(46 + i);
        }
        num.wave = f(18);
        num.spare_value = f(30);
        num.preset = f(39);
        num.coupling_factor = f(43);
    }
    if (!sizes_ok(num)) {
        Set_Error_Flag(1, " Numor sizes out of range in file " + file);
        return false;
    }
    return true;
}

// Time, monitor, total counts and angles of one frame's F block into column k.
void store_tmc(SXTAL_NUMOR_TYPE& num, int k) {
    int rows = num.tmc_ang.rows();
    int m = Block_Real_Count;
    for (int j = 1; j <= m && j <= rows; ++j) {
        float v = Block_Reals[static_cast<std::size_t>(j - 1)];
        num.tmc_ang(j, k) = (j == 2 || j == 3) ? v : v * 0.001f;
    }
}

void store_counts(SXTAL_NUMOR_TYPE& num, int k) {
    float* col = num.counts.column(k);
    const int32_t* v = Block_Ints.data();
    for (int i = 0; i < num.npixels; ++i) col[i] = static_cast<float>(v[i]);
}

void allocate_tables(SXTAL_NUMOR_TYPE& num, int32_t ncols) {
    num.counts = Numor_Table<float>(num.npixels, ncols, 0.0f);
    num.tmc_ang = Numor_Table<float>(num.nangles + 3, ncols, 0.0f);
}

void read_whole_numor(std::string_view file_name, SXTAL_NUMOR_TYPE& num, const Sxtal_Kind& kind, const char* name,
                      bool exact_frame_count) {
    Initialize_Sxtal_Numor(num);
    Clear_Error();
    std::string file(Trim_Right(file_name));
    std::vector<std::string> lines;
    if (!is_regular_file(file) || !Read_Numor_Lines(file, lines) || lines.empty()) {
        Set_Error_Flag(1, std::string(" Problems trying to read the Numor for ") + name + " Instrument in file " + file);
        return;
    }
    Count_Numor_Blocks(lines);
    Find_Numor_Blocks(lines);
    if (!test_code(lines, kind)) return;
    if (!read_header(lines, num, file, kind)) return;
    if (Numor_Header_Only) return;
    if (int64_t(num.nframes) > int64_t(lines.size())) {  // every frame needs lines of its own
        Set_Error_Flag(1, " Numor sizes out of range in file " + file);
        return;
    }
    allocate_tables(num, num.nframes);
    bool q_scan = false;
    for (int32_t f = 1; f <= num.nframes; ++f) {
        Read_F_Block(lines, Block_Lines(4, f + 1, 1), Block_Lines(4, f + 1, 2));
        if (failed()) return;
        int32_t m = Block_Real_Count;
        if (exact_frame_count) {
            if (m != num.nangles + 3) {
                frame_params_error(f, num.numor);
                return;
            }
            store_tmc(num, f);
        } else if (m >= 1) {
            if (m <= 3) {
                frame_params_error(f, num.numor);
                return;
            }
            store_tmc(num, f);
            if (m >= 6) q_scan = true;
        }
        Read_I_Block(lines, Block_Lines(5, f + 1, 1), Block_Lines(5, f + 1, 2));
        if (failed()) return;
        if (Block_Int_Count != num.npixels) {
            frame_counts_error(f);
            return;
        }
        if (Block_Int_Count >= 1) store_counts(num, f);
    }
    if (q_scan) num.scan_type = "q-scan";
}

const Sxtal_Kind K5_Kind{"K5", false, "This numor does not correspond with K5 Format", false, true, ""};
const Sxtal_Kind K12_Kind{"K12", false, "This numor does not correspond with K12 Format", true, true,
                          "This numor was made using Point detector in the K12 Instrument"};
const Sxtal_Kind K18_Kind{"K18", false, "This numor does not correspond with K18 Format", true, true,
                          "This numor was made using Point detector in the K18 Instrument"};
const Sxtal_Kind K21_Kind{"K21", true, "This numor does not match with K21 Format", false, false, ""};

bool file_stamp(const std::string& path, long long& size, long long& mtime_ns) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<long long>(st.st_size);
    mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

bool is_frame_marker(std::string_view line) { return line.substr(0, 10) == "SSSSSSSSSS"; }

// The bytes of a K21 file from one offset on, read in blocks and split into
// lines (a "\r" before the line end dropped, each cut at 80 characters): a
// frame's lines come from one read of its bytes (frames are passed over by
// counting line ends, Skip_Numor_Lines).
class Frame_Bytes {
public:
    // Reads from offset `start` until `nlines` lines and the line after them
    // (if the file has it) are in. False when the file cannot be positioned.
    bool Load(std::FILE* fp, long start, int32_t nlines, std::size_t guess) {
        bytes_.clear();
        ends_.clear();
        start_ = start;
        if (std::fseek(fp, start, SEEK_SET) != 0) return false;
        std::size_t scanned = 0;  // bytes searched for line ends
        bool eof = false;
        std::size_t want = std::max<std::size_t>(guess, 1 << 16);
        while (static_cast<int64_t>(ends_.size()) <= nlines && !eof) {
            const std::size_t old = bytes_.size();
            bytes_.resize(old + want);
            const std::size_t got = std::fread(bytes_.data() + old, 1, want, fp);
            bytes_.resize(old + got);
            eof = got < want;
            scanned = Split(scanned, nlines + 1);
            want = std::max<std::size_t>(want, 1 << 16);
        }
        // a last line without a line end counts
        if (static_cast<int64_t>(ends_.size()) <= nlines && bytes_.size() > Bytes()) ends_.push_back(bytes_.size());
        lines_.clear();
        std::size_t b = 0;
        for (std::size_t e : ends_) {
            std::size_t n = e - b;
            if (n > 0 && bytes_[b + n - 1] == '\n') --n;
            if (n > 0 && bytes_[b + n - 1] == '\r') --n;
            lines_.emplace_back(bytes_.data() + b, std::min<std::size_t>(n, 80));
            b = e;
        }
        return true;
    }

    // Lines read (at most nlines + 1).
    int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
    std::string_view Line(int32_t i) const { return lines_[static_cast<std::size_t>(i)]; }
    // File offset just after line i (0-based).
    long After(int32_t i) const { return start_ + static_cast<long>(ends_[static_cast<std::size_t>(i)]); }
    // The first n lines.
    const std::vector<std::string_view>& Lines(int32_t n) {
        lines_.resize(static_cast<std::size_t>(n));
        return lines_;
    }
    std::size_t Bytes() const { return ends_.empty() ? 0 : ends_.back(); }

private:
    // Records the line ends found from byte `from` on, up to `limit` lines;
    // returns where the scan stopped.
    std::size_t Split(std::size_t from, int32_t limit) {
        const char* base = bytes_.data();
        while (static_cast<int64_t>(ends_.size()) < limit && from < bytes_.size()) {
            const void* nl = std::memchr(base + from, '\n', bytes_.size() - from);
            if (!nl) return bytes_.size();
            from = static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1;
            ends_.push_back(from);
        }
        return from;
    }

    std::vector<char> bytes_;
    std::vector<std::size_t> ends_;  // offset after each line (its line end included)
    std::vector<std::string_view> lines_;
    long start_ = 0;
};

// Reads the K21 header of a file just opened: probe, header lines, code and
// values. On success the record holds the header.
bool read_k21_header(std::FILE* fp, const std::string& file, SXTAL_NUMOR_TYPE& num, long& frame1) {
    std::string line;
    num.header_lines = 0;
    num.frame_lines = 1;
    bool marker = false;
    frame1 = 0;
    for (;;) {
        long pos = std::ftell(fp);
        if (!read_line80(fp, line)) break;
        if (is_frame_marker(line)) {
            marker = true;
            frame1 = pos;
            break;
        }
        ++num.header_lines;
    }
    if (num.header_lines == 0) {
        Set_Error_Flag(1, " " + file + " has no header.");
        return false;
    }
    if (marker)
        while (read_line80(fp, line)) {
            if (is_frame_marker(line)) break;
            ++num.frame_lines;
        }
    if (num.frame_lines == 1) {
        Set_Error_Flag(1, " " + file + " has no frame.");
        return false;
    }
    std::rewind(fp);
    std::vector<std::string> lines(static_cast<std::size_t>(num.header_lines));
    for (auto& l : lines) read_line80(fp, l);
    Count_Numor_Blocks(lines);
    Find_Numor_Blocks(lines);
    if (!test_code(lines, K21_Kind)) return false;
    if (!read_header(lines, num, file, K21_Kind)) return false;
    long long size = 0, mt = 0;
    file_stamp(file, size, mt);
    // Every frame takes at least one byte of the file.
    if (int64_t(num.nframes) > size) {
        Set_Error_Flag(1, " Numor sizes out of range in file " + file);
        return false;
    }
    return true;
}

}  // namespace

void Read_Numor_K5(std::string_view file_name, SXTAL_NUMOR_TYPE& num) {
    read_whole_numor(file_name, num, K5_Kind, "K5", false);
}
void Read_Numor_K12(std::string_view file_name, SXTAL_NUMOR_TYPE& num) {
    read_whole_numor(file_name, num, K12_Kind, "K12", false);
}
void Read_Numor_K18(std::string_view file_name, SXTAL_NUMOR_TYPE& num) {
    read_whole_numor(file_name, num, K18_Kind, "K18", true);
}

void Read_Numor_K21(std::string_view file_name, SXTAL_NUMOR_TYPE& num,
                    const std::optional<std::vector<int32_t>>& frames) {
    Clear_Error();
    std::string file(Trim_Right(file_name));
    long long size = 0, mtime = 0;
    if (!file_stamp(file, size, mtime)) {
        Set_Error_Flag(1, " The file " + file + " does not exist.");
        return;
    }
    Numor_Open_File& of = num.file;
    bool same = of.Is_Open() && num.filename == file && of.path_ == file && of.size_ == size && of.mtime_ns_ == mtime;
    if (!same) {
        Initialize_Sxtal_Numor(num);  // closes the previous file
        std::FILE* fp = std::fopen(file.c_str(), "rb");
        if (!fp) {
            Set_Error_Flag(1, " The file " + file + " does not exist.");
            return;
        }
        long frame1 = 0;
        if (!read_k21_header(fp, file, num, frame1)) {
            std::fclose(fp);
            return;
        }
        num.filename = file;
        of.fp_ = fp;
        of.path_ = file;
        of.size_ = size;
        of.mtime_ns_ = mtime;
        of.frame_start_.assign(1, frame1);
        num.next_frame = 0;
    }
    if (Numor_Header_Only) return;

    num.selected_frames.clear();
    if (frames) {
        for (int32_t f : *frames)
            if (f >= 1 && f <= num.nframes) num.selected_frames.push_back(f);
        if (num.selected_frames.empty()) {
            Set_Error_Flag(1, " Invalid frames selection.");
            return;
        }
    } else {
        for (int32_t f = 1; f <= num.nframes; ++f) num.selected_frames.push_back(f);
    }
    int32_t n = static_cast<int32_t>(num.selected_frames.size());
    allocate_tables(num, n);

    std::FILE* fp = of.fp_;
    static Frame_Bytes frame;  // one frame's bytes, reused from call to call
    std::size_t guess = 0;     // bytes of the last frame read
    for (int32_t k = 1; k <= n; ++k) {
        int32_t u = num.selected_frames[static_cast<std::size_t>(k - 1)];
        // Find the start of frame u, passing whole frames from the last start known.
        while (static_cast<int32_t>(of.frame_start_.size()) < u) {
            const long next = static_cast<long>(Skip_Numor_Lines(fp, of.frame_start_.back(), num.frame_lines));
            if (next < 0) {
                frame_params_error(u, num.numor);
                return;
            }
            of.frame_start_.push_back(next);
        }
        const long start = of.frame_start_[static_cast<std::size_t>(u - 1)];
        if (static_cast<int32_t>(of.frame_start_.size()) > u)
            guess = static_cast<std::size_t>(std::max(0L, of.frame_start_[static_cast<std::size_t>(u)] - start)) + 128;
        if (!frame.Load(fp, start, num.frame_lines, guess)) {
            frame_params_error(u, num.numor);
            return;
        }
        guess = frame.Bytes();
        // The frame: frame_lines lines, a marker first and nowhere else, and a
        // marker or the end of the file after it.
        bool whole = frame.Count() >= num.frame_lines;
        for (int32_t i = 0; i < num.frame_lines && whole; ++i) whole = (i == 0) == is_frame_marker(frame.Line(i));
        if (whole) {
            if (frame.Count() > num.frame_lines && !is_frame_marker(frame.Line(num.frame_lines))) whole = false;
            if (whole && static_cast<int32_t>(of.frame_start_.size()) == u)
                of.frame_start_.push_back(frame.After(num.frame_lines - 1));
        }
        if (!whole) {
            frame_params_error(u, num.numor);
            return;
        }
        const std::vector<std::string_view>& buf = frame.Lines(num.frame_lines);
        numor_detail::Count_Numor_Blocks(buf);
        numor_detail::Find_Numor_Blocks(buf);
        numor_detail::Read_F_Block(buf, Block_Lines(4, 1, 1), Block_Lines(4, 1, 2));
        if (failed()) return;
        if (Block_Real_Count < 1 || Block_Real_Count != num.nangles + 3) {
            frame_params_error(u, num.numor);
            return;
        }
        store_tmc(num, k);
        numor_detail::Read_I_Block(buf, Block_Lines(5, 1, 1), Block_Lines(5, 1, 2));
        if (failed()) return;
        if (Block_Int_Count != num.npixels) {
            frame_counts_error(u);
            return;
        }
        if (Block_Int_Count >= 1) store_counts(num, k);
        num.next_frame = u;
    }
}

void Read_Sxtal_Numor(std::string_view file_name, std::string_view instrument, SXTAL_NUMOR_TYPE& num,
                      std::optional<bool> header_only, const std::optional<std::vector<int32_t>>& frames) {
    Clear_Error();
    std::string file(Trim_Right(file_name));
    std::string inst(Trim_Right(instrument));
    if (Is_Blank(file) || Is_Blank(inst)) return;
    std::string code = Upper_Case(Trim_Left(inst));
    // The compressed mark is sought in the base name only, so that a folder
    // with ".Z" in its name is not refused.
    std::size_t slash = file.find_last_of("/\\");
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    if (base.find(".Z") != std::string::npos) {
        Set_Error_Flag(1, " Numor file is compressed. Please uncompress the numor before to use this routine");
        return;
    }
    bool ho = header_only.value_or(false);
    if (ho) Numor_Header_Only = true;
    if (code == "K5") {
        Read_Numor_K5(file, num);
    } else if (code == "K12") {
        Read_Numor_K12(file, num);
    } else if (code == "K18") {
        Read_Numor_K18(file, num);
    } else if (code == "K21" || code == "K21_HB") {
        std::cout << " => Reading ASCII files" << std::endl;
        Read_Numor_K21(file, num, frames);
    } else {
        Set_Error_Flag(1, " Not Implemented for the SXTAL Instrument name: " + inst);
    }
    if (ho) Numor_Header_Only = false;
}

}  // namespace vtlo
