// Reads raw numors with the older library's single-crystal reader, one after
// the other in one process, as TarvoLegacy's benchmark reference:
//   tarvo_legacy_read_tool <instrument> <list file>   (one numor file a line)
// Prints the numors read, the frames and the seconds taken; exits 1 on the
// first numor that cannot be read, with the reader's message.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarvo_legacy_read_tool <instrument> <list file>\n");
        return 2;
    }
    std::vector<std::string> files;
    std::ifstream in(argv[2]);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) files.push_back(line);
    vtlo_legacy::SXTAL_NUMOR_TYPE num;
    long frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string& f : files) {
        vtlo_legacy::Legacy_Read_Sxtal_Numor(f, argv[1], num);
        if (vtlo_legacy::Instrm_Error) {
            std::fprintf(stderr, "%s: %s\n", f.c_str(), std::string(vtlo_legacy::Instrm_Error_Message.Trimmed()).c_str());
            return 1;
        }
        frames += num.nframes;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%zu %ld %.6f\n", files.size(), frames, s);
    return 0;
}
