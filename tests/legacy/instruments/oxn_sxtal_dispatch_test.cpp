// The single-crystal dispatch: the reader chosen by the instrument name,
// the header-only switch, refused names, on numor files of the tests' writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/held_text.h"
#include "tests/support/numor_writer.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using numor_test::Numor_Writer;
using numor_test::Sxtal_Numor_Spec;

namespace {

std::string msg() { return std::string(Instrm_Error_Message.Trimmed()); }

struct Reader_Test : testing::Test {
    test_support::Temp_Dir tmp{"oxn_dispatch_"};
    std::string write(const Sxtal_Numor_Spec& s, const std::string& name = "004567") {
        const std::string p = (tmp.path / name).string();
        EXPECT_TRUE(numor_test::make_sxtal_numor(s).write(p));
        return p;
    }
};

Sxtal_Numor_Spec spec(const std::string& code) {
    Sxtal_Numor_Spec s;
    s.code = code;
    s.numor = 4567;
    s.nangles = 2;
    s.npixels = 6;
    s.nframes = 3;
    return s;
}

}  // namespace

TEST_F(Reader_Test, ChoosesTheReader) {
    const std::string p = write(spec("K5"));
    SXTAL_NUMOR_TYPE n;
    struct Case {
        std::string instrument;
        std::string message;  // "" for a reading without error
    };
    const Case cases[] = {
        {"K5", ""},
        {"  k5", ""},
        {"K24", " Not Implemented for the SXTAL Instrument name: K24"},
        {"  k24  ", " Not Implemented for the SXTAL Instrument name:   k24"},
        {"K12X", " Not Implemented for the SXTAL Instrument name: K12X"},
        {"k12", "This numor does not correspond with K12 Format"},
        {"", " No instrument name given"},
        {"   ", " No instrument name given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.instrument + "'");
        for (std::optional<bool> h : {std::optional<bool>{}, std::optional<bool>{true}, std::optional<bool>{false}}) {
            Legacy_Read_Sxtal_Numor(p, c.instrument, n, h);
            EXPECT_EQ(Instrm_Error, !c.message.empty());
            if (!c.message.empty()) {
                EXPECT_EQ(msg(), c.message);
            }
            EXPECT_FALSE(header_only);
        }
    }
    // a blank name leaves the record as it was
    Legacy_Read_Sxtal_Numor(p, "K5", n);
    ASSERT_EQ(n.numor, 4567);
    Legacy_Read_Sxtal_Numor("  ", "K5", n);
    EXPECT_EQ(msg(), " No numor file name given");
    EXPECT_EQ(n.numor, 4567);
    // a compressed name is refused before the instrument is looked at
    Legacy_Read_Sxtal_Numor(p + ".Z", "K24", n);
    EXPECT_EQ(msg(), " Numor file is compressed. Please uncompress the numor before to use this routine");
    EXPECT_EQ(n.numor, 4567);
    Legacy_Read_Sxtal_Numor(p + ".z", "K5", n);
    // a file under the temporary folder: as the module's 150 characters hold its message
    EXPECT_EQ(msg(),
              test_support::Held_Trimmed(" Problems trying to read the Numor for K5 Instrument in file " + p + ".z",
                                         Instrm_Message_Length));
    std::filesystem::create_directories(tmp.path / "old.Z");
    Numor_Writer w = numor_test::make_sxtal_numor(spec("K5"));
    EXPECT_TRUE(w.write((tmp.path / "old.Z" / "004567").string()));
    Legacy_Read_Sxtal_Numor((tmp.path / "old.Z" / "004567").string(), "K5", n);
    EXPECT_FALSE(Instrm_Error) << msg();
    // K21 and K21_HB go to the K21 reader after the announcement
    for (const char* name : {"K21", "k21", "  K21", "k21_hb"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        Legacy_Read_Sxtal_Numor(p, name, n);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), " => Reading ASCII files\n");
        EXPECT_EQ(msg(), "This numor does not match with K21 Format");
    }
}

TEST_F(Reader_Test, HeaderOnlySwitchAndK21Frames) {
    // present and true: set for the reading, cleared after it
    const std::string p5 = write(spec("K5"), "k5");
    SXTAL_NUMOR_TYPE n;
    Legacy_Read_Sxtal_Numor(p5, "K5", n, true);
    EXPECT_FALSE(Instrm_Error) << msg();
    EXPECT_FALSE(header_only);
    EXPECT_EQ(n.counts.size(), 0u);
    EXPECT_EQ(n.nframes, 3);
    // set by the caller and the argument absent or false: neither set nor cleared
    header_only = true;
    Legacy_Read_Sxtal_Numor(p5, "K5", n);
    EXPECT_TRUE(header_only);
    Legacy_Read_Sxtal_Numor(p5, "K5", n, false);
    EXPECT_TRUE(header_only);
    EXPECT_EQ(n.counts.size(), 0u);
    header_only = false;
    // cleared after the not-implemented error too
    Legacy_Read_Sxtal_Numor(p5, "K24", n, true);
    EXPECT_TRUE(Instrm_Error);
    EXPECT_FALSE(header_only);
    // the frames reach the K21 reader
    const std::string p21 = write(spec("K21"), "k21");
    const std::vector<int32_t> frames = {3, 1};
    testing::internal::CaptureStdout();
    Legacy_Read_Sxtal_Numor(p21, " k21", n, std::nullopt, std::span<const int32_t>(frames));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " => Reading ASCII files\n");
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(n.selected_frames, frames);
    EXPECT_EQ(n.numor, 4567);
}
