// Values of CIF lines as CIF defines them, read and written: the words of a
// line (bare or quoted) and a text made one value of a row.
#include <string>
#include <string_view>
#include <vector>

#include "legacy/io_formats/io_formats_internal.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy::io_formats_detail {

namespace {

bool Is_Space(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Starts_Lower(std::string_view text, std::string_view head) {
    if (text.size() < head.size()) return false;
    for (std::size_t k = 0; k < head.size(); ++k)
        if (Lower(text[k]) != head[k]) return false;
    return true;
}

// Whether a quoted value closed by q may hold the text: no q in it is
// followed by a blank or a tab, and it does not end in q.
bool Quotable(std::string_view t, char q) {
    for (std::size_t k = 0; k < t.size(); ++k)
        if (t[k] == q && (k + 1 == t.size() || Is_Space(t[k + 1]))) return false;
    return true;
}

}  // namespace

std::vector<Cif_Word> Cif_Line_Words(std::string_view line, bool* complete) {
    std::vector<Cif_Word> out;
    if (complete) *complete = true;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && Is_Space(line[i])) ++i;
        if (i >= n || line[i] == '#') break;
        if (line[i] == '\'' || line[i] == '"') {
            const char q = line[i];
            std::size_t j = i + 1;
            while (j < n && !(line[j] == q && (j + 1 == n || Is_Space(line[j + 1])))) ++j;
            if (j >= n) {
                if (complete) *complete = false;
                break;
            }
            out.push_back({std::string(line.substr(i + 1, j - i - 1)), true});
            i = j + 1;
        } else {
            std::size_t j = i;
            while (j < n && !Is_Space(line[j])) ++j;
            out.push_back({std::string(line.substr(i, j - i)), false});
            i = j;
        }
    }
    return out;
}

bool Cif_Null(const Cif_Word& w) { return !w.quoted && (w.text == "?" || w.text == "."); }

std::string Cif_Value(std::string_view text, std::string_view blank) {
    const std::string_view t = vtlo::Trim_Right(text);
    if (t.empty()) return std::string(blank);
    bool quote = t == "?" || t == "." || std::string_view("'\"_#$;[]?").find(t[0]) != std::string_view::npos ||
                 Starts_Lower(t, "data_") || Starts_Lower(t, "save_") || Starts_Lower(t, "loop_") ||
                 Starts_Lower(t, "stop_") || Starts_Lower(t, "global_");
    for (char c : t)
        if (Is_Space(c)) quote = true;
    if (!quote) return std::string(t);
    // a quote of a kind the text does not hold, else one that CIF still
    // reads as the end of the text only where it is
    const bool apostrophe = t.find('\'') == std::string_view::npos, double_quote = t.find('"') == std::string_view::npos;
    if (apostrophe || (!double_quote && Quotable(t, '\''))) return "'" + std::string(t) + "'";
    if (double_quote || Quotable(t, '"')) return "\"" + std::string(t) + "\"";
    return std::string(t);
}

}  // namespace vtlo_legacy::io_formats_detail
