// Blocks of the numor text format: the block state, the R, A, F, I and J
// parsers and the measure of a file's header and first frame.
//
// A parser reads lines first..last of the lines it is given and never a
// line outside both: a block the lines do not have is a bad block, a count
// line past the block reads as blank, text lines past the block are missing
// (R and A report them), values past the count are ignored. A count that
// would need more lines than the caller gave is refused before anything is
// sized.
#include <cstdio>
#include <string>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "runtime/vtlo_numor_fields.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

std::array<int32_t, 7> block_counts{};
Legacy_Array3<int32_t> block_lines;
vtlo::Fixed_String_Array block_text{0, 80};
int32_t block_text_count = 0;
std::vector<float> block_reals;
int32_t block_real_count = 0;
std::vector<int32_t> block_ints;
int32_t block_int_count = 0;
bool header_only = false;

namespace {

// Characters [from, from + width) of line (0-based), the part beyond the
// line blank: copied into buf, which must hold width characters.
const char* field(std::string_view line, std::size_t from, std::size_t width, char* buf) {
    for (std::size_t k = 0; k < width; ++k) buf[k] = from + k < line.size() ? line[from + k] : ' ';
    return buf;
}

bool is_marker(std::string_view line, char letter) {
    if (line.size() < 10) return false;
    for (std::size_t k = 0; k < 10; ++k)
        if (line[k] != letter) return false;
    return true;
}

void bad_number(char letter, int32_t line) {
    Legacy_Set_Instrm_Error(std::string(" Bad number in block ") + letter + " at line " + std::to_string(line));
}

void bad_block(char letter) { Legacy_Set_Instrm_Error(std::string(" A bad Block ") + letter + "-Type has been found"); }

// The common start of a parser: error flag cleared, block_text freed. The
// marker test of line first (inside the lines) and the count line, nfields
// 8-column integers (a count line past the block is blank). False, with the
// error set, on a bad marker or a bad count field.
struct Block_Start {
    int32_t last = 0;                  // last, bounded by the lines
    std::array<int32_t, 10> count{};   // the count line's fields
};

bool start_block(const Numor_Lines& lines, int32_t first, int32_t last, char letter, int nfields, Block_Start& b) {
    Instrm_Error = false;
    block_text = vtlo::Fixed_String_Array(0, 80);
    block_text_count = 0;
    if (first < 1 || first > lines.Size() || !is_marker(lines(first), letter)) {
        bad_block(letter);
        return false;
    }
    b.last = last < lines.Size() ? last : lines.Size();
    if (first + 1 <= b.last) {
        std::string_view cl = lines(first + 1);
        char buf[8];
        for (int k = 0; k < nfields; ++k) {
            if (!vtlo::Numor_Int_Field(field(cl, static_cast<std::size_t>(k) * 8, 8, buf), 8,
                                       b.count[static_cast<std::size_t>(k)])) {
                bad_number(letter, first + 1);
                return false;
            }
        }
    }
    return true;
}

// A count that asks for more lines than the caller gave cannot be right.
bool plausible(const Numor_Lines& lines, int64_t count, int per_line) {
    return count <= static_cast<int64_t>(lines.Size()) * per_line;
}

// block_text(1..n_text) from the lines after the count line that lie in the
// block; false when one lies past it (the lines before kept).
bool read_text(const Numor_Lines& lines, int32_t first, int32_t last) {
    if (block_text_count < 1) return true;
    block_text = vtlo::Fixed_String_Array(static_cast<std::size_t>(block_text_count), 80);
    for (int32_t i = 1; i <= block_text_count; ++i) {
        const int64_t l = int64_t(first) + 1 + i;
        if (l > last) return false;
        block_text(static_cast<std::size_t>(i)) = lines(static_cast<int32_t>(l));
    }
    return true;
}

// The values of an F, I or J block: per_line fields of width columns on
// each data line first + n_text + 2 .. last, parse(p, n, value) for one.
template <class T, class Parse>
void read_values(const Numor_Lines& lines, int32_t first, int32_t last, char letter, int32_t count, int per_line,
                 std::size_t width, std::vector<T>& values, Parse parse) {
    if (count < 1) return;
    values.assign(static_cast<std::size_t>(count), T{});
    const int64_t d0 = int64_t(first) + (block_text_count > 0 ? block_text_count : 0) + 2;
    if (last < d0) return;
    const int32_t full = (count + per_line - 1) / per_line;          // data lines the count needs
    const int32_t on_last = count - per_line * (full - 1);           // values on the block's last line
    int32_t pos = 0;
    char buf[32];
    for (int64_t l = d0; l <= last && pos < count; ++l) {
        const std::string_view s = lines(static_cast<int32_t>(l));
        int32_t take = l == last ? on_last : per_line;
        if (take > count - pos) take = count - pos;
        for (int32_t k = 0; k < take; ++k) {
            T v{};
            const std::size_t at = static_cast<std::size_t>(k) * width;
            // a field inside the line is parsed where it stands
            const char* f = at + width <= s.size() ? s.data() + at : field(s, at, width, buf);
            if (!parse(f, width, v)) {
                bad_number(letter, static_cast<int32_t>(l));
                return;
            }
            values[static_cast<std::size_t>(pos++)] = v;
        }
    }
}

}  // namespace

void Legacy_Read_R_Block(Numor_Lines lines, int32_t first, int32_t last, int32_t& numor, int32_t& r_third) {
    numor = 0;
    r_third = 0;
    Block_Start b;
    if (!start_block(lines, first, last, 'R', 10, b)) return;
    if (!plausible(lines, b.count[1], 1)) {
        bad_number('R', first + 1);
        return;
    }
    numor = b.count[0];
    block_text_count = b.count[1];
    r_third = b.count[2];
    if (!read_text(lines, first, b.last)) Legacy_Set_Instrm_Error("  Impossible to read a line for this block!");
}

void Legacy_Read_A_Block(Numor_Lines lines, int32_t first, int32_t last, int32_t& nchars, vtlo::Fixed_String& a_text) {
    nchars = 0;
    a_text.Clear();
    Block_Start b;
    if (!start_block(lines, first, last, 'A', 10, b)) return;
    if (!plausible(lines, b.count[1], 1) || !plausible(lines, b.count[0], 80)) {
        bad_number('A', first + 1);
        return;
    }
    nchars = b.count[0];
    block_text_count = b.count[1];
    bool missing = !read_text(lines, first, b.last);
    if (nchars >= 1) {
        a_text.Clear();
        const int32_t nl = nchars / 80 + (nchars % 80 != 0 ? 1 : 0);
        const int64_t d0 = int64_t(first) + (block_text_count > 0 ? block_text_count : 0) + 1;
        std::string t;
        for (int32_t i = 1; i <= nl; ++i) {
            const int64_t l = d0 + i;
            if (l > b.last) {
                missing = true;
                break;
            }
            std::string_view s = lines(static_cast<int32_t>(l));
            t.assign(a_text.Trimmed());
            t.append(s);
            t.append(80 - s.size(), ' ');
            t.push_back('\n');
            a_text = t;
        }
    }
    if (missing) Legacy_Set_Instrm_Error(" Impossible to read a line for this block!");
}

void Legacy_Read_F_Block(Numor_Lines lines, int32_t first, int32_t last) {
    block_reals.clear();
    block_reals.shrink_to_fit();
    block_real_count = 0;
    Block_Start b;
    if (!start_block(lines, first, last, 'F', 10, b)) return;
    if (!plausible(lines, b.count[1], 1) || !plausible(lines, b.count[0], 5)) {
        bad_number('F', first + 1);
        return;
    }
    block_real_count = b.count[0];
    block_text_count = b.count[1];
    read_text(lines, first, b.last);
    read_values(lines, first, b.last, 'F', block_real_count, 5, 16, block_reals,
                [](const char* p, std::size_t n, float& v) { return vtlo::Numor_Real_Field(p, n, 8, v); });
}

namespace {

void read_int_block(const Numor_Lines& lines, int32_t first, int32_t last, char letter, int per_line,
                    std::size_t width) {
    block_ints.clear();
    block_ints.shrink_to_fit();
    block_int_count = 0;
    Block_Start b;
    if (!start_block(lines, first, last, letter, letter == 'J' ? 8 : 10, b)) return;
    if (!plausible(lines, b.count[1], 1) || !plausible(lines, b.count[0], per_line)) {
        bad_number(letter, first + 1);
        return;
    }
    block_int_count = b.count[0];
    block_text_count = b.count[1];
    read_text(lines, first, b.last);
    read_values(lines, first, b.last, letter, block_int_count, per_line, width, block_ints,
                [](const char* p, std::size_t n, int32_t& v) {
                    return n == 8 ? vtlo::Numor_Int_Field8(p, v) : vtlo::Numor_Int_Field(p, n, v);
                });
}

}  // namespace

void Legacy_Read_I_Block(Numor_Lines lines, int32_t first, int32_t last) { read_int_block(lines, first, last, 'I', 10, 8); }

void Legacy_Read_J_Block(Numor_Lines lines, int32_t first, int32_t last) { read_int_block(lines, first, last, 'J', 8, 10); }

void Legacy_Get_Numor_Frames(std::string_view file_name, int32_t& header_lines, int32_t& frame_lines) {
    Instrm_Error = false;
    Instrm_Error_Message.Clear();
    header_lines = 0;
    frame_lines = 1;
    const std::string name(vtlo::Trim_Right(file_name));
    // A device or a pipe may never end (its first line neither): only a
    // regular file is read.
    if (vtlo::File_Exists(name) && !vtlo::Is_Regular_File(name)) {
        Legacy_Set_Instrm_Error(" The file " + name + " is no regular file.");
        return;
    }
    std::FILE* fp = vtlo::File_Exists(name) ? std::fopen(name.c_str(), "rb") : nullptr;
    if (!fp) {
        Legacy_Set_Instrm_Error(" The file " + name + " does not exist.");
        return;
    }
    char* buf = nullptr;
    std::size_t cap = 0;
    auto s_marker = [&](ssize_t len) {
        // the first ten characters of the line (a carriage return dropped)
        std::size_t n = static_cast<std::size_t>(len);
        if (n > 0 && buf[n - 1] == '\n') --n;
        if (n > 0 && buf[n - 1] == '\r') --n;
        return is_marker(std::string_view(buf, n), 'S');
    };
    ssize_t len;
    bool marker = false;
    while ((len = ::getline(&buf, &cap, fp)) > 0) {
        if (s_marker(len)) {
            marker = true;
            break;
        }
        ++header_lines;
    }
    if (header_lines == 0) {
        Legacy_Set_Instrm_Error(" " + name + " has no header.");
    } else {
        if (marker)
            while ((len = ::getline(&buf, &cap, fp)) > 0 && !s_marker(len)) ++frame_lines;
        if (frame_lines == 1) Legacy_Set_Instrm_Error(" " + name + " has no frame.");
    }
    std::free(buf);
    std::fclose(fp);
}

}  // namespace vtlo_legacy
