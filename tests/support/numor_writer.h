// Writes raw numor files of the institute's block format for the tests,
// independently of the library's readers: marker lines, count lines of
// 8-column integers, text lines, and values in fixed fields (F 5 x 16
// columns, I 10 x 8, J 8 x 10).
#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace numor_test {

inline std::string ints_line(const std::vector<long long>& v, int width) {
    std::string s;
    char buf[64];
    for (long long x : v) {
        std::snprintf(buf, sizeof buf, "%*lld", width, x);
        s += buf;
    }
    return s;
}

struct Numor_Writer {
    std::vector<std::string> lines;

    void marker(char c, const std::string& tail = "") { lines.push_back(std::string(10, c) + tail); }
    void count_line(const std::vector<long long>& v) { lines.push_back(ints_line(v, 8)); }

    void R(long long numor, long long third = 0, const std::vector<std::string>& text = {}) {
        marker('R');
        count_line({numor, static_cast<long long>(text.size()), third});
        for (const auto& t : text) lines.push_back(t);
    }
    // nchars is the value's length unless given; the value goes on 80-column lines.
    void A(const std::string& value, const std::vector<std::string>& text = {}, long long nchars = -1) {
        marker('A');
        count_line({nchars < 0 ? static_cast<long long>(value.size()) : nchars, static_cast<long long>(text.size())});
        for (const auto& t : text) lines.push_back(t);
        for (std::size_t i = 0; i < value.size(); i += 80) {
            std::string l = value.substr(i, 80);
            l.resize(80, ' ');
            lines.push_back(l);
        }
    }
    template <class V>
    void values(char letter, const V& v, int per_line, int width, bool real,
                const std::vector<std::string>& text = {}) {
        marker(letter);
        count_line({static_cast<long long>(v.size()), static_cast<long long>(text.size())});
        for (const auto& t : text) lines.push_back(t);
        for (std::size_t i = 0; i < v.size(); i += static_cast<std::size_t>(per_line)) {
            std::string l;
            char buf[64];
            for (std::size_t j = i; j < v.size() && j < i + static_cast<std::size_t>(per_line); ++j) {
                if (real)
                    std::snprintf(buf, sizeof buf, "%*.*f", width, 6, static_cast<double>(v[j]));
                else
                    std::snprintf(buf, sizeof buf, "%*lld", width, static_cast<long long>(v[j]));
                l += buf;
            }
            lines.push_back(l);
        }
    }
    void F(const std::vector<double>& v, const std::vector<std::string>& text = {}) { values('F', v, 5, 16, true, text); }
    void I(const std::vector<long long>& v, const std::vector<std::string>& text = {}) { values('I', v, 10, 8, false, text); }
    void J(const std::vector<long long>& v, const std::vector<std::string>& text = {}) { values('J', v, 8, 10, false, text); }
    void S(const std::array<long long, 10>& h, const std::vector<std::string>& text = {}) {
        marker('S');
        std::array<long long, 10> c = h;
        c[4] = static_cast<long long>(text.size());
        count_line(std::vector<long long>(c.begin(), c.end()));
        for (const auto& t : text) lines.push_back(t);
    }

    bool write(const std::string& path, const std::string& eol = "\n") const {
        std::ofstream f(path, std::ios::binary);
        for (const auto& l : lines) f << l << eol;
        return static_cast<bool>(f);
    }
};

// A single-crystal numor in which every header position holds its own value:
// I value k is 1000 + k and F value k is k + 0.25, except the positions that
// set the shape (I 2 = point, 4 = manip, 5 = nangles, 7 = nframes,
// 24 = npixels).
struct Sxtal_Numor_Spec {
    std::string code = "K21 ";      // characters 1 to 4 of A block 1
    std::string a1_rest = "EXPERIMNT1DATE-AND-TIME-HERE";  // characters 5 onwards of A block 1
    std::string title = "A title of the run";
    std::string scan_type = "omega";  // characters 73 to 80 of A block 2
    long long numor = 4711;
    int point = 2;
    int manip = 3;
    int nangles = 2;
    int npixels = 4;
    int nframes = 2;
    // Per-frame F values (time, monitor, total, angles...) and counts; filled
    // by default from the frame number when empty.
    std::vector<std::vector<double>> frame_f;
    std::vector<std::vector<long long>> frame_counts;
    // The 50 header reals and the geometry code (integer 9) when given.
    std::vector<double> header_f;
    long long calc_type = -1;
};

inline double header_real(int k) { return k + 0.25; }
inline long long header_int(int k) { return 1000 + k; }

inline std::vector<double> default_frame_f(const Sxtal_Numor_Spec& s, int f) {
    std::vector<double> v;
    v.push_back(1000.0 * f);  // time (x 0.001)
    v.push_back(500.0 + f);   // monitor
    v.push_back(10.0 * f);    // total counts
    for (int a = 0; a < s.nangles; ++a) v.push_back(2000.0 * f + 1000.0 * a);
    return v;
}

inline std::vector<long long> default_frame_counts(const Sxtal_Numor_Spec& s, int f) {
    std::vector<long long> v;
    for (int p = 1; p <= s.npixels; ++p) v.push_back(100LL * f + p);
    return v;
}

inline Numor_Writer make_sxtal_numor(const Sxtal_Numor_Spec& s) {
    Numor_Writer w;
    w.R(s.numor, 7);
    std::string a1 = s.code.substr(0, 4);
    a1.resize(4, ' ');
    a1 += s.a1_rest;
    a1.resize(80, ' ');
    w.A(a1);
    std::string a2 = s.title;
    a2.resize(72, ' ');
    a2 += s.scan_type;
    a2.resize(80, ' ');
    w.A(a2);
    std::vector<long long> iv;
    for (int k = 1; k <= 31; ++k) iv.push_back(header_int(k));
    iv[1] = s.point;
    iv[3] = s.manip;
    iv[4] = s.nangles;
    iv[6] = s.nframes;
    iv[23] = s.npixels;
    if (s.calc_type >= 0) iv[8] = s.calc_type;
    w.I(iv);
    std::vector<double> fv;
    for (int k = 1; k <= 50; ++k) fv.push_back(header_real(k));
    if (s.header_f.size() == fv.size()) fv = s.header_f;
    w.F(fv);
    for (int f = 1; f <= s.nframes; ++f) {
        w.S({f, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        w.F(static_cast<std::size_t>(f) <= s.frame_f.size() ? s.frame_f[static_cast<std::size_t>(f - 1)]
                                                            : default_frame_f(s, f));
        w.I(static_cast<std::size_t>(f) <= s.frame_counts.size() ? s.frame_counts[static_cast<std::size_t>(f - 1)]
                                                                 : default_frame_counts(s, f));
    }
    return w;
}

}  // namespace numor_test
