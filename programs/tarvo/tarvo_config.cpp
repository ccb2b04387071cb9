// Tarvo: the two readers of the configuration file <code>.usr, keyword mode
// and fixed-order mode (contract in tarvo_config.h).
#include "programs/tarvo/tarvo_config.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_checks.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

constexpr std::size_t Max_Words = 20;

// The words of a text (at most 20 kept; the count may be 21 when there were
// more).
int32_t Words_Of(std::string_view text, std::vector<std::string>& words) {
    return Tarvo_Words(text, words, Max_Words);
}

std::string Word(const std::vector<std::string>& w, int32_t n, int i) {
    return i <= n && i <= static_cast<int>(w.size()) ? w[static_cast<std::size_t>(i - 1)] : std::string();
}

// Every item asked for got a value.
bool Full(const List_Result& r, int n) { return r.ok() && r.values == n; }

bool Holds_Separator(std::string_view s) { return s.find_first_of("/\\") != std::string_view::npos; }

// The line at 0-based index i, or "" past the end.
const std::string& Line_At(const std::vector<std::string>& lines, std::size_t i) {
    static const std::string blank;
    return i < lines.size() ? lines[i] : blank;
}

// Item k (1-based) of a text of values as the text writes it; "" when the
// text holds no such item or a null one.
std::string Item_As_Written(std::string_view text, std::size_t k) {
    const std::string upto = Fmt_As_Written(text, k);
    const std::string before = k > 1 ? Fmt_As_Written(text, k - 1) : std::string();
    if (upto.size() == before.size()) return {};
    return upto.substr(before.empty() ? 0 : before.size() + 1);
}

// The notes for the checks (config_written, config_not_held).
void Forget_Not_Held(const std::string& key) {
    std::erase_if(config_not_held, [&](const Config_Not_Held& n) { return n.keyword == key; });
}
void Not_Held(const std::string& key, const List_Number_Check& k, std::string used = {}) {
    config_not_held.push_back({key, k.text, k.reason, std::move(used)});
}

// A failed read of a text of values looked at again (kinds: 'R' a 4-byte
// real, 'N' a 32-bit integer, one a value): the value that is a number its
// field cannot hold, when the failure is one; the values the text does not
// hold are not looked for.
std::optional<List_Number_Check> Number_Not_Held(std::string_view values, std::string_view kinds,
                                                 const List_Result& r) {
    if (r.status != Read_Status::Bad_Value) return std::nullopt;
    std::vector<std::string> items(kinds.size());
    const List_Result held = List_Read(values, items);
    const std::size_t n = std::min(kinds.size(), static_cast<std::size_t>(std::max(held.items, 0)));
    List_Number_Check k = List_Check_Numbers(values, kinds.substr(0, n));
    if (!k.unusable()) return std::nullopt;
    return k;
}

// Too large for its kind (a real beyond single precision, an integer beyond
// 32 bits), not a number of another kind (a real where an integer is due).
bool Beyond(const List_Number_Check& k) { return k.reason.rfind(" is beyond", 0) == 0; }

// A value of key that does not read (a word, a number read in part, no
// value), for the checks to say with what the field takes instead.
void Not_Read(const std::string& key, const std::string& text, std::string_view kinds, std::string used = {}) {
    const std::string said = List_Fault_Line(key, text, kinds, List_Check_Numbers(text, kinds));
    const std::size_t why = said.find(" cannot be read as ");
    config_not_held.push_back({key, Fmt_As_Written(text, kinds.size()),
                               why == std::string::npos ? said : said.substr(why), std::move(used)});
}

// The first word of a keyword line that glues the keyword to its value by
// a character no keyword holds ("HOR;2.0"), as written; empty for a plain
// keyword (a letter, a digit or "_" goes on a keyword's word: "HORIZ").
std::string Glued_Word(std::string_view keyword) {
    for (const char ch : keyword)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return std::string(keyword);
    return {};
}

// The value of key as written, and a number its field cannot hold when the
// read failed on one, or a value that did not read (for a keyword whose
// value is missing as its word glues it to more, glued: that word).
void Note_Value(const std::string& key, const std::string& text, const List_Result& r, std::string_view kinds,
                const std::string& glued = {}) {
    config_written[key] = text;
    Forget_Not_Held(key);
    if (const auto k = Number_Not_Held(text, kinds, r)) {
        Not_Held(key, *k);
    } else if (!Full(r, static_cast<int>(kinds.size()))) {
        if (!glued.empty() && Trim_Both(text).empty())
            config_not_held.push_back({key,
                                       glued + " is read as " + key +
                                           " without a value: a blank or a tab ends a keyword",
                                       "", "", true});
        else
            Not_Read(key, text, kinds);
    }
}
// The first value of a block read whole that is not a number, as written
// (none: the note of key is dropped). lines are the block's texts of
// values, per_line values each.
void Note_First_Not_Number(const std::string& key, const std::vector<std::string>& lines, const float* values,
                           std::size_t per_line) {
    config_written.erase(key);
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (std::size_t k = 0; k < per_line; ++k)
            if (!std::isfinite(values[l * per_line + k])) {
                config_written[key] = Item_As_Written(lines[l], k + 1);
                return;
            }
}

// The line with its value k (0-based, as the reader counts them; n values
// at most) made null: a read leaves that item as it was and reads the
// others as from the line itself.
std::string Without_Value(std::string_view line, int k, std::size_t n) {
    std::vector<std::string> items(n);
    List_Read(line, items);
    items[static_cast<std::size_t>(k)].clear();
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += ',';
        out += items[i];
    }
    return out;
}

// A fixed-order data line of values of the keys (one a value, true for an
// integer), read by read(line): while the read fails on a number too large
// for its field (a real beyond single precision, an integer beyond 32
// bits), that value is noted under its key, not_held(k) gives its field the
// default, and the line is read again with that value null. A real where
// an integer is due is a value of the wrong kind: the read stops there, as
// on a value that does not read, and the value is noted with what the
// caller takes instead (line_used(k)). The values of the line as written
// are noted under their keys. line becomes the line read last.
List_Result Read_Fixed(std::string& line, const std::vector<std::pair<const char*, bool>>& keys,
                       const std::function<List_Result(const std::string&)>& read,
                       const std::function<void(int)>& not_held, const std::function<std::string(int)>& line_used) {
    std::string kinds;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        config_written[keys[k].first] = Item_As_Written(line, k + 1);
        kinds += keys[k].second ? 'N' : 'R';
    }
    List_Result r = read(line);
    bool said = false;
    for (auto k = Number_Not_Held(line, kinds, r); k && k->item < keys.size(); k = Number_Not_Held(line, kinds, r)) {
        const int item = static_cast<int>(k->item);
        const char* key = keys[k->item].first;
        if (!Beyond(*k)) {
            Not_Held(key, *k, line_used(item));
            said = true;
            break;
        }
        Not_Held(key, *k);
        not_held(item);
        line = Without_Value(line, item, keys.size());
        r = read(line);
    }
    // a value that does not read (a word, a number read in part): the read
    // stopped at it, and the caller takes the line's defaults; said with it
    if (!said && r.status == Read_Status::Bad_Value && static_cast<std::size_t>(r.items) < keys.size()) {
        const std::size_t item = static_cast<std::size_t>(r.items);
        Not_Read(keys[item].first, Item_As_Written(line, item + 1), std::string(1, kinds[item]),
                 line_used(static_cast<int>(item)));
    }
    return r;
}

// The keywords of keyword mode, known by their first three letters
// (TarvoLegacy knows no NeXus keywords and no pixel orders).
bool Is_Config_Key(const std::string& key, bool legacy) {
    static constexpr std::string_view keys[] = {"ADD", "CAR", "CON", "CYC", "DAT", "DEA", "DET", "NPI", "DIF", "ELL",
                                                "FIL", "HOR", "IJK", "INS", "MON", "NEA", "NUM", "OME", "PRI", "REF",
                                                "REG", "SCA", "SIG", "TWI", "UB_", "VER", "VOL", "WAV", "YEA"};
    static constexpr std::string_view current[] = {"NXS", "NEX", "INX", "INZ"};
    if (std::find(std::begin(keys), std::end(keys), key) != std::end(keys)) return true;
    return !legacy && std::find(std::begin(current), std::end(current), key) != std::end(current);
}

// The keyword of a work text by the rule of every keyword file (ended by a
// blank, "=", ":" or ","), upper-cased, its first three letters.
std::string Config_Key(std::string_view work) { return Tarvo_Upper(Split_Keyword_Line(work).keyword).substr(0, 3); }

// A line of keyword mode that a keyword reads.
bool Is_Config_Keyword_Line(std::string_view line, bool legacy) {
    std::string work;
    bool skip = false;
    Read_Config_Line(std::string(line), work, skip);
    return !skip && Is_Config_Key(Config_Key(work), legacy);
}

}  // namespace

std::string End_Folder(std::string folder) {
    folder.resize(Len_Trim(folder));
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

bool Is_Keyword_Config(const std::vector<std::string>& lines) {
    if (lines.empty()) return false;
    const std::string_view first = Trim_Left(lines[0]);
    const std::string up = Tarvo_Upper(first.substr(0, std::min<std::size_t>(132, first.size())));
    return Trim_Right(up) == "TARVO";
}

void Read_Config_Line(const std::string& line, std::string& work, bool& skip) {
    work = line;
    skip = Is_Blank(line) || Is_Comment_Line(line);
    if (skip) return;
    std::size_t p = work.find('!');
    if (p == std::string::npos) p = work.find('#');
    if (p != std::string::npos) work.resize(p);
    work.resize(Len_Trim(work));
}

// ---------------------------------------------------------------------------
// Keyword mode

void Parse_Config_Keywords(const std::vector<std::string>& lines, TARVO_CONFIG_TYPE& c) {
    const TARVO_CONFIG_TYPE& d = default_config;
    const bool legacy = Tarvo_Legacy_Build();
    config_written.clear();
    config_not_held.clear();
    err_prog = false;
    err_prog_mess.clear();
    c.nexus_numors = false;
    c.invert_x = 1;
    c.invert_z = 1;
    int32_t year = -1, cycle = -1;
    std::vector<std::string> w;
    std::string work;
    bool skip = false;
    config_twice.clear();
    // the values each keyword's lines gave: the last line stands, and lines
    // of other values are said
    Keyword_Repeats repeats;

    // A line after a block (the rows of NEA, UB_ and TWI, the intervals of
    // NUM) that no keyword reads belongs to no value: the block counts fewer
    // lines than follow it (a UB row too many, an interval after a comment
    // that ended the list). The first one stops the run, named.
    const std::string in_file = config_file.empty() ? std::string() : " in " + std::string(Trim_Right(config_file));
    auto line_at = [&](std::size_t k) { return std::string_view(lines[k]); };
    auto is_keyword = [&](std::string_view l) { return Is_Config_Keyword_Line(l, legacy); };
    // The lines of a block (the line of NEA, the rows of UB_ and TWI): the
    // counted lines after first that are neither blank nor a comment
    // (Is_Comment_Line: "!" or "#" first after the blanks), passed over as
    // everywhere in a block. The end of the file or a keyword line where a
    // line of a block is due: the block counts more lines than follow it.
    // Empty, the run stopped.
    auto block_lines = [&](std::size_t first, int counted, const std::string& block) {
        std::vector<std::size_t> at;
        if (err_prog) return at;
        for (std::size_t k = first; k < lines.size() && at.size() < static_cast<std::size_t>(counted); ++k) {
            if (Is_Blank(lines[k]) || Is_Comment_Line(lines[k])) continue;
            if (is_keyword(lines[k])) break;
            at.push_back(k);
        }
        if (at.size() == static_cast<std::size_t>(counted)) return at;
        err_prog = true;
        err_prog_mess = block + in_file + " is followed by " + std::to_string(at.size()) + " of the " +
                        std::to_string(counted) + (counted == 1 ? " line it counts" : " lines it counts");
        at.clear();
        return at;
    };
    auto left_over = [&](std::size_t first, const std::string& block) {
        std::size_t left = 0;
        if (err_prog || lines.empty() || !Text_Block_Left_Over(first, lines.size() - 1, line_at, is_keyword, left))
            return;
        err_prog = true;
        err_prog_mess = Text_Block_Left_Over_Note(block + in_file, left + 1, lines[left]);
    };

    for (std::size_t li = 0; li < lines.size(); ++li) {
        Read_Config_Line(lines[li], work, skip);
        if (skip) continue;
        // the keyword and its values by the rule of every keyword file:
        // "HOR 2.0", "HOR=2.0", "HOR: 2.0", "HOR, 2.0" alike
        const Keyword_Line kl = Split_Keyword_Line(work);
        if (kl.keyword.empty()) continue;
        const int32_t nw = Words_Of(std::string(kl.keyword) + " " + std::string(kl.values), w);
        if (nw < 1) continue;
        std::string key = Tarvo_Upper(kl.keyword).substr(0, 3);
        // TarvoLegacy knows no NeXus keywords and no pixel orders: such a
        // line is unknown and ignored.
        if (legacy && (key == "NXS" || key == "NEX" || key == "INX" || key == "INZ")) key.clear();
        const std::string w2 = Word(w, nw, 2);

        // the keyword's word when it glues the keyword to more ("MON;500")
        const std::string glued = Glued_Word(kl.keyword);
        // A line that reads but is not its keyword's values (a value left
        // null, a number left over: "DET 488,5", "WAV=,1.2") stops the run
        // through err_prog, named with its line; true when so.
        bool refused = false;
        auto refuse = [&](const Keyword_Values& got) {
            if (!got.refused() || err_prog) return got.refused();
            err_prog = true;
            err_prog_mess = Keyword_Values_Note(work, key, got, li + 1, Trim_Right(config_file));
            refused = true;
            return true;
        };
        auto given = [&](std::size_t n) { repeats.Note(key, li + 1, work, Fmt_As_Written(kl.values, n)); };
        auto int_value = [&](int32_t& field, int32_t def) {
            int32_t v = 0;
            if (refuse(List_Read_Keyword(kl.values, v))) return;
            const List_Result r = List_Read(w2, v);
            field = Full(r, 1) ? v : def;
            Note_Value(key, w2, r, "N", glued);
            config_written[key] = Fmt_As_Written(w2);
            if (Full(r, 1)) given(1);
        };
        auto real_value = [&](float& field, float def) {
            float v = 0.0f;
            if (refuse(List_Read_Keyword(kl.values, v))) return;
            const List_Result r = List_Read(w2, v);
            field = Full(r, 1) ? v : def;
            Note_Value(key, w2, r, "R", glued);
            config_written[key] = Fmt_As_Written(w2);
            if (Full(r, 1)) given(1);
        };
        // Three rows of a matrix from the next three lines that are no
        // comments.
        auto matrix_block = [&](Tarvo_Mat3& m, bool& given) {
            const std::vector<std::size_t> at = block_lines(li + 1, 3, key);
            if (at.empty()) return;
            Tarvo_Mat3 v{};
            bool ok = true;
            std::vector<std::string> rows;
            Forget_Not_Held(key);
            for (std::size_t k = 0; k < 3 && ok; ++k) {
                std::string wk;
                bool sk = false;
                Read_Config_Line(lines[at[k]], wk, sk);
                // a row of exactly three numbers: "0,1 0,2 0,3" is no row of 0 1 0
                const Keyword_Values got = List_Read_Keyword(wk, v[k]);
                if (got.refused() && !err_prog) {
                    err_prog = true;
                    err_prog_mess = Keyword_Values_Note(wk, "a row of " + key, got, at[k] + 1, Trim_Right(config_file));
                    refused = true;
                    return;
                }
                const List_Result& r = got.read;
                ok = Full(r, 3);
                if (const auto n = Number_Not_Held(wk, "RRR", r))
                    Not_Held(key, *n);
                else if (!ok)
                    Not_Read(key, wk, "RRR");
                rows.push_back(wk);
            }
            if (ok) {
                m = v;
                given = true;
                Note_First_Not_Number(key, rows, &v[0][0], 3);
                repeats.Note(key, li + 1, work, rows[0] + " " + rows[1] + " " + rows[2]);
            } else {
                m = Tarvo_Mat3{};
                given = false;
                config_written.erase(key);
            }
            left_over(at[2] + 1, key);
        };

        if (key == "ADD") {
            int_value(c.fill_library, d.fill_library);
        } else if (key == "NXS" || key == "NEX") {
            c.nexus_numors = true;
        } else if (key == "CAR") {
            int_value(c.hkl_format, d.hkl_format);
        } else if (key == "CON") {
            real_value(c.contour_level, d.contour_level);
        } else if (key == "CYC") {
            int_value(cycle, -1);
        } else if (key == "DAT") {
            std::string v;
            const bool read = Full(List_Read(w2, v), 1);
            c.data_dir = End_Folder(read ? v : d.data_dir);
            if (read) repeats.Note_Text(key, li + 1, work, c.data_dir);
        } else if (key == "DEA") {
            real_value(c.dead_time, d.dead_time);
        } else if (key == "DET") {
            real_value(c.sample_det_dist, d.sample_det_dist);
        } else if (key == "NPI") {
            std::string joined;
            for (int i = 2; i <= 5; ++i) {
                if (i > 2) joined += ' ';
                joined += Trim_Right(Word(w, nw, i));
            }
            int32_t n1 = 0, n2 = 0;
            float p1 = 0.0f, p2 = 0.0f;
            if (refuse(List_Read_Keyword(kl.values, n1, n2, p1, p2))) return;
            const List_Result r = List_Read(joined, n1, n2, p1, p2);
            Note_Value(key, Fmt_As_Written(joined, 4), r, "NNRR", glued);
            config_written["NPI 3"] = Item_As_Written(joined, 3);
            config_written["NPI 4"] = Item_As_Written(joined, 4);
            if (Full(r, 4)) {
                c.npix_1 = n1;
                c.npix_2 = n2;
                c.pix_size_1 = p1;
                c.pix_size_2 = p2;
                given(4);
            } else {
                c.npix_1 = d.npix_1;
                c.npix_2 = d.npix_2;
                c.pix_size_1 = d.pix_size_1;
                c.pix_size_2 = d.pix_size_2;
            }
        } else if (key == "DIF") {
            real_value(c.centre_limit, d.centre_limit);
        } else if (key == "ELL") {
            real_value(c.weak_volume, d.weak_volume);
        } else if (key == "FIL") {
            real_value(c.fill_limit, d.fill_limit);
        } else if (key == "HOR") {
            float v = 0.0f;
            if (refuse(List_Read_Keyword(kl.values, v))) return;
            const List_Result r = List_Read(w2, v);
            if (Full(r, 1)) given(1);
            c.hor_offset = 0.0f - (Full(r, 1) ? v : d.hor_offset);
            Note_Value(key, w2, r, "R", glued);
            config_written[key] = Fmt_As_Written(w2);
        } else if (key == "IJK") {
            // the six words of the values, commas separating them as blanks do
            // ("IJK 5,20,9,24,1,40")
            std::string spaced(kl.values);
            std::replace(spaced.begin(), spaced.end(), ',', ' ');
            std::vector<std::string> wv;
            const int32_t nv = Words_Of(spaced, wv);
            std::array<int32_t, 6> v{};
            if (refuse(List_Read_Keyword(kl.values, v))) return;
            bool ok = true;
            Forget_Not_Held(key);
            bool said = false;
            for (int i = 0; i < 6 && ok; ++i) {
                const std::string word = Word(wv, nv, i + 1);
                const List_Result r = List_Read(word, v[static_cast<std::size_t>(i)]);
                ok = Full(r, 1);
                if (const auto n = Number_Not_Held(word, "N", r)) {
                    Not_Held(key, *n);
                    said = true;
                }
            }
            // a window that does not read (a word, fewer than six values)
            if (!ok && !said) Not_Read(key, spaced, "NNNNNN");
            if (ok) {
                given(6);
                c.i_first = std::max(v[0], 0);
                c.i_last = v[1];
                c.j_first = std::max(v[2], 0);
                c.j_last = v[3];
                c.k_first = std::max(v[4], 1);
                c.k_last = v[5];
            } else {
                c.i_first = d.i_first;
                c.i_last = d.i_last;
                c.j_first = d.j_first;
                c.j_last = d.j_last;
                c.k_first = d.k_first;
                c.k_last = d.k_last;
            }
            if (!legacy) {
                c.k_first_saved = c.k_first;
                c.k_last_saved = c.k_last;
            }
        } else if (key == "INS") {
            std::string v;
            const bool read = Full(List_Read(w2, v), 1);
            std::string name = read ? v.substr(0, std::min<std::size_t>(8, v.size())) : d.instrument;
            c.instrument = Tarvo_Lower(Trim_Right(name));
            if (read) repeats.Note_Text(key, li + 1, work, c.instrument);
            Forget_Not_Held(key);
            // no name: the default instrument, said
            if (!read)
                config_not_held.push_back({key,
                                           glued.empty() ? "INS gives no instrument name"
                                                         : glued + " is read as INS without a value: a blank or a tab "
                                                                   "ends a keyword",
                                           "", "default " + d.instrument + " used", true});
        } else if (key == "INX") {
            c.invert_x = -1;
        } else if (key == "INZ") {
            c.invert_z = -1;
        } else if (key == "MON") {
            int_value(c.monitor, d.monitor);
        } else if (key == "NEA") {
            // the line of the vectors is the next one that is no comment:
            // one after it that no keyword reads is left over
            const std::vector<std::size_t> at = block_lines(li + 1, 1, key);
            if (at.empty()) continue;
            std::string wn;
            bool sk = false;
            Read_Config_Line(lines[at[0]], wn, sk);
            left_over(at[0] + 1, key);
            {
                std::vector<std::string> w5;
                const int32_t n5 = Words_Of(wn, w5);
                int nv = n5 >= 18 ? 18 : n5 >= 15 ? 15 : n5 >= 12 ? 12 : 0;
                std::vector<float> v(static_cast<std::size_t>(nv), 0.0f);
                const List_Result r = nv > 0 ? List_Read(wn, v) : List_Result{};
                Forget_Not_Held(key);
                config_written.erase(key);
                if (nv > 0 && Full(r, nv)) {
                    repeats.Note(key, li + 1, work, Fmt_As_Written(wn, static_cast<std::size_t>(nv)));
                    c.neighbours = d.neighbours;
                    for (int i = 0; i < nv; ++i)
                        c.neighbours[static_cast<std::size_t>(i / 3)][static_cast<std::size_t>(i % 3)] =
                            v[static_cast<std::size_t>(i)];
                    c.n_neighbours = nv / 3;
                    Note_First_Not_Number(key, {wn}, v.data(), v.size());
                } else {
                    if (const auto n = Number_Not_Held(wn, std::string(std::size_t(nv), 'R'), r))
                        Not_Held(key, *n);
                    else
                        config_not_held.push_back(
                            {key, Fmt_As_Written(wn, 18), " cannot be read as 12, 15 or 18 reals", ""});
                    c.neighbours = d.neighbours;
                    c.n_neighbours = d.n_neighbours;
                }
            }
        } else if (key == "NUM") {
            // One interval a line: a line that is skipped, missing or does
            // not read ends the list; one of numbers that are no numors
            // (1e300, 1.5) is passed over, and said.
            enum class Line { Interval, Passed, End };
            auto interval = [&](std::size_t i, std::array<int32_t, 2>& out) {
                if (i >= lines.size()) return Line::End;
                std::string wi;
                bool sk = false;
                Read_Config_Line(lines[i], wi, sk);
                if (sk) return Line::End;
                // commas separate the two numbers as blanks do ("1001,1022")
                std::vector<std::string> wl;
                std::string spaced = wi;
                std::replace(spaced.begin(), spaced.end(), ',', ' ');
                const int32_t n = Words_Of(spaced, wl);
                int32_t a = 0, b = 0;
                const List_Result r = n <= 1 ? List_Read(wi, a) : List_Read(wi, a, b);
                if (!Full(r, n <= 1 ? 1 : 2)) {
                    const auto k = Number_Not_Held(wi, n <= 1 ? "N" : "NN", r);
                    if (!k) return Line::End;
                    Not_Held(key, {k->kind, k->reason, k->item, Fmt_As_Written(wi, n <= 1 ? 1 : 2)});
                    return Line::Passed;
                }
                out = n <= 1 ? std::array<int32_t, 2>{a, a} : std::array<int32_t, 2>{std::min(a, b), std::max(a, b)};
                return Line::Interval;
            };
            c.numor_intervals.clear();
            Forget_Not_Held(key);
            std::array<int32_t, 2> iv{};
            std::size_t end = li + 1;  // the line that ended the list
            for (;; ++end) {
                const Line got = interval(end, iv);
                if (got == Line::End) break;
                if (got == Line::Interval) c.numor_intervals.push_back(iv);
            }
            left_over(end, key);
            std::string listed;
            for (const auto& r : c.numor_intervals) listed += std::to_string(r[0]) + " " + std::to_string(r[1]) + " ";
            repeats.Note(key, li + 1, work, listed);
            if (!legacy)
                for (const auto& r : c.numor_intervals) std::cout << Fmt("(2I12)", r[0], r[1]) << '\n';
        } else if (key == "OME") {
            real_value(c.omega_offset, d.omega_offset);
        } else if (key == "PRI") {
            int_value(c.print_level, d.print_level);
        } else if (key == "REF") {
            int_value(c.nudge_ub_every, d.nudge_ub_every);
        } else if (key == "REG") {
            int_value(c.regulation_temp, d.regulation_temp);
        } else if (key == "SCA") {
            int_value(c.scale_to_time, d.scale_to_time);
        } else if (key == "SIG") {
            real_value(c.sigbg_limit, d.sigbg_limit);
        } else if (key == "TWI") {
            matrix_block(c.ub_twin, c.twin_given);
        } else if (key == "UB_") {
            matrix_block(c.ub, c.ub_given);
        } else if (key == "VER") {
            real_value(c.ver_offset, d.ver_offset);
        } else if (key == "VOL") {
            real_value(c.strong_factor, d.strong_factor);
        } else if (key == "WAV") {
            real_value(c.wavelength, d.wavelength);
        } else if (key == "YEA") {
            int_value(year, -1);
        }
        if (refused) return;
    }
    if (year >= 0 && cycle >= 1) c.year_cycle = year * 10 + cycle;
    config_twice = repeats.Notes(Trim_Right(config_file));
}

void Read_Config_Keywords(const std::vector<std::string>& lines, TARVO_CONFIG_TYPE& cfg) {
    Parse_Config_Keywords(lines, cfg);
    if (!err_prog) Check_Config(cfg);
    // a keyword given again with other values, said with the warnings
    for (const std::string& note : config_twice) config_warnings.push_back(note);
}

// ---------------------------------------------------------------------------
// Fixed-order mode

void Parse_Config_Fixed(const std::vector<std::string>& lines, TARVO_CONFIG_TYPE& c) {
    const TARVO_CONFIG_TYPE& d = default_config;
    const bool legacy = Tarvo_Legacy_Build();
    auto bad = [](const List_Result& r) { return r.status == Read_Status::Bad_Value; };
    config_written.clear();
    config_not_held.clear();

    // First pass: the "!NPIX" line, wherever it stands.
    for (const auto& l : lines) {
        if (l.rfind("!NPIX", 0) != 0) continue;
        int32_t n1 = 0, n2 = 0;
        float p1 = 0.0f, p2 = 0.0f;
        const std::string_view values = std::string_view(l).substr(5);
        const List_Result r = List_Read(values, n1, n2, p1, p2);
        Note_Value("NPI", Fmt_As_Written(values, 4), r, "NNRR");
        config_written["NPI 3"] = Item_As_Written(values, 3);
        config_written["NPI 4"] = Item_As_Written(values, 4);
        if (Full(r, 4)) {
            c.npix_1 = n1;
            c.npix_2 = n2;
            c.pix_size_1 = p1;
            c.pix_size_2 = p2;
        } else {
            c.npix_1 = d.npix_1;
            c.npix_2 = d.npix_2;
            c.pix_size_1 = d.pix_size_1;
            c.pix_size_2 = d.pix_size_2;
        }
    }
    // Second pass: the data lines, passing over comments as keyword mode
    // does: a line whose first character after its blanks is "!" or "#"
    // (Is_Comment_Line; its "!NPIX" read above), a data line cut before its
    // first "!" (or, without one, its first "#").
    std::vector<std::string> data;
    for (const auto& l : lines) {
        std::string t;
        bool skip = false;
        Read_Config_Line(l, t, skip);
        if (!skip) data.push_back(std::move(t));
    }
    // Data line k (1-based); "" past the end.
    auto dl = [&](std::size_t k) -> const std::string& { return Line_At(data, k - 1); };
    std::vector<std::string> w;

    // A value of a data line that is a number its field cannot hold takes
    // the field's default; the others are read.
    auto fixed_line = [&](std::size_t k, const std::vector<std::pair<const char*, bool>>& keys,
                          const std::function<List_Result(const std::string&)>& read,
                          const std::function<void(int)>& not_held) {
        std::string line = dl(k);
        const std::string used = "the defaults of data line " + std::to_string(k) + " used";
        return Read_Fixed(line, keys, read, not_held, [&](int) { return used; });
    };

    // Data line 1.
    {
        List_Result r = fixed_line(
            1, {{"CON", false}, {"MON", true}, {"DEA", false}, {"SCA", true}, {"REG", true}},
            [&](const std::string& l) {
                return List_Read(l, c.contour_level, c.monitor, c.dead_time, c.scale_to_time, c.regulation_temp);
            },
            [&](int k) {
                if (k == 0) c.contour_level = d.contour_level;
                if (k == 1) c.monitor = d.monitor;
                if (k == 2) c.dead_time = d.dead_time;
                if (k == 3) c.scale_to_time = d.scale_to_time;
                if (k == 4) c.regulation_temp = d.regulation_temp;
            });
        if (bad(r)) {
            c.contour_level = d.contour_level;
            c.monitor = d.monitor;
            c.dead_time = d.dead_time;
            c.scale_to_time = d.scale_to_time;
            c.regulation_temp = d.regulation_temp;
        }
    }
    // Data line 2.
    {
        List_Result r = fixed_line(
            2, {{"ELL", false}, {"VOL", false}, {"SIG", false}, {"FIL", false}, {"DIF", false}},
            [&](const std::string& l) {
                return List_Read(l, c.weak_volume, c.strong_factor, c.sigbg_limit, c.fill_limit, c.centre_limit);
            },
            [&](int k) {
                if (k == 0) c.weak_volume = d.weak_volume;
                if (k == 1) c.strong_factor = d.strong_factor;
                if (k == 2) c.sigbg_limit = d.sigbg_limit;
                if (k == 3) c.fill_limit = d.fill_limit;
                if (k == 4) c.centre_limit = d.centre_limit;
            });
        if (bad(r)) {
            c.weak_volume = d.weak_volume;
            c.strong_factor = d.strong_factor;
            c.sigbg_limit = d.sigbg_limit;
            c.fill_limit = d.fill_limit;
            c.centre_limit = d.centre_limit;
        }
    }
    // Data line 3: six values, else the first four again (TarvoLegacy: the
    // first four).
    auto line3_default = [&](int k) {
        if (k == 0) c.fill_library = d.fill_library;
        if (k == 1) c.nudge_ub_every = d.nudge_ub_every;
        if (k == 2) c.print_level = d.print_level;
        if (k == 3) c.hkl_format = d.hkl_format;
        if (k == 4) c.invert_z = d.invert_z;
        if (k == 5) c.invert_x = d.invert_x;
    };
    if (legacy) {
        std::string l3 = dl(3);
        List_Result r = Read_Fixed(
            l3, {{"ADD", true}, {"REF", true}, {"PRI", true}, {"CAR", true}},
            [&](const std::string& l) {
                return List_Read(l, c.fill_library, c.nudge_ub_every, c.print_level, c.hkl_format);
            },
            line3_default, [](int) { return std::string("the defaults of data line 3 used"); });
        if (bad(r)) {
            c.fill_library = d.fill_library;
            c.nudge_ub_every = d.nudge_ub_every;
            c.print_level = d.print_level;
            c.hkl_format = d.hkl_format;
        }
    } else {
        std::string l3 = dl(3);
        List_Result r = Read_Fixed(
            l3, {{"ADD", true}, {"REF", true}, {"PRI", true}, {"CAR", true}, {"INZ", true}, {"INX", true}},
            [&](const std::string& l) {
                return List_Read(l, c.fill_library, c.nudge_ub_every, c.print_level, c.hkl_format, c.invert_z,
                                 c.invert_x);
            },
            line3_default,
            // the line is read again for its first four values
            [](int k) { return std::string(k >= 4 ? "default 1 used" : "the defaults of data line 3 used"); });
        if (bad(r)) {
            List_Result r4 = List_Read(l3, c.fill_library, c.nudge_ub_every, c.print_level, c.hkl_format);
            if (r4.ok()) {
                c.invert_z = d.invert_z;
                c.invert_x = d.invert_x;
                // the four values read, both switches their default
                if (!config_not_held.empty() && config_not_held.back().used.rfind("the defaults", 0) == 0)
                    config_not_held.back().used = "INZ and INX default 1 used";
            } else if (bad(r4)) {
                c.fill_library = d.fill_library;
                c.nudge_ub_every = d.nudge_ub_every;
                c.print_level = d.print_level;
                c.hkl_format = d.hkl_format;
                c.invert_z = d.invert_z;
                c.invert_x = d.invert_x;
            }
        }
    }
    // Data line 4: the pixel and frame window.
    {
        // an integer beyond 32 bits gives the whole window its defaults, as
        // keyword mode does
        bool window_not_held = false;
        List_Result r = fixed_line(
            4, {{"IJK", true}, {"IJK", true}, {"IJK", true}, {"IJK", true}, {"IJK", true}, {"IJK", true}},
            [&](const std::string& l) {
                return List_Read(l, c.i_first, c.i_last, c.j_first, c.j_last, c.k_first, c.k_last);
            },
            [&](int) { window_not_held = true; });
        if (bad(r) || window_not_held) {
            c.i_first = d.i_first;
            c.i_last = d.i_last;
            c.j_first = d.j_first;
            c.j_last = d.j_last;
            c.k_first = d.k_first;
            c.k_last = d.k_last;
        } else {
            c.i_first = std::max(c.i_first, 0);
            c.j_first = std::max(c.j_first, 0);
            c.k_first = std::max(c.k_first, 1);
        }
        if (!legacy) {
            c.k_first_saved = c.k_first;
            c.k_last_saved = c.k_last;
        }
    }
    // Data line 5: the neighbour vectors when it holds at least 12 words; a
    // value that is a number beyond single precision gives no vectors, and
    // the line is still the neighbour line.
    std::size_t next = 5;
    {
        const int32_t nw = Words_Of(dl(5), w);
        const int nv = nw >= 18 ? 18 : nw >= 15 ? 15 : nw >= 12 ? 12 : 0;
        std::vector<float> v(static_cast<std::size_t>(nv), 0.0f);
        const List_Result r = nv > 0 ? List_Read(dl(5), v) : List_Result{};
        if (nv > 0 && Full(r, nv)) {
            c.neighbours = d.neighbours;
            for (int i = 0; i < nv; ++i)
                c.neighbours[static_cast<std::size_t>(i / 3)][static_cast<std::size_t>(i % 3)] =
                    v[static_cast<std::size_t>(i)];
            c.n_neighbours = nv / 3;
            Note_First_Not_Number("NEA", {dl(5)}, v.data(), v.size());
            next = 6;
        } else {
            c.neighbours = d.neighbours;
            c.n_neighbours = d.n_neighbours;
            if (const auto n = nv > 0 ? Number_Not_Held(dl(5), std::string(std::size_t(nv), 'R'), r) : std::nullopt) {
                Not_Held("NEA", *n);
                next = 6;
            }
        }
    }
    // The detector line: its word count decides the fields it sets.
    {
        // a value that does not read gives the line's fields their defaults
        const std::string bad_detector_line = "the defaults of the detector line used";
        const std::string& l = dl(next);
        const int32_t nw = std::min(Words_Of(l, w), 5);
        float* f[5] = {&c.sample_det_dist, &c.ver_offset, &c.hor_offset, &c.omega_offset, &c.wavelength};
        const float def[5] = {d.sample_det_dist, d.ver_offset, d.hor_offset, d.omega_offset, d.wavelength};
        for (int i = nw; i < 5; ++i) *f[i] = def[i];
        std::vector<float> v(static_cast<std::size_t>(nw), 0.0f);
        for (int i = 0; i < nw; ++i) v[static_cast<std::size_t>(i)] = *f[i];
        static const std::vector<std::pair<const char*, bool>> keys = {
            {"DET", false}, {"VER", false}, {"HOR", false}, {"OME", false}, {"WAV", false}};
        std::string dline = l;
        List_Result r = Read_Fixed(
            dline, std::vector<std::pair<const char*, bool>>(keys.begin(), keys.begin() + nw),
            [&](const std::string& text) { return List_Read(text, v); },
            [&](int k) { v[static_cast<std::size_t>(k)] = def[k]; },
            [&](int) { return bad_detector_line; });
        for (int i = 0; i < nw; ++i) *f[i] = bad(r) ? def[i] : v[static_cast<std::size_t>(i)];
        c.hor_offset = 0.0f - c.hor_offset;
        ++next;
    }
    // The UB block and, after a UB block that was read, the twin block.
    auto block_present = [&](std::size_t first) {
        for (std::size_t k = 0; k < 3; ++k)
            if (Words_Of(dl(first + k), w) < 3) return false;
        return true;
    };
    auto read_block = [&](std::size_t first, Tarvo_Mat3& m, bool& given, const char* key) {
        Tarvo_Mat3 v{};
        bool ok = true;
        for (std::size_t k = 0; k < 3 && ok; ++k) {
            const List_Result r = List_Read(dl(first + k), v[k]);
            ok = Full(r, 3);
            if (const auto n = Number_Not_Held(dl(first + k), "RRR", r))
                Not_Held(key, *n);
            else if (!ok)
                Not_Read(key, dl(first + k), "RRR");
        }
        if (ok) {
            m = v;
            given = true;
            Note_First_Not_Number(key, {dl(first), dl(first + 1), dl(first + 2)}, &v[0][0], 3);
        }
        return ok;
    };
    if (block_present(next)) {
        const bool read = read_block(next, c.ub, c.ub_given, "UB_");
        next += 3;
        if (read && block_present(next)) {
            read_block(next, c.ub_twin, c.twin_given, "TWI");
            next += 3;
        }
    }
    // The instrument line.
    {
        const std::string& l = dl(next);
        const int32_t nw = Words_Of(l, w);
        bool has_folder = false;
        for (int i = 1; i <= nw && i <= static_cast<int>(Max_Words); ++i) has_folder |= Holds_Separator(w[i - 1]);
        std::string name = c.instrument;
        int32_t yc = c.year_cycle;
        const List_Result r = List_Read(l, name, yc);
        if (!has_folder && !bad(r)) {
            c.instrument = name.substr(0, std::min<std::size_t>(8, name.size()));
            c.year_cycle = yc;
        } else if (nw >= 2) {
            c.instrument = w[0].substr(0, std::min<std::size_t>(8, w[0].size()));
            c.data_dir = End_Folder(w[1]);
            if (legacy ? nw == 3 : nw >= 3) {
                int32_t v = 0;
                if (!Holds_Separator(w[2]) && Tarvo_Word_Integer(w[2], v)) c.year_cycle = v;
            }
            if (!legacy && nw >= 4) c.nexus_numors = true;
        } else {
            c.instrument = d.instrument;
            c.year_cycle = d.year_cycle;
        }
        c.instrument = Tarvo_Lower(Trim_Right(c.instrument));
        ++next;
    }
    // The interval lines, up to a folder line.
    {
        std::vector<std::array<int32_t, 2>> iv;
        for (std::size_t k = next; k <= data.size(); ++k) {
            const std::string& l = dl(k);
            const int32_t nw = Words_Of(l, w);
            bool has_folder = false;
            for (int i = 1; i <= nw && i <= static_cast<int>(Max_Words); ++i) has_folder |= Holds_Separator(w[i - 1]);
            int32_t first = -1, last = -1;
            List_Result r = List_Read(l, first, last);
            // a line of numbers that are no numors (1e300, 1.5) is passed
            // over, and said; it is no folder
            if (const auto n = has_folder ? std::nullopt : Number_Not_Held(l, "NN", r)) {
                Not_Held("NUM", {n->kind, n->reason, n->item, Fmt_As_Written(l, 2)});
                continue;
            }
            if (has_folder || bad(r)) {
                std::string folder;
                c.data_dir = End_Folder(List_Read(l, folder).ok() ? folder : d.data_dir);
                break;
            }
            if (first <= 0 && last <= 0) continue;
            if (r.items <= 1) last = first;
            iv.push_back({std::min(first, last), std::max(first, last)});
        }
        c.numor_intervals = std::move(iv);
    }
}

void Read_Config_Fixed(const std::vector<std::string>& lines, TARVO_CONFIG_TYPE& cfg) {
    Parse_Config_Fixed(lines, cfg);
    Check_Config(cfg);
}

}  // namespace vtlo
