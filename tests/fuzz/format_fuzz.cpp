// The formatter on arbitrary format texts: the first line of the input is the
// format, the bytes after it give the values of a fixed list of items
// (integers, reals, reals with the lossless fallback, a text, a logical).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

namespace {

template <class T>
T take(std::string_view& rest) {
    T v{};
    if (rest.size() >= sizeof(T)) {
        std::memcpy(&v, rest.data(), sizeof(T));
        rest.remove_prefix(sizeof(T));
    }
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    const std::string_view text = vtlo_fuzz::As_Text(data, size);
    const std::size_t nl = text.find('\n');
    const std::string_view format = text.substr(0, nl);
    std::string_view rest = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    const int64_t i = take<int64_t>(rest);
    const double d = take<double>(rest);
    const double l = take<double>(rest);
    const float f = take<float>(rest);
    const int32_t j = take<int32_t>(rest);
    const std::vector<Fmt_Arg> items{Fmt_Arg(i), Fmt_Arg(d), Fmt_Lossless(l), Fmt_Arg(std::string(rest)),
                                     Fmt_Arg(f), Fmt_Arg((j & 1) != 0), Fmt_Arg(j), Fmt_Lossless(f)};
    Fmt_Status st;
    (void)Fmt_List(format, items, &st);
    (void)Fmt_List(format, std::vector<Fmt_Arg>{}, &st);
    (void)Format_Width(format);
    return 0;
}
