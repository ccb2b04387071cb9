// Reads one value per line and prints Legacy_Fraction_String of it.
#include <cstdio>
#include <iostream>
#include <string>

#include "legacy/foundation/vtlo_text_utilities.h"

int main() {
    double x = 0;
    while (std::cin >> x) {
        vtlo::Fixed_String t(10);
        vtlo_legacy::Legacy_Fraction_String(static_cast<float>(x), t);
        std::printf("%s\n", std::string(t.Trimmed()).c_str());
    }
    return 0;
}
