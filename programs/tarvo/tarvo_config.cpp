// Tarvo: the two readers of the configuration file <code>.usr, keyword mode
// and fixed-order mode (contract in tarvo_config.h).
#include "programs/tarvo/tarvo_config.h"

#include <algorithm>
#include <iostream>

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
    skip = Is_Blank(line) || line[0] == '!' || line[0] == '#';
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
    c.nexus_numors = false;
    c.invert_x = 1;
    c.invert_z = 1;
    int32_t year = -1, cycle = -1;
    std::vector<std::string> w;
    std::string work;
    bool skip = false;

    for (std::size_t li = 0; li < lines.size(); ++li) {
        Read_Config_Line(lines[li], work, skip);
        if (skip) continue;
        const int32_t nw = Words_Of(work, w);
        if (nw < 1) continue;
        std::string key = Tarvo_Upper(w[0]).substr(0, 3);
        // TarvoLegacy knows no NeXus keywords and no pixel orders: such a
        // line is unknown and ignored.
        if (legacy && (key == "NXS" || key == "NEX" || key == "INX" || key == "INZ")) key.clear();
        const std::string w2 = Word(w, nw, 2);

        auto int_value = [&](int32_t& field, int32_t def) {
            int32_t v = 0;
            field = Full(List_Read(w2, v), 1) ? v : def;
        };
        auto real_value = [&](float& field, float def) {
            float v = 0.0f;
            field = Full(List_Read(w2, v), 1) ? v : def;
        };
        // Three rows of a matrix from the next three lines.
        auto matrix_block = [&](Tarvo_Mat3& m, bool& given) {
            Tarvo_Mat3 v{};
            bool ok = true;
            for (std::size_t k = 0; k < 3 && ok; ++k) {
                std::string wk;
                bool sk = false;
                Read_Config_Line(Line_At(lines, li + 1 + k), wk, sk);
                ok = !sk && Full(List_Read(wk, v[k]), 3);
            }
            if (ok) {
                m = v;
                given = true;
            } else {
                m = Tarvo_Mat3{};
                given = false;
            }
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
            c.data_dir = End_Folder(Full(List_Read(w2, v), 1) ? v : d.data_dir);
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
            if (Full(List_Read(joined, n1, n2, p1, p2), 4)) {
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
        } else if (key == "DIF") {
            real_value(c.centre_limit, d.centre_limit);
        } else if (key == "ELL") {
            real_value(c.weak_volume, d.weak_volume);
        } else if (key == "FIL") {
            real_value(c.fill_limit, d.fill_limit);
        } else if (key == "HOR") {
            float v = 0.0f;
            c.hor_offset = 0.0f - (Full(List_Read(w2, v), 1) ? v : d.hor_offset);
        } else if (key == "IJK") {
            std::array<int32_t, 6> v{};
            bool ok = true;
            for (int i = 0; i < 6 && ok; ++i) ok = Full(List_Read(Word(w, nw, i + 2), v[static_cast<std::size_t>(i)]), 1);
            if (ok) {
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
            std::string name = Full(List_Read(w2, v), 1) ? v.substr(0, std::min<std::size_t>(8, v.size())) : d.instrument;
            c.instrument = Tarvo_Lower(Trim_Right(name));
        } else if (key == "INX") {
            c.invert_x = -1;
        } else if (key == "INZ") {
            c.invert_z = -1;
        } else if (key == "MON") {
            int_value(c.monitor, d.monitor);
        } else if (key == "NEA") {
            std::string wn;
            bool sk = false;
            Read_Config_Line(Line_At(lines, li + 1), wn, sk);
            if (!sk) {
                std::vector<std::string> w5;
                const int32_t n5 = Words_Of(wn, w5);
                int nv = n5 >= 18 ? 18 : n5 >= 15 ? 15 : n5 >= 12 ? 12 : 0;
                std::vector<float> v(static_cast<std::size_t>(nv), 0.0f);
                if (nv > 0 && Full(List_Read(wn, v), nv)) {
                    c.neighbours = d.neighbours;
                    for (int i = 0; i < nv; ++i)
                        c.neighbours[static_cast<std::size_t>(i / 3)][static_cast<std::size_t>(i % 3)] =
                            v[static_cast<std::size_t>(i)];
                    c.n_neighbours = nv / 3;
                } else {
                    c.neighbours = d.neighbours;
                    c.n_neighbours = d.n_neighbours;
                }
            }
        } else if (key == "NUM") {
            // One interval a line: a line that is skipped, missing or does
            // not read ends the list.
            auto interval = [&](std::size_t i, std::array<int32_t, 2>& out) {
                if (i >= lines.size()) return false;
                std::string wi;
                bool sk = false;
                Read_Config_Line(lines[i], wi, sk);
                if (sk) return false;
                std::vector<std::string> wl;
                const int32_t n = Words_Of(wi, wl);
                int32_t a = 0, b = 0;
                if (n <= 1) {
                    if (!Full(List_Read(wi, a), 1)) return false;
                    out = {a, a};
                } else {
                    if (!Full(List_Read(wi, a, b), 2)) return false;
                    out = {std::min(a, b), std::max(a, b)};
                }
                return true;
            };
            c.numor_intervals.clear();
            std::array<int32_t, 2> iv{};
            for (std::size_t i = li + 1; interval(i, iv); ++i) c.numor_intervals.push_back(iv);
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
    }
    if (year >= 0 && cycle >= 1) c.year_cycle = year * 10 + cycle;
}

void Read_Config_Keywords(const std::vector<std::string>& lines, TARVO_CONFIG_TYPE& cfg) {
    Parse_Config_Keywords(lines, cfg);
    Check_Config(cfg);
}

// ---------------------------------------------------------------------------
// Fixed-order mode

void Parse_Config_Fixed(const std::vector<std::string>& lines, TARVO_CONFIG_TYPE& c) {
    const TARVO_CONFIG_TYPE& d = default_config;
    const bool legacy = Tarvo_Legacy_Build();
    auto bad = [](const List_Result& r) { return r.status == Read_Status::Bad_Value; };

    // First pass: the "!NPIX" line, wherever it stands.
    for (const auto& l : lines) {
        if (l.rfind("!NPIX", 0) != 0) continue;
        int32_t n1 = 0, n2 = 0;
        float p1 = 0.0f, p2 = 0.0f;
        if (Full(List_Read(std::string_view(l).substr(5), n1, n2, p1, p2), 4)) {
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
    // Second pass: the data lines.
    std::vector<std::string> data;
    for (const auto& l : lines) {
        if (Is_Blank(l) || l[0] == '!') continue;
        std::string t = l.substr(0, l.find('!'));
        data.emplace_back(Trim_Right(t));
    }
    // Data line k (1-based); "" past the end.
    auto dl = [&](std::size_t k) -> const std::string& { return Line_At(data, k - 1); };
    std::vector<std::string> w;

    // Data line 1.
    {
        List_Result r = List_Read(dl(1), c.contour_level, c.monitor, c.dead_time, c.scale_to_time, c.regulation_temp);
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
        List_Result r = List_Read(dl(2), c.weak_volume, c.strong_factor, c.sigbg_limit, c.fill_limit, c.centre_limit);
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
    if (legacy) {
        List_Result r = List_Read(dl(3), c.fill_library, c.nudge_ub_every, c.print_level, c.hkl_format);
        if (bad(r)) {
            c.fill_library = d.fill_library;
            c.nudge_ub_every = d.nudge_ub_every;
            c.print_level = d.print_level;
            c.hkl_format = d.hkl_format;
        }
    } else {
        List_Result r = List_Read(dl(3), c.fill_library, c.nudge_ub_every, c.print_level, c.hkl_format, c.invert_z,
                                  c.invert_x);
        if (bad(r)) {
            List_Result r4 = List_Read(dl(3), c.fill_library, c.nudge_ub_every, c.print_level, c.hkl_format);
            if (r4.ok()) {
                c.invert_z = d.invert_z;
                c.invert_x = d.invert_x;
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
        List_Result r = List_Read(dl(4), c.i_first, c.i_last, c.j_first, c.j_last, c.k_first, c.k_last);
        if (bad(r)) {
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
    // Data line 5: the neighbour vectors when it holds at least 12 words.
    std::size_t next = 5;
    {
        const int32_t nw = Words_Of(dl(5), w);
        const int nv = nw >= 18 ? 18 : nw >= 15 ? 15 : nw >= 12 ? 12 : 0;
        std::vector<float> v(static_cast<std::size_t>(nv), 0.0f);
        if (nv > 0 && Full(List_Read(dl(5), v), nv)) {
            c.neighbours = d.neighbours;
            for (int i = 0; i < nv; ++i)
                c.neighbours[static_cast<std::size_t>(i / 3)][static_cast<std::size_t>(i % 3)] =
                    v[static_cast<std::size_t>(i)];
            c.n_neighbours = nv / 3;
            next = 6;
        } else {
            c.neighbours = d.neighbours;
            c.n_neighbours = d.n_neighbours;
        }
    }
    // The detector line: its word count decides the fields it sets.
    {
        const std::string& l = dl(next);
        const int32_t nw = std::min(Words_Of(l, w), 5);
        float* f[5] = {&c.sample_det_dist, &c.ver_offset, &c.hor_offset, &c.omega_offset, &c.wavelength};
        const float def[5] = {d.sample_det_dist, d.ver_offset, d.hor_offset, d.omega_offset, d.wavelength};
        for (int i = nw; i < 5; ++i) *f[i] = def[i];
        std::vector<float> v(static_cast<std::size_t>(nw), 0.0f);
        for (int i = 0; i < nw; ++i) v[static_cast<std::size_t>(i)] = *f[i];
        List_Result r = List_Read(l, v);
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
    auto read_block = [&](std::size_t first, Tarvo_Mat3& m, bool& given) {
        Tarvo_Mat3 v{};
        bool ok = true;
        for (std::size_t k = 0; k < 3 && ok; ++k) ok = Full(List_Read(dl(first + k), v[k]), 3);
        if (ok) {
            m = v;
            given = true;
        }
        return ok;
    };
    if (block_present(next)) {
        const bool read = read_block(next, c.ub, c.ub_given);
        next += 3;
        if (read && block_present(next)) {
            read_block(next, c.ub_twin, c.twin_given);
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
        List_Result r = List_Read(l, name, yc);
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
