// Corvane's mask file on arbitrary texts, and its job reader.
#include <string>
#include <vector>

#include "programs/tools/corvane/corvane.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

// Reads the same text twice, first as a mask and then, cut into lines, as a job, with both results
// dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(vtlo_fuzz::As_Text(data, size));
    {
        List_Stream st = List_Stream::From_Text(text);
        Corvane_Mask mask;
        (void)Corvane_Read_Mask(st, mask);
    }
    // Reading uses up a stream, so the job lines come from a new one over the whole text.
    List_Stream st = List_Stream::From_Text(text);
    std::vector<std::string> lines;
    for (std::string l; st.Read_Line(l);) lines.push_back(l);
    Corvane_Job job;
    (void)Corvane_Read_Job(lines, job);
    return 0;
}
