// Counting and locating the blocks of numor lines, and the S and V block
// readers.
//
// Only the lines given are looked at, whatever count the caller passes, and
// block_lines is only written inside the columns block_counts gives. The S
// and V readers read lines first..last, never past the lines given.
#include <algorithm>
#include <string>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "runtime/vtlo_numor_fields.h"

namespace vtlo_legacy {

namespace {

// The letter number (1 to 7, R A S F I J V) of a marker line, 0 for any
// other line: ten equal capitals of the set; shorter lines are no markers.
int32_t marker_of(std::string_view line) {
    if (line.size() < 10) return 0;
    const std::size_t k = Numor_Block_Letters.find(line[0]);
    if (k == std::string_view::npos) return 0;
    for (std::size_t i = 1; i < 10; ++i)
        if (line[i] != line[0]) return 0;
    return static_cast<int32_t>(k) + 1;
}

int32_t lines_to_scan(const Numor_Lines& lines, int32_t n) { return std::clamp(n, 0, lines.Size()); }

void bad_block(char letter) { Legacy_Set_Instrm_Error(std::string(" A bad Block ") + letter + "-Type has been found"); }

// The common start of the S and V readers: error state cleared, block_text
// freed; false with the error set when lines first..last do not open a
// block of the letter. last is bounded by the lines on return.
bool start_block(const Numor_Lines& lines, int32_t first, int32_t& last, char letter) {
    Legacy_Init_Err_Instrm_Data();
    block_text = vtlo::Fixed_String_Array(0, 80);
    block_text_count = 0;
    const int32_t number = static_cast<int32_t>(Numor_Block_Letters.find(letter)) + 1;
    if (first < 1 || first > lines.Size() || last < first || marker_of(lines(first)) != number) {
        bad_block(letter);
        return false;
    }
    last = std::min(last, lines.Size());
    return true;
}

}  // namespace

void Legacy_Count_Numor_Blocks(Numor_Lines lines, int32_t n) {
    block_counts.fill(0);
    const int32_t nn = lines_to_scan(lines, n);
    for (int32_t i = 1; i <= nn; ++i) {
        const int32_t m = marker_of(lines(i));
        if (m > 0) ++block_counts[static_cast<std::size_t>(m - 1)];
    }
}

void Legacy_Find_Numor_Blocks(Numor_Lines lines, int32_t n) {
    block_lines.Release();
    int32_t most = 0;
    for (int32_t c : block_counts) most = std::max(most, c);
    if (most <= 0) return;
    block_lines.Allocate(7, most, 2, 0);
    const int32_t nn = lines_to_scan(lines, n);
    for (int32_t letter = 1; letter <= 7; ++letter) {
        const int32_t count = block_counts[static_cast<std::size_t>(letter - 1)];
        if (count <= 0) continue;
        int32_t b = 1;
        for (int32_t i = 1; i <= nn; ++i) {
            const int32_t m = marker_of(lines(i));
            if (block_lines(letter, b, 1) == 0) {
                if (m == letter) block_lines(letter, b, 1) = i;
            } else if (m != 0) {
                block_lines(letter, b, 2) = i - 1;
                if (count < b + 1) break;
                ++b;
                if (m == letter) block_lines(letter, b, 1) = i;
            }
        }
        for (int32_t k = 1; k <= count; ++k) {
            if (block_lines(letter, k, 1) != 0 && block_lines(letter, k, 2) == 0) {
                block_lines(letter, k, 2) = nn;
                break;
            }
        }
    }
}

void Legacy_Read_S_Block(Numor_Lines lines, int32_t first, int32_t last, int32_t& item1, int32_t& item2,
                         int32_t& item3, int32_t& item4, int32_t& item6) {
    item1 = item2 = item3 = item4 = item6 = 0;
    if (!start_block(lines, first, last, 'S')) return;
    std::array<int32_t, 10> v{};
    if (first + 1 <= last) {
        // fields of 8 columns; the part of a field beyond the line is blank
        const std::string_view cl = lines(first + 1);
        char buf[8];
        for (std::size_t k = 0; k < v.size(); ++k) {
            for (std::size_t c = 0; c < 8; ++c) buf[c] = k * 8 + c < cl.size() ? cl[k * 8 + c] : ' ';
            if (!vtlo::Numor_Int_Field(buf, 8, v[k])) {
                Legacy_Set_Instrm_Error(" Bad number in block S at line " + std::to_string(first + 1));
                return;
            }
        }
    }
    if (v[4] > lines.Size()) {
        // more text lines than the caller gave: refused before anything is sized
        Legacy_Set_Instrm_Error(" Bad number in block S at line " + std::to_string(first + 1));
        return;
    }
    item1 = v[0];
    item2 = v[1];
    item3 = v[2];
    item4 = v[3];
    item6 = v[5];
    block_text_count = v[4];
    if (block_text_count <= 0) return;
    block_text = vtlo::Fixed_String_Array(static_cast<std::size_t>(block_text_count), 80);
    for (int32_t j = 1; j <= block_text_count; ++j) {
        const int64_t l = int64_t(first) + 1 + j;
        if (l > last) {
            Legacy_Set_Instrm_Error(" Impossible to read a line for this block!");
            return;
        }
        block_text(static_cast<std::size_t>(j)) = lines(static_cast<int32_t>(l));
    }
}

void Legacy_Read_V_Block(Numor_Lines lines, int32_t first, int32_t last) {
    if (!start_block(lines, first, last, 'V')) return;
    block_text_count = last - first;
    if (block_text_count <= 0) return;
    block_text = vtlo::Fixed_String_Array(static_cast<std::size_t>(block_text_count), 80);
    for (int32_t j = 1; j <= block_text_count; ++j) block_text(static_cast<std::size_t>(j)) = lines(first + j);
}

}  // namespace vtlo_legacy
