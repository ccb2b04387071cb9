// Soltren's job reader, user peak reader and peak search on arbitrary bytes.
// The search takes the first three bytes as the scan's sizes (1 to 8 each),
// the fourth as the threshold and min_size, and the rest as counts.
#include <sstream>
#include <string>
#include <vector>

#include "programs/tools/soltren/soltren.h"
#include "runtime/vtlo_listread.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(vtlo_fuzz::As_Text(data, size));
    {
        List_Stream st = List_Stream::From_Text(text);
        std::vector<std::string> lines;
        for (std::string l; st.Read_Line(l);) lines.push_back(l);
        Soltren_Settings s;
        (void)Soltren_Read_Job(lines, s);
        std::vector<Soltren_User_Peak> peaks;
        if (Soltren_Read_User_Peaks(text, peaks)) Soltren_Merge_User_Scans(peaks, s);
        (void)Soltren_Job_Name(text);
    }
    if (size < 4) return 0;
    const int32_t nz = 1 + data[0] % 8, nx = 1 + data[1] % 8, nf = 1 + data[2] % 8;
    Soltren_Settings s;
    s.threshold = static_cast<float>(static_cast<int>(data[3] % 16) - 4);
    s.min_size = 1 + data[3] / 64;
    s.box_on = (data[3] & 8) != 0;
    s.box = {1, 5, 0, 0};
    NEXUS_TYPE scan;
    INITIALIZE_NEXUS(scan, {nz, nx, nf});
    for (std::size_t i = 0; i < scan.counts.size(); ++i)
        scan.counts.data()[i] = 4 + i < size ? static_cast<int32_t>(data[4 + i] % 32) - 2 : 0;
    std::vector<Soltren_User_Peak> user{{1.0f, 2.0f, static_cast<float>(data[0] % 12) - 2.0f, "s"}};
    std::ostringstream out;
    Soltren_Search r;
    Soltren_Find_Peaks(scan, s, user.size(), r, out);
    Soltren_Compute_Centroids(scan, s, r, out);
    Soltren_Apply_Data_Ordering(s, r);
    Soltren_Add_User_Peaks("s", nf, s, user, r, out);
    Soltren_Peaks_To_Reciprocal(scan, s, r, out);
    for (const Soltren_Peak& p : Soltren_Collect_Peaks(s, r)) {
        (void)Soltren_Peak_List_Row(p, scan, 4);
        (void)Soltren_Marker_Row(p, nf);
    }
    return 0;
}
