// Writer of superspace-group database files for tests and benchmarks:
// "ssg_datafile.txt" in its record layout (header H1 to H4, class entries C1 to
// C5, group count G0, group entries G1 to G6), the position index
// "class+group_pos.txt" and the label list "SSG_Labels.txt". Every entry is
// described by value, so a test can compare what the readers stored with what
// was written; the writer reports the line of every record, so a test can
// change one record's text.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ssg_fixture {

struct Class_Entry {
    int32_t number = 0;  // written in C1
    int32_t nmod = 1;
    int32_t value2 = 0;
    int32_t value3 = 0;
    std::vector<int32_t> list;                   // 0 to 3 values
    std::string label;                           // written quoted
    std::string symbol;                          // written quoted
    std::vector<int32_t> matrix;                 // 9 * nmod values, file order
    std::vector<std::vector<int32_t>> centring;  // vectors of nmod + 4 values
    int c3_lines = 1;                            // lines the C3 record takes
    int c5_lines = 1;                            // lines the C5 record takes
    bool c1_split = false;                       // C1's list on a line of its own
};

struct Group_Entry {
    int32_t number = 0;  // written in G1
    int32_t value1 = 0;
    int32_t cls = 1;
    int32_t parent = 1;
    std::string label;
    std::string symbol;
    int32_t nops = 0;
    std::vector<int32_t> ops;  // nops * D * D values, file order (D = nmod + 4)
    int32_t npairs = 0;
    std::vector<int32_t> pairs;  // per pair (nmod+3)^2 matrix values, then nmod + 4 vector values
    int g4_lines = 1;
    int g6_lines = 1;
};

// First line of each record.
struct Layout {
    int h4 = 0;
    int g0 = 0;
    int lines = 0;
    std::vector<std::array<int, 5>> cls;    // C1..C5 of class c at [c - 1]
    std::vector<std::array<int, 6>> group;  // G1..G6 of group g at [g - 1] (G6 0 when absent)
};

using Sink = std::function<void(const std::string&)>;

// A deterministic small integer, -9..9.
inline int32_t Value(int32_t seed, int32_t i) {
    const int64_t h = (static_cast<int64_t>(seed) * 7919 + static_cast<int64_t>(i) * 104729 + 13) % 19;
    return static_cast<int32_t>(h) - 9;
}

inline Class_Entry Make_Class(int32_t c, int32_t nmod, int32_t ncentring, int32_t nlist) {
    Class_Entry e;
    e.number = c;
    e.nmod = nmod;
    e.value2 = 100 + c;
    e.value3 = -c;
    for (int32_t j = 0; j < nlist; ++j) e.list.push_back(Value(c, 900 + j));
    e.label = std::to_string(c) + "." + std::to_string(nmod);
    e.symbol = "P(a,b,g)" + std::to_string(c);
    for (int32_t i = 0; i < 9 * nmod; ++i) e.matrix.push_back(Value(c, i));
    for (int32_t l = 0; l < ncentring; ++l) {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < nmod + 3; ++i) v.push_back(l == 0 ? 0 : Value(c, 100 + 10 * l + i));
        v.push_back(2 + l % 3);
        e.centring.push_back(v);
    }
    return e;
}

inline Group_Entry Make_Group(int32_t g, int32_t cls, int32_t nmod, int32_t nops, int32_t npairs) {
    Group_Entry e;
    e.number = g;
    e.value1 = 1000 + g % 7;
    e.cls = cls;
    e.parent = 1 + g % 230;
    e.label = std::to_string(cls) + "." + std::to_string(g % 97) + "." + std::to_string(g);
    e.symbol = "P2/m(a,b,0)" + std::to_string(g) + "s";
    const int32_t d = nmod + 4;
    e.nops = nops;
    for (int32_t i = 0; i < nops * d * d; ++i) e.ops.push_back(Value(g, i));
    e.npairs = npairs;
    const int32_t per = (nmod + 3) * (nmod + 3) + d;
    for (int32_t i = 0; i < npairs * per; ++i) e.pairs.push_back(Value(g + 5, i));
    return e;
}

// The values written on n lines (at least one line, an empty one for no values).
inline void Emit_Values(const Sink& out, int& line, const std::vector<int32_t>& v, int nlines,
                        const char* sep = " ") {
    nlines = std::max(1, std::min<int>(nlines, std::max<int>(1, static_cast<int>(v.size()))));
    const std::size_t n = v.size();
    std::size_t at = 0;
    for (int k = 0; k < nlines; ++k) {
        const std::size_t end = n * static_cast<std::size_t>(k + 1) / static_cast<std::size_t>(nlines);
        std::string text;
        for (; at < end; ++at) {
            if (!text.empty()) text += sep;
            text += std::to_string(v[at]);
        }
        out(text);
        ++line;
    }
}

inline int Class_Lines(const Class_Entry& c) { return (c.c1_split ? 2 : 1) + 1 + c.c3_lines + 1 + c.c5_lines; }

// Spreads C5 and C3 records of the classes, from the last one back, over
// more lines so that G0 falls on line 2526 and the first group entry begins
// on line 2527.
inline void Pad_Classes(std::vector<Class_Entry>& classes) {
    int used = 4;
    for (const auto& c : classes) used += Class_Lines(c);
    int extra = 2525 - used;
    if (extra < 0) throw std::runtime_error("class section longer than 2525 lines");
    for (auto it = classes.rbegin(); it != classes.rend() && extra > 0; ++it) {
        int n5 = 0;
        for (const auto& v : it->centring) n5 += static_cast<int>(v.size());
        const int add5 = std::min(extra, std::max(0, n5 - it->c5_lines));
        it->c5_lines += add5;
        extra -= add5;
        const int add3 = std::min(extra, std::max(0, static_cast<int>(it->matrix.size()) - it->c3_lines));
        it->c3_lines += add3;
        extra -= add3;
    }
    if (extra > 0) throw std::runtime_error("classes too small to pad the class section");
}

inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Writes "ssg_datafile.txt": the classes as given, then ng groups made by group(g).
inline Layout Write_Data(const std::vector<Class_Entry>& classes, int32_t ng,
                         const std::function<Group_Entry(int32_t)>& group, const Sink& out) {
    Layout lay;
    int line = 0;
    auto emit = [&](const std::string& s) {
        out(s);
        ++line;
    };
    emit("Superspace group database, generated for tests");
    emit("classes, groups, operators");
    emit("--------------------------");
    lay.h4 = line + 1;
    emit("  " + std::to_string(classes.size()));
    for (const auto& c : classes) {
        std::array<int, 5> rec{};
        rec[0] = line + 1;
        std::string c1 = std::to_string(c.number) + ", " + std::to_string(c.nmod) + ", " + std::to_string(c.value2) +
                         ", " + std::to_string(c.value3) + ", " + std::to_string(c.list.size());
        std::string tail;
        for (int32_t v : c.list) tail += " " + std::to_string(v);
        if (c.c1_split) {
            emit(c1);
            emit(tail);
        } else {
            emit(c1 + tail);
        }
        rec[1] = line + 1;
        emit(Quoted(c.label) + "  " + Quoted(c.symbol));
        rec[2] = line + 1;
        Emit_Values(out, line, c.matrix, c.c3_lines);
        rec[3] = line + 1;
        emit(std::to_string(c.centring.size()));
        rec[4] = line + 1;
        std::vector<int32_t> flat;
        for (const auto& v : c.centring) flat.insert(flat.end(), v.begin(), v.end());
        Emit_Values(out, line, flat, c.c5_lines, ",");
        lay.cls.push_back(rec);
    }
    lay.g0 = line + 1;
    emit(std::to_string(ng));
    for (int32_t g = 1; g <= ng; ++g) {
        const Group_Entry e = group(g);
        std::array<int, 6> rec{};
        rec[0] = line + 1;
        emit(" " + std::to_string(e.number) + "  " + std::to_string(e.value1) + "  " + std::to_string(e.cls) + "  " +
             std::to_string(e.parent));
        rec[1] = line + 1;
        emit(Quoted(e.label) + " " + Quoted(e.symbol));
        rec[2] = line + 1;
        emit(std::to_string(e.nops));
        rec[3] = line + 1;
        Emit_Values(out, line, e.ops, e.g4_lines);
        rec[4] = line + 1;
        emit(std::to_string(e.npairs));
        if (e.npairs > 0) {
            rec[5] = line + 1;
            Emit_Values(out, line, e.pairs, e.g6_lines);
        }
        lay.group.push_back(rec);
    }
    lay.lines = line;
    return lay;
}

// Writes "class+group_pos.txt" for the layout: 322 class positions, then
// 16697 group positions (0 for entries the file does not have), ten a line.
inline void Write_Index(const Layout& lay, const Sink& out) {
    auto block = [&](int n, auto start_of) {
        std::string text;
        for (int i = 1; i <= n; ++i) {
            text += " " + std::to_string(start_of(i));
            if (i % 10 == 0 || i == n) {
                out(text);
                text.clear();
            }
        }
    };
    out("Positions of the Bravais classes");
    block(322, [&](int c) { return c <= static_cast<int>(lay.cls.size()) ? lay.cls[c - 1][0] : 0; });
    out("Positions of the superspace groups");
    block(16697, [&](int g) { return g <= static_cast<int>(lay.group.size()) ? lay.group[g - 1][0] : 0; });
}

// Writes "SSG_Labels.txt": a header, then "number  label  "symbol"" per group.
inline void Write_Labels(int32_t ng, const std::function<Group_Entry(int32_t)>& group, const Sink& out) {
    out("  number  label  symbol");
    for (int32_t g = 1; g <= ng; ++g) {
        const Group_Entry e = group(g);
        out("  " + std::to_string(g) + "  " + e.label + "  " + Quoted(e.symbol));
    }
}

// Sinks into a vector of lines and into a file.
inline Sink Into(std::vector<std::string>& lines) {
    return [&lines](const std::string& s) { lines.push_back(s); };
}

inline bool Save(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream f(path, std::ios::binary);
    for (const auto& l : lines) f << l << '\n';
    return static_cast<bool>(f);
}

}  // namespace ssg_fixture
