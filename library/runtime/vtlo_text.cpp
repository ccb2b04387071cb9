// Fixed-length text helpers and the reader of whole text files.
#include "runtime/vtlo_text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vtlo {

// ---- Fixed-length text helpers ----

std::size_t Len_Trim(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return n;
}

std::string_view Trim_Right(std::string_view text) { return text.substr(0, Len_Trim(text)); }

std::string_view Trim_Left(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return text.substr(i);
}

std::string_view Trim_Both(std::string_view text) { return Trim_Right(Trim_Left(text)); }

std::string_view Trim_Right(std::string_view text, std::string_view set) {
    // An empty text and one made wholly of set characters both give npos; the result is then an
    // empty view that still points into the text.
    const std::size_t last = text.find_last_not_of(set);
    return last == std::string_view::npos ? text.substr(0, 0) : text.substr(0, last + 1);
}

std::string_view Trim_Left(std::string_view text, std::string_view set) {
    const std::size_t first = text.find_first_not_of(set);
    // A start equal to the size is legal for substr and gives an empty view at the end; npos
    // itself would throw.
    return first == std::string_view::npos ? text.substr(text.size()) : text.substr(first);
}

// With a set of one blank, " -5 / " is trimmed to "-5 /", loses its slash and the blank before it,
// and leaves "5" as digits with negative true. The digits are a view into the caller's text, so
// they last only as long as it does.
bool Whole_Integer_Digits(std::string_view text, std::string_view set, std::string_view& digits, bool& negative) {
    std::string_view t = Trim_Left(Trim_Right(text, set), set);
    // One slash at most is taken off: "14//" still holds a "/" after this and fails the digit
    // test. A lone "/" becomes empty and fails too.
    if (!t.empty() && t.back() == '/') t = Trim_Right(t.substr(0, t.size() - 1), set);
    const bool minus = !t.empty() && t.front() == '-';
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    // Both outputs are written only past this test, which keeps them untouched on false. The
    // length is not bounded, so a run of digits too long for any integer type passes.
    if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) return false;
    digits = t;
    negative = minus;
    return true;
}

std::string Without_Blanks(std::string_view text) { return Without_Blanks(text, " "); }

std::string Without_Blanks(std::string_view text, std::string_view set) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (set.find(c) == std::string_view::npos) out += c;
    return out;
}

std::string Adjust_Left(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string out(text.substr(i));
    // The i blanks skipped in front come back behind: "  ab" gives "ab  ", and an all-blank text
    // gives itself.
    out.append(i, ' ');
    return out;
}

std::string Fixed_Text(std::string_view text, std::size_t len) {
    std::string out(text.substr(0, std::min(len, text.size())));
    out.resize(len, ' ');
    return out;
}

std::string Padded_Text(std::string_view text, std::size_t len) {
    std::string out(text);
    if (out.size() < len) out.resize(len, ' ');
    return out;
}

int Compare_Padded(std::string_view a, std::string_view b) {
    std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Past its end the shorter text reads as blanks, so "ab" equals "ab  ", while "ab"
        // followed by a tab sorts before "ab" because a tab's code is below the blank's. The cast
        // makes bytes above 127 sort after ASCII even where char is signed.
        unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

// ---- Text files ----

bool Is_Comment_Line(std::string_view line) {
    const std::size_t at = line.find_first_not_of(' ');
    return at != std::string_view::npos && (line[at] == '!' || line[at] == '#');
}

Keyword_Line Split_Keyword_Line(std::string_view line) {
    Keyword_Line k;
    std::size_t at = line.find_first_not_of(' ');
    if (at == std::string_view::npos) return k;
    // the keyword ends at a blank or a separator
    const std::size_t end = std::min({line.find(' ', at), line.find_first_of(Keyword_Separators, at), line.size()});
    // A search that finds nothing returns npos, the largest size, so the minimum falls back to the
    // line's size. In "WAVE = 1.1" the end is 4, the "=" is met at 5 and the values start at 7.
    k.keyword = line.substr(at, end - at);
    at = line.find_first_not_of(' ', end);
    // Set before the returns below, since a keyword with only blanks or a separator after it has
    // no values and yet is not alone.
    k.alone = end == line.size();
    if (at == std::string_view::npos) return k;
    // Only one separator is passed over; a second belongs to the values, so "WAVE==1.1" gives
    // "=1.1".
    if (Keyword_Separators.find(line[at]) != std::string_view::npos) {
        at = line.find_first_not_of(' ', at + 1);
        if (at == std::string_view::npos) return k;
    }
    k.values = line.substr(at);
    return k;
}

std::string Glued_Keyword_Note(std::string_view keyword, std::string_view line) {
    const std::size_t at = line.find_first_not_of(' ');
    if (at == std::string_view::npos) return {};
    // Without a blank after the word, npos - at is still a huge count, which substr cuts to the
    // rest of the line.
    const std::string_view word = line.substr(at, line.find(' ', at) - at);
    // Besides ruling out a word with nothing glued on, this keeps every index below, up to
    // word[keyword.size()], inside the word.
    if (word.size() <= keyword.size()) return {};
    for (std::size_t k = 0; k < keyword.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(word[k])) != std::toupper(static_cast<unsigned char>(keyword[k])))
            return {};
    const unsigned char next = static_cast<unsigned char>(word[keyword.size()]);
    // A letter, digit or "_" here makes a different, longer word ("DIST_DETX"), and a separator
    // ends the keyword properly; neither deserves the note.
    if (std::isalnum(next) || next == '_' || Keyword_Separators.find(static_cast<char>(next)) != std::string_view::npos)
        return {};
    return std::string(word) + " is read as an unknown word: a blank or a tab ends a keyword";
}

std::string Glued_Keyword_Note(std::string_view keyword, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (std::string note = Glued_Keyword_Note(keyword, line); !note.empty()) return note;
    return {};
}

std::vector<std::size_t> Text_Block_Lines(std::size_t first, std::size_t last, std::size_t n,
                                          const std::function<std::string_view(std::size_t)>& line,
                                          const std::function<bool(std::string_view)>& is_keyword) {
    std::vector<std::size_t> at;
    // Blank lines count towards n here, unlike in Text_Block_Left_Over; only comments are passed
    // over. A first beyond last gives an empty list.
    for (std::size_t k = first; k <= last && at.size() < n; ++k) {
        const std::string_view l = line(k);
        if (Is_Comment_Line(l)) continue;
        // The predicate is optional, and calling an empty std::function would throw, hence the
        // test before the call.
        if (is_keyword && is_keyword(l)) break;
        at.push_back(k);
    }
    return at;
}

bool Text_Block_Left_Over(std::size_t first, std::size_t last,
                          const std::function<std::string_view(std::size_t)>& line,
                          const std::function<bool(std::string_view)>& is_keyword, std::size_t& at) {
    for (std::size_t k = first; k <= last; ++k) {
        const std::string_view l = line(k);
        if (Is_Blank(l) || Is_Comment_Line(l)) continue;
        // Called without a test, so the caller must supply is_keyword here. A keyword met first
        // ends the search, and at stays unwritten.
        if (is_keyword(l)) return false;
        at = k;
        return true;
    }
    return false;
}

std::string Text_Block_Left_Over_Note(std::string_view count, std::size_t line_number, std::string_view line) {
    return std::string(count) + " is followed by more lines than it counts: line " + std::to_string(line_number) +
           ", " + std::string(Trim_Both(line)) + ", is no keyword (count it, or make it a comment)";
}

std::string Text_Block_Rows_Note(std::string_view block, std::size_t rows, std::size_t line_number,
                                 std::string_view line) {
    return std::string(block) + " takes " + std::to_string(rows) + (rows == 1 ? " row" : " rows") + ": line " +
           std::to_string(line_number) + ", " + std::string(Trim_Both(line)) + ", after " +
           (rows == 1 ? "it" : "them") + " is no keyword (remove it, or make it a comment)";
}

void Text_File_Rule(std::string& text, bool at_file_start) {
    static constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (at_file_start && text.starts_with(bom)) text.erase(0, bom.size());
    // One byte replaces one byte, so the columns of the text do not shift.
    std::replace(text.begin(), text.end(), '\t', ' ');
}

bool Read_File_Bytes(std::string_view path, std::string& bytes) {
    bytes.clear();
    std::string name(path);
    std::error_code ec;
    // A device or a pipe may never end: only a regular file is read.
    if (name.empty() || !std::filesystem::is_regular_file(name, ec)) return false;
    std::ifstream in(name, std::ios::in | std::ios::binary);
    if (!in) return false;
    // The size is a hint only (the file may grow while it is read).
    const auto hint = std::filesystem::file_size(name, ec);
    // The extra byte lets a file of the hinted size end within the first read: 10 bytes are asked
    // as 11, 10 arrive, and the loop stops. It also keeps cap above zero, without which doubling
    // would never grow it.
    std::size_t cap = ec ? std::size_t(1) << 16 : static_cast<std::size_t>(hint) + 1;
    std::size_t got = 0;
    while (true) {
        bytes.resize(cap);
        in.read(bytes.data() + got, static_cast<std::streamsize>(cap - got));
        got += static_cast<std::size_t>(in.gcount());
        // A full buffer with the stream still good means that more may follow; the next pass
        // appends at got, as resize keeps the bytes already read.
        if (got < cap || !in) break;
        cap *= 2;
    }
    bytes.resize(got);
    // Reaching the end of the file sets the fail bit as well, so only bad() tells a real read
    // error from a normal end.
    if (in.bad()) {
        bytes.clear();
        return false;
    }
    return true;
}

bool Read_Text(std::string_view path, std::string& text) {
    if (!Read_File_Bytes(path, text)) return false;
    static constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.starts_with(bom)) text.erase(0, bom.size());
    return true;
}

std::vector<std::string> Text_Lines_Of(std::string text, Text_Tabs tabs) {
    static constexpr std::string_view bom = "\xEF\xBB\xBF";
    // Done here for both tab modes, because Text_File_Rule is not called when the tabs are kept.
    if (text.starts_with(bom)) text.erase(0, bom.size());
    if (tabs == Text_Tabs::As_Blanks) Text_File_Rule(text, false);  // the byte-order mark is gone already
    std::vector<std::string> lines;
    std::size_t b = 0;
    // A "\n" that ends the text opens no further line: "a\n" gives one line, "a\n\nb" three with
    // the middle one empty, and an empty text none.
    while (b < text.size()) {
        const std::size_t nl = text.find('\n', b);
        std::size_t e = nl == std::string::npos ? text.size() : nl;
        const std::size_t next = nl == std::string::npos ? text.size() : nl + 1;
        // The e > b test keeps an empty line from looking at the character before its own start.
        // One "\r" is dropped, also from a last line without "\n".
        if (e > b && text[e - 1] == '\r') --e;
        lines.emplace_back(text, b, e - b);
        b = next;
    }
    return lines;
}

bool Read_Text_Lines(std::string_view path, std::vector<std::string>& lines, Text_Tabs tabs) {
    lines.clear();
    std::string text;
    if (!Read_File_Bytes(path, text)) return false;
    lines = Text_Lines_Of(std::move(text), tabs);
    return true;
}

}  // namespace vtlo
