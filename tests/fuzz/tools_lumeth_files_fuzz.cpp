// Lumeth's fit and efficiency files on arbitrary texts, and its job reader.
#include <string>
#include <vector>

#include "programs/tools/lumeth/lumeth.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

// Gives the same text to three readers in turn, as a fit, as efficiencies and as job lines, so one
// input exercises them all.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(vtlo_fuzz::As_Text(data, size));
    {
        List_Stream st = List_Stream::From_Text(text);
        Lumeth_Fit fit;
        (void)Lumeth_Read_Fit(st, fit);
    }
    {
        // Each reader gets its own stream, so it starts at the first line however far the one
        // before it read.
        List_Stream st = List_Stream::From_Text(text);
        std::vector<double> eff;
        (void)Lumeth_Read_Eff(st, eff);
    }
    List_Stream st = List_Stream::From_Text(text);
    std::vector<std::string> lines;
    for (std::string l; st.Read_Line(l);) lines.push_back(l);
    Lumeth_Job job;
    (void)Lumeth_Read_Job(lines, job);
    return 0;
}
