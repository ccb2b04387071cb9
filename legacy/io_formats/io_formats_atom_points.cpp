// ATOM lines of job files collected as a list of labelled points.
#include <algorithm>
#include <string>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"

namespace vtlo_legacy {

namespace {

using io_formats_detail::Set_Format_Error;
using io_formats_detail::Std_Numbers;

// Collects the atoms of job-file lines into a growing point list. Read_Atom_Points walks the range
// once, takes each ATOM line apart into label, species and numbers, and asks Room_For_Point for
// space only after the line has passed its checks. A line that fails sets the shared format error
// and is passed over, so accepted points stay contiguous from 1. The arrays may hold more room
// than points; Num_Points, set at the end, tells how many count.
constexpr std::size_t Point_Label_Len = 20;

// Room for point k in each array of the list, an array grown (by doubling,
// its content kept) or allocated when it has less.
void Room_For_Point(POINT_LIST_TYPE& list, int32_t k) {
    const std::size_t need = static_cast<std::size_t>(k);
    // Starting from nothing the capacity runs 1, 2, 4, 8, so adding many points copies the arrays
    // only now and then.
    auto grown = [need](std::size_t cap) { return std::max(need, 2 * cap); };
    if (!list.Labels) list.Labels.emplace(0, Point_Label_Len);
    if (list.Labels->Size() < need) list.Labels->Resize(grown(list.Labels->Size()));
    if (!list.Tags) list.Tags.emplace();
    if (list.Tags->size() < need) list.Tags->resize(grown(list.Tags->size()), 0);
    // Coordinates with fewer than three rows cannot hold a point and are replaced by a fresh
    // matrix, not widened; their content is not carried over.
    if (!list.Coords || list.Coords->rows() < 3) list.Coords.emplace();
    const std::size_t cap = static_cast<std::size_t>(list.Coords->cols());
    if (cap < need) {
        vtlo::Col_Matrix<float> c(3, static_cast<int>(grown(cap)));
        for (int j = 1; j <= list.Coords->cols(); ++j)
            for (int i = 1; i <= 3; ++i) c(i, j) = (*list.Coords)(i, j);
        list.Coords = std::move(c);
    }
}

}  // namespace

void Read_Atom_Points(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, POINT_LIST_TYPE& list) {
    const int32_t top = io_formats_detail::Range_End(lines, last);
    int32_t n = 0;
    for (int32_t i = std::max(first, 1); i <= top; ++i) {
        const std::string_view line = lines(static_cast<std::size_t>(i)).View();
        if (Legacy_Upper_Case(line.substr(0, std::min<std::size_t>(4, line.size()))) != "ATOM") continue;
        // Each ATOM line starts without an error; otherwise one bad line would make the test
        // further down reject every later one.
        Clear_Format_Error();

        std::string work(line);
        // The comment goes first, so a "Moment:" behind a '#' is not seen.
        if (const std::size_t h = work.find('#'); h != std::string::npos) work.erase(h);
        std::string moment;
        bool has_moment = false;
        if (const std::size_t m = work.find("Moment:"); m != std::string::npos) {
            has_moment = true;
            moment = work.substr(m + 7);
            work.erase(m);
        }
        vtlo::Fixed_String copy(std::max<std::size_t>(work.size(), 1), work);
        vtlo::Fixed_String word(copy.Length());
        vtlo::Fixed_String label(5), species(5);
        Legacy_Cut_Word(copy, nullptr, &word);
        const bool keyword_ok = Legacy_Upper_Case(word.View()).compare(0, 4, "ATOM") == 0;
        Legacy_Cut_Word(copy, nullptr, &word);
        label = word.View();
        Legacy_Cut_Word(copy, nullptr, &word);
        species = word.View();
        const std::string lab(label.Trimmed());

        Std_Numbers values(copy.Length());
        if (!keyword_ok) {
            Set_Format_Error(" Error reading the ATOM keyword");
        } else if (has_moment && species(1) != 'M' && species(1) != 'm' && species(1) != 'J' &&
                   species(1) != 'j') {
            // With a moment the species must begin with M or J, in either case: "Fe" is refused
            // here.
            Set_Format_Error(" Error reading the magnetic form factor of ATOM: " + lab);
        } else {
            Legacy_Get_Num_Std(copy.View(), values.values, values.sigmas, values.count);
            if (values.count == 0) {
                Set_Format_Error("Error reading parameters of atom:" + lab);
            } else if (values.count < 3) {
                Set_Format_Error("Error reading Coordinates of atom:" + lab);
            } else if (has_moment) {
                // The moment's components are only counted as a check; the list does not store
                // them.
                Std_Numbers mom(moment.size());
                Legacy_Get_Num_Std(moment, mom.values, mom.sigmas, mom.count);
                if (mom.count < 3) Set_Format_Error("Error reading magnetic moment components of atom:" + lab);
            }
        }
        if (io_formats_error) continue;
        ++n;
        Room_For_Point(list, n);
        (*list.Labels)(static_cast<std::size_t>(n)) = label.View();
        (*list.Tags)[static_cast<std::size_t>(n - 1)] = 0;
        // At least three values are certain here, as fewer set the error above; further numbers on
        // the line are ignored.
        for (int k = 1; k <= 3; ++k) (*list.Coords)(k, n) = values.values[static_cast<std::size_t>(k - 1)];
    }
    list.Num_Points = n;
}

}  // namespace vtlo_legacy
