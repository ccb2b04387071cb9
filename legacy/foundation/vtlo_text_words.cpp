// Words and numbers from text, files as lines and the keyword readers of the
// older text module.
#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

constexpr std::size_t Count_Buffer_Len = 256;  // the counter compares this much of a line

// 10^k rounded to float.
float Ten_To(int k) { return static_cast<float>(std::pow(10.0, static_cast<double>(k))); }

int32_t Saturating_Digit(int32_t acc, int digit) {
    if (acc > (INT32_MAX - digit) / 10) return INT32_MAX;
    return acc * 10 + digit;
}

void Zero(vtlo::Vec_View<float> v) {
    for (int i = 1; i <= v.size(); ++i) v(i) = 0.0f;
}
void Zero(vtlo::Vec_View<int32_t> v) {
    for (int i = 1; i <= v.size(); ++i) v(i) = 0;
}

void Shift_Left(vtlo::Fixed_String& s) { s = vtlo::Adjust_Left(s.View()); }

// One word (upper case already) as a number; false with the error set.
bool Word_Number(std::string_view w, float& value, int32_t& integer) {
    const std::size_t len = w.size();
    const std::size_t e = w.find('E');  // first "E"
    for (std::size_t i = 0; i < len; ++i) {
        const char c = w[i];
        const bool ok = std::string_view("0123456789.-E").find(c) != std::string_view::npos ||
                        (c == '+' && e != std::string_view::npos && i == e + 1);
        if (!ok) {
            Legacy_Set_String_Error("The variable cannot be computed as a number in GETNUM ");
            return false;
        }
    }
    const bool negative = len > 0 && w[0] == '-';
    const long ds = negative ? 2 : 1;  // first digit position, 1-based
    const std::size_t p0 = w.find('.');
    const long p = p0 == std::string_view::npos ? 0 : static_cast<long>(p0) + 1;
    const long me = e == std::string_view::npos ? static_cast<long>(len) : static_cast<long>(e);  // mantissa end
    long k = p > 0 ? p - ds - 1 : me - ds;
    float sum = 0.0f;
    int32_t ipart = 0;
    for (long i = ds; i <= me; ++i) {
        const char c = w[static_cast<std::size_t>(i - 1)];
        if (c >= '0' && c <= '9') {
            const int digit = c - '0';
            sum += static_cast<float>(digit) * Ten_To(static_cast<int>(std::clamp(k, -400L, 400L)));
            if (k >= 0) ipart = Saturating_Digit(ipart, digit);
            --k;
        } else if (c != '.') {
            Legacy_Set_String_Error("Limits of digit variable exceeded in GETNUM");
            return false;
        }
    }
    int32_t n = 0;
    bool neg_exp = false;
    if (e != std::string_view::npos) {
        std::size_t i = e + 1;
        if (i < len && (w[i] == '-' || w[i] == '+')) {
            neg_exp = w[i] == '-';
            ++i;
        }
        for (; i < len; ++i) {
            const char c = w[i];
            if (c < '0' || c > '9') {
                Legacy_Set_String_Error("Limits of digit variable exceeded in GETNUM");
                return false;
            }
            n = std::min<int32_t>(Saturating_Digit(n, c - '0'), 100000);
        }
    }
    integer = negative ? -ipart : ipart;
    const float signed_sum = negative ? -sum : sum;
    // The exponent is applied in double and the result rounded once; a zero
    // stays zero however large the exponent.
    if (e == std::string_view::npos || sum == 0.0f) value = signed_sum;
    else {
        const double scale = std::pow(10.0, static_cast<double>(n));
        value = static_cast<float>(neg_exp ? signed_sum / scale : signed_sum * scale);
    }
    return true;
}

// GETNUM of one word into a single number: true when exactly one came out
// without error.
bool One_Number(std::string_view text, float& value) {
    float v[1] = {0.0f};
    int32_t iv[1] = {0};
    int32_t n = 0;
    GETNUM(text, v, iv, n);
    value = v[0];
    return n == 1 && !Legacy_Text_Error;
}

// Opening a file for the two file routines: the unit it is on (rewound) and
// whether it was open before, or -1 when no unit is free or it cannot be
// opened.
int32_t Open_For_Lines(const std::string& name, bool& was_open) {
    was_open = false;
    const int32_t on = vtlo::Unit_Of_File(name);
    if (on > 0) {
        was_open = true;
        return vtlo::Rewind_Unit(on).ok() ? on : -1;
    }
    const int32_t unit = vtlo::Free_Unit();
    if (unit < 0) return -1;
    return vtlo::Open_Unit(unit, name, vtlo::Unit_Action::Read).ok() ? unit : -1;
}

// The search of the keyword readers: the index of the first line holding the
// keyword and the rest after its word (from the line as written, or from its
// lower-case copy), 0 when none does.
int32_t Find_Keyword(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, std::string_view keyword,
                     std::optional<std::string_view> comment, bool lower_rest, std::string& rest) {
    const char cc = comment && !comment->empty() ? (*comment)[0] : ' ';
    const std::string key = Legacy_Lower_Case(vtlo::Adjust_Left(keyword));
    const int32_t from = std::max(first, 1);
    const int32_t to = std::min<int64_t>(last, static_cast<int64_t>(lines.Size()));
    for (int32_t i = from; i <= to; ++i) {
        const std::string line = vtlo::Adjust_Left(lines(static_cast<std::size_t>(i)).View());
        if (vtlo::Len_Trim(line) == 0 || line[0] == '!' || line[0] == cc) continue;
        const std::string lower = Legacy_Lower_Case(line);
        const std::size_t pos = key.empty() ? 0 : lower.find(key);
        if (pos == std::string::npos) continue;
        vtlo::Fixed_String work(line.size(), std::string_view(lower_rest ? lower : line).substr(pos));
        Legacy_Cut_Word(work);
        rest = work.Str();
        return i;
    }
    return 0;
}

}  // namespace

void Legacy_Cut_Word(vtlo::Fixed_String& line, int32_t* rest_len, vtlo::Fixed_String* word, int32_t* word_len) {
    if (word_len) *word_len = 0;
    if (rest_len) *rest_len = 0;
    if (word) word->Clear();
    Shift_Left(line);
    if (line.Blank()) return;
    std::string w;
    if (line.Length() == 1) {
        w = line.Str();
        line.Clear();
    } else {
        const std::size_t b = line.Str().find(' ');
        if (b == std::string::npos) {
            w = line.Str();
            line.Clear();
        } else {
            w = line.Str().substr(0, b);
            line = std::string(line.Str().substr(b));
        }
    }
    if (word) *word = w;
    if (word_len) *word_len = static_cast<int32_t>(vtlo::Len_Trim(w));
    Shift_Left(line);
    if (rest_len) *rest_len = static_cast<int32_t>(line.Trimmed_Length());
}

namespace {

// The next word of line from pos on, as Legacy_Get_Words takes it: blanks
// skipped; a word opened by a double quote runs to the next double quote
// (leading blanks kept, trailing ones dropped), any other word to the next
// blank. pos moves past the word. False at the end of the words (a blank
// rest or an empty quoted word) and, with unbalanced set, at a quote that
// is never closed. One pass over the line: a long line costs its length.
bool Next_Word(std::string_view line, std::size_t& pos, std::string_view& word, bool& unbalanced) {
    unbalanced = false;
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos < line.size() && line[pos] == '"') {
        const std::size_t close = line.find('"', pos + 1);
        if (close == std::string_view::npos) {
            unbalanced = true;
            return false;
        }
        word = vtlo::Trim_Right(line.substr(pos + 1, close - pos - 1));
        pos = close + 1;
    } else {
        const std::size_t b = std::min(line.find(' ', pos), line.size());
        word = line.substr(pos, b - pos);
        pos = b;
    }
    return !word.empty();
}

}  // namespace

void Legacy_Get_Words(std::string_view line, vtlo::Fixed_String_Array& words, int32_t& count) {
    Legacy_Clear_String_Error();
    count = 0;
    const std::size_t capacity = words.Size();
    std::size_t pos = 0;
    std::string_view word;
    bool unbalanced = false;
    while (Next_Word(line, pos, word, unbalanced)) {
        ++count;
        if (static_cast<std::size_t>(count) > capacity) {
            Legacy_Set_String_Error("Dimension of DIRE exceeded");
            return;
        }
        words(static_cast<std::size_t>(count)) = word;
    }
    if (unbalanced) Legacy_Set_String_Error("Non balanced quotes!");
}

vtlo::Fixed_String_Array Legacy_Word_Room(std::string_view line) {
    std::size_t n = 0, longest = 1;
    std::size_t pos = 0;
    std::string_view word;
    bool unbalanced = false;
    while (Next_Word(line, pos, word, unbalanced)) {
        ++n;
        longest = std::max(longest, word.size());
    }
    n = std::max<std::size_t>(n, 1);
    // a line of many words and one very long quoted word would need n times
    // that length: such a word is cut to what the bound leaves it
    constexpr std::size_t bound = std::size_t{1} << 26;
    const std::size_t limit = std::max<std::size_t>(bound / n, 20);
    return vtlo::Fixed_String_Array(n, std::min(longest, limit));
}

bool Legacy_Whole_Integer(std::string_view text, int32_t& value) {
    std::string_view digits;
    bool negative = false;
    if (!vtlo::Whole_Integer_Digits(text, " ", digits, negative)) return false;
    int64_t v = 0;
    for (const char c : digits) v = std::min<int64_t>(v * 10 + (c - '0'), 1000000000);
    value = static_cast<int32_t>(negative ? -v : v);
    return true;
}

void GETNUM(std::string_view line, vtlo::Vec_View<float> values, vtlo::Vec_View<int32_t> integers, int32_t& count) {
    Legacy_Clear_String_Error();
    count = 0;
    Zero(values);
    Zero(integers);
    const int room = std::min(values.size(), integers.size());
    const std::string upper = Legacy_Upper_Case(line);
    const std::string_view text(upper);
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) return;
        if (count >= room) return;  // no room for more numbers: they are not kept
        const std::size_t b = std::min(text.find(' ', pos), text.size());
        float v = 0.0f;
        int32_t iv = 0;
        if (!Word_Number(text.substr(pos, b - pos), v, iv)) return;
        pos = b;
        ++count;
        values(count) = v;
        integers(count) = iv;
    }
}

void Legacy_Get_Num_Std(std::string_view line, vtlo::Vec_View<float> values, vtlo::Vec_View<float> sigmas,
                        int32_t& count) {
    Zero(values);
    Zero(sigmas);
    count = 0;
    Legacy_Clear_String_Error();
    if (vtlo::Len_Trim(line) == 0) {
        Legacy_Set_String_Error("Blank line");
        return;
    }
    std::size_t cut = line.find('!');
    if (cut == std::string_view::npos) cut = line.find('#');
    // the blank-separated words in one pass: a long line costs its length
    const std::string_view body = line.substr(0, cut);
    const int room = std::min(values.size(), sigmas.size());
    std::size_t pos = 0;
    while (true) {
        while (pos < body.size() && body[pos] == ' ') ++pos;
        if (pos >= body.size()) return;
        if (count >= room) return;
        const std::size_t end = std::min(body.find(' ', pos), body.size());
        const std::string w(body.substr(pos, end - pos));
        pos = end;
        const std::size_t a0 = w.find('('), b0 = w.find(')');
        const long a = a0 == std::string::npos ? 0 : static_cast<long>(a0) + 1;
        const long b = b0 == std::string::npos ? 0 : static_cast<long>(b0) + 1;
        if (b < a || (b > 0 && a == 0)) {
            Legacy_Set_String_Error("Wrong format using Standard values");
            return;
        }
        float value = 0.0f;
        if (a == 0) {
            if (!One_Number(w, value)) {
                Legacy_Set_String_Error("Bad format");
                return;
            }
            ++count;
            values(count) = value;
            continue;
        }
        const std::string head = w.substr(0, static_cast<std::size_t>(a - 1));
        if (!One_Number(head, value)) {
            Legacy_Set_String_Error("Bad format");
            return;
        }
        ++count;
        values(count) = value;
        float sigma = 0.0f;
        if (!One_Number(w.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a - 1)), sigma)) {
            Legacy_Set_String_Error("Bad format");
            return;
        }
        const std::size_t d0 = head.find('.');
        if (d0 != std::string::npos) sigma /= Ten_To(static_cast<int>(a - static_cast<long>(d0 + 1) - 1));
        sigmas(count) = sigma;
    }
}

void Legacy_Read_File_Lines(std::string_view filename, int32_t& n, std::optional<std::string_view> stop) {
    n = 0;
    const std::string name(vtlo::Trim_Right(filename));
    if (!vtlo::File_Exists(name)) return;
    {  // a device or a pipe may never end and cannot be read twice: no lines
        std::error_code ec;
        if (!std::filesystem::is_regular_file(name, ec)) return;
    }
    bool was_open = false;
    const int32_t unit = Open_For_Lines(name, was_open);
    if (unit < 0) return;
    std::string stop_key;
    std::size_t d = 0;
    if (stop) {
        d = vtlo::Len_Trim(*stop);
        stop_key = Legacy_Upper_Case(std::string(stop->substr(0, d)));
    }
    std::string line;
    while (vtlo::Read_Line(unit, line).ok()) {
        if (stop) {
            // the comparison sees the line as a 256-character buffer holds it
            const std::string buf = vtlo::Fixed_Text(line, Count_Buffer_Len);
            const std::string head = Legacy_Upper_Case(vtlo::Adjust_Left(buf)).substr(0, std::min(d, Count_Buffer_Len));
            if (vtlo::Equal_Padded(head, std::string_view(stop_key).substr(0, std::min(d, Count_Buffer_Len)))) break;
        }
        if (n < INT32_MAX) ++n;
    }
    if (was_open) vtlo::Rewind_Unit(unit);
    else vtlo::Close_Unit(unit);
}

namespace {

// The first want lines of the file into store(i, line), i from 1; on a short
// file the rest go to blank(i). Messages as Legacy_Read_File_Lines_Checked.
template <class Store, class Blank>
void Read_Checked(std::string_view filename, std::size_t want, Store store, Blank blank) {
    Legacy_Clear_String_Error();
    const std::string name(vtlo::Trim_Right(filename));
    if (!vtlo::File_Exists(name)) {
        Legacy_Set_String_Error("The file" + name + " does not exist ");
        return;
    }
    bool was_open = false;
    const int32_t unit = Open_For_Lines(name, was_open);
    if (unit < 0) {
        Legacy_Set_String_Error("The file" + name + " could not be read ");
        return;
    }
    std::string line;
    std::size_t got = 0;
    vtlo::Unit_Status st;
    for (; got < want; ++got) {
        st = vtlo::Read_Line(unit, line);
        if (!st.ok()) break;
        store(got + 1, line);
    }
    if (got < want) {
        for (std::size_t i = got + 1; i <= want; ++i) blank(i);
        Legacy_Set_String_Error(st.end_of_file() ? "The file" + name + " has fewer lines than asked "
                                                 : "The file" + name + " could not be read ");
    }
    if (!was_open) vtlo::Close_Unit(unit);
}

}  // namespace

void Legacy_Read_File_Lines_Checked(std::string_view filename, const int32_t& n, vtlo::Fixed_String_Array& lines) {
    const std::size_t want = static_cast<std::size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(lines.Size())));
    Read_Checked(
        filename, want, [&](std::size_t i, const std::string& line) { lines(i) = line; },
        [&](std::size_t i) { lines(i).Clear(); });
}

void Legacy_Read_File_Lines_Checked(std::string_view filename, const int32_t& n, std::vector<std::string>& lines) {
    // grown as lines arrive: the count asked for is not trusted for storage
    std::vector<std::string>().swap(lines);
    const std::size_t want = static_cast<std::size_t>(std::max<int32_t>(n, 0));
    lines.reserve(std::min<std::size_t>(want, 4096));
    Read_Checked(
        filename, want, [&](std::size_t, std::string& line) { lines.push_back(std::move(line)); }, [](std::size_t) {});
}

void Legacy_Read_Key_StrVal(const vtlo::Fixed_String_Array& lines, int32_t& first, const int32_t& last,
                            std::string_view keyword, vtlo::Fixed_String& text,
                            std::optional<std::string_view> comment) {
    text.Clear();
    std::string rest;
    const int32_t hit = Find_Keyword(lines, first, last, keyword, comment, false, rest);
    if (hit == 0) return;
    text = rest;
    first = hit;
}

void Legacy_Read_Key_Str(const vtlo::Fixed_String_Array& lines, int32_t& first, const int32_t& last,
                         std::string_view keyword, vtlo::Fixed_String& text, std::optional<std::string_view> comment) {
    Legacy_Read_Key_StrVal(lines, first, last, keyword, text, comment);
}

void Legacy_Read_Key_Str(const vtlo::Fixed_String_Array& lines, int32_t& first, const int32_t& last,
                         std::string_view keyword, vtlo::Fixed_String& text, vtlo::Vec_View<float> values,
                         vtlo::Vec_View<int32_t> integers, int32_t& count, std::optional<std::string_view> comment) {
    text.Clear();
    Zero(values);
    Zero(integers);
    count = 0;
    std::string rest;
    const int32_t hit = Find_Keyword(lines, first, last, keyword, comment, false, rest);
    if (hit == 0) return;
    text = rest;
    first = hit;
    if (text.Blank()) return;
    GETNUM(text.View(), values, integers, count);
    if (count == 0) {
        Zero(values);
        Zero(integers);
    }
}

void Legacy_Read_Key_Value(const vtlo::Fixed_String_Array& lines, int32_t& first, const int32_t& last,
                           std::string_view keyword, vtlo::Vec_View<float> values, vtlo::Vec_View<int32_t> integers,
                           int32_t& count, std::optional<std::string_view> comment, vtlo::Fixed_String* rest) {
    count = 0;
    Zero(values);
    Zero(integers);
    std::string found;
    const int32_t hit = Find_Keyword(lines, first, last, keyword, comment, true, found);
    if (hit == 0) return;
    GETNUM(found, values, integers, count);
    if (rest) *rest = found;
    if (!Legacy_Text_Error) first = hit;
}

void Legacy_Get_Num_Std_Array(const vtlo::Fixed_String_Array& lines, int32_t& first, const int32_t& last,
                              std::string_view keyword, vtlo::Vec_View<float> values, vtlo::Vec_View<float> sigmas,
                              int32_t& count, std::optional<std::string_view> comment) {
    count = 0;
    Zero(values);
    Zero(sigmas);
    std::string found;
    const int32_t hit = Find_Keyword(lines, first, last, keyword, comment, true, found);
    if (hit == 0) return;
    Legacy_Get_Num_Std(found, values, sigmas, count);
    if (!Legacy_Text_Error) first = hit;
}

}  // namespace vtlo_legacy
