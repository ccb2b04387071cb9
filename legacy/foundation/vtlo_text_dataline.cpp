// The free-format data-line analyser of the older text module: walks a data
// line field by field as a string of field letters prescribes, checks every
// character and builds the column format that reads exactly those fields.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {



namespace {

// Builds a column format for a data line by walking it once, field by field.
// Legacy_Read_Numbers_Checked gets the line, Legacy_Next_Field_Kind turns each letter into a kind,
// a scanner moves the column to the field's last character, and Legacy_Add_Format_Field appends
// the descriptor. Number kinds are negative and text kinds are '0' plus the width, so the sign
// picks the scanner. The steps share Legacy_FindFMT_Code: the caller tests it after each one and
// stops when it is not 0, and FindFMT turns it into message lines.
constexpr int32_t Kind_Integer = -1;
constexpr int32_t Kind_Real = -2;

// The diagnostics, indexed by the code (1 to 12; 2 is never given).
constexpr std::array<std::string_view, 13> Fault_Text{
    "",
    "FindFMT: empty format descriptor (0 field) !",
    "",
    "FindFMT: integer field found real !",
    "FindFMT: begged dot, sign or 'e' character !",
    "FindFMT: invalid character in an integer field !",
    "FindFMT: invalid field in format descriptor !",
    "FindFMT: invalid character in a numeric field !",
    "FindFMT: 0 character in current field !",
    "FindFMT: format string length exceeded !",
    "FindFMT: separator missing !",
    "FindFMT: incomplete E or D format !",
    "FindFMT: incomplete number !",
};

bool Is_Exponent_Letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// Character i (1-based) of the line, a blank beyond it.
char At(const std::string& line, int32_t i) {
    return i >= 1 && static_cast<std::size_t>(i) <= line.size() ? line[static_cast<std::size_t>(i - 1)] : ' ';
}

void Set_Buffer_Line(int32_t k, std::string_view text) {
    Legacy_Message_Buffer.line(static_cast<std::size_t>(k)) = text;
    Legacy_Message_Buffer.nlines = k;
}

void Report(std::string_view line, int32_t column) {
    FindFMT(line, column);
    Legacy_Add_Message_Line(" => Please check your input file at line: " + vtlo::Fmt_I(Legacy_Data_Line_Number, 6) + " !");
}

}  // namespace

void FindFMT(std::string_view line, int32_t column) {
    const int32_t code = Legacy_FindFMT_Code;
    // Code 0 is success and -1 is end of file; neither has a diagnostic, and the buffer is left as
    // it was.
    if (code == 0 || code == -1) return;
    std::string text;
    // Undoes the coding of read errors: status 5 is stored as -105, and -100 - (-105) gives 5
    // again. The 64-bit subtraction cannot overflow for any code.
    if (code <= -100)
        text = "FindFMT: data line run-time read error nber:" + vtlo::Fmt_I(-100 - static_cast<int64_t>(code), 4);
    else if (code >= 1 && code <= 12)
        text = std::string(Fault_Text[static_cast<std::size_t>(code)]);
    Set_Buffer_Line(1, " " + text);
    // At least one character is shown, so a blank line appears as one blank between the quotes.
    const std::size_t len = std::max<std::size_t>(vtlo::Len_Trim(line), 1);
    std::string shown(line.substr(0, std::min(len, line.size())));
    shown.resize(len, ' ');
    // A blank, two quotes and 129 characters fill the 132 characters of a buffer line exactly;
    // longer text is shown without quotes.
    if (len <= 129) {
        Set_Buffer_Line(2, " '" + shown + "'");
        if (column == 1) Set_Buffer_Line(3, "   ^----");
        else if (column >= 2) Set_Buffer_Line(3, " " + std::string(static_cast<std::size_t>(std::min(column, 200)), '-') + "^");
    } else {
        Set_Buffer_Line(2, " " + shown);
        // Without a quote the shift is one, hence one dash fewer: column 5 puts the caret at
        // position 6.
        if (column >= 1) Set_Buffer_Line(3, " " + std::string(static_cast<std::size_t>(std::min(column, 200) - 1), '-') + "^");
    }
}

// Here pos is the number of characters of the format already in use, and count is the width of a
// number but the columns to skip before a text. Each descriptor ends in a comma; a text of width 2
// after one blank adds "tr1,a2,".
void Legacy_Add_Format_Field(int32_t kind, int32_t count, int32_t& pos, vtlo::Fixed_String& format) {
    std::string d;
    if (kind == Kind_Integer) {
        d = "i" + std::to_string(count);
    } else if (kind == Kind_Real) {
        d = "f" + std::to_string(count) + ".0";
    } else {
        if (count > 0) d = "tr" + std::to_string(count) + ",";
        d += "a" + std::to_string(kind - '0');
    }
    d += ",";
    const auto room = static_cast<int64_t>(format.Length());
    // The descriptor goes in whole or not at all: on code 9 both format and pos keep their values.
    if (static_cast<int64_t>(pos) + static_cast<int64_t>(d.size()) > room || pos < 0) {
        Legacy_FindFMT_Code = 9;
        return;
    }
    for (std::size_t k = 0; k < d.size(); ++k) format(static_cast<std::size_t>(pos) + 1 + k) = d[k];
    pos += static_cast<int32_t>(d.size());
}

void Legacy_Next_Field_Kind(int32_t& kind, std::string_view letters, int32_t& index, int32_t count) {
    // The index is raised before the letter is read, so a caller starts it at 0 and afterwards it
    // names the letter just used.
    ++index;
    kind = 0;
    const char c = index >= 1 && index <= count && static_cast<std::size_t>(index) <= letters.size()
                       ? letters[static_cast<std::size_t>(index - 1)]
                       : ' ';
    if (c == 'I' || c == 'i') kind = Kind_Integer;
    else if (c == 'F' || c == 'f') kind = Kind_Real;
    else if (c >= '1' && c <= '9') kind = c;
    else if (c >= 'A' && c <= 'E') kind = '9' + 1 + (c - 'A');
    else if (c >= 'a' && c <= 'e') kind = '9' + 1 + (c - 'a');
    else Legacy_FindFMT_Code = 6;
}

// On entry kind holds the largest width allowed and column the last column used; on success kind
// holds the width found, column the field's last character and skip the columns passed over before
// it. For kind '4' and "Fe 0.5" from column 0, kind becomes '2' and column 2.
void Legacy_Scan_Text_Field(int32_t& kind, std::string& line, int32_t n, int32_t& column, int32_t& skip) {
    skip = 0;
    // Nothing is left to scan: the full width is kept and no error is set.
    if (column >= n) return;
    const int32_t k = kind - '0';
    int32_t i = column + 1;
    // From column 2 on, a blank or tab must set the text off from the field before it, and it
    // counts as skipped.
    if (column >= 2) {
        const char c = At(line, i);
        if (c != ' ' && c != '\t') {
            Legacy_FindFMT_Code = 10;
            column = i;
            return;
        }
        ++skip;
        ++i;
    }
    while (i <= n && At(line, i) == ' ') {
        ++skip;
        ++i;
    }
    int32_t taken = 0;
    // A word longer than k is cut at k; a text field after it then meets a character where it
    // needs a separator and gives code 10.
    while (i <= n && taken < k && At(line, i) != ' ' && At(line, i) != '\t') {
        ++taken;
        ++i;
    }
    if (taken == 0) {
        Legacy_FindFMT_Code = 8;
        column = i;
        return;
    }
    kind = '0' + taken;
    column = i - 1;
}

// The width runs from the column after the previous field and so includes leading blanks and the
// sign: "  12" after column 3 gives width 4 and column 7. On failure column names the character
// that stopped the scan.
void Legacy_Scan_Number_Field(int32_t kind, std::string& line, int32_t n, int32_t& column, int32_t& width) {
    const bool real = kind == Kind_Real;
    const int32_t before = column;
    int32_t i = column + 1;
    int32_t w = 0;
    bool after_sign = false;
    auto fail = [&](int32_t code) {
        Legacy_FindFMT_Code = code;
        column = i;
        width = w;
    };
    // Leading blanks and sign.
    while (i <= n) {
        const char c = At(line, i);
        if (c == ' ') {
            if (after_sign) return fail(12);
        } else if (c == '+' || c == '-') {
            if (after_sign) return fail(4);
            after_sign = true;
        } else if (c == '\t') {
            // A tab that opens the field beyond column 1 is overwritten with a blank in the line
            // itself, so that it can be counted in the width. Any other tab ends the field.
            if (w == 0 && i >= 2) {
                line[static_cast<std::size_t>(i - 1)] = ' ';
            } else {
                if (after_sign) return fail(12);
                break;
            }
        } else {
            break;
        }
        ++w;
        ++i;
    }
    if (i <= n && At(line, i) != '\t') {
        const char c = At(line, i);
        // With w still 0, the number touches the previous field with neither blank nor sign
        // between them. A sign is enough to part two numbers, as in "1.5-2.3".
        if (before > 1 && w == 0) return fail(10);
        if (Is_Exponent_Letter(c)) return fail(real ? 11 : 5);
        if (c == '.' && !real) return fail(3);
        if (!Is_Digit(c) && c != '.') return fail(7);
        bool point = c == '.';
        char prev = c;
        ++w;
        ++i;
        while (i <= n) {
            const char d = At(line, i);
            if (Is_Digit(d)) {
            } else if (d == '.') {
                if (!real) return fail(3);
                if (point) return fail(4);
                point = true;
            } else if (Is_Exponent_Letter(d)) {
                if (!real) return fail(5);  // an integer field has no exponent
                if (prev == '+' || prev == '-') return fail(11);
                if (prev == d) return fail(4);
            } else if (d == '+' || d == '-') {
                if (prev == '+' || prev == '-') return fail(4);
                // A sign belongs to the number only right after a real's exponent letter: "1e-5"
                // is one field, while "1.5-2.3" stops at column 3.
                if (!(real && Is_Exponent_Letter(prev))) break;  // the sign opens the next field
            } else if (d == ' ' || d == '\t') {
                if (prev == '+' || prev == '-') return fail(12);
                break;
            } else {
                return fail(7);
            }
            prev = d;
            ++w;
            ++i;
        }
    }
    width = w;
    column = before + w;
}

// With unit 1 or higher, lines are read until one holds data; otherwise the text already in line
// is analysed. The format is complete only when Legacy_FindFMT_Code ends at 0, and its columns
// refer to line as returned, not to the raw input.
void Legacy_Read_Numbers_Checked(int32_t unit, vtlo::Fixed_String& line, std::string_view field_letters,
                                 vtlo::Fixed_String& format, std::optional<int32_t> echo_unit, bool comment_cut) {
    format = "()";
    int32_t column = 0;
    // Position 1 is the opening bracket, so the first descriptor overwrites the ")" that follows
    // it.
    int32_t pos = 1;
    Legacy_FindFMT_Code = 0;
    // The line is counted before it is read, so a report names the line at fault; blank and
    // comment lines count too.
    Legacy_Add_Data_Lines(1);

    std::string letters(vtlo::Trim_Right(field_letters));
    if (letters.empty()) {
        Legacy_FindFMT_Code = 1;
        Report(line.View(), column);
        return;
    }
    for (char& c : letters)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto m = static_cast<int32_t>(letters.size());

    std::string work(line.Str());
    int32_t n = 0;
    if (unit >= 1) {
        while (true) {
            std::string read;
            const vtlo::Unit_Status st = vtlo::Read_Line(unit, read);
            if (st.end_of_file()) {
                Legacy_FindFMT_Code = -1;
                Legacy_Add_Message_Line(" => Non FATAL End of file !,  logical unit: " + vtlo::Fmt_I(unit, 4));
                return;
            }
            if (!st.ok()) {
                // The cap keeps the subtraction within 32 bits for very large status values.
                Legacy_FindFMT_Code = st.iostat > 1000000 ? -1000100 : -100 - st.iostat;
                Report(line.View(), column);
                return;
            }
            line = vtlo::Adjust_Left(read);
            // The comment is cut only when the last field is a number, since a closing text field
            // may itself contain a mark. A mark in the first column stays, so the test below can
            // skip the whole line.
            if (comment_cut && (letters.back() == 'F' || letters.back() == 'I')) {
                for (const char mark : {'#', '!'}) {
                    const std::size_t p = line.View().find(mark);
                    if (p != std::string_view::npos && p > 0) line = line.View().substr(0, p);
                }
            }
            n = static_cast<int32_t>(line.Trimmed_Length());
            if (echo_unit && *echo_unit > 0) vtlo::Write_Line(*echo_unit, line.Trimmed());
            const char first = n > 0 ? line(1) : ' ';
            if (n == 0 || first == '!' || first == '#') {
                Legacy_Add_Data_Lines(1);
                continue;
            }
            break;
        }
        work = line.Str();
    } else {
        n = static_cast<int32_t>(line.Trimmed_Length());
    }
    // The scan works on a copy in which tabs may have become blanks. Each exit from here on copies
    // it back, so line matches the columns of the format.
    auto keep_line = [&]() { line = work; };

    int32_t index = 0;
    while (index < m) {
        int32_t kind = 0;
        Legacy_Next_Field_Kind(kind, letters, index, m);
        if (Legacy_FindFMT_Code != 0) {
            keep_line();
            Report(work, column);
            return;
        }
        if (kind < 0) {
            int32_t width = 0;
            Legacy_Scan_Number_Field(kind, work, n, column, width);
            if (Legacy_FindFMT_Code == 0 && width == 0) Legacy_FindFMT_Code = 8;
            // The caller learns of this from code 8 alone, as the buffer is left untouched; an
            // empty text field has the same code but does get a report.
            if (Legacy_FindFMT_Code == 8) {  // an empty number field is not reported
                keep_line();
                return;
            }
            if (Legacy_FindFMT_Code != 0) {
                keep_line();
                Report(work, column);
                return;
            }
            Legacy_Add_Format_Field(kind, width, pos, format);
        } else {
            int32_t skip = 0;
            const bool past_end = column >= n;
            Legacy_Scan_Text_Field(kind, work, n, column, skip);
            if (Legacy_FindFMT_Code != 0) {
                keep_line();
                Report(work, column);
                return;
            }
            Legacy_Add_Format_Field(kind, past_end ? 0 : skip, pos, format);
        }
        if (Legacy_FindFMT_Code != 0) {
            keep_line();
            Report(work, column);
            return;
        }
        if (column >= n) {
            // The line has ended: the remaining fields are one column each.
            while (index < m) {
                // This loop uses up the letters, which also ends the outer one. "III" on "12 7"
                // gives i2 and i2, reaches the end at column 4 and adds i1 for the third.
                Legacy_Next_Field_Kind(kind, letters, index, m);
                if (Legacy_FindFMT_Code == 0) Legacy_Add_Format_Field(kind, 1, pos, format);
                if (Legacy_FindFMT_Code != 0) {
                    keep_line();
                    Report(work, column);
                    return;
                }
            }
        }
    }
    keep_line();
    // The last descriptor's comma becomes the closing bracket: "FF" on "1.5-2.3" leaves pos at 11
    // and gives "(f3.0,f4.0)".
    if (pos >= 1 && static_cast<std::size_t>(pos) <= format.Length()) format(static_cast<std::size_t>(pos)) = ')';
}

}  // namespace vtlo_legacy
