// Tessaly's job reader on arbitrary texts (file names in them that exist are
// read as instrument or calibration files), and the clipped mean on the
// bytes taken as samples and their shares.
#include <sstream>
#include <string>
#include <vector>

#include "programs/tools/tessaly/tessaly.h"
#include "runtime/vtlo_listread.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(vtlo_fuzz::As_Text(data, size));
    List_Stream st = List_Stream::From_Text(text);
    std::vector<std::string> lines;
    for (std::string l; st.Read_Line(l);) lines.push_back(l);
    VTL_TYPE vtl;
    Tessaly_State state;
    std::ostringstream out;
    (void)read_vtl(lines, vtl, state, out);
    // samples of shares from above 0 to 1, as the sharing between columns
    // gives them
    std::vector<Tessaly_Sample> samples;
    for (std::size_t i = 0; i + 2 < size && samples.size() < 64; i += 3)
        samples.push_back({0, static_cast<float>(data[i]) - 128.0f + static_cast<float>(data[i + 1]) / 256.0f,
                           (static_cast<float>(data[i + 2]) + 1.0f) / 256.0f});
    if (!samples.empty())
        (void)Tessaly_Clipped_Mean(samples.data(), samples.size(), 0.5f + static_cast<float>(data[0] % 8));
    return 0;
}
