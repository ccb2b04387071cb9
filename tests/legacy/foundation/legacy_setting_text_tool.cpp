// The older setting reader and writer for the Python comparisons. One
// request per line on standard input, one answer line each:
//   read|<setting text>          err|message|m11 .. m33|o1 o2 o3|written
//   write|<9 reals by rows>|<3 reals>
//                                written|err|message|m11 .. m33|o1 o2 o3
// "read" reads the text with Legacy_Read_Setting (rows: the new basis
// vectors in a, b, c) and writes what it read with Legacy_Setting_Text;
// "write" writes the numbers and reads the written text back. Numbers are
// written to read back unchanged.
#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "tests/support/split_text.h"

using namespace vtlo_legacy;

namespace {

// err|message|matrix|origin of one reading of a setting text.
std::string Read(const std::string& text, float (&m)[3][3], std::array<float, 3>& o) {
    Legacy_Read_Setting(text, m, vtlo::Vec_View<float>(o));
    std::string out = std::string(Legacy_Text_Error ? "1" : "0") + "|" + std::string(Legacy_Text_Error_Message.Trimmed()) + "|";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out += (i + j > 0 ? " " : "") + vtlo_test::Float_Text(m[i][j]);
    out += "|";
    for (int k = 0; k < 3; ++k) out += (k > 0 ? " " : "") + vtlo_test::Float_Text(o[static_cast<std::size_t>(k)]);
    return out;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> f = vtlo_test::Split_Fields(line, '|');
        float m[3][3] = {};
        std::array<float, 3> o{};
        if (f[0] == "read" && f.size() == 2) {
            const std::string answer = Read(f[1], m, o);
            std::cout << answer << "|" << Legacy_Setting_Text(vtlo::Mat_View<const float>(m), o) << "\n";
        } else if (f[0] == "write" && f.size() == 3) {
            const std::vector<float> rows = vtlo_test::Read_Floats(f[1]);
            const std::vector<float> origin = vtlo_test::Read_Floats(f[2]);
            if (rows.size() != 9 || origin.size() != 3) {
                std::cout << "bad request\n";
                continue;
            }
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m[i][j] = rows[static_cast<std::size_t>(3 * i + j)];
            const std::string text =
                Legacy_Setting_Text(vtlo::Mat_View<const float>(m), std::array<float, 3>{origin[0], origin[1], origin[2]});
            float back[3][3] = {};
            std::cout << text << "|" << Read(text, back, o) << "\n";
        } else {
            std::cout << "bad request\n";
        }
    }
    return 0;
}
