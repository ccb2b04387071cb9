// The list-directed reader: values, separators, nulls, repeats, quotes,
// slashes, one-line and stream modes, and the items it fills.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

using namespace vtlo;
using listread_detail::Item_Kind;
using listread_detail::Item_List;

namespace {

const char* Status_Name(Read_Status s) {
    switch (s) {
        case Read_Status::Ok: return "ok";
        case Read_Status::End_Of_Record: return "eor";
        case Read_Status::End_Of_File: return "eof";
        case Read_Status::Bad_Value: return "bad";
    }
    return "?";
}

// A list of items of the kinds named by a signature: i int32_t, I int64_t,
// r float, d double, l logical, a text. Every item starts at a sentinel, and
// the read is made twice from two sentinels so that an item the read left
// alone shows as "~" (a logical has no third value to serve as sentinel).
struct Items {
    std::vector<int32_t> i;
    std::vector<int64_t> I;
    std::vector<float> r;
    std::vector<double> d;
    std::unique_ptr<bool[]> l;
    std::vector<std::string> a;
    std::string kinds;
    Item_List refs;

    Items(const std::string& k, int sentinel) : kinds(k) {
        const std::size_t n = k.size();
        i.assign(n, -900 - sentinel);
        I.assign(n, -900 - sentinel);
        r.assign(n, -900.0f - sentinel);
        d.assign(n, -900.0 - sentinel);
        l.reset(new bool[n]);
        for (std::size_t j = 0; j < n; ++j) l[j] = sentinel != 0;
        a.assign(n, "~" + std::to_string(sentinel));
        for (std::size_t j = 0; j < n; ++j) {
            switch (k[j]) {
                case 'i': refs.push_back({Item_Kind::I32, &i[j]}); break;
                case 'I': refs.push_back({Item_Kind::I64, &I[j]}); break;
                case 'r': refs.push_back({Item_Kind::F32, &r[j]}); break;
                case 'd': refs.push_back({Item_Kind::F64, &d[j]}); break;
                case 'l': refs.push_back({Item_Kind::Logical, &l[j]}); break;
                default: refs.push_back({Item_Kind::Text, &a[j]}); break;
            }
        }
    }
    std::string Show(std::size_t j) const {
        char buf[64];
        switch (kinds[j]) {
            case 'i': return std::to_string(i[j]);
            case 'I': return std::to_string(I[j]);
            case 'r': return std::string(buf, std::to_chars(buf, buf + sizeof buf, r[j]).ptr);
            case 'd': return std::string(buf, std::to_chars(buf, buf + sizeof buf, d[j]).ptr);
            case 'l': return l[j] ? "T" : "F";
            default: return "<" + a[j] + ">";
        }
    }
};

// "v1|v2|...: status items" of a read made twice from two sentinels.
template <class Read>
std::string Twice(const std::string& kinds, Read read) {
    Items x(kinds, 0), y(kinds, 1);
    List_Result rx = read(x.refs), ry = read(y.refs);
    std::string out;
    for (std::size_t j = 0; j < kinds.size(); ++j) {
        if (j) out += "|";
        std::string sx = x.Show(j), sy = y.Show(j);
        out += sx == sy ? sx : "~";
    }
    out += std::string(": ") + Status_Name(rx.status) + " " + std::to_string(rx.items);
    if (rx.status != ry.status || rx.items != ry.items) out += " (runs differ)";
    return out;
}

std::string Line_Read(const std::string& kinds, const std::string& line) {
    return Twice(kinds, [&](const Item_List& refs) { return listread_detail::Read_One_Line(line, refs); });
}

struct Line_Case {
    const char* kinds;
    const char* input;
    const char* expected;
};

}  // namespace

// One-line reads: separators, null values, repeats, slashes, the number,
// logical and text forms, and the end of the record.
TEST(ListRead, OneLineTable) {
    const Line_Case cases[] = {
        // separators: blanks, tabs, commas, a comma between blanks
        {"iii", "1 2 3", "1|2|3: ok 3"},
        {"iii", "  1,2 ,  3  ", "1|2|3: ok 3"},
        {"iii", "1\t2,\t3", "1|2|3: ok 3"},
        {"iii", "1 , 2 ,3 extra words", "1|2|3: ok 3"},
        // null values leave the item as it was
        {"iii", "1,,3", "1|~|3: ok 3"},
        {"iii", "1 , , 3", "1|~|3: ok 3"},
        {"iii", ",2,3", "~|2|3: ok 3"},
        {"iii", "1,2,", "1|2|~: ok 3"},
        {"iiii", "1,2,", "1|2|~|~: eor 3"},
        {"iii", ",,", "~|~|~: ok 3"},
        // repeats r*c and null repeats r*
        {"iiii", "3*7 8", "7|7|7|8: ok 4"},
        {"iiii", "2* 5 6", "~|~|5|6: ok 4"},
        {"iii", "2*4", "4|4|~: eor 2"},
        {"ii", "5*1", "1|1: ok 2"},
        {"dad", "2*'ab' 1", "~|~|~: bad 0"},
        {"aad", "2*'a b' 1.5", "<a b>|<a b>|1.5: ok 3"},
        {"ii", "0*5 1", "~|~: bad 0"},
        // a slash ends a number and the list
        {"iii", "14/", "14|~|~: ok 1"},
        {"iii", "14/ 15 16", "14|~|~: ok 1"},
        {"iii", "1 2 / 3", "1|2|~: ok 2"},
        {"iii", "/", "~|~|~: ok 0"},
        {"iii", " / 1 2", "~|~|~: ok 0"},
        {"iia", "1 2/abc", "1|2|~: ok 2"},
        {"ia", "14/5", "14|~: ok 1"},
        {"iii", "2*3/ 9", "3|3|~: ok 2"},
        {"dl", "1.5 t/", "1.5|T: ok 2"},
        // a word beginning with a slash is a path: never a number
        {"ii", "/data/d19 5", "~|~: bad 0"},
        {"ai", "d19 /data/exp", "<d19>|~: bad 1"},
        {"iii", "1 2 /3", "1|2|~: bad 2"},
        {"ii", "1 /,2", "1|~: ok 1"},
        // end of the record
        {"iii", "1 2", "1|2|~: eor 2"},
        {"i", "", "~: eor 0"},
        {"i", "    ", "~: eor 0"},
        // integers: sign and digits only, inside the range of the item
        {"iii", "+5 -6 007", "5|-6|7: ok 3"},
        {"i", "14abc", "~: bad 0"},
        {"ii", "7 1.5", "7|~: bad 1"},
        {"i", "1e3", "~: bad 0"},
        {"i", "-", "~: bad 0"},
        {"i", "2147483647", "2147483647: ok 1"},
        {"i", "-2147483648", "-2147483648: ok 1"},
        {"i", "2147483648", "~: bad 0"},
        {"i", "99999999999", "~: bad 0"},
        {"I", "99999999999", "99999999999: ok 1"},
        {"I", "-9223372036854775808", "-9223372036854775808: ok 1"},
        {"I", "9223372036854775808", "~: bad 0"},
        {"i", "'12'", "~: bad 0"},
        // reals in Fortran's forms
        {"dddd", "1. .5 1e3 1.0E+02", "1|0.5|1000|100: ok 4"},
        {"dddd", "1.0D0 -3 +2.5 2.5d-1", "1|-3|2.5|0.25: ok 4"},
        {"ddd", "1.0+2 1.0-2 1q1", "100|0.01|10: ok 3"},
        {"dd", "0.1 -0", "0.1|-0: ok 2"},
        {"rr", "0.1 3.4028235e38", "0.1|3.4028235e+38: ok 2"},
        {"r", "1e39", "~: bad 0"},
        {"d", "1e400", "~: bad 0"},
        {"d", "-1e-400", "-0: ok 1"},
        {"d", "1e-320", "1e-320: ok 1"},
        {"d", "0.001e99999999999999999999", "~: bad 0"},
        {"d", "1000e-99999999999999999999", "0: ok 1"},
        {"ddd", "inf -Infinity nan", "inf|-inf|nan: ok 3"},
        {"d", "1.2.3", "~: bad 0"},
        {"d", ".", "~: bad 0"},
        {"d", "e5", "~: bad 0"},
        {"d", "1e", "~: bad 0"},
        {"d", "1.0e+", "~: bad 0"},
        {"d", "12x", "~: bad 0"},
        {"d", "+-1", "~: bad 0"},  // two signs
        {"d", "-+1", "~: bad 0"},
        {"r", "+-2.5", "~: bad 0"},
        {"i", "+-1", "~: bad 0"},
        {"d", "+1.5", "1.5: ok 1"},
        {"dd", "1,2x", "1|~: bad 1"},
        {"r", "+", "~: bad 0"},
        // logicals: an optional '.', then T or F decides
        {"llll", ".TRUE. .false. t F", "T|F|T|F: ok 4"},
        {"lll", ".t Fool true", "T|F|T: ok 3"},
        {"l", "x", "~: bad 0"},
        {"l", "1", "~: bad 0"},
        {"l", ".", "~: bad 0"},
        {"l", "'T'", "~: bad 0"},
        // texts: either quote, doubled quotes, commas, blanks and slashes kept
        {"aa", "'abc' \"def\"", "<abc>|<def>: ok 2"},
        {"aa", "\"it\"\"s\" 'x''y'", "<it\"s>|<x'y>: ok 2"},
        {"aa", "\"a, b\" c", "<a, b>|<c>: ok 2"},
        {"aa", "'a / b' c", "<a / b>|<c>: ok 2"},
        {"aa", "'' x", "<>|<x>: ok 2"},
        {"aa", "\"it's\" 'say \"hi\"'", "<it's>|<say \"hi\">: ok 2"},
        {"aa", "'abc'def x", "~|~: bad 0"},
        {"aa", "'abc", "~|~: bad 0"},
        {"aa", "'abc',x", "<abc>|<x>: ok 2"},
        {"aa", "'abc'/x", "<abc>|~: ok 1"},
        // unquoted texts end at a blank, tab or comma; a slash is part of them
        {"aa", "abc,def", "<abc>|<def>: ok 2"},
        {"aaa", "abc\tdef  ghi", "<abc>|<def>|<ghi>: ok 3"},
        {"aa", "abc\"d x", "<abc\"d>|<x>: ok 2"},
        {"aa", "/data/scan_12 12", "</data/scan_12>|<12>: ok 2"},
        {"aa", "a/b c", "<a/b>|<c>: ok 2"},
        {"aa", "abc/ x", "<abc/>|<x>: ok 2"},
        {"aa", "x /", "<x>|~: ok 1"},
        {"aa", "x / y", "<x>|~: ok 1"},
        {"aa", "x //y", "<x>|<//y>: ok 2"},
        {"aa", "abc,", "<abc>|~: ok 2"},
        {"aa", "2*ab", "<ab>|<ab>: ok 2"},
        {"aaa", "2*/data/x y", "</data/x>|</data/x>|<y>: ok 3"},
        {"aaa", "2*/ y", "~|~|~: ok 2"},
        // mixed items
        {"iad", "12 /home/me/run.dat 3.5", "12|</home/me/run.dat>|3.5: ok 3"},
        {"aid", "x 14abc 1", "<x>|~|~: bad 1"},
        {"ia", "12", "12|~: eor 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Line_Read(c.kinds, c.input), c.expected) << "input [" << c.input << "] as " << c.kinds;
    }
}

namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t b = 0;
    while (true) {
        std::size_t e = s.find(sep, b);
        out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) return out;
        b = e + 1;
    }
}

// gfortran's value text in the form Items::Show gives.
std::string Fortran_Value(char kind, const std::string& v) {
    if (v == "~") return v;
    char buf[64];
    if (kind == 'd') {
        double x = std::strtod(v.c_str(), nullptr);
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
    }
    if (kind == 'r') {
        float x = std::strtof(v.c_str(), nullptr);
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
    }
    return v;
}

}  // namespace

// Reads that gfortran made of the same texts (tests/data/listread_gfortran.txt,
// made by tools/listread/make_table.sh): the values, the status and, in
// stream mode, the line a read leaves next.
TEST(ListRead, AgreesWithGfortran) {
    std::ifstream in(std::string(VTLO_TEST_DATA) + "/listread_gfortran.txt");
    ASSERT_TRUE(in) << "missing listread_gfortran.txt";
    std::string row;
    int rows = 0;
    while (std::getline(in, row)) {
        if (row.empty() || row[0] == '#') continue;
        ++rows;
        const auto f = Split(row, '|');
        ASSERT_GE(f.size(), 5u) << row;
        const std::string& mode = f[0];
        const std::string& kinds = f[1];
        const std::string& text = f[2];
        const std::string& status = f[3];
        ASSERT_EQ(f.size(), 5 + kinds.size()) << row;
        std::string want;
        for (std::size_t j = 0; j < kinds.size(); ++j) want += (j ? "|" : "") + Fortran_Value(kinds[j], f[4 + j]);
        std::string next = "<eof>";
        std::string got;
        Read_Status st;
        if (mode == "L") {
            got = Line_Read(kinds, text);
            Items x(kinds, 0);
            st = listread_detail::Read_One_Line(text, x.refs).status;
        } else {
            const auto lines = Split(text, '^');
            got = Twice(kinds, [&](const Item_List& refs) { return List_Stream(lines).Read_List(refs); });
            List_Stream s(lines);
            Items x(kinds, 0);
            st = s.Read_List(x.refs).status;
            if (st == Read_Status::Ok && s.Read_Line(next)) next.resize(Len_Trim(next));
        }
        got.resize(got.find(": "));
        EXPECT_EQ(got, want) << row;
        const Read_Status end = mode == "L" ? Read_Status::End_Of_Record : Read_Status::End_Of_File;
        const Read_Status expected_status = status == "ok" ? Read_Status::Ok : status == "end" ? end : Read_Status::Bad_Value;
        EXPECT_EQ(Status_Name(st), std::string(Status_Name(expected_status))) << row;
        if (status == "ok") {
            EXPECT_EQ(next, f.back()) << row;
        }
    }
    EXPECT_GT(rows, 0);
}

// The statuses a caller tells apart, and the message of a bad value.
TEST(ListRead, StatusesAndMessages) {
    int32_t n = 5;
    List_Result r = List_Read("14abc", n);
    EXPECT_EQ(r.status, Read_Status::Bad_Value);
    EXPECT_GT(r.iostat(), 0);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(n, 5);  // not a silent zero
    EXPECT_EQ(r.message, "List-directed read: bad integer value \"14abc\" for item 1");

    double x = 0, y = 0;
    r = List_Read("1.0 1.2.3", x, y);
    EXPECT_EQ(r.status, Read_Status::Bad_Value);
    EXPECT_EQ(r.message, "List-directed read: bad real value \"1.2.3\" for item 2");
    EXPECT_EQ(x, 1.0);

    std::string s;
    r = List_Read("'unclosed", s);
    EXPECT_EQ(r.message, "List-directed read: bad text value \"unclosed\" for item 1 (quoted text not closed)");

    r = List_Read("3", x, y);
    EXPECT_EQ(r.status, Read_Status::End_Of_Record);
    EXPECT_EQ(r.iostat(), -2);
    EXPECT_EQ(r.items, 1);
    EXPECT_EQ(x, 3.0);

    r = List_Read("4 5", x, y);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.iostat(), 0);
    EXPECT_EQ(r.message, "");

    // items counts the null values passed, values only the values given
    const std::pair<const char*, std::pair<int, int>> counted[] = {
        {"1,,3", {3, 2}}, {"2*,7", {3, 1}}, {"/", {0, 0}}, {",", {2, 0}}, {"1 2*5", {3, 3}}, {"5/", {1, 1}},
    };
    for (const auto& [text, want] : counted) {
        int32_t u = 0, w = 0, z = 0;
        r = List_Read(text, u, w, z);
        EXPECT_EQ(std::make_pair(r.items, r.values), want) << text;
    }

    List_Stream st(std::vector<std::string>{"1", "2 x"});
    r = st.Read(n, x);
    EXPECT_TRUE(r.ok());
    r = st.Read(n);
    EXPECT_EQ(r.status, Read_Status::End_Of_File);
    EXPECT_EQ(r.iostat(), -1);
    EXPECT_EQ(r.items, 0);

    List_Stream bad(std::vector<std::string>{"", "1 2", "3 zz"});
    int32_t v[4] = {0, 0, 0, 0};
    r = bad.Read(v);
    EXPECT_EQ(r.status, Read_Status::Bad_Value);
    EXPECT_EQ(r.items, 3);
    EXPECT_EQ(r.message, "List-directed read: bad integer value \"zz\" for item 4 at line 3");
}

struct Stream_Case {
    std::vector<std::string> lines;
    std::vector<std::pair<const char*, const char*>> reads;  // (kinds, expected)
};

// Stream reads: records over lines, the rest of a line skipped, blank lines
// passed over, nulls at line ends, quotes over a line end, end of file.
TEST(ListRead, StreamTable) {
    const Stream_Case cases[] = {
        // a record spread over lines; the rest of its last line skipped
        {{"1 2", "3 4", "5 6 7"}, {{"iii", "1|2|3: ok 3"}, {"ii", "5|6: ok 2"}, {"i", "~: eof 0"}}},
        // blank lines are passed over inside a record, and a read starts on a new line
        {{"1", "", "  ", "2 99", "3"}, {{"ii", "1|2: ok 2"}, {"i", "3: ok 1"}}},
        // the line end is a blank: a comma ending a line is the separator,
        // a comma starting the next one then makes a null
        {{"1,2,", "3 4", "1,2,", ",3 4"}, {{"iii", "1|2|3: ok 3"}, {"iii", "1|2|~: ok 3"}}},
        // a slash ends the record; what follows on its line is skipped
        {{"5 /", "6 7 8", "9/ 10", "11"}, {{"iii", "5|~|~: ok 1"}, {"iii", "6|7|8: ok 3"}, {"ii", "9|~: ok 1"}, {"i", "11: ok 1"}}},
        // a quoted text continues over the line end, which adds nothing
        {{"\"ab", "cd\" 5 6"}, {{"aii", "<abcd>|5|6: ok 3"}}},
        {{"'ab"}, {{"a", "~: bad 0"}}},
        // a repeat never runs into the next record
        {{"4*2", "7"}, {{"ii", "2|2: ok 2"}, {"i", "7: ok 1"}}},
        // end of file in the middle of a record keeps what was read
        {{"1 2"}, {{"iii", "1|2|~: eof 2"}, {"i", "~: eof 0"}}},
        // a read of no items passes over one line
        {{"1", "2"}, {{"", ": ok 0"}, {"i", "2: ok 1"}, {"", ": eof 0"}}},
        // texts and paths over lines
        {{"scan1 /data/d19/123456", "'my scan' 2*1.5"}, {{"aa", "<scan1>|</data/d19/123456>: ok 2"}, {"add", "<my scan>|1.5|1.5: ok 3"}}},
    };
    for (const auto& c : cases) {
        // the same stream read twice from the two sentinels
        List_Stream sx(c.lines), sy(c.lines);
        for (const auto& [kinds, expected] : c.reads) {
            bool first = true;
            std::string got = Twice(kinds, [&](const Item_List& refs) {
                List_Result res = (first ? sx : sy).Read_List(refs);
                first = false;
                return res;
            });
            EXPECT_EQ(got, expected) << "read " << kinds << " of stream starting [" << c.lines[0] << "]";
        }
    }
}

// The same text read in one-line mode ends the record where stream mode goes
// on to the next line.
TEST(ListRead, StreamVersusOneLine) {
    const std::vector<std::string> lines = {"1.5 2.5", "3.5"};
    double a = 0, b = 0, c = 0;
    List_Result r = List_Read(lines[0], a, b, c);
    EXPECT_EQ(r.status, Read_Status::End_Of_Record);
    EXPECT_EQ(r.items, 2);
    EXPECT_EQ(c, 0.0);

    List_Stream st(lines);
    r = st.Read(a, b, c);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(c, 3.5);
    EXPECT_EQ(st.Line_Number(), 2);
    EXPECT_TRUE(st.At_End());
}

// Vectors, arrays, views and matrices are filled element by element, across
// lines in stream mode; a matrix column by column.
TEST(ListRead, ArraysAndViews) {
    List_Stream st(std::vector<std::string>{"3", "1 2 3 4", "5 6", "7 8 9 ignored", "10 11 12", "13 14 15 16 17 18 19 20 21"});
    int32_t n = 0;
    std::vector<double> v(6);
    ASSERT_TRUE(st.Read(n).ok());
    EXPECT_EQ(n, 3);
    ASSERT_TRUE(st.Read(v).ok());
    EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    std::array<float, 2> a{};
    std::vector<int64_t> w(1);
    ASSERT_TRUE(st.Read(a, w).ok());
    EXPECT_EQ(a[0], 7.0f);
    EXPECT_EQ(a[1], 8.0f);
    EXPECT_EQ(w[0], 9);

    // a temporary view: row 2 of a matrix
    Matrix<double> m(3, 3);
    ASSERT_TRUE(st.Read(m.view().row(2)).ok());
    EXPECT_EQ(m(2, 1), 10.0);
    EXPECT_EQ(m(2, 3), 12.0);
    EXPECT_EQ(m(1, 1), 0.0);
    // a whole matrix: first index fastest
    ASSERT_TRUE(st.Read(m).ok());
    EXPECT_EQ(m(1, 1), 13.0);
    EXPECT_EQ(m(2, 1), 14.0);
    EXPECT_EQ(m(1, 2), 16.0);
    EXPECT_EQ(m(3, 3), 21.0);

    // one-line mode: a plain array, a strided view and a vector of texts
    int32_t b[3] = {0, 0, 0};
    std::vector<std::string> t(2);
    double grid[6] = {0, 0, 0, 0, 0, 0};
    Vec_View<double> odd(grid, 3, 2);
    List_Result r = List_Read("1 2 3 'x y' /tmp/a 0.5 1.5 2.5", b, t, odd);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.items, 8);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(t[0], "x y");
    EXPECT_EQ(t[1], "/tmp/a");
    EXPECT_EQ(grid[0], 0.5);
    EXPECT_EQ(grid[1], 0.0);
    EXPECT_EQ(grid[4], 2.5);

    // a short line fills a vector as far as it goes
    std::vector<int32_t> q(4, -1);
    r = List_Read("1 2", q);
    EXPECT_EQ(r.status, Read_Status::End_Of_Record);
    EXPECT_EQ(q, (std::vector<int32_t>{1, 2, -1, -1}));
}

// Lines are never cut: values far beyond 256 characters are read, and a
// long text keeps its full length.
TEST(ListRead, LongLines) {
    std::string line;
    for (int k = 1; k <= 400; ++k) line += std::to_string(k) + " ";
    ASSERT_GT(line.size(), 1000u);
    std::vector<int32_t> v(400);
    ASSERT_TRUE(List_Read(line, v).ok());
    EXPECT_EQ(v[399], 400);

    const std::string path = "/data/" + std::string(300, 'p') + "/file.dat";
    std::string s;
    int32_t n = 0;
    ASSERT_TRUE(List_Read(std::string(260, ' ') + path + " 7", s, n).ok());
    EXPECT_EQ(s, path);
    EXPECT_EQ(n, 7);

    List_Stream st(std::vector<std::string>{line});
    ASSERT_TRUE(st.Read(v).ok());
    EXPECT_EQ(v[299], 300);
}

// The stream's whole-line reads, positions, and its other sources: a file on
// disk and a text split into lines (the foundation's text files in memory are
// a source too: tests/foundation/listread_file_test.cpp).
TEST(ListRead, StreamLinesAndSources) {
    List_Stream st(std::vector<std::string>{"title line, with commas", "1 2", "3"});
    std::string title;
    int32_t a = 0, b = 0;
    EXPECT_EQ(st.Line_Number(), 0);
    ASSERT_TRUE(st.Read_Line(title));
    EXPECT_EQ(title, "title line, with commas");
    EXPECT_EQ(st.Line_Number(), 1);
    ASSERT_TRUE(st.Read(a).ok());
    EXPECT_EQ(st.Line_Number(), 2);
    ASSERT_TRUE(st.Backspace());
    ASSERT_TRUE(st.Read(a, b).ok());
    EXPECT_EQ(b, 2);
    ASSERT_TRUE(st.Read_Line(title));
    EXPECT_EQ(title, "3");
    EXPECT_FALSE(st.Read_Line(title));
    EXPECT_EQ(title, "3");
    st.Rewind();
    EXPECT_FALSE(st.At_End());
    ASSERT_TRUE(st.Read(title).ok());
    EXPECT_EQ(title, "title");

    const auto dir = std::filesystem::temp_directory_path() / ("vtlo_listread_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "values.txt").string();
    {
        std::ofstream out(file, std::ios::binary);
        out << "  3 1.5\r\n" << std::string(300, ' ') << "'far text'\r\n" << "last";  // no final newline
    }
    bool ok = false;
    List_Stream f = List_Stream::Open(file, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(f.Line_Count(), 3);
    double x = 0;
    std::string far, last;
    ASSERT_TRUE(f.Read(a, x, far).ok());
    EXPECT_EQ(a, 3);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(far, "far text");
    ASSERT_TRUE(f.Read_Line(last));
    EXPECT_EQ(last, "last");

    // a file is read by the rule of text files: its byte-order mark passed
    // over, tabs as blanks; with comments passed over, a read whose values
    // run over lines passes over the comment lines between them
    {
        std::ofstream out(file, std::ios::binary);
        out << "\xEF\xBB\xBF" "key\t1\n  ! note\n\t# hash\n2\t3\n!\n";
    }
    List_Stream g = List_Stream::Open(file, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(g.Line(1), "key 1");
    EXPECT_EQ(g.Line(3), " # hash");
    int32_t k1 = 0, k2 = 0, k3 = 0;
    std::string key;
    g.Pass_Over_Comments(true);
    ASSERT_TRUE(g.Read(key, k1, k2, k3).ok());
    EXPECT_EQ(key, "key");
    EXPECT_EQ(k1 * 100 + k2 * 10 + k3, 123);
    EXPECT_EQ(g.Line_Number(), 4);
    EXPECT_EQ(g.Read(a).status, Read_Status::End_Of_File);  // the last line is a comment
    g.Pass_Over_Comments(false);
    g.Rewind();
    ASSERT_TRUE(g.Read(key, k1).ok());
    EXPECT_FALSE(g.Read(k2).ok());  // "!" is no number

    ok = true;
    List_Stream missing = List_Stream::Open((dir / "missing.txt").string(), ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(missing.At_End());
    EXPECT_EQ(missing.Read(a).status, Read_Status::End_Of_File);
    ok = true;
    List_Stream::Open(dir.string(), ok);
    EXPECT_FALSE(ok);

    std::filesystem::remove_all(dir);
    std::array<int32_t, 3> three{};

    // A text split into lines: "\r" before a line end dropped, a last line
    // without one kept, a blank line kept; views and the text from a line on.
    struct Split_Case {
        std::string text;
        std::vector<std::string> lines;
    };
    for (const Split_Case& c : std::vector<Split_Case>{{"", {}},
                                                       {"\n", {""}},
                                                       {"a\r\n\nb", {"a", "", "b"}},
                                                       {"1 2\r\n3\n", {"1 2", "3"}},
                                                       {"x\ry\r", {"x\ry"}}}) {
        List_Stream t = List_Stream::From_Text(c.text);
        ASSERT_EQ(t.Line_Count(), static_cast<int>(c.lines.size())) << c.text;
        std::string_view v;
        for (std::size_t k = 0; k < c.lines.size(); ++k) {
            EXPECT_EQ(t.Line(static_cast<int>(k) + 1), c.lines[k]);
            ASSERT_TRUE(t.Read_Line_View(v));
            EXPECT_EQ(v, c.lines[k]);
        }
        EXPECT_FALSE(t.Read_Line_View(v));
        EXPECT_EQ(t.Text_From(1), c.text);
        EXPECT_EQ(t.Text_From(t.Line_Count() + 1), "");
    }
    List_Stream t = List_Stream::From_Text("5 6\r\n7 8\n9");
    EXPECT_EQ(t.Text_From(2), "7 8\n9");
    ASSERT_TRUE(t.Read(a, b, three[0]).ok());  // a record over two lines
    EXPECT_EQ(three[0], 7);
    EXPECT_EQ(t.Line_Number(), 2);
    ASSERT_TRUE(t.Read(a).ok());
    EXPECT_EQ(a, 9);
    EXPECT_EQ(t.Read(a).status, Read_Status::End_Of_File);
}

// A vector of numbers is one item reference of many elements; the same
// elements given one reference each must get the same values, bit for bit,
// and the same result (items, values, message, lines consumed), whatever the
// line holds, also where the run is left for the general road: plain numbers,
// Fortran's own real forms, values out of range, repeats, nulls, slashes,
// quotes, paths and a text item or a line end in the middle of the run.
TEST(ListRead, VectorRunMatchesItemByItem) {
    const char* const lines[] = {
        "1 2 3 4 5",
        "  -0 +5 ,7, -12 ,  8",
        "2147483647 -2147483648 2147483648 1 2",
        "9223372036854775807 -9223372036854775808 9223372036854775808 0 0",
        "000000000000000000000012 -0000000000000000000000000003 1 2 3",
        "1.5 1e3 1.0D0 1.0d-3 1.0+2",
        ".5 -.5 5. +2.5 1E+02",
        "1e39 1e-50 1e309 1e-400 -0.0",
        "-inf +Infinity nan -nan NaN(1)",
        "+-1 1-+2 1e 1.2.3 .",
        "3*7 2*",
        "1 2*4 5 6",
        "1,,3,,5",
        ",1 2 3 4 5",
        "1 2 3,",
        "1 2/ 3 4 5",
        "1 2 / 3 4",
        "1 2 /data/x 4 5",
        "1 '2' 3 4 5",
        "1 2' 3 4 5",
        "1 2abc 3 4 5",
        "1\t2\t3\t4\t5",
        "1 2",
        "",
        "1 2 3 4 5 6 7",
        "1, 2 ,3 , 4 ,  5",
    };
    struct Kind {
        Item_Kind kind;
        const char* name;
    };
    const Kind kinds[] = {{Item_Kind::I32, "int32"}, {Item_Kind::I64, "int64"}, {Item_Kind::F32, "float"},
                          {Item_Kind::F64, "double"}};
    constexpr std::size_t N = 5;
    struct Cells {
        std::vector<int32_t> i = std::vector<int32_t>(N, -901);
        std::vector<int64_t> I = std::vector<int64_t>(N, -902);
        std::vector<float> r = std::vector<float>(N, -903.0f);
        std::vector<double> d = std::vector<double>(N, -904.0);
        std::string before = "~", after = "~";
        // "i,i,i|text" for comparison, reals by their bits
        std::string Show(Item_Kind k) const {
            std::string out;
            for (std::size_t j = 0; j < N; ++j) {
                uint64_t bits = 0;
                switch (k) {
                    case Item_Kind::I32: bits = static_cast<uint32_t>(i[j]); break;
                    case Item_Kind::I64: bits = static_cast<uint64_t>(I[j]); break;
                    case Item_Kind::F32: std::memcpy(&bits, &r[j], sizeof r[j]); break;
                    default: std::memcpy(&bits, &d[j], sizeof d[j]); break;
                }
                out += std::to_string(bits) + ",";
            }
            return out + "|" + before + "|" + after;
        }
        void Add_Run(Item_List& l, Item_Kind k) {
            switch (k) {
                case Item_Kind::I32: listread_detail::Add(l, i); break;
                case Item_Kind::I64: listread_detail::Add(l, I); break;
                case Item_Kind::F32: listread_detail::Add(l, r); break;
                default: listread_detail::Add(l, d); break;
            }
        }
        void Add_Each(Item_List& l, Item_Kind k) {
            for (std::size_t j = 0; j < N; ++j) {
                switch (k) {
                    case Item_Kind::I32: l.push_back({k, &i[j]}); break;
                    case Item_Kind::I64: l.push_back({k, &I[j]}); break;
                    case Item_Kind::F32: l.push_back({k, &r[j]}); break;
                    default: l.push_back({k, &d[j]}); break;
                }
            }
        }
    };
    auto same = [](const List_Result& a, const List_Result& b) {
        return a.status == b.status && a.items == b.items && a.values == b.values && a.message == b.message;
    };
    for (const char* line : lines) {
        for (const Kind& k : kinds) {
            // shapes: the run alone, and a text before and after it
            for (int shape = 0; shape < 2; ++shape) {
                const std::string text = shape == 0 ? std::string(line) : "head " + std::string(line) + " tail";
                Cells run, each, srun, seach;
                Item_List lr, le, slr, sle;
                if (shape == 1) {
                    listread_detail::Add(lr, run.before);
                    listread_detail::Add(le, each.before);
                    listread_detail::Add(slr, srun.before);
                    listread_detail::Add(sle, seach.before);
                }
                run.Add_Run(lr, k.kind);
                each.Add_Each(le, k.kind);
                srun.Add_Run(slr, k.kind);
                seach.Add_Each(sle, k.kind);
                if (shape == 1) {
                    listread_detail::Add(lr, run.after);
                    listread_detail::Add(le, each.after);
                    listread_detail::Add(slr, srun.after);
                    listread_detail::Add(sle, seach.after);
                }
                SCOPED_TRACE(std::string(k.name) + " <" + text + ">");
                const List_Result a = listread_detail::Read_One_Line(text, lr);
                const List_Result b = listread_detail::Read_One_Line(text, le);
                EXPECT_TRUE(same(a, b)) << a.message << " / " << b.message;
                EXPECT_EQ(run.Show(k.kind), each.Show(k.kind));
                // stream mode, the values going on over a second line
                const std::vector<std::string> two = {text, "61 62 63 64 65 66", "next"};
                List_Stream s1(two), s2(two);
                const List_Result c = s1.Read_List(slr);
                const List_Result d = s2.Read_List(sle);
                EXPECT_TRUE(same(c, d)) << c.message << " / " << d.message;
                EXPECT_EQ(s1.Line_Number(), s2.Line_Number());
                EXPECT_EQ(srun.Show(k.kind), seach.Show(k.kind));
            }
        }
    }
}

// A value that did not read as its item is told apart: a number the item
// cannot hold (refused with its line) from one that is no number (the
// program's unreadable case).
TEST(ListCheckNumbers, NumbersTheItemsCannotHold) {
    using K = List_Number_Check::Kind;
    const struct {
        const char* values;
        const char* kinds;
        K kind;
        const char* reason;
    } cases[] = {
        {"1e300", "R", K::Unusable, " is beyond the largest real, 3.4E+38"},
        {"-1e39", "R", K::Unusable, " is beyond the largest real, 3.4E+38"},
        {"1e999", "R", K::Unusable, " is beyond the largest real, 3.4E+38"},
        {"1e999", "D", K::Unusable, " is beyond the largest real, 1.8E+308"},
        {"1e300", "D", K::Fits, ""},
        {"3.4e38 nan inf", "RRR", K::Fits, ""},
        {"2.5", "N", K::Unusable, " must be a whole number"},
        {"4.0", "N", K::Unusable, " must be written as a whole number"},
        {"1e2 -3", "NN", K::Unusable, " must be written as a whole number"},
        {"7 -3", "NN", K::Fits, ""},
        {"nan", "N", K::Unusable, " must be a whole number"},
        {"-inf", "N", K::Unusable, " must be a whole number"},
        {"1e300", "N", K::Unusable, " is beyond the largest whole number, 2147483647"},
        {"1e999", "N", K::Unusable, " is beyond the largest whole number, 2147483647"},
        {"-2147483649", "N", K::Unusable, " is beyond the smallest whole number, -2147483648"},
        {"1.0D3 7 2.5", "RNN", K::Unusable, " must be a whole number"},
        {"5 20 1e40", "RNR", K::Unusable, " is beyond the largest real, 3.4E+38"},
        {"abc", "R", K::Unreadable, ""},
        {"1e", "R", K::Unreadable, ""},
        {"1e300 abc", "RR", K::Unreadable, ""},
        {"5", "RR", K::Unreadable, ""},
        {"", "N", K::Unreadable, ""},
    };
    for (const auto& c : cases) {
        const List_Number_Check r = List_Check_Numbers(c.values, c.kinds);
        EXPECT_EQ(r.kind, c.kind) << c.values << " as " << c.kinds;
        EXPECT_EQ(r.reason, c.reason) << c.values << " as " << c.kinds;
    }
    // the value that does not fit, as written
    const List_Number_Check r = List_Check_Numbers("5, 20  1.0e+40", "RNR");
    EXPECT_EQ(r.item, 2u);
    EXPECT_EQ(r.text, "1.0e+40");
}

// The line naming a value refused: keyword, values as written, why.
TEST(ListCheckNumbers, FaultLines) {
    const struct {
        const char* keyword;
        const char* values;
        const char* kinds;
        const char* line;
    } cases[] = {
        {"monitor", "1e300", "R", "monitor 1e300 is beyond the largest real, 3.4E+38"},
        {"strong", "5, 15.5 2 ! a slip", "RNR", "strong 5 15.5 2 holds 15.5, which must be a whole number"},
        {"box", "1 2 3", "NNNN", "box 1 2 3 cannot be read as 4 whole numbers"},
        {"tol", "x", "R", "tol x cannot be read as a real"},
        {"strong", "5 x 2", "RNR", "strong 5 x 2 cannot be read as 3 numbers"},
        {"min_size", "", "N", "min_size cannot be read as a whole number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(List_Fault_Line(c.keyword, c.values, c.kinds, List_Check_Numbers(c.values, c.kinds)), c.line)
            << c.values;
}

// A file name taken as the rest of its line keeps a comment after it; a
// message about such a file says so.
TEST(ListNameValue, CommentAfterTheNameIsSaid) {
    const struct {
        const char* line;
        const char* name;
        bool note;
    } cases[] = {
        {"  F.instr", "F.instr", false},
        {"F.instr   ! the instrument", "F.instr   ! the instrument", true},
        {"F.instr\t# the instrument", "F.instr\t# the instrument", true},
        {"\"my data/F.instr\" ! quoted: the comment passed over", "my data/F.instr", false},
        {"run!1.instr", "run!1.instr", false},
        {"run #1.instr", "run #1.instr", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(List_Name_Value(c.line), c.name) << c.line;
        EXPECT_EQ(List_Name_Comment_Note(List_Name_Value(c.line)),
                  c.note ? " (a comment after a file name is part of it)" : "")
            << c.line;
    }
}

// The lines of a block's rows, as a reader that passes over comments takes
// them: each row's lines holding its values, comments and blank lines
// among them left out; a block the lines do not hold fails as its read does.
TEST(ListBlockRows, LinesOfEachRow) {
    using Rows = std::vector<std::vector<std::size_t>>;
    const struct {
        const char* what;
        std::vector<std::string> lines;
        std::size_t after;
        Read_Status status;
        Rows rows;
    } cases[] = {
        {"one row a line", {"UBMAT", "1 0 0", "0 1 0", "0 0 1", "RESOL 1"}, 1, Read_Status::Ok, {{2}, {3}, {4}}},
        {"comments and blanks among them",
         {"x", "UBMAT", "! a", "1 0 0", "  # b", "", "0 1 0", "\t", "0 0 1", "! c"}, 2, Read_Status::Ok,
         {{4}, {7}, {9}}},
        {"a row over two lines, the rest of a line skipped", {"UBMAT", "1 0", "! a", "0", "0 1 0 7", "0 0 1"}, 1,
         Read_Status::Ok, {{2, 4}, {5}, {6}}},
        {"a slash ends a row", {"UBMAT", "1 /", "0 1 0", "0 0 1"}, 1, Read_Status::Ok, {{2}, {3}, {4}}},
        {"the lines end first", {"UBMAT", "1 0 0", "! a", "0 1 0"}, 1, Read_Status::End_Of_File, {}},
        {"a word among the rows", {"UBMAT", "1 0 0", "RESOL 1", "0 0 1"}, 1, Read_Status::Bad_Value, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rows rows{{99}};
        EXPECT_EQ(List_Block_Rows(c.lines, c.after, 3, 3, rows).status, c.status);
        EXPECT_EQ(rows, c.rows);
    }
}

// A keyword line gives its keyword exactly its values: a number left over
// (a decimal comma above all) or a value left null is told, a word after
// the values (a unit, a comment) is not. Kinds: r a 4-byte real, i a whole
// number, as the keyword takes them.
TEST(ListReadKeyword, ValuesLeftOverOrNull) {
    const struct {
        const char* values;
        const char* kinds;
        bool ok;
        const char* left_over;
        bool decimal_comma, null, slash;
    } cases[] = {
        // decimal commas: the first number after the values the keyword takes
        {"1,1", "r", false, "1", true, false, false},
        {"400,5", "r", false, "5", true, false, false},
        {"3,0 6,0 -2,0", "rrr", false, "0", true, false, false},
        {"0,1 0,35", "rr", false, "0", true, false, false},
        {"2,5 20 2", "rir", false, "2", true, false, false},
        {"24 32 1,5 2,0", "iirr", false, "2", true, false, false},
        {"50000,0", "r", false, "0", true, false, false},
        {"-2,0", "r", false, "0", true, false, false},
        // numbers left over without a comma
        {"1.1 2.2", "r", false, "2.2", false, false, false},
        {"1.5,2.5 3", "rr", false, "3", false, false, false},
        {"1 2 3 4", "rrr", false, "4", false, false, false},
        {"1.54/2", "r", false, "2", false, false, false},
        {"1.54 / 2", "r", false, "2", false, false, false},
        {"1.1 1e999", "r", false, "1e999", false, false, false},
        // the forms of the docs, and words after the values, read as meant
        {"0.1,0.35", "rr", true, "", false, false, false},
        {"0.0, 0.35", "rr", true, "", false, false, false},
        {"204.8,112.0,128,80", "rrii", true, "", false, false, false},
        {"1.1 ! A", "r", true, "", false, false, false},
        {"400.0 mm", "r", true, "", false, false, false},
        {"400.0 mm 5", "r", true, "", false, false, false},
        {"1.54/", "r", true, "", false, false, false},
        {"1.54 / the wavelength", "r", true, "", false, false, false},
        {"1.1,", "r", true, "", false, false, false},
        // values left null: a comma first, two commas, a lone or early "/"
        // (the value meant then left over)
        {",1.54", "r", false, "1.54", false, true, false},
        {", 1.54", "r", false, "1.54", false, true, false},
        {",1.5 1.5", "rr", false, "1.5", false, true, false},
        {",0.5 0.5 0.5", "rrr", false, "0.5", false, true, false},
        {"1.5,,1.5", "rr", false, "1.5", false, true, false},
        {"1.5,", "rr", false, "", false, true, false},
        {"/", "r", false, "", false, true, true},
        {"0.1/", "rr", false, "", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.values << " as " << c.kinds);
        std::array<float, 4> r{};
        std::array<int32_t, 4> n{};
        Item_List items;
        for (std::size_t k = 0; c.kinds[k]; ++k)
            items.push_back(c.kinds[k] == 'r' ? listread_detail::Item_Ref{Item_Kind::F32, &r[k]}
                                              : listread_detail::Item_Ref{Item_Kind::I32, &n[k]});
        const Keyword_Values v = listread_detail::Read_Keyword_Items(c.values, items);
        EXPECT_TRUE(v.read.ok());
        EXPECT_EQ(v.ok(), c.ok);
        EXPECT_EQ(v.refused(), !c.ok);
        EXPECT_EQ(v.left_over, c.left_over);
        EXPECT_EQ(v.decimal_comma, c.decimal_comma);
        EXPECT_EQ(v.null, c.null);
        EXPECT_EQ(v.slash, c.slash);
        EXPECT_EQ(v.wanted, static_cast<int>(std::strlen(c.kinds)));
    }
    // what was read stays in the items, and a read that fails is the
    // reader's own failure, neither null nor left over
    float w = 0;
    EXPECT_EQ(List_Read_Keyword("1,1", w).left_over, "1");
    EXPECT_EQ(w, 1.0f);
    float a = 7, b = 7;
    const Keyword_Values short_line = List_Read_Keyword("1.5", a, b);
    EXPECT_FALSE(short_line.read.ok());
    EXPECT_FALSE(short_line.refused());
    EXPECT_FALSE(short_line.null);
    EXPECT_FALSE(List_Read_Keyword("x 5", a).refused());
}

// The line said of a keyword line refused: the line as written, where it
// stands, and why.
TEST(ListReadKeyword, NoteOfALineRefused) {
    float w = 0, x = 0, y = 0;
    std::array<float, 3> o{};
    EXPECT_EQ(Keyword_Values_Note("  WAVE 1,1  ", "WAVE", List_Read_Keyword("1,1", w), 3),
              "WAVE 1,1 on line 3 holds more numbers than the one value WAVE takes: a decimal is written with a point");
    EXPECT_EQ(Keyword_Values_Note("DET_OFF 3 6 -2 5", "DET_OFF", List_Read_Keyword("3 6 -2 5", o), 9),
              "DET_OFF 3 6 -2 5 on line 9 holds more numbers than the 3 values DET_OFF takes");
    EXPECT_EQ(Keyword_Values_Note("WAVE=,1.54", "WAVE", List_Read_Keyword(",1.54", w), 3),
              "WAVE=,1.54 on line 3 leaves the value of WAVE empty: a comma with nothing before it gives no value");
    EXPECT_EQ(Keyword_Values_Note("srang 0.1 /", "srang", List_Read_Keyword("0.1 /", x, y)),
              "srang 0.1 / leaves one of the 2 values srang takes empty: a \"/\" ends the values");
    // the file, where the reader's message does not name it
    EXPECT_EQ(Keyword_Values_Note("monitor 1000,5", "monitor", List_Read_Keyword("1000,5", w), 7, "run.vtl"),
              "monitor 1000,5 on line 7 of run.vtl holds more numbers than the one value monitor takes: a decimal is "
              "written with a point");
    EXPECT_EQ(Keyword_Values_Note("WAV 1,2", "WAV", List_Read_Keyword("1,2", w), 0, "r.usr"),
              "WAV 1,2 in r.usr holds more numbers than the one value WAV takes: a decimal is written with a point");
}

// Two value texts give the same values item by item, as texts or numbers.
TEST(ListReadKeyword, SameValues) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"1.1", "1.10", true},     {"400", "4e2", true},      {"1, 2", "1 2", true},
        {"a b", "a  b", true},     {"'my f'", "\"my f\"", true}, {"1.1", "1.2", false},
        {"1 2", "1", false},       {"merged", "other", false}, {"", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(List_Same_Values(c.a, c.b), c.same) << c.a << " | " << c.b;
}

// The lines that give one keyword more than once are said where their
// values differ, with the line taken.
TEST(ListReadKeyword, KeywordGivenTwice) {
    Keyword_Repeats r;
    r.Note("WAVE", 3, "WAVE 1.1 ", "1.1");
    r.Note("DIST_DET", 4, "DIST_DET 400", "400");
    r.Note("WAVE", 9, "wave=1.2", "1.2");
    r.Note("DIST_DET", 7, "DIST_DET 400.0", "400.0");
    r.Note("area", 2, "area 1 2 3 4", "1 2 3 4");
    r.Note("area", 5, "area 1 2 3 5", "1 2 3 5");
    r.Note("area", 8, "area 1 2 3 4", "1 2 3 4");
    const std::vector<std::string> want = {
        "WAVE is given twice in F.instr with different values (line 3: WAVE 1.1; line 9: wave=1.2): line 9, the "
        "last, is taken",
        "area is given 3 times in F.instr with different values (line 2: area 1 2 3 4; line 5: area 1 2 3 5; line "
        "8: area 1 2 3 4): line 2, the first, is taken"};
    EXPECT_EQ(r.Notes("F.instr", {"area"}), want);
    EXPECT_EQ(r.Note_Of("DIST_DET", "F.instr"), "");  // the same distance twice
    EXPECT_EQ(r.Note_Of("NAME", "F.instr"), "");
    r.Clear();
    EXPECT_TRUE(r.Notes("F.instr").empty());
}
