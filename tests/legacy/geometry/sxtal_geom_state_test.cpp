// Module state of the older diffractometer geometry: the detector block and
// its setter, the error state.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

#include <unistd.h>

using namespace vtlo_legacy;

namespace {

struct Block {
    float dist, width, height;
    int32_t cols, rows, type;
    float ox, oy, oz;
    bool operator==(const Block&) const = default;
};

Block Current_Block() {
    return {Det_Distance, Det_Pixel_Width, Det_Pixel_Height, Det_Columns, Det_Rows, Det_Type,
            Det_Offset_X, Det_Offset_Y, Det_Offset_Z};
}

// A small instrument file read by the instrument module's reader.
void Set_Instrument() {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("sxtal_geom_state_" + std::to_string(::getpid()) + ".geom");
    {
        std::ofstream out(file);
        out << "! detector of a test instrument\n"
               "NAME      D19T\n"
               "DET_TYPE  cylinder ipsd 1\n"
               "DIST_DET  488.0\n"
               "DIM_XZP   1600.0 640.0 640 256\n"
               "GAPS_CA_AN 2.5 1.56\n"
               "DET_OFF   0.5 -1.25 3.0\n";
    }
    Legacy_Init_Err_Instrm_Data();
    Read_Current_Instrm(file.string());
    std::filesystem::remove(file);
    ASSERT_FALSE(Instrm_Error) << Instrm_Error_Message.Trimmed();
}

}  // namespace

TEST(SxtalGeomState, StartsZeroAndBlank) {
    EXPECT_FALSE(Sxtal_Geom_Error);
    EXPECT_EQ(Sxtal_Geom_Message.Str(), std::string(150, ' '));
    EXPECT_EQ(Current_Block(), (Block{0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SxtalGeomState, DetectorBlockFromArgumentsOrInstrument) {
    Set_Instrument();
    const Block from_instrument{488.0f, 2.5f, 1.56f, 640, 256, 1, 0.5f, -1.25f, 3.0f};
    Set_Detector_Block();
    EXPECT_EQ(Current_Block(), from_instrument);
    // Six arguments: stored, the offsets back to 0.
    Set_Detector_Block(100.0f, 0.0f, 2.0f, 11, 12, 7);
    EXPECT_EQ(Current_Block(), (Block{100.0f, 0.0f, 2.0f, 11, 12, 7, 0, 0, 0}));
    // Any one of the six absent: every value comes from the instrument and the
    // given ones are ignored.
    const struct {
        const char* absent;
        void (*call)();
    } five[] = {
        {"distance", [] { Set_Detector_Block(std::nullopt, 1.0f, 1.0f, 5, 5, 2); }},
        {"width", [] { Set_Detector_Block(9.0f, std::nullopt, 1.0f, 5, 5, 2); }},
        {"height", [] { Set_Detector_Block(9.0f, 1.0f, std::nullopt, 5, 5, 2); }},
        {"columns", [] { Set_Detector_Block(9.0f, 1.0f, 1.0f, std::nullopt, 5, 2); }},
        {"rows", [] { Set_Detector_Block(9.0f, 1.0f, 1.0f, 5, std::nullopt, 2); }},
        {"code", [] { Set_Detector_Block(9.0f, 1.0f, 1.0f, 5, 5); }},
    };
    for (const auto& c : five) {
        Set_Detector_Block(1.0f, 1.0f, 1.0f, 1, 1, 1);
        c.call();
        EXPECT_EQ(Current_Block(), from_instrument) << c.absent;
    }
}

TEST(SxtalGeomState, ErrorStateIsOnlySet) {
    Sxtal_Geom_Set_Error("first failure");
    EXPECT_TRUE(Sxtal_Geom_Error);
    EXPECT_EQ(Sxtal_Geom_Message.Trimmed(), "first failure");
    EXPECT_EQ(Sxtal_Geom_Message.Length(), 150u);
    // Later successful work leaves it; a later failure replaces the text, cut
    // to 150 characters.
    Set_Detector_Block(1.0f, 1.0f, 1.0f, 1, 1, 1);
    EXPECT_TRUE(Sxtal_Geom_Error);
    EXPECT_EQ(Sxtal_Geom_Message.Trimmed(), "first failure");
    Sxtal_Geom_Set_Error(std::string(200, 'x'));
    EXPECT_EQ(Sxtal_Geom_Message.Str(), std::string(150, 'x'));
}
