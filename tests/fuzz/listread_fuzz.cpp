// The list-directed reader on arbitrary lines: one line read into each kind
// of item list, the check and the line of a value that does not read as
// its kinds, the value as written, the names a line of a list or a
// keyword's value gives, the values of a keyword line (what a line left
// null or over, its note, the lines of a keyword given twice), and a whole
// text read as a stream of rows, with and without its comment lines.
#include <array>
#include <string>
#include <vector>

#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_readback.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    const std::string_view text = vtlo_fuzz::As_Text(data, size);
    {
        int32_t i = 0;
        int64_t j = 0;
        float f = 0;
        double d = 0;
        bool b = false;
        std::string s;
        (void)List_Read(text, i, f, s, d, b, j);
        std::array<float, 6> a{};
        (void)List_Read(text, a);
        std::vector<int32_t> v(4);
        (void)List_Read(text, v, s);
        (void)List_Read(text, s, s, s);
        for (std::string_view kinds : {"R", "N", "D", "RNR", "NNNN"}) {
            const List_Number_Check c = List_Check_Numbers(text, kinds);
            (void)List_Fault_Line("keyword", text, kinds, c);
        }
        (void)Fmt_As_Written(text, 3);
        (void)List_Line_Name(text, s);
        (void)List_Name_Comment_Note(List_Name_Value(text));
        // a keyword line's values: a line of them or refused, never both
        {
            std::array<float, 3> r{};
            int32_t n = 0;
            const Keyword_Values kv = List_Read_Keyword(text, r, n);
            if (kv.ok() && kv.refused()) __builtin_trap();
            if (kv.refused() && Keyword_Values_Note(text, "KEY", kv, 3, "f.vtl").empty()) __builtin_trap();
            if (!kv.left_over.empty() && kv.left_over.find_first_of(" \t,/") != std::string::npos) __builtin_trap();
            const std::size_t half = text.size() / 2;
            if (!List_Same_Values(text, text)) __builtin_trap();
            Keyword_Repeats repeats;
            repeats.Note("KEY", 1, text.substr(0, half), text.substr(0, half));
            repeats.Note("KEY", 2, text.substr(half), text.substr(half));
            repeats.Note_Text("NAME", 3, text, text);
            (void)repeats.Notes("f.vtl", {"NAME"});
        }
        // a name written so reads back whole, whatever it holds
        {
            const std::string name(text.substr(0, text.find_first_of("\r\n")));
            std::string back;
            if (!List_Read(Readback_Name(name), back).ok() || back != name) __builtin_trap();
        }
    }
    List_Stream st = List_Stream::From_Text(std::string(text));
    Matrix<float> m(3, 4);
    for (int k = 0; k < 64; ++k) {
        int32_t n = 0;
        std::string w;
        if (!st.Read(n, w).ok()) break;
        if (!st.Read(m.view()).ok()) break;
    }
    std::string line;
    while (st.Read_Line(line)) {
    }
    st.Rewind();
    st.Pass_Over_Comments(true);
    for (int k = 0; k < 64; ++k) {
        int32_t n = 0;
        if (!st.Read(n, m.view()).ok()) break;
    }
    return 0;
}
