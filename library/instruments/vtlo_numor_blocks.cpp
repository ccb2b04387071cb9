// The block machinery of the numor text format: counting and locating the
// R, A, S, F, I, J and V blocks of a file held as lines, the block readers
// and the probe of a file's header and frame lengths.
//
// Fixed fields follow Fortran input: blanks inside a field are ignored, an
// all-blank field (or one beyond the end of a shorter line) is 0, reals take
// an exponent with E or D in either case, and a real written without a
// decimal point has eight implied decimals.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_numor_work.h"
#include "instruments/vtlo_oxn_instrm_data.h"

namespace vtlo {

std::array<int32_t, 7> Block_Count{};
Numor_Block_Table Block_Lines;
std::vector<std::string> Block_Text;
int32_t Block_Text_Count = 0;
std::vector<int32_t> Block_Ints;
int32_t Block_Int_Count = 0;
std::vector<float> Block_Reals;
int32_t Block_Real_Count = 0;
bool Numor_Header_Only = false;

namespace numor_detail {

int marker_letter(std::string_view line) {
    if (line.size() < 10) return 0;
    int l;
    switch (line[0]) {
        case 'R': l = 1; break;
        case 'A': l = 2; break;
        case 'S': l = 3; break;
        case 'F': l = 4; break;
        case 'I': l = 5; break;
        case 'J': l = 6; break;
        case 'V': l = 7; break;
        default: return 0;
    }
    for (std::size_t k = 1; k < 10; ++k)
        if (line[k] != line[0]) return 0;
    return l;
}

std::string cut80(std::string_view s) {
    std::string r(s.substr(0, s.size() < 80 ? s.size() : 80));
    r.resize(80, ' ');
    return r;
}

}  // namespace numor_detail

using namespace numor_detail;

namespace {

// The block machinery reads lines held as strings (80 characters, padded)
// or as views of a frame's bytes (cut at 80 characters, not padded): a
// field past a line's end reads as blank, so both give the same values.
template <class Lines>
int32_t line_count(const Lines& lines, int32_t nlines) {
    int32_t n = static_cast<int32_t>(lines.size());
    return (nlines < 0 || nlines > n) ? n : nlines;
}

template <class Lines>
std::string_view line_at(const Lines& lines, int32_t i) {
    return lines[static_cast<std::size_t>(i - 1)];
}

void bad_number(char letter, int32_t line) {
    Set_Error_Flag(1, std::string(" Bad number in block ") + letter + " at line " + std::to_string(line));
}

// A count of lines or values read from a block's count line that the file
// cannot hold: nothing is sized from it.
void count_too_large(char letter, const char* what, int32_t count, int64_t room) {
    Set_Error_Flag(1, std::string(" Impossible to read block ") + letter + ": " + std::to_string(count) + " " + what +
                          " announced, the file has room for " + std::to_string(room));
}

// Lines of the file after line `after` (0 when none).
template <class Lines>
int64_t lines_after(const Lines& lines, int64_t after) {
    return std::max<int64_t>(0, static_cast<int64_t>(lines.size()) - after);
}

// True when the text-line count c of the block opened at line first fits the
// file; otherwise the error is set.
template <class Lines>
bool text_count_fits(const Lines& lines, int32_t first, int letter, int32_t c) {
    const int64_t room = lines_after(lines, int64_t(first) + 1);
    if (c <= room) return true;
    count_too_large(Numor_Block_Letters[static_cast<std::size_t>(letter - 1)], "text lines", c, room);
    return false;
}

// Field j (0-based) of width w of a line: a field past the line's end is
// blank, a field cut by the line's end keeps what it has.
bool int_field(std::string_view line, int j, int w, int32_t& v) {
    std::size_t a = static_cast<std::size_t>(j) * static_cast<std::size_t>(w);
    if (a >= line.size()) {
        v = 0;
        return true;
    }
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(w), line.size() - a);
    return parse_int_field(line.data() + a, n, v);
}

bool real_field(std::string_view line, int j, int w, float& v) {
    std::size_t a = static_cast<std::size_t>(j) * static_cast<std::size_t>(w);
    if (a >= line.size()) {
        v = 0;
        return true;
    }
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(w), line.size() - a);
    return parse_real_field(line.data() + a, n, v);
}

// The common opening of a block reader. Returns false when the reader is done
// (bad marker, block absent, or no count line); otherwise c holds the count
// line's ten fields and last is bounded by the file.
template <class Lines>
bool open_block(const Lines& lines, int32_t first, int32_t& last, int letter, std::array<int32_t, 10>& c,
                bool count_line = true) {
    Clear_Error();
    Block_Text.clear();
    Block_Text_Count = 0;
    c.fill(0);
    int32_t n = static_cast<int32_t>(lines.size());
    if (first < 1 || first > n) return false;  // a block the file lacks reads as empty
    if (last > n) last = n;
    char ch = Numor_Block_Letters[static_cast<std::size_t>(letter - 1)];
    std::string_view head(line_at(lines, first));
    bool ok = head.size() >= 10;
    for (int k = 0; ok && k < 10; ++k) ok = head[static_cast<std::size_t>(k)] == ch;
    if (!ok) {
        Set_Error_Flag(1, std::string(" A bad Block ") + ch + "-Type has been found");
        return false;
    }
    if (!count_line) return true;
    if (first + 1 > n) return false;  // marker on the last line: an empty block
    const std::string_view cl = line_at(lines, first + 1);
    for (int j = 0; j < 10; ++j)
        if (!int_field(cl, j, 8, c[static_cast<std::size_t>(j)])) {
            bad_number(ch, first + 1);
            c.fill(0);
            return false;
        }
    return true;
}

// The F, I and J readers: N values, P a line, each field w wide.
template <class T, class Lines>
void read_value_block(const Lines& lines, int32_t first, int32_t last, int letter, int P, int w,
                      std::vector<T>& values, int32_t& count) {
    values.clear();
    count = 0;
    std::array<int32_t, 10> c{};
    if (!open_block(lines, first, last, letter, c)) return;
    char ch = Numor_Block_Letters[static_cast<std::size_t>(letter - 1)];
    int32_t N = c[0];
    int32_t ntext = c[1];
    if (!text_count_fits(lines, first, letter, ntext)) return;
    if (N > 0) {
        // values on the lines after the text, P to a line
        const int64_t room = lines_after(lines, int64_t(first) + 1 + std::max(ntext, 0)) * P;
        if (N > room) {
            count_too_large(ch, "values", N, room);
            return;
        }
    }
    count = N;
    Block_Text_Count = ntext;
    if (ntext >= 1) {
        Block_Text.assign(static_cast<std::size_t>(ntext), std::string(80, ' '));
        for (int32_t j = 1; j <= ntext; ++j) {
            int64_t ln = int64_t(first) + 1 + j;
            if (ln > last) break;  // text lines stop at the block's end
            Block_Text[static_cast<std::size_t>(j - 1)] = cut80(line_at(lines, static_cast<int32_t>(ln)));
        }
    }
    if (N <= 0) return;
    values.assign(static_cast<std::size_t>(N), T{});
    int64_t v0 = int64_t(first) + (ntext > 0 ? ntext : 0) + 2;
    for (int64_t ln = v0, pos = 0; ln <= last && pos < N; ++ln) {
        const std::string_view line = line_at(lines, static_cast<int32_t>(ln));
        int take = static_cast<int>(std::min<int64_t>(P, N - pos));
        if constexpr (std::is_same_v<T, int32_t>) {
            // A line that holds every field whole: parsed straight from it.
            if (line.size() >= static_cast<std::size_t>(take) * static_cast<std::size_t>(w)) {
                const char* p = line.data();
                T* out = values.data() + pos;
                bool ok = true;
                if (w == 8) {
                    for (int j = 0; j < take && ok; ++j) ok = parse_int_field8(p + j * 8, out[j]);
                } else {
                    for (int j = 0; j < take && ok; ++j) ok = parse_int_field(p + j * w, static_cast<std::size_t>(w), out[j]);
                }
                if (!ok) {
                    bad_number(ch, static_cast<int32_t>(ln));
                    return;
                }
                pos += take;
                continue;
            }
        }
        for (int j = 0; j < take; ++j, ++pos) {
            bool ok;
            if constexpr (std::is_same_v<T, float>)
                ok = real_field(line, j, w, values[static_cast<std::size_t>(pos)]);
            else
                ok = int_field(line, j, w, values[static_cast<std::size_t>(pos)]);
            if (!ok) {
                bad_number(ch, static_cast<int32_t>(ln));
                return;
            }
        }
    }
}

template <class Lines>
void count_blocks(const Lines& lines, int32_t nlines) {
    Block_Count.fill(0);
    int32_t n = line_count(lines, nlines);
    for (int32_t i = 1; i <= n; ++i) {
        int l = marker_letter(line_at(lines, i));
        if (l) ++Block_Count[static_cast<std::size_t>(l - 1)];
    }
}

template <class Lines>
void find_blocks(const Lines& lines, int32_t nlines) {
    Block_Lines = Numor_Block_Table{};
    int32_t maxb = 0;
    for (int32_t c : Block_Count) maxb = std::max(maxb, c);
    if (maxb <= 0) return;
    Block_Lines.max_blocks = maxb;
    Block_Lines.lines.assign(static_cast<std::size_t>(maxb) * 14, 0);
    int32_t n = line_count(lines, nlines);
    std::array<int32_t, 7> seen{};
    std::array<int32_t, 7> open{};  // block number still without a last line, 0 none
    for (int32_t i = 1; i <= n; ++i) {
        int l = marker_letter(line_at(lines, i));
        if (!l) continue;
        for (int k = 0; k < 7; ++k)
            if (open[static_cast<std::size_t>(k)]) {
                Block_Lines.at(k + 1, open[static_cast<std::size_t>(k)], 2) = i - 1;
                open[static_cast<std::size_t>(k)] = 0;
            }
        auto& s = seen[static_cast<std::size_t>(l - 1)];
        if (s < Block_Count[static_cast<std::size_t>(l - 1)] && s < maxb) {
            ++s;
            Block_Lines.at(l, s, 1) = i;
            open[static_cast<std::size_t>(l - 1)] = s;
        }
    }
    for (int k = 0; k < 7; ++k)
        if (open[static_cast<std::size_t>(k)]) Block_Lines.at(k + 1, open[static_cast<std::size_t>(k)], 2) = n;
}

}  // namespace

void Count_Numor_Blocks(const std::vector<std::string>& lines, int32_t nlines) { count_blocks(lines, nlines); }
void Find_Numor_Blocks(const std::vector<std::string>& lines, int32_t nlines) { find_blocks(lines, nlines); }

void numor_detail::Count_Numor_Blocks(const std::vector<std::string_view>& lines) { count_blocks(lines, -1); }
void numor_detail::Find_Numor_Blocks(const std::vector<std::string_view>& lines) { find_blocks(lines, -1); }
void numor_detail::Read_F_Block(const std::vector<std::string_view>& lines, int32_t first, int32_t last) {
    read_value_block(lines, first, last, 4, 5, 16, Block_Reals, Block_Real_Count);
}
void numor_detail::Read_I_Block(const std::vector<std::string_view>& lines, int32_t first, int32_t last) {
    read_value_block(lines, first, last, 5, 10, 8, Block_Ints, Block_Int_Count);
}

void Read_R_Block(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t& numor,
                  int32_t& third) {
    numor = 0;
    third = 0;
    std::array<int32_t, 10> c{};
    if (!open_block(lines, first, last, 1, c)) return;
    numor = c[0];
    third = c[2];
    if (!text_count_fits(lines, first, 1, c[1])) return;
    Block_Text_Count = c[1];
    if (c[1] < 1) return;
    Block_Text.assign(static_cast<std::size_t>(c[1]), std::string(80, ' '));
    for (int32_t j = 1; j <= c[1]; ++j) {
        int64_t ln = int64_t(first) + 1 + j;
        if (ln > last) {
            Set_Error_Flag(1, "  Impossible to read a line for this block!");
            return;
        }
        Block_Text[static_cast<std::size_t>(j - 1)] = cut80(line_at(lines, static_cast<int32_t>(ln)));
    }
}

void Read_A_Block(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t& nchars,
                  std::string& value, std::size_t value_len) {
    nchars = 0;
    value.assign(value_len, ' ');
    std::array<int32_t, 10> c{};
    if (!open_block(lines, first, last, 2, c)) return;
    nchars = c[0];
    int32_t ntext = c[1];
    if (!text_count_fits(lines, first, 2, ntext)) return;
    Block_Text_Count = ntext;
    bool failed = false;
    if (ntext >= 1) {
        Block_Text.assign(static_cast<std::size_t>(ntext), std::string(80, ' '));
        for (int32_t i = 1; i <= ntext; ++i) {
            int64_t ln = int64_t(first) + 1 + i;
            if (ln > last) {
                failed = true;
                break;
            }
            Block_Text[static_cast<std::size_t>(i - 1)] = cut80(line_at(lines, static_cast<int32_t>(ln)));
        }
    }
    if (c[0] >= 1) {
        std::string v;
        int64_t nl = (int64_t(c[0]) + 79) / 80;
        int64_t base = int64_t(first) + 1 + (ntext > 0 ? ntext : 0);
        for (int64_t i = 1; i <= nl; ++i) {
            if (base + i > last) {
                failed = true;
                break;
            }
            v.resize(Len_Trim(v));
            v += line_at(lines, static_cast<int32_t>(base + i));
            v += '\n';
            if (v.size() > value_len) v.resize(value_len);
        }
        v.resize(value_len, ' ');
        value = v;
    }
    if (failed) Set_Error_Flag(1, " Impossible to read a line for this block!");
}

void Read_F_Block(const std::vector<std::string>& lines, int32_t first, int32_t last) {
    read_value_block(lines, first, last, 4, 5, 16, Block_Reals, Block_Real_Count);
}

void Read_I_Block(const std::vector<std::string>& lines, int32_t first, int32_t last) {
    read_value_block(lines, first, last, 5, 10, 8, Block_Ints, Block_Int_Count);
}

void Read_J_Block(const std::vector<std::string>& lines, int32_t first, int32_t last) {
    read_value_block(lines, first, last, 6, 8, 10, Block_Ints, Block_Int_Count);
}

void Read_S_Block(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t& value1,
                  int32_t& value2, int32_t& value3, int32_t& value4, int32_t& value6) {
    value1 = value2 = value3 = value4 = value6 = 0;
    std::array<int32_t, 10> c{};
    if (!open_block(lines, first, last, 3, c)) return;
    value1 = c[0];
    value2 = c[1];
    value3 = c[2];
    value4 = c[3];
    value6 = c[5];
    if (!text_count_fits(lines, first, 3, c[4])) return;
    Block_Text_Count = c[4];
    if (c[4] < 1) return;
    Block_Text.assign(static_cast<std::size_t>(c[4]), std::string(80, ' '));
    for (int32_t j = 1; j <= c[4]; ++j) {
        int64_t ln = int64_t(first) + 1 + j;
        if (ln > last) {
            Set_Error_Flag(1, " Impossible to read a line for this block!");
            return;
        }
        Block_Text[static_cast<std::size_t>(j - 1)] = cut80(line_at(lines, static_cast<int32_t>(ln)));
    }
}

void Read_V_Block(const std::vector<std::string>& lines, int32_t first, int32_t last) {
    std::array<int32_t, 10> c{};
    if (!open_block(lines, first, last, 7, c, false)) return;
    int32_t n = last - first;
    if (n <= 0) return;
    Block_Text_Count = n;
    Block_Text.reserve(static_cast<std::size_t>(n));
    for (int32_t i = first + 1; i <= last; ++i) Block_Text.push_back(cut80(line_at(lines, i)));
}

bool Read_Numor_Lines(std::string_view file_name, std::vector<std::string>& lines) {
    lines.clear();
    std::FILE* fp = std::fopen(std::string(file_name).c_str(), "rb");
    if (!fp) return false;
    std::string line;
    while (read_line80(fp, line)) lines.push_back(line);
    std::fclose(fp);
    return true;
}

void Get_Numor_Frames(std::string_view file_name, int32_t& header_lines, int32_t& frame_lines) {
    Clear_Error();
    header_lines = 0;
    frame_lines = 1;
    std::string name(Trim_Right(file_name));
    std::FILE* fp = std::fopen(name.c_str(), "rb");
    if (!fp || !is_regular_file(name)) {
        if (fp) std::fclose(fp);
        Set_Error_Flag(1, " The file " + name + " does not exist.");
        return;
    }
    std::string line;
    bool marker = false;
    while (read_line80(fp, line)) {
        if (line.compare(0, 10, "SSSSSSSSSS") == 0) {
            marker = true;
            break;
        }
        ++header_lines;
    }
    if (header_lines == 0) {
        std::fclose(fp);
        Set_Error_Flag(1, " " + name + " has no header.");
        return;
    }
    if (marker)
        while (read_line80(fp, line)) {
            if (line.compare(0, 10, "SSSSSSSSSS") == 0) break;
            ++frame_lines;
        }
    std::fclose(fp);
    if (frame_lines == 1) Set_Error_Flag(1, " " + name + " has no frame.");
}

}  // namespace vtlo

#include <sys/stat.h>

bool vtlo::numor_detail::is_regular_file(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
