// Number and symbol texts: the free number readers, fractions, vectors,
// linear expressions and transformation symbols of the foundation.
#include <array>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_arrays.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

// Feeds one text to each reader in turn and checks none of the results, so an input fails only by
// a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    const std::string_view text = vtlo_fuzz::As_Text(data, size);
    std::array<float, 12> v{}, sd{};
    std::array<int32_t, 12> iv{};
    int32_t n = 0;
    // The fuzzer calls this function many times in one process, so an error left by an earlier
    // input must be cleared first.
    Clear_Error();
    Get_Num(text, v, iv, n);
    Clear_Error();
    Get_NumStd(text, v, sd, n);
    (void)Real_From_Fraction_String(text);
    (void)Vector_From_String(text);
    (void)Coefficients_From_Expression(text, "xyz");
    (void)Matrix_From_Linear_Symbol(text, "abc");
    (void)Format_Width(text);
    std::array<std::array<float, 3>, 3> m{};
    std::array<float, 3> t{};
    Clear_Error();
    Parse_Transformation(text, Mat_View<float>(m), Vec_View<float>(t));
    Clear_Error();
    // Here no translation is asked for, and m is not zeroed again after the first call.
    Parse_Transformation(text, Mat_View<float>(m), std::nullopt, "xyz");
    return 0;
}
