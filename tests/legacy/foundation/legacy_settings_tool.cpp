// Reads lines "<three letters> <matrix text>", and prints for each the error
// flag, the nine entries of the matrix row by row and the matrix written back
// with the same letters.
#include <array>
#include <cstdio>
#include <iostream>
#include <string>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.size() < 4) continue;
        const vtlo_legacy::Axis_Letters letters{line[0], line[1], line[2]};
        float m[3][3] = {};
        vtlo_legacy::Legacy_Get_Mat_From_Symb(line.substr(4), vtlo::Mat_View<float>(m), letters);
        const bool err = vtlo_legacy::Legacy_Text_Error;
        vtlo::Fixed_String text(80);
        vtlo_legacy::Legacy_Get_Symb_From_Mat(vtlo::Mat_View<const float>(m), text, letters);
        std::printf("%d", err ? 1 : 0);
        for (auto& r : m)
            for (float v : r) std::printf(" %.9g", static_cast<double>(v));
        std::printf(" %s\n", std::string(text.Trimmed()).c_str());
    }
    return 0;
}
