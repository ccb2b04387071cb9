// VTLO_STRINGS: text utilities, text files held in memory, and the number and
// symbol texts (contract in vtlo_strings.h).
#include "foundation/vtlo_strings.h"

#include <algorithm>
#include <cstdio>

#include "foundation/vtlo_globals.h"

namespace vtlo {

// ---- String utilities ----

std::string Upper_Case(std::string_view text) {
    std::string out(text);
    // The letter range is tested directly instead of through the locale, so bytes outside a..z,
    // such as those of accented letters, pass through.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string Lower_Case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Pack_String(std::string_view text) {
    std::size_t n = Len_Trim(text);
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] != ' ') out += text[i];
    // Dropping blanks can only shorten the text, so this resize only pads: " a b " has trimmed
    // length 4 and gives "ab" plus two blanks.
    out.resize(n, ' ');
    return out;
}

int32_t Count_Substring(std::string_view text, std::string_view substr) {
    std::string_view t = Trim_Right(text);
    std::string_view s = Trim_Right(substr);
    // An empty substring would match at every position without moving from forward, and the loop
    // below would not end.
    if (s.empty()) return 0;
    int32_t count = 0;
    std::size_t from = 0;
    while (true) {
        std::size_t p = t.find(s, from);
        if (p == std::string_view::npos) break;
        ++count;
        // The search resumes after the whole match: "aa" in "aaaa" counts 2, while
        // Get_Substring_Pos, stepping one character at a time, finds 1, 2 and 3.
        from = p + s.size();
    }
    return count;
}

namespace {

// Zero the positions already there, then store position p at index count.
void clear_positions(std::vector<int32_t>& pos) { std::fill(pos.begin(), pos.end(), 0); }

// The caller raises count before the call, so count is at least 1 here. A vector that is already
// long enough keeps its size, so the number of positions is read from count and not from
// pos.size().
void store_position(std::vector<int32_t>& pos, int32_t count, int32_t p) {
    if (pos.size() < static_cast<std::size_t>(count)) pos.resize(static_cast<std::size_t>(count), 0);
    pos[static_cast<std::size_t>(count - 1)] = p;
}

}  // namespace

void Get_Substring_Pos(std::string_view line, std::string_view substr, std::vector<int32_t>& pos,
                       int32_t& count) {
    clear_positions(pos);
    count = 0;
    std::string_view l = Trim_Right(line);
    std::string_view s = Trim_Right(substr);
    if (l.empty() || s.empty()) return;
    // The bound is written as a sum because l.size() - s.size() is unsigned and would wrap for a
    // substring longer than the line.
    for (std::size_t i = 0; i + s.size() <= l.size(); ++i) {
        if (l.compare(i, s.size(), s) == 0) {
            ++count;
            store_position(pos, count, static_cast<int32_t>(i + 1));
        }
    }
}

void Get_Separator_Pos(std::string_view line, char car, std::vector<int32_t>& pos, int32_t& ncar) {
    clear_positions(pos);
    ncar = 0;
    std::string_view l = Trim_Right(line);
    std::size_t i = 0;
    while (i < l.size()) {
        // Quotes are tested before car, so a whole quoted stretch is jumped over: in a,"b,c",d the
        // commas found are at 2 and 8, not the one at 5.
        if (l[i] == '"') {
            std::size_t close = l.find('"', i + 1);
            if (close == std::string_view::npos) break;
            i = close + 1;
            continue;
        }
        if (l[i] == car) {
            ++ncar;
            store_position(pos, ncar, static_cast<int32_t>(i + 1));
        }
        ++i;
    }
}

void Get_Words(std::string_view line, std::vector<std::string>& dire, int32_t& ic, std::optional<char> sep,
               std::size_t word_len) {
    ic = 0;
    const std::size_t declared = line.size();
    std::string copy(line);
    // A blank separator is the same as the blank itself.
    const std::size_t n = Len_Trim(copy);
    // This pass runs before quotes are looked at, so a tab or separator inside a quoted word
    // becomes a blank too.
    for (std::size_t i = 0; i < n; ++i) {
        if (copy[i] == '\t' || (sep && copy[i] == *sep)) copy[i] = ' ';
    }

    while (true) {
        // Left-adjusting puts the next word at index 0. A double quote therefore opens a quoted
        // word only as a word's first character; later in a word it is ordinary text.
        copy = Adjust_Left(copy);
        std::string word;
        std::size_t len = 0;
        if (!copy.empty() && copy[0] == '"') {
            std::size_t close = copy.find('"', 1);
            if (close == std::string::npos) {
                Set_Error_Msg(1, "Non balanced quotes!");
                return;
            }
            word = copy.substr(1, close - 1);
            len = Len_Trim(word);
            copy = Fixed_Text(std::string_view(copy).substr(close + 1), declared);
        } else {
            std::size_t t = Len_Trim(copy);
            if (t == 0) {
                len = 0;
            } else if (declared == 1) {
                word = copy;
                len = 1;
                copy.assign(declared, ' ');
            } else {
                std::size_t b = copy.find(' ');
                // After the left adjustment, no blank at all means that this last word fills the
                // whole width, so nothing remains.
                if (b == std::string::npos) {
                    word = copy;
                    len = t;
                    copy.assign(declared, ' ');
                } else {
                    word = copy.substr(0, b);
                    len = Len_Trim(word);
                    copy = Adjust_Left(Fixed_Text(std::string_view(copy).substr(b), declared));
                }
            }
        }
        // This is the normal way out, once only blanks remain. A quoted word holding only blanks
        // has length 0 as well and stops the split here.
        if (len == 0) return;
        ++ic;
        if (static_cast<std::size_t>(ic) > dire.size()) {
            Set_Error_Msg(1, "Dimension of DIRE exceeded");
            return;
        }
        // A quoted word may begin with blanks. They are removed before the cut so that they do not
        // use up word_len: "  abc" with word_len 2 is stored as "ab".
        std::string stored = Adjust_Left(std::string_view(word).substr(0, len));
        if (stored.size() > word_len) stored.resize(word_len);
        dire[static_cast<std::size_t>(ic - 1)] = std::string(Trim_Right(stored));
    }
}

void Cut_Word(std::string& line, int32_t* nlong, std::string* word, int32_t* word_len) {
    // The outputs are reset before the blank-line return, so a caller can cut words in a loop
    // until word_len comes back 0.
    if (nlong) *nlong = 0;
    if (word_len) *word_len = 0;
    if (word) word->clear();
    const std::size_t declared = line.size();
    line = Adjust_Left(line);
    if (Len_Trim(line) == 0) return;

    std::string w;
    std::size_t wl = 0;
    if (declared == 1) {
        w = line;
        wl = 1;
        line.assign(declared, ' ');
    } else {
        std::size_t b = line.find(' ');
        if (b == std::string::npos) {
            w = line;
            wl = Len_Trim(line);
            line.assign(declared, ' ');
        } else {
            w = line.substr(0, b);
            wl = Len_Trim(w);
            // The rest is padded back to the declared width: "  ab cd" is adjusted to "ab cd  ",
            // gives the word "ab", and ends as "cd" plus five blanks with nlong 2.
            line = Fixed_Text(std::string_view(line).substr(b), declared);
        }
    }
    line = Adjust_Left(line);
    if (nlong) *nlong = static_cast<int32_t>(Len_Trim(line));
    if (word) *word = std::string(Trim_Right(w));
    if (word_len) *word_len = static_cast<int32_t>(wl);
}

std::string Strip_String(std::string_view text, std::string_view substr) {
    std::size_t n = Len_Trim(text);
    std::string_view t = text.substr(0, n);
    std::string_view s = Trim_Right(substr);
    // A blank substring is empty after trimming and is found at the very end, so the trimmed text
    // comes back whole. With ".", "a.b.c" gives "a.b" padded to 5 characters.
    std::size_t p = t.rfind(s);
    if (p == std::string_view::npos) return std::string(t);
    return Fixed_Text(t.substr(0, p), n);
}

std::string Get_Directory(std::string_view path) {
    std::string d = Path_Directory(path);
    return d.empty() ? std::string(" ") : d;
}

std::string Get_Filename(std::string_view path) {
    std::size_t i = path.find_last_of("/\\");
    if (i == std::string_view::npos) return std::string(Trim_Right(path));
    return std::string(path.substr(i + 1));
}

std::string Get_Extension(std::string_view filename, bool dotted) {
    std::size_t i = filename.rfind('.');
    if (i == std::string_view::npos) return " ";
    // This test comes before dotted is looked at, so a final "." gives an empty text in both
    // modes.
    if (i + 1 == filename.size()) return "";
    return std::string(filename.substr(dotted ? i : i + 1));
}

namespace {

// The value in exactly `digits` digits with leading zeros, or asterisks when
// it does not fit (a negative value never fits).
std::string digits_field(int value, int digits) {
    std::string s = std::to_string(value);
    // Besides marking a misfit, this return keeps the unsigned subtraction below from wrapping.
    // With two digits, 7 gives "07" and 123 gives "**".
    if (value < 0 || static_cast<int>(s.size()) > digits) return std::string(static_cast<std::size_t>(digits), '*');
    return std::string(static_cast<std::size_t>(digits) - s.size(), '0') + s;
}

}  // namespace

std::string Get_Date_Time(const Date_Time_Value& when) {
    std::string out = "Date: ";
    out += digits_field(when.day, 2);
    out += '/';
    out += digits_field(when.month, 2);
    out += '/';
    out += digits_field(when.year, 4);
    out += "  Time: ";
    out += digits_field(when.hour, 2);
    out += ':';
    out += digits_field(when.minute, 2);
    out += ':';
    std::string sec = digits_field(when.second, 2);
    std::string ms = digits_field(when.millisecond, 3);
    // Seconds and milliseconds form one six-character field, so a misfit in either fills all six
    // with asterisks.
    if (sec[0] == '*' || ms[0] == '*') {
        out += "******";
    } else {
        out += sec;
        out += '.';
        out += ms;
    }
    return out;
}

std::string Get_Date_Time() { return Get_Date_Time(Local_Date_Time()); }

bool Equal_String_Arrays(const std::vector<std::string>& a, int32_t na, const std::vector<std::string>& b,
                         int32_t nb) {
    if (na != nb) return false;
    // Negative counts must leave here, before the casts below turn them into huge sizes.
    if (na <= 0) return true;
    if (static_cast<std::size_t>(na) > a.size() || static_cast<std::size_t>(nb) > b.size()) return false;
    for (int32_t i = 0; i < na; ++i) {
        // Elements of a are looked up in b, not the reverse, and order and repeats do not matter:
        // {x, x} against {x, y} is true.
        bool found = false;
        for (int32_t j = 0; j < nb && !found; ++j) found = Equal_Padded(a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(j)]);
        if (!found) return false;
    }
    return true;
}

void Replace_Substring(std::string& line, std::string_view search, std::string_view repl, std::string& warning) {
    warning = " ";
    const std::size_t declared = line.size();
    std::string_view search_t = Trim_Right(search);
    if (search_t.empty()) return;

    // Rescanning from the start is possible only when repl does not itself contain search. It also
    // replaces matches that a replacement creates: removing "ab" from "aabb" leaves "ab", then a
    // blank line.
    if (repl.find(search) == std::string_view::npos) {
        // Replace the first occurrence until none is left. The number of
        // rounds is bounded: a replacement that only re-creates the line it
        // started from (or keeps cycling) would otherwise never end.
        const std::size_t max_rounds = 64 * (declared + 1);
        for (std::size_t round = 0; round < max_rounds; ++round) {
            std::size_t p = line.find(search);
            if (p == std::string::npos) break;
            std::string next(line.substr(0, p));
            next += repl;
            next += Trim_Right(std::string_view(line).substr(p + search.size()));
            next = Fixed_Text(next, declared);
            if (next == line) break;
            line = std::move(next);
        }
        return;
    }

    // The replacement holds the search text: cut the line at the occurrences
    // once, then rebuild it.
    constexpr std::size_t Slot = 1024;
    // The pieces are views into line, so line must stay unchanged until out is complete.
    const std::string_view l = Trim_Right(line);
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    while (true) {
        std::size_t p = l.find(search_t, from);
        if (p == std::string_view::npos) break;
        pieces.push_back(l.substr(from, p - from));
        // The step uses the untrimmed search length, which can pass the trimmed end: "x " in "a x"
        // matches at 2 and would step to 4. Without the limit of 3, the later substr would throw.
        from = std::min(l.size(), p + search.size());
    }
    if (pieces.empty()) return;
    pieces.push_back(l.substr(from));

    auto slot = [&](std::string_view piece) {
        if (piece.size() > Slot) {
            warning = " => Warning! ... string too long to be fetch into the splitted_string";
            piece = piece.substr(0, Slot);
        }
        return Trim_Right(piece);
    };
    std::string out;
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
        // Text is joined without trailing blanks, both those of a piece and those of the
        // replacement before it: "b" to "bb" in "a b" gives "abb".
        out.resize(Len_Trim(out));
        out += slot(pieces[k]);
        out += repl;
    }
    out.resize(Len_Trim(out));
    out += slot(pieces.back());
    line = Fixed_Text(out, declared);
}

namespace {

// Both comparisons accept equality, so a scan in Partition_Strings stops at an element equal to
// the pivot. Its unchecked loops rely on this.
bool less_equal(const std::string& a, const std::string& b) { return Compare_Padded(a, b) <= 0; }
bool greater_equal(const std::string& a, const std::string& b) { return Compare_Padded(a, b) >= 0; }

}  // namespace

void Partition_Strings(std::span<std::string> a, int32_t& split) {
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(a.size());
    split = 1;
    if (n <= 0) return;
    // The pivot is copied because the swaps below can move a[0].
    const std::string pivot = a[0];
    // 1-based indices, as the split index is.
    std::ptrdiff_t i = 0;
    std::ptrdiff_t j = n + 1;
    while (true) {
        // Neither scan checks bounds. On the first pass the pivot in a[0] stops both; after a
        // swap, the exchanged elements stop them.
        do {
            --j;
        } while (!less_equal(a[static_cast<std::size_t>(j - 1)], pivot));
        do {
            ++i;
        } while (!greater_equal(a[static_cast<std::size_t>(i - 1)], pivot));
        if (i < j) {
            std::swap(a[static_cast<std::size_t>(i - 1)], a[static_cast<std::size_t>(j - 1)]);
        } else if (i == j) {
            // The element where the scans meet equals the pivot and goes to the lower part: {a, b}
            // meets at 1 and gives split 2. When the scans cross, {b, a, c} becomes {a, b, c},
            // also with split 2.
            split = static_cast<int32_t>(i + 1);
            return;
        } else {
            split = static_cast<int32_t>(i);
            return;
        }
    }
}

void Sort_Strings(std::span<std::string> a) {
    // The smaller part is sorted by recursion and the larger one in this loop,
    // so the depth stays logarithmic even for an array already in order.
    while (a.size() > 1) {
        int32_t split = 1;
        Partition_Strings(a, split);
        // The 1-based split leaves split - 1 elements on the left. For two or more elements split
        // lies in 2..n, so neither part is empty and each round shrinks the span.
        std::size_t left = static_cast<std::size_t>(split - 1);
        std::span<std::string> lo = a.subspan(0, left);
        std::span<std::string> hi = a.subspan(left);
        if (lo.size() < hi.size()) {
            Sort_Strings(lo);
            a = hi;
        } else {
            Sort_Strings(hi);
            a = lo;
        }
    }
}

}  // namespace vtlo
