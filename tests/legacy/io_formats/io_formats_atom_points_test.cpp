// ATOM lines of job files read into a list of labelled points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"

using namespace vtlo_legacy;

namespace {

vtlo::Fixed_String_Array Lines(const std::vector<std::string>& l, std::size_t len = 80) {
    vtlo::Fixed_String_Array a(l.size(), len);
    for (std::size_t i = 0; i < l.size(); ++i) a(i + 1) = l[i];
    return a;
}

std::string Message() { return std::string(io_formats_message.Trimmed()); }

struct Point {
    std::string label;
    float x, y, z;
};

void Expect_Points(const POINT_LIST_TYPE& list, const std::vector<Point>& want) {
    ASSERT_EQ(list.Num_Points, static_cast<int32_t>(want.size()));
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(want[k].label);
        const int j = static_cast<int>(k + 1);
        EXPECT_EQ((*list.Labels)(k + 1).Str(), vtlo::Fixed_Text(want[k].label, 20));
        EXPECT_EQ((*list.Tags)[k], 0);
        EXPECT_FLOAT_EQ((*list.Coords)(1, j), want[k].x);
        EXPECT_FLOAT_EQ((*list.Coords)(2, j), want[k].y);
        EXPECT_FLOAT_EQ((*list.Coords)(3, j), want[k].z);
    }
}

}  // namespace

TEST(ReadAtomPoints, OneLineEach) {
    struct Case {
        std::string line;
        std::string error;  // blank: the point is added
        Point point;
    };
    const std::vector<Case> cases = {
        {"ATOM Fe1_site2 Fe3+ 0.1 0.2 0.3", "", {"Fe1_s", 0.1f, 0.2f, 0.3f}},
        {"atom o1 O2- 0.25(2) 0.5 0.125(13) 0.5(1) 1.0", "", {"o1", 0.25f, 0.5f, 0.125f}},
        {"Atom Si Si 0.1 0.2 0.3 0.4 0.5 0.6 0.7", "", {"Si", 0.1f, 0.2f, 0.3f}},
        {"ATOM Mn1 MMN2 0 0.5 0.25 0.4 1 Moment: 3 -4 0", "", {"Mn1", 0, 0.5f, 0.25f}},
        {"ATOM Fe3 JFE3 0.5 0.5 0 Moment: 1.5(1) 0 0 # a note", "", {"Fe3", 0.5f, 0.5f, 0}},
        // "Moment:" in a comment is no moment part
        {"ATOM O3 O 0.1 0.1 0.1 # Moment: 1 2", "", {"O3", 0.1f, 0.1f, 0.1f}},
        // values end at "!"
        {"ATOM C1 C 0.1 0.2 0.3 ! note 7 8", "", {"C1", 0.1f, 0.2f, 0.3f}},
        {"ATOM C2 C 0.1 0.2 ! 0.3", "Error reading Coordinates of atom:C2", {}},
        {"ATOM C3 C 0.1 0.2", "Error reading Coordinates of atom:C3", {}},
        {"ATOM C4 C", "Error reading parameters of atom:C4", {}},
        {"ATOM C5 C x 0.1 0.2 0.3", "Error reading parameters of atom:C5", {}},
        {"ATOM C6 C 0.1 0.2 0.3 Moment: 1 2", " Error reading the magnetic form factor of ATOM: C6", {}},
        {"ATOM M6 MCO2 0.1 0.2 0.3 Moment: 1 2", "Error reading magnetic moment components of atom:M6", {}},
        {"ATOM M7 MCO2 0.1 0.2 Moment: 1 2 3", "Error reading Coordinates of atom:M7", {}},
        // "Moment:" starting inside the keyword
        {"ATOMoment: 1 2 3", " Error reading the ATOM keyword", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        POINT_LIST_TYPE list;
        io_formats_error = true;
        Read_Atom_Points(Lines({"title", c.line}), 1, 2, list);
        EXPECT_EQ(io_formats_error, !c.error.empty());
        EXPECT_EQ(Message(), c.error);
        if (c.error.empty()) Expect_Points(list, {c.point});
        else EXPECT_EQ(list.Num_Points, 0);
    }
}

TEST(ReadAtomPoints, RangesStateAndGrowth) {
    const auto lines = Lines({
        "ATOM A1 C 0.1 0.1 0.1",
        " ATOM A2 C 0.2 0.2 0.2",  // indented: passed over
        "ATOM A3 C 0.3 0.3",
        "ATOM A4 C 0.4 0.4 0.4",
        "ATOM A5 C 0.5 0.5",
    });
    // a bad line then a good one: the state is clear again
    POINT_LIST_TYPE list;
    int32_t status = 0;
    Make_Point_List(1, list, status);  // room for one point: the list grows
    Read_Atom_Points(lines, 1, 4, list);
    EXPECT_FALSE(io_formats_error);
    Expect_Points(list, {{"A1", 0.1f, 0.1f, 0.1f}, {"A4", 0.4f, 0.4f, 0.4f}});
    // a good line then a bad one: the last ATOM line's error stays
    Read_Atom_Points(lines, 4, 5, list);
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(Message(), "Error reading Coordinates of atom:A5");
    Expect_Points(list, {{"A4", 0.4f, 0.4f, 0.4f}});
    EXPECT_EQ((*list.Labels)(2).Trimmed(), "A4");  // entries past the count are kept
    // no ATOM line: count 0 and the state as it was; a last line past the array
    io_formats_error = true;
    io_formats_message = "kept";
    Read_Atom_Points(lines, 2, 2, list);
    EXPECT_EQ(list.Num_Points, 0);
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(Message(), "kept");
    Read_Atom_Points(lines, 0, 99, list);
    EXPECT_EQ(list.Num_Points, 2);
}

TEST(ReadAtomPoints, LongLinesAreReadWhole) {
    // the coordinates sit after 280 characters of label padding
    const std::string line = "ATOM Long1 Fe " + std::string(270, ' ') + "0.125 0.25 0.375";
    ASSERT_GT(line.size(), 299u);
    POINT_LIST_TYPE list;
    Read_Atom_Points(Lines({line}, line.size()), 1, 1, list);
    EXPECT_FALSE(io_formats_error);
    Expect_Points(list, {{"Long1", 0.125f, 0.25f, 0.375f}});
}
