// The K21 numor reader.
//
// The record keeps its numor file open between calls (at most one: the
// file is closed when the record reads another file, is reset or is
// destroyed), the header read from it, whether that header was read without
// error, the file's size and modification time when it was read, and the
// offset of the start of every frame passed so far. A later call for the same
// unchanged file reads only the frames asked for, each from its remembered
// offset (or by skipping whole frames from the last offset known). A header
// that failed, or a file that changed, is read again. Only the header and
// one frame are held in memory at a time.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_numor_fields.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

constexpr int32_t R_ = 1, A_ = 2, F_ = 4, I_ = 5;  // letters of block_counts and block_lines

struct File_Stamp {
    int64_t size = -1;
    int64_t mtime = 0;  // nanoseconds
};

File_Stamp stamp_of(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return {};
    return {static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// One line of the file into line, its line end ("\n" or "\r\n") dropped;
// false at the end of the file.
class Line_Reader {
public:
    ~Line_Reader() { std::free(buf_); }
    bool read(std::FILE* fp, std::string& line) {
        const ssize_t len = ::getline(&buf_, &cap_, fp);
        if (len <= 0) return false;
        std::size_t n = static_cast<std::size_t>(len);
        if (buf_[n - 1] == '\n') --n;
        if (n > 0 && buf_[n - 1] == '\r') --n;
        line.assign(buf_, n);
        return true;
    }

private:
    char* buf_ = nullptr;
    std::size_t cap_ = 0;
};

// Up to count lines into lines[0..), reusing its strings; the number read.
int32_t read_lines(std::FILE* fp, int32_t count, std::vector<std::string>& lines, Line_Reader& reader) {
    if (lines.size() < static_cast<std::size_t>(count)) lines.resize(static_cast<std::size_t>(count));
    int32_t got = 0;
    while (got < count && reader.read(fp, lines[static_cast<std::size_t>(got)])) ++got;
    lines.resize(static_cast<std::size_t>(got));
    return got;
}

bool is_s_marker(std::string_view line) { return line.size() >= 10 && line.substr(0, 10) == "SSSSSSSSSS"; }

std::string frame_number(int32_t t) { return std::string(vtlo::Trim_Both(vtlo::Fmt("(I5)", t))); }

void frame_values_failed(int32_t t, int32_t numor) {
    Legacy_Set_Instrm_Error("Problem reading Time, Monitor, Counts, Angles parameters in the Frame: " + frame_number(t) +
                            ", Numor:" + vtlo::Fmt("(I6.6)", numor));
}

void frame_counts_failed(int32_t t) { Legacy_Set_Instrm_Error("Problem reading Counts in the Frame: " + frame_number(t)); }

void incomplete_header(const std::string& name) { Legacy_Set_Instrm_Error(" Incomplete header block in file " + name); }

// The counts of a frame's I block (lines first..last, 1-based) straight into
// col, for the plain layout: a count line of ten 8-column integer fields
// announcing npixels values, its text lines, then exactly the data lines the
// count needs, every field a number. Gives what the I block parser gives for
// such a block; false for any other block, which the parser then reads.
bool plain_counts(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t npixels, float* col) {
    if (first < 1 || last > static_cast<int32_t>(lines.size()) || last < first + 1) return false;
    const std::string& cl = lines[static_cast<std::size_t>(first)];
    std::array<int32_t, 10> v{};
    for (std::size_t k = 0; k < v.size(); ++k) {
        char buf[8];
        for (std::size_t c = 0; c < 8; ++c) buf[c] = k * 8 + c < cl.size() ? cl[k * 8 + c] : ' ';
        if (!vtlo::Numor_Int_Field(buf, 8, v[k])) return false;
    }
    if (v[0] != npixels || v[1] < 0) return false;
    const int64_t d0 = int64_t(first) + v[1] + 2;  // first data line
    if (int64_t(last) - d0 + 1 != (int64_t(npixels) + 9) / 10) return false;
    int32_t pos = 0;
    for (int32_t l = static_cast<int32_t>(d0); l <= last; ++l) {
        const std::string& s = lines[static_cast<std::size_t>(l - 1)];
        const int32_t take = std::min(10, npixels - pos);
        if (s.size() < static_cast<std::size_t>(take) * 8) return false;
        const char* p = s.data();
        for (int32_t k = 0; k < take; ++k, p += 8) {
            int32_t x;
            if (!vtlo::Numor_Int_Field8(p, x)) return false;
            col[pos++] = static_cast<float>(x);
        }
    }
    return pos == npixels;
}

// The header sizes can be held: none negative, the frames fit in the file
// (a frame has frame_lines lines of at least one byte), the pixels and
// angles in one frame's lines, and the arrays of every frame in memory.
bool sizes_fit(const SXTAL_NUMOR_TYPE& num, int64_t file_size) {
    if (num.nangles < 0 || num.npixels < 0 || num.nframes < 0) return false;
    const int64_t fl = num.frame_lines > 0 ? num.frame_lines : 1;
    if (num.nframes > file_size / fl) return false;
    if (num.npixels > 10 * fl || int64_t(num.nangles) + 3 > 5 * fl) return false;
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page > 0) {
        const double need = 4.0 * (double(num.npixels) + double(num.nangles) + 4.0) * double(num.nframes);
        if (need > double(pages) * double(page)) return false;
    }
    return true;
}

// Steps through the header: the record emptied and filled from the header
// blocks of the file. False with the error state set on any failure; the
// record then holds no valid header.
bool read_header(const std::string& name, const File_Stamp& stamp, SXTAL_NUMOR_TYPE& num,
                 std::vector<std::string>& lines, Line_Reader& reader) {
    Legacy_Initialize_Sxtal_Numor(num);
    num.filename = name;
    int32_t header_lines = 0, frame_lines = 1;
    Legacy_Get_Numor_Frames(name, header_lines, frame_lines);
    num.header_lines = header_lines;
    num.frame_lines = frame_lines;
    if (Instrm_Error) return false;

    num.k21.file = std::fopen(name.c_str(), "rb");
    if (!num.k21.file) {
        Legacy_Set_Instrm_Error(" The file " + name + " does not exist.");
        return false;
    }
    if (read_lines(num.k21.file, header_lines, lines, reader) != header_lines) {
        incomplete_header(name);
        return false;
    }
    const off_t frame1 = ::ftello(num.k21.file);
    if (frame1 < 0) {
        incomplete_header(name);
        return false;
    }
    const Numor_Lines h(lines);
    Legacy_Count_Numor_Blocks(h, header_lines);
    Legacy_Find_Numor_Blocks(h, header_lines);
    auto first = [](int32_t letter, int32_t k) { return block_lines(letter, k, 1); };
    auto last = [](int32_t letter, int32_t k) { return block_lines(letter, k, 2); };
    auto has = [](int32_t letter, int32_t k) { return block_counts[static_cast<std::size_t>(letter - 1)] >= k; };

    // the instrument code: "K21" within the first four characters
    vtlo::Fixed_String a_text(80);
    int32_t nchars = 0;
    if (!has(A_, 1)) {
        Legacy_Set_Instrm_Error("This numor does not match with K21 Format");
        return false;
    }
    Legacy_Read_A_Block(h, first(A_, 1), last(A_, 1), nchars, a_text);
    if (Instrm_Error) return false;
    if (Legacy_Upper_Case(a_text.View().substr(0, 4)).find("K21") == std::string::npos) {
        Legacy_Set_Instrm_Error("This numor does not match with K21 Format");
        return false;
    }

    if (!has(R_, 1)) {
        incomplete_header(name);
        return false;
    }
    int32_t numor = 0, r_third = 0;
    Legacy_Read_R_Block(h, first(R_, 1), last(R_, 1), numor, r_third);
    if (Instrm_Error) return false;
    num.numor = numor;

    const std::string_view a1 = a_text.View();
    if (nchars > 0) {
        num.instrm = a1.substr(0, 4);
        num.header = std::string(a1.substr(4, 10)) + "   " + std::string(a1.substr(14, 18));
    }
    if (has(A_, 2)) {
        Legacy_Read_A_Block(h, first(A_, 2), last(A_, 2), nchars, a_text);
        if (Instrm_Error) return false;
        if (nchars > 0) {
            num.title = a_text.View().substr(0, 60);
            num.scantype = a_text.View().substr(72, 8);
        }
    }

    if (!has(I_, 1)) {
        incomplete_header(name);
        return false;
    }
    Legacy_Read_I_Block(h, first(I_, 1), last(I_, 1));
    if (Instrm_Error) return false;
    if (block_int_count < 31 || block_ints.size() < 31) {
        incomplete_header(name);
        return false;
    }
    auto iv = [](int k) { return block_ints[static_cast<std::size_t>(k - 1)]; };
    num.principal_angle = iv(4);
    num.nangles = iv(5);
    num.nframes = iv(7);
    num.calc_angle_type = iv(9);
    num.npixels = iv(24);
    for (int k = 1; k <= 7; ++k) num.int_desc[static_cast<std::size_t>(k - 1)] = iv(24 + k);
    if (!sizes_fit(num, stamp.size)) {
        Legacy_Set_Instrm_Error(" Numor sizes out of range in file " + name);
        return false;
    }

    if (!has(F_, 1)) {
        incomplete_header(name);
        return false;
    }
    Legacy_Read_F_Block(h, first(F_, 1), last(F_, 1));
    if (Instrm_Error) return false;
    if (block_real_count < 50 || block_reals.size() < 50) {
        incomplete_header(name);
        return false;
    }
    auto fv = [](int k) { return block_reals[static_cast<std::size_t>(k - 1)]; };
    for (int k = 0; k < 3; ++k) {
        num.hkl_min[static_cast<std::size_t>(k)] = fv(1 + k);
        num.hkl_max[static_cast<std::size_t>(k)] = fv(22 + k);
        num.delta_hkl[static_cast<std::size_t>(k)] = fv(25 + k);
        num.scans[static_cast<std::size_t>(k)] = fv(36 + k);
        for (int j = 0; j < 3; ++j) num.ub(k + 1, j + 1) = fv(9 + 3 * k + j);
    }
    for (int k = 0; k < 5; ++k) {
        num.angles[static_cast<std::size_t>(k)] = fv(4 + k);
        num.environment[static_cast<std::size_t>(k)] = fv(46 + k);
    }
    num.wave = fv(18);
    num.fblock30 = fv(30);
    num.preset = fv(39);
    num.coupling_fact = fv(43);

    num.k21.header_valid = true;
    num.k21.file_size = stamp.size;
    num.k21.file_mtime = stamp.mtime;
    num.k21.frame_offsets.assign(1, static_cast<int64_t>(frame1));
    return true;
}

// Positions the file at the start of frame t (1-based), passing whole frames
// from the last start known by counting their line ends; false when the file
// ends first.
bool seek_frame(SXTAL_NUMOR_TYPE& num, int32_t t) {
    std::vector<int64_t>& at = num.k21.frame_offsets;
    std::FILE* fp = num.k21.file;
    const std::size_t want = static_cast<std::size_t>(t);
    while (at.size() < want) {
        const long long next = vtlo::Skip_Numor_Lines(fp, at.back(), num.frame_lines);
        if (next < 0) return false;
        at.push_back(static_cast<int64_t>(next));
    }
    return ::fseeko(fp, static_cast<off_t>(at[want - 1]), SEEK_SET) == 0;
}

}  // namespace

void Legacy_Read_Numor_K21(std::string_view file_name, SXTAL_NUMOR_TYPE& num,
                           std::optional<std::span<const int32_t>> frames) {
    Legacy_Init_Err_Instrm_Data();
    const std::string name(vtlo::Trim_Right(file_name));
    if (!vtlo::File_Exists(name)) {
        Legacy_Set_Instrm_Error(" The file " + name + " does not exist.");
        return;
    }
    std::vector<std::string> lines;  // the header, then one frame at a time
    Line_Reader reader;
    const File_Stamp stamp = stamp_of(name);
    const bool have_header = num.k21.header_valid && num.k21.file && num.filename.Trimmed() == name &&
                             num.k21.file_size == stamp.size && num.k21.file_mtime == stamp.mtime &&
                             !num.k21.frame_offsets.empty();
    if (!have_header && !read_header(name, stamp, num, lines, reader)) return;
    if (header_only) return;

    std::vector<int32_t>().swap(num.selected_frames);
    std::vector<int32_t> selected;
    if (!frames) {
        for (int32_t f = 1; f <= num.nframes; ++f) selected.push_back(f);
    } else {
        for (int32_t f : *frames)
            if (f >= 1 && f <= num.nframes) selected.push_back(f);
        if (selected.empty()) {
            Legacy_Set_Instrm_Error(" Invalid frames selection.");
            return;
        }
    }
    num.selected_frames = selected;
    const int32_t nsel = static_cast<int32_t>(selected.size());
    const int32_t rows = num.nangles + 3;
    num.counts = vtlo::Col_Matrix<float>(num.npixels, nsel);
    num.tmc_ang = vtlo::Col_Matrix<float>(rows, nsel);

    for (int32_t i = 1; i <= nsel; ++i) {
        const int32_t t = selected[static_cast<std::size_t>(i - 1)];
        if (!seek_frame(num, t)) {
            frame_values_failed(t, num.numor);
            return;
        }
        const int32_t n = read_lines(num.k21.file, num.frame_lines, lines, reader);
        if (n < 1 || !is_s_marker(lines[0])) {
            frame_values_failed(t, num.numor);
            return;
        }
        if (num.k21.frame_offsets.size() == static_cast<std::size_t>(t)) {
            const off_t next = ::ftello(num.k21.file);
            if (next >= 0) num.k21.frame_offsets.push_back(static_cast<int64_t>(next));
        }
        const Numor_Lines fr(lines);
        Legacy_Count_Numor_Blocks(fr, n);
        Legacy_Find_Numor_Blocks(fr, n);
        if (block_counts[F_ - 1] < 1) {
            frame_values_failed(t, num.numor);
            return;
        }
        Legacy_Read_F_Block(fr, block_lines(F_, 1, 1), block_lines(F_, 1, 2));
        if (Instrm_Error || block_real_count != rows || block_reals.size() != static_cast<std::size_t>(rows)) {
            frame_values_failed(t, num.numor);
            return;
        }
        // time and angles are stored in thousandths
        num.tmc_ang(1, i) = static_cast<float>(static_cast<double>(block_reals[0]) * 0.001);
        num.tmc_ang(2, i) = block_reals[1];
        num.tmc_ang(3, i) = block_reals[2];
        for (int32_t k = 4; k <= rows; ++k)
            num.tmc_ang(k, i) = static_cast<float>(static_cast<double>(block_reals[static_cast<std::size_t>(k - 1)]) * 0.001);

        if (block_counts[I_ - 1] < 1) {
            frame_counts_failed(t);
            return;
        }
        float* col = num.npixels > 0 ? &num.counts(1, i) : nullptr;
        if (col && plain_counts(lines, block_lines(I_, 1, 1), block_lines(I_, 1, 2), num.npixels, col)) continue;
        Legacy_Read_I_Block(fr, block_lines(I_, 1, 1), block_lines(I_, 1, 2));
        if (Instrm_Error || block_int_count != num.npixels ||
            block_ints.size() != static_cast<std::size_t>(num.npixels)) {
            if (col) std::fill(col, col + num.npixels, 0.0f);  // what the plain path wrote
            frame_counts_failed(t);
            return;
        }
        for (int32_t p = 0; p < num.npixels; ++p) col[p] = static_cast<float>(block_ints[static_cast<std::size_t>(p)]);
    }
}

}  // namespace vtlo_legacy
