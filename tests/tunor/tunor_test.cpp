// Tunor's job parser, state vector, crystal model and spot prediction.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/tunor/tunor_cost.h"
#include "programs/tunor/tunor_crystal.h"
#include "programs/tunor/tunor_job.h"
#include "programs/tunor/tunor_listings.h"
#include "programs/tunor/tunor_main.h"
#include "programs/tunor/tunor_records.h"
#include "tests/support/held_text.h"
#include "tests/support/thread_share.h"

#ifdef _OPENMP
#include <omp.h>
#endif

using namespace vtlo;
using test_support::Held_Trimmed;
namespace fs = std::filesystem;

namespace {

// A temporary folder holding an instrument file and a reflection file.
struct Files {
    // Made by the constructor and removed with all it holds by the destructor, so a path from
    // Path() is good only while the Files object lives.
    fs::path dir;
    // Needs a running test, since current_test_info() is null outside one. The two default files
    // can be replaced before a parse by a Write with the same name.
    Files() {
        // The process number and the test name keep test programs running side by side apart. Two
        // Files alive in one test would share the folder, and the first to go would delete it for
        // both; the loops below make a new one per pass, after the last has gone.
        dir = fs::temp_directory_path() / ("tunor_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        Write("inst.txt", Instrument());
        // Nine numbers a record let the file serve both geometries: without a k-vector nb takes
        // eight (h k l x z and three angles), and 4c takes nine (four angles). The first record is
        // thus x 10, z 5, gamma 1, omega 20.
        Write("refl.txt", "title\n1 0 0 10.0 5.0 1.0 20.0 0.0 0.0\n0 1 0 -3.0 2.0 1.0 30.0 0.0 0.0\n");
    }
    // The error_code form of remove_all reports a failure instead of throwing, as an exception
    // leaving a destructor would end the whole test program.
    ~Files() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::string Instrument(const std::string& extra = "", bool motors = true) {
        std::string s =
            "NAME TEST\nDET_TYPE flat ipsd 2\nBLFR z-up\nDIST_DET 500.0\nWAVE 1.2\nDIM_XZP 256 128 256 128\n"
            "GAPS_CA_AN 1.0 1.0\nDET_OFF 0.5 -0.25 0.125\n";
        // The omega line's 0.75 is the omega offset a fit starts from when the job gives none.
        // With motors false these seven lines are left out, and the omega and chi offsets start at
        // 0.
        if (motors)
            s += "NUM_ANG 5\nANG_LIMITS\n  gamma -180 180 0.0 1\n  omega -180 180 0.75 1\n  nu -180 180 0.0 1\n"
                 "  phi -180 180 0.0 1\n  chi -180 180 -0.5 1\n";
        return s + extra;
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // The stream is a temporary, closed at the end of the statement, so the text is on file before
    // a parse opens it. An existing file of the name is overwritten.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
};

// The UB matrix of a 5 5 5 90 90 90 cell that is not turned: 1/5 = 0.2 on the diagonal, so the
// rotation in it is the identity and the orienting angles are 0.
const char* const Ub_Lines =
    "0.2 0.0 0.0\n"
    "0.0 0.2 0.0\n"
    "0.0 0.0 0.2\n";

std::string Base_Job(const Files& f, const std::string& phase_block = "") {
    return "GEOMETRY nb\nINSTRUMENT_FILE " + f.Path("inst.txt") + "\nREFLECTION_FILE " + f.Path("refl.txt") + "\n" +
           (phase_block.empty() ? std::string("PHASE 0 1 T\n5.0 5.0 5.0 90 90 90\n") + Ub_Lines : phase_block);
}

// Parses a job text; returns Tunor_Error.msg ("" on success).
std::string Parse(const std::string& job) {
    // The parser writes into globals that outlive a test, so records, cost state and library error
    // are cleared before every parse. Otherwise the phases, warnings or message of the previous
    // job would show in this one.
    Reset_Tunor_Records();
    Reset_Tunor_Cost();
    Clear_Error();
    std::istringstream in(job);
    std::string line;
    // The lines are handed over in memory, so no such file is opened; the name is what the
    // messages quote, as in "was not given in job.vtl".
    Tunor_Job_Text.file_name = "job.vtl";
    while (std::getline(in, line)) Tunor_Job_Text.lines.push_back({line});
    // The count is held apart from the vector and has to be set to match it after the lines are
    // in.
    Tunor_Job_Text.line_count = static_cast<int32_t>(Tunor_Job_Text.lines.size());
    // What the parser prints is caught and dropped. The old buffer must be back before the return,
    // because sink is a local and std::cout would otherwise keep a pointer to a dead buffer.
    std::streambuf* old = std::cout.rdbuf();
    std::ostringstream sink;
    std::cout.rdbuf(sink.rdbuf());
    Read_Tunor_Input();
    std::cout.rdbuf(old);
    // The error number decides, not the text: a message counts as a failure only with ierr above
    // 0.
    return Tunor_Error.ierr > 0 ? Tunor_Error.msg : std::string();
}

// Sets the parsed job's phases and state up and predicts its spots, as a
// run does before its first cost.
void Predict_From_Job() {
    // The order matters. The set-up takes the orienting angles out of the UB matrices, the state
    // vector is filled from those angles and the start values, the instrument then takes the
    // state's wavelength and offsets, and the spots are predicted from all of these.
    Init_UB_Matrices();
    Fill_State_Vector();
    State_To_Instrument();
    Predict_Spots();
}

// Searches the names in use, up to n_par, and gives -1 for an unknown one. The tests put the
// result straight into an index, so they must ask for names the parsed job has.
int Index_Of(const std::string& name) {
    for (int32_t i = 0; i < Tunor_State.n_par; ++i)
        if (Tunor_State.par_name[i] == name) return i;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parser

TEST(TunorJob, EveryMessage) {
    Files f;
    // This one fails inside the instrument reader, which gives its own message; the next two files
    // are read and then refused for the numbers they hold.
    f.Write("badinst.txt", "WAVE abc\n");
    std::string nodist = Files::Instrument();
    // The 14 is the length of "DIST_DET 500.0". A distance of -1 reads as a number, so it is the
    // check for a positive distance that has to stop it.
    nodist.replace(nodist.find("DIST_DET 500.0"), 14, "DIST_DET -1");
    f.Write("nodist.txt", nodist);
    // The added line comes after WAVE 1.2 and so is the one taken, which makes the wavelength NaN
    // although the file also holds a good one.
    f.Write("nanwave.txt", Files::Instrument("WAVE nan\n"));
    f.Write("title_only.txt", "title only\n");
    f.Write("letter.txt", "title\n1 0 0 1 2 3 4 5\n0 1 0 1 2 3 4 5\n0 0 x 1 2 3 4 5\n");
    // The third record stops after two numbers where nb without a k-vector takes eight, which
    // gives the "after 2 of its 8 values" of the expected message.
    f.Write("cut.txt", "title\n1 0 0 1 2 3 4 5\n0 1 0 1 2 3 4 5\n-3 -5 \n");
    const std::string inst = "INSTRUMENT_FILE " + f.Path("inst.txt") + "\n";
    const std::string refl = "REFLECTION_FILE " + f.Path("refl.txt") + "\n";
    // A complete phase block to put after the other lines. PHASE gives the numbers of k-vectors
    // and twins, and with T the lines to follow are one cell, one per k-vector and three per twin:
    // 1 + 0 + 3 = 4 here, 1 + 1 + 3 = 5 for PHASE 1 1 T. Five copies after the default job make
    // six phases, one over the limit.
    const std::string ph = std::string("PHASE 0 1 T\n5 5 5 90 90 90\n") + Ub_Lines;
    // The whole message is compared, so a change of wording, blanks or quoted value in the parser
    // shows here.
    struct Case {
        std::string job, msg;
    };
    // The geometry is held in two characters, which explains two odd messages: "normal" is
    // reported as "no", and "a" is padded to "a " and so is followed by two blanks. Where a job
    // has more than one thing wrong the expected text also fixes which check comes first, as with
    // PHASE 4 7 T, whose twins are reported before its k-vectors.
    const std::vector<Case> cases = {
        {"GEOMETRY \n" + inst + refl + ph, "Error while reading the geometry"},
        {"GEOMETRY normal\n" + inst + refl + ph, "Error! Geometry no unknown"},
        {"GEOMETRY a\n" + inst + refl + ph, "Error! Geometry a  unknown"},
        {"GEOMETRY nb\nINSTRUMENT_FILE \n" + refl + ph, "Error while reading the instrument filename"},
        {"GEOMETRY nb\nINSTRUMENT_FILE " + f.Path("none.txt") + "\n" + refl + ph,
         "Instrument file " + f.Path("none.txt") + " not found"},
        {"GEOMETRY nb\nINSTRUMENT_FILE " + f.dir.string() + "\n" + refl + ph,
         "Instrument file " + f.dir.string() + " is a folder"},
        // the instrument reader's messages, as the library's record holds them (a long temporary folder)
        {"GEOMETRY nb\nINSTRUMENT_FILE " + f.Path("badinst.txt") + "\n" + refl + ph,
         Held_Trimmed("Error in file: " + f.Path("badinst.txt") +
                          ", reading the wavelength (WAVE abc cannot be read as a real)",
                      Err_Text_Len)},
        // the spots are placed from the distance; numbers used are finite
        {"GEOMETRY nb\nINSTRUMENT_FILE " + f.Path("nodist.txt") + "\n" + refl + ph,
         "Instrument file " + f.Path("nodist.txt") + " gives no positive detector distance (DIST_DET -1)"},
        {"GEOMETRY nb\nINSTRUMENT_FILE " + f.Path("nanwave.txt") + "\n" + refl + ph,
         Held_Trimmed("Instrument file " + f.Path("nanwave.txt") +
                          " gives a wavelength that is not a finite number (WAVE nan)", Err_Text_Len)},
        {Base_Job(f) + "OFFSET_X x\n", "Error while reading x offset: OFFSET_X x cannot be read as a real"},
        {Base_Job(f) + "OFFSET_Y x\n", "Error while reading y offset: OFFSET_Y x cannot be read as a real"},
        {Base_Job(f) + "OFFSET_Z x\n", "Error while reading z offset: OFFSET_Z x cannot be read as a real"},
        {Base_Job(f) + "OFFSET_OME x\n", "Error while reading omega offset: OFFSET_OME x cannot be read as a real"},
        {Base_Job(f) + "OFFSET_CHI x\n", "Error while reading chi offset: OFFSET_CHI x cannot be read as a real"},
        {Base_Job(f) + "WAVE x\n", "Error while reading wavelength: WAVE x cannot be read as a real"},
        // a unit glued to a value: the value named as written
        {Base_Job(f) + "WAVE 1.2A\n", "Error while reading wavelength: WAVE 1.2A cannot be read as a real"},
        {Base_Job(f) + "OFFSET_X 0.5mm ! the centre\n",
         "Error while reading x offset: OFFSET_X 0.5mm cannot be read as a real"},
        {Base_Job(f) + "TOL 1e-6x\n", "Error reading parameter TOL: TOL 1e-6x cannot be read as a real"},
        {Base_Job(f) + ph + ph + ph + ph + ph, "Error! Number of phases greater than 5"},
        {Base_Job(f, "PHASE 1 x T\n"), "Error reading phase 1"},
        {Base_Job(f, "PHASE 4 1 T\n"), "Error! Number of k-vectors for phase 1 greater than 3"},
        {Base_Job(f, "PHASE 4 7 T\n"), "Error! Number of twins for phase 1 greater than 6"},
        {Base_Job(f, "PHASE 0 1 T\n5 5 x 90 90 90\n"), "Error while reading cell parameters for phase 1"},
        {Base_Job(f, "PHASE 1 1 T\n5 5 5 90 90 90\n0.5 x 0\n"), "Error while reading k-vector 1 for phase 1"},
        {Base_Job(f, "PHASE 0 2 T\n5 5 5 90 90 90\n") + Ub_Lines + "1 0 0\n0 x 1\n",
         "Error reading UB matrix for twin 2 of phase 1"},
        {"GEOMETRY nb\n" + inst + "REFLECTION_FILE \n" + ph, "Error while reading the reflection filename"},
        {"GEOMETRY nb\n" + inst + "REFLECTION_FILE " + f.Path("none.txt") + "\n" + ph,
         "Reflection file " + f.Path("none.txt") + " not found"},
        {"GEOMETRY nb\n" + inst + "REFLECTION_FILE /dev/null\n" + ph, "Reflection file /dev/null is not a regular file"},
        {"GEOMETRY nb\n" + refl + ph, "Error! Instrument was not given in job.vtl"},
        {inst + refl + ph, "Error! Geometry was not given in job.vtl"},
        {"GEOMETRY nb\n" + inst + ph, "Error! A reflection file was not given in job.vtl"},
        {"GEOMETRY nb\n" + inst + refl, "Error! No phase was given in job.vtl"},
        {"GEOMETRY nb\n" + inst + "REFLECTION_FILE " + f.Path("title_only.txt") + "\n" + ph,
         "Error! 0 reflections found in reflection file " + f.Path("title_only.txt")},
        {"GEOMETRY nb\n" + inst + "REFLECTION_FILE " + f.Path("letter.txt") + "\n" + ph,
         "Error while reading reflection file " + f.Path("letter.txt") + " at line    3"},
        // a file cut inside a record is no file of whole records
        {"GEOMETRY nb\n" + inst + "REFLECTION_FILE " + f.Path("cut.txt") + "\n" + ph,
         "Error while reading reflection file " + f.Path("cut.txt") +
             " at line    3: the file ends inside this record, after 2 of its 8 values"},
        {Base_Job(f) + "BOXP x\n", "Error reading parameter BOXP: BOXP x cannot be read as a real"},
        {Base_Job(f) + "CORRMAX x\n", "Error reading parameter CORRMAX: CORRMAX x cannot be read as a whole number"},
        {Base_Job(f) + "CORRMAX 1.5\n", "Error! CORRMAX 1.5 must be a whole number"},
        {Base_Job(f) + "MAXFUN x\n", "Error reading parameter MAXFUN: MAXFUN x cannot be read as a whole number"},
        {Base_Job(f) + "TOL x\n", "Error reading parameter TOL: TOL x cannot be read as a real"},
        // the changed cases: a phase block cut short (its count named),
        // a line after it that no keyword reads, negative counts
        {Base_Job(f, "PHASE 0 1 T\n5 5 5 90 90 90\n0.2 0 0\n"),
         "Error reading UB matrix for twin 1 of phase 1: PHASE 0 1 T in job.vtl is followed by 2 of the 4 lines it "
         "counts"},
        {Base_Job(f, "PHASE 0 1 T\n"),
         "Error while reading cell parameters for phase 1: PHASE 0 1 T in job.vtl is followed by 0 of the 4 lines it "
         "counts"},
        {Base_Job(f, "PHASE 1 1 T\n5 5 5 90 90 90\n") + Ub_Lines + "TOL 1e-6\n",
         "Error reading UB matrix for twin 1 of phase 1: PHASE 1 1 T in job.vtl is followed by 4 of the 5 lines it "
         "counts"},
        // a keyword glued to its value ends the block as a keyword does
        {Base_Job(f, "PHASE 0 1 T\n5 5 5 90 90 90\n0.2 0 0\nTOL;1e-6\n0 0.2 0\n0 0 0.2\n"),
         "Error reading UB matrix for twin 1 of phase 1: PHASE 0 1 T in job.vtl is followed by 2 of the 4 lines it "
         "counts"},
        {Base_Job(f) + "! a fourth row\n0.1 0.2 0.3\nTOL 1e-6\n",
         "Error! PHASE 0 1 T in job.vtl is followed by more lines than it counts: line 10, 0.1 0.2 0.3, is no keyword "
         "(count it, or make it a comment)"},
        {Base_Job(f, "PHASE 0 1 T\n5 5 5 90 90 90\n0 0 0.5\n") + Ub_Lines,  // a k-vector not counted
         "Error! PHASE 0 1 T in job.vtl is followed by more lines than it counts: line 9, 0.0 0.0 0.2, is no keyword "
         "(count it, or make it a comment)"},
        // a keyword the job misses, glued to its value by another character
        {"GEOMETRY nb\nINSTRUMENT_FILE;" + f.Path("inst.txt") + "\n" + refl + ph,
         "Error! Instrument was not given in job.vtl (INSTRUMENT_FILE;" + f.Path("inst.txt") +
             " is read as an unknown word: a blank or a tab ends a keyword)"},
        // a keyword of a value glued to it: its default would be taken unsaid
        {Base_Job(f) + "TOL;1e-6\n", "Error! TOL;1e-6 is read as an unknown word: a blank or a tab ends a keyword"},
        {Base_Job(f) + "wave/1.2 ! start\n",
         "Error! wave/1.2 is read as an unknown word: a blank or a tab ends a keyword"},
        {Base_Job(f) + "VARY;a_1\n", "Error! VARY;a_1 is read as an unknown word: a blank or a tab ends a keyword"},
        {Base_Job(f, "PHASE -1 1 T\n"), "Error! Number of k-vectors for phase 1 is -1, below 0"},
        {Base_Job(f, "PHASE 0 -2 T\n"), "Error! Number of twins for phase 1 is -2, below 1"},
        {Base_Job(f, "PHASE 1.5 1 T\n"), "Error reading phase 1: PHASE 1.5 must be a whole number"},
        // a comment hides the keyword; an indented one is read
        {"! GEOMETRY nb\n" + inst + refl + ph, "Error! Geometry was not given in job.vtl"},
        {"  GEOMETRY xy\n" + inst + refl + ph, "Error! Geometry xy unknown"},
        // numbers of the phase block no fit can start from: the block and the values
        {Base_Job(f, "PHASE 0 1 T\n5 nan 5 90 90 90\n") + Ub_Lines,
         "Error! Cell parameters of phase 1 in the PHASE block of job.vtl must be finite, lengths above 0 and angles "
         "between 0 and 180 that form a cell: 5 nan 5 90 90 90"},
        {Base_Job(f, "PHASE 0 1 T\n5 5 5 90 inf 90\n") + Ub_Lines,
         "Error! Cell parameters of phase 1 in the PHASE block of job.vtl must be finite, lengths above 0 and angles "
         "between 0 and 180 that form a cell: 5 5 5 90 inf 90"},
        {Base_Job(f, "PHASE 0 1 T\n0 5 5 90 90 90\n") + Ub_Lines,
         "Error! Cell parameters of phase 1 in the PHASE block of job.vtl must be finite, lengths above 0 and angles "
         "between 0 and 180 that form a cell: 0 5 5 90 90 90"},
        {Base_Job(f, "PHASE 0 1 T\n5 5 5 -1 90 90\n") + Ub_Lines,
         "Error! Cell parameters of phase 1 in the PHASE block of job.vtl must be finite, lengths above 0 and angles "
         "between 0 and 180 that form a cell: 5 5 5 -1 90 90"},
        {Base_Job(f, "PHASE 0 1 T\n5 5 5 30 30 90\n") + Ub_Lines,
         "Error! Cell parameters of phase 1 in the PHASE block of job.vtl must be finite, lengths above 0 and angles "
         "between 0 and 180 that form a cell: 5 5 5 30 30 90"},
        {Base_Job(f, "PHASE 1 1 T\n5 5 5 90 90 90\n0.5 nan 0\n") + Ub_Lines,
         "Error! K-vector 1 of phase 1 in the PHASE block of job.vtl must be finite numbers: 0.5 nan 0"},
        {Base_Job(f, "PHASE 0 1 T\n5 5 5 90 90 90\n0.2 0 0\nnan nan nan\n0 0 0.2\n"),
         "Error! UB matrix for twin 1 of phase 1 in the PHASE block of job.vtl must be finite numbers: row 2 nan nan "
         "nan"},
        {Base_Job(f, "PHASE 0 1 T\n5 5 5 90 90 90\n0.2 0 0\n0 0.2 0\n0 0 -inf\n"),
         "Error! UB matrix for twin 1 of phase 1 in the PHASE block of job.vtl must be finite numbers: row 3 0 0 -inf"},
        {Base_Job(f, "PHASE 0 1 T\n5 5 5 90 90 90\n0 0 0\n0 0.2 0\n0 0 0.2\n"),
         "Error! UB matrix for twin 1 of phase 1 in the PHASE block of job.vtl is singular: 0 0 0, 0 0.2 0, 0 0 0.2"},
        // a line gives exactly its values: more numbers than it takes (a
        // decimal comma above all) or a value left null (a comma after the
        // separator, a lone "/") stops the parse, named with its line
        {Base_Job(f) + "WAVE 1,2\n", "Error! WAVE 1,2 on line 9 of job.vtl holds more numbers than the one value WAVE "
                                     "takes: a decimal is written with a point"},
        {Base_Job(f) + "OFFSET_X 0,7\n", "Error! OFFSET_X 0,7 on line 9 of job.vtl holds more numbers than the one value "
                                         "OFFSET_X takes: a decimal is written with a point"},
        {Base_Job(f) + "WAVE /\n", "Error! WAVE / on line 9 of job.vtl leaves the value of WAVE empty: a \"/\" ends the "
                                   "values"},
        {Base_Job(f) + "OFFSET_Z=,0.5\n", "Error! OFFSET_Z=,0.5 on line 9 of job.vtl leaves the value of OFFSET_Z empty: "
                                          "a comma with nothing before it gives no value"},
        {Base_Job(f) + "TOL 1e-5 2\n", "Error! TOL 1e-5 2 on line 9 of job.vtl holds more numbers than the one value TOL "
                                       "takes"},
        {Base_Job(f) + "MAXFUN 1000,5\n", "Error! MAXFUN 1000,5 on line 9 of job.vtl holds more numbers than the one "
                                          "value MAXFUN takes: a decimal is written with a point"},
        {Base_Job(f) + "BOXP /\n", "Error! BOXP / on line 9 of job.vtl leaves the value of BOXP empty: a \"/\" ends the "
                                   "values"},
        {Base_Job(f, "PHASE 0 1 T 2\n5 5 5 90 90 90\n") + Ub_Lines,
         "Error! PHASE 0 1 T 2 on line 4 of job.vtl holds more numbers than the 3 values PHASE takes"},
        {Base_Job(f, "PHASE 0 1 T\n5,4 5,4 5,4 90 90 90\n") + Ub_Lines,
         "Error! 5,4 5,4 5,4 90 90 90 on line 5 of job.vtl holds more numbers than the 6 values the cell of phase 1 "
         "takes: a decimal is written with a point"},
        {Base_Job(f, "PHASE 0 1 T\n5 5 5 90 90 90\n0,2 0 0\n0 0.2 0\n0 0 0.2\n"),
         "Error! 0,2 0 0 on line 6 of job.vtl holds more numbers than the 3 values a row of the UB matrix of twin 1 of "
         "phase 1 takes: a decimal is written with a point"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the job text is
    // printed to tell which case it was.
    for (const Case& c : cases) EXPECT_EQ(Parse(c.job), c.msg) << c.job;
}

TEST(TunorJob, EdgeCases) {
    Files f;
    // keyword and value case; bare VARY and TOL are no keywords
    ASSERT_EQ(Parse("geometry 4C\n" + Base_Job(f).substr(12) + "VARY\nTOL\n"), "");
    // The job gave "4C": the value is put into lower case before it is stored and compared.
    EXPECT_EQ(Tunor_Geom, "4c");
    EXPECT_EQ(Tunor_Nang, 4);
    // The bare TOL line leaves the default of 1e-5 in place, and the bare VARY likewise frees no
    // parameter.
    EXPECT_FLOAT_EQ(Tunor_Cond.tol, 1.0e-5f);
    EXPECT_EQ(Tunor_Cond.nfree, 0);
    // The default limit of cost calls grows with the free parameters: 100 with none here and 400
    // with three below, both of which are 100 (nfree + 1).
    EXPECT_EQ(Tunor_Cond.maxfun, 100);
    // every keyword line may be indented: the job reads as the plain one
    std::string indented;
    std::istringstream plain(Base_Job(f) + "TOL 1e-6\nVARY a_1\n");
    // The cell and UB rows are indented too, not just the keyword lines, so the numbers of a phase
    // block are read behind blanks as well.
    for (std::string l; std::getline(plain, l);) indented += "   " + l + "\n";
    ASSERT_EQ(Parse(indented), "");
    EXPECT_EQ(Tunor_Geom, "nb");
    EXPECT_EQ(Tunor_Nphases, 1);
    EXPECT_EQ(Tunor_Instrument_File, f.Path("inst.txt"));
    EXPECT_FLOAT_EQ(Tunor_Cond.tol, 1.0e-6f);
    EXPECT_EQ(Tunor_State.code[Index_Of("a_1")], 1);
    // VARY rules: one name per line; leading blanks and case do not matter
    ASSERT_EQ(Parse(Base_Job(f) + "VARY a_1 b_1\nVARY     A_1\nVARY wave\nVARY offset_x\n"), "");
    // Freed by the second VARY line, not the first. "a_1 b_1" is looked up as a single name,
    // matches nothing and only leaves a warning, so b_1 stays fixed in the next check.
    EXPECT_EQ(Tunor_State.code[Index_Of("a_1")], 1);
    EXPECT_EQ(Tunor_State.code[Index_Of("b_1")], 0);
    // Four VARY lines, of which A_1, wave and offset_x name parameters; the unknown one is not
    // counted.
    EXPECT_EQ(Tunor_Cond.nfree, 3);
    EXPECT_EQ(Tunor_Cond.maxfun, 400);  // three VARY lines that name known parameters
    ASSERT_EQ(Tunor_Parse_Warnings.size(), 1u);
    EXPECT_EQ(Tunor_Parse_Warnings[0], "    Warning! Unknown parameter in VARY line: a_1 b_1");
    // BOXP limits
    for (auto [v, on] : std::vector<std::pair<std::string, bool>>{{"0", false}, {"300", false}, {"299.9", true}}) {
        ASSERT_EQ(Parse(Base_Job(f) + "BOXP " + v + "\n"), "");
        // Both limits are outside the range: 0 and 300 parse without a message but leave the box
        // off, while 299.9 puts it on.
        EXPECT_EQ(Tunor_Cond.box_on, on) << v;
    }
    // the phase-limit order: 7 twins and 4 k-vectors give the twin message
    EXPECT_EQ(Parse(Base_Job(f, "PHASE 4 7 T\n")), "Error! Number of twins for phase 1 greater than 6");
    // four indices for one k-vector
    f.Write("refl4.txt", "t\n1 0 0 1 10.0 5.0 1.0 20.0 0.0\n");
    // With a k-vector in the phase a record has a fourth index before x, so the file needs nine
    // numbers a record in nb instead of eight.
    ASSERT_EQ(Parse("GEOMETRY nb\nINSTRUMENT_FILE " + f.Path("inst.txt") + "\nREFLECTION_FILE " + f.Path("refl4.txt") +
                    "\nPHASE 1 1 T\n5 5 5 90 90 90\n0.5 0 0\n" + Ub_Lines),
              "");
    ASSERT_EQ(Tunor_Nref, 1);
    // Had the reader taken three indices, this 1 would have become x and every later value would
    // have moved up by one place; the checks of x and omega after it rule that out.
    EXPECT_EQ(Tunor_Reflections[0].hkl[3], 1);
    EXPECT_FLOAT_EQ(Tunor_Reflections[0].x, 10.0f);
    EXPECT_FLOAT_EQ(Tunor_Reflections[0].ang[1], 20.0f);
}

// A keyword given again with other values takes the last line's, and the
// parse says so with its warnings; the same value written otherwise is not
// said, and neither are PHASE and VARY, each of which adds.
TEST(TunorJob, KeywordGivenTwice) {
    Files f;
    f.Write("other.txt", Files::Instrument("WAVE 1.3\n"));
    // The appended lines are 9 to 14, so the two WAVE lines are 9 and 11. TOL 1e-5 and TOL 1.0e-5
    // are compared as numbers, are equal, and give no warning.
    ASSERT_EQ(Parse(Base_Job(f) + "WAVE 1.2\nTOL 1e-5\nWAVE 1.25\nTOL 1.0e-5\nVARY wave\nVARY offset_x\n"), "");
    // The wavelength a job gives is checked where the fit starts from it, in the state vector, so
    // the set-up and the filling have to run after the parse.
    Init_UB_Matrices();
    Fill_State_Vector();
    EXPECT_FLOAT_EQ(Tunor_State.value[0], 1.25f);
    EXPECT_EQ(Tunor_Parse_Warnings,
              std::vector<std::string>{"    WAVE is given twice in job.vtl with different values (line 9: WAVE 1.2; "
                                       "line 11: WAVE 1.25): line 11, the last, is taken"});
    // the instrument file read again: the last stands, and its own lines
    // given twice are said too
    ASSERT_EQ(Parse(Base_Job(f) + "INSTRUMENT_FILE " + f.Path("other.txt") + "\n"), "");
    EXPECT_FLOAT_EQ(Current_Instrm.wave, 1.3f);
    // The list is compared in order: the warnings from reading the instrument file come before the
    // one about the job's own repeated keyword.
    EXPECT_EQ(Tunor_Parse_Warnings,
              (std::vector<std::string>{"    WAVE is given twice in " + f.Path("other.txt") +
                                            " with different values (line 5: WAVE 1.2; line 16: WAVE 1.3): line 16, "
                                            "the last, is taken",
                                        "    INSTRUMENT_FILE is given twice in job.vtl with different values (line 2: "
                                        "INSTRUMENT_FILE " +
                                            f.Path("inst.txt") + "; line 9: INSTRUMENT_FILE " + f.Path("other.txt") +
                                            "): line 9, the last, is taken"}));
}

// Start values come from the job where it gives them and from the instrument file otherwise, and
// only the first twin of the first phase can be refined.
TEST(TunorJob, ChangedCases) {
    Files f;
    // job values become start values; the others come from the instrument
    ASSERT_EQ(Parse(Base_Job(f) + "WAVE 1.5\nOFFSET_Z 2.5\nOFFSET_CHI 0.25\n"), "");
    Init_UB_Matrices();
    Fill_State_Vector();
    // The state begins with wave, the three detector offsets and the omega and chi offsets, at
    // places 0 to 5. Place 2, offset_y, is not looked at here.
    EXPECT_FLOAT_EQ(Tunor_State.value[0], 1.5f);
    EXPECT_FLOAT_EQ(Tunor_State.value[1], 0.5f);  // from DET_OFF
    EXPECT_FLOAT_EQ(Tunor_State.value[3], 2.5f);
    EXPECT_FLOAT_EQ(Tunor_State.value[4], 0.75f);  // motor 2
    // The job's 0.25 wins over the -0.5 on the instrument's chi line.
    EXPECT_FLOAT_EQ(Tunor_State.value[5], 0.25f);
    // phase-2 and twin-2 parameters free nothing and warn
    ASSERT_EQ(Parse(Base_Job(f, std::string("PHASE 0 2 T\n5 5 5 90 90 90\n") + Ub_Lines + Ub_Lines) +
                    std::string("PHASE 0 1 T\n6 6 6 90 90 90\n") + Ub_Lines + "VARY a_2\nVARY phiz_2_1\nVARY phiz_1_1\n"),
              "");
    // Three VARY lines name known parameters, but a_2 belongs to phase 2 and phiz_2_1 to twin 2,
    // so phiz_1_1 alone is counted as free.
    EXPECT_EQ(Tunor_Cond.nfree, 1);
    EXPECT_EQ(Tunor_State.code[Index_Of("phiz_1_1")], 1);
    // One warning for each of the two names that are not refined, in the order of their lines.
    ASSERT_EQ(Tunor_Parse_Warnings.size(), 2u);
    EXPECT_EQ(Tunor_Parse_Warnings[0],
              "    Warning! No reflection depends on parameter a_2 (only phase 1, twin 1 is fitted): it is not refined");
    // an instrument path of 300 characters (more in a temporary folder that
    // long) reads whole
    fs::path deep = f.dir / std::string(200, 'd');
    // A single file name is usually limited to 255 bytes, so a path of 300 characters has to be
    // split between a long folder name and the file name.
    fs::create_directories(deep);
    // The length of the path up to and including the separator before the file name. With a folder
    // of 250 characters this is 251, the name gets 300 - 251 = 49 letters and the path is exactly
    // 300 long. If fewer than nine places are left the name is 8 letters.
    const std::size_t at = deep.string().size() + 1;
    const std::string long_path = (deep / std::string(at + 8 < 300 ? 300 - at : 8, 'i')).string();
    // Makes sure the path is as long as the test needs; a shorter one would read whole without
    // proving anything.
    ASSERT_GE(long_path.size(), 300u);
    std::ofstream(long_path) << Files::Instrument();
    ASSERT_EQ(Parse("GEOMETRY nb\nINSTRUMENT_FILE " + long_path + "\nREFLECTION_FILE " + f.Path("refl.txt") + "\n" +
                    "PHASE 0 1 T\n5 5 5 90 90 90\n" + Ub_Lines),
              "");
    EXPECT_EQ(Tunor_Instrument_File, long_path);
}

// ---------------------------------------------------------------------------
// State vector

TEST(TunorState, NamesAndValues) {
    Files f;
    // Replaces the default file, because phase 1 of this job has a k-vector and its records
    // therefore take a fourth index.
    f.Write("refl.txt", "title\n1 0 0 1 10.0 5.0 1.0 20.0 0.0\n");
    ASSERT_EQ(Parse(Base_Job(f, std::string("PHASE 1 1 T\n5 5 5 90 90 90\n0.5 0 0\n") + Ub_Lines) +
                    std::string("PHASE 0 1 T\n6 6 6 90 90 90\n") + Ub_Lines),
              "");
    // Six instrument parameters come first, then for each phase six of the cell, three per
    // k-vector and three angles per twin. Phase 1 has 6 + 3 + 3 = 12 and phase 2, without a
    // k-vector, 6 + 3 = 9, so the total is 6 + 12 + 9 = 27.
    const std::vector<std::string> expected = {
        "wave",     "offset_x", "offset_y", "offset_z", "offset_ome", "offset_chi", "a_1",      "b_1",      "c_1",
        "alpha_1",  "beta_1",   "gamma_1",  "kv_1_1_1", "kv_2_1_1",   "kv_3_1_1",   "phix_1_1", "phiy_1_1", "phiz_1_1",
        "a_2",      "b_2",      "c_2",      "alpha_2",  "beta_2",     "gamma_2",    "phix_1_2", "phiy_1_2", "phiz_1_2"};
    EXPECT_EQ(Tunor_State.n_par, 27);
    EXPECT_EQ(Tunor_Npar, 27);
    EXPECT_EQ(Tunor_State.par_name, expected);
    // a phase without k-vectors: its first angle name follows gamma
    EXPECT_EQ(Tunor_State.par_name[23], "gamma_2");
    EXPECT_EQ(Tunor_State.par_name[24], "phix_1_2");
    // phix 30 degrees from 0.5235988 rad
    Tunor_Phases[0].ang[0][0] = 0.5235988f;
    // The state holds a copy in degrees of angles the phase keeps in radians, so it has to be
    // filled again after the change: 0.5235988 is pi/6 and becomes 30.
    Fill_State_Vector();
    // Place 15 is phix_1_1: 6 instrument parameters, 6 of the cell and 3 of the k-vector come
    // before it.
    EXPECT_NEAR(Tunor_State.value[15], 30.0f, 2e-5f);
    EXPECT_FLOAT_EQ(Tunor_State.value[12], 0.5f);
    // an instrument without motor lines gives offsets 0
    f.Write("inst.txt", Files::Instrument("", false));
    // The default phase block used next has no k-vector, so the records go back to three indices.
    f.Write("refl.txt", "title\n1 0 0 10.0 5.0 1.0 20.0 0.0\n");
    ASSERT_EQ(Parse(Base_Job(f)), "");
    Fill_State_Vector();
    // The offsets are looked up in the state even when the instrument gave no motors; they must be
    // 0 and not what the previous parse left there.
    EXPECT_EQ(Tunor_State.value[4], 0.0f);
    EXPECT_EQ(Tunor_State.value[5], 0.0f);
}

// ---------------------------------------------------------------------------
// Crystal model

TEST(TunorCrystal, RotationsAndAngles) {
    const Mat3 rz = Rotation_Z(90.0f, "D");
    // Fixes the sense of the rotation: at +90 degrees x goes to y, which puts +1 at row 1, column
    // 0 and -1 at row 0, column 1. The opposite sense would swap the two signs.
    EXPECT_NEAR(rz[0][1], -1.0f, 1e-6f);
    EXPECT_NEAR(rz[1][0], 1.0f, 1e-6f);
    EXPECT_NEAR(rz[0][0], 0.0f, 1e-6f);
    const Mat3 rr = Rotation_Z(90.0f);  // radians
    EXPECT_NEAR(rr[0][0], std::cos(90.0f), 1e-6f);
    // The product is z times y times x, which means x acts first. The three angles below come back
    // as 25, -15 and 40 only because Get_Orienting_Angles splits a matrix in this same order; they
    // are returned in radians, in the order x, y, z.
    const Mat3 u = Mat_Mul(Rotation_Z(40, "D"), Mat_Mul(Rotation_Y(-15, "D"), Rotation_X(25, "D")));
    const Vec3 a = Get_Orienting_Angles(u);
    EXPECT_NEAR(a[0] * 180 / M_PI, 25.0, 1e-4);
    EXPECT_NEAR(a[1] * 180 / M_PI, -15.0, 1e-4);
    EXPECT_NEAR(a[2] * 180 / M_PI, 40.0, 1e-4);
    Vec3 axis;
    float angle;
    // Turning x onto y is 90 degrees. Unlike the orienting angles this angle is given in degrees,
    // and the first column of the matrix is the turned x axis, so its y component is 1.
    const Mat3 rv = Rotation_From_Vectors(Vec3{1, 0, 0}, Vec3{0, 1, 0}, &axis, &angle);
    EXPECT_NEAR(angle, 90.0f, 1e-4f);
    EXPECT_NEAR(rv[1][0], 1.0f, 1e-5f);
}

TEST(TunorCrystal, SetUpAndRebuild) {
    Files f;
    // UB = U B with U = Rz(40) Ry(-15) Rx(25), B of a 5, 6, 7, 90, 100, 90 cell
    CELL_G_TYPE cell;
    // Three different lengths and one oblique angle make the B matrix unsymmetrical, so a
    // transposed or wrongly ordered matrix cannot pass the comparisons below.
    SET_CRYSTAL_CELL(Vec3{5, 6, 7}, Vec3{90, 100, 90}, cell);
    const Mat3 u = Mat_Mul(Rotation_Z(40, "D"), Mat_Mul(Rotation_Y(-15, "D"), Rotation_X(25, "D")));
    const Mat3 ub = Mat_Mul(u, Get_B_Matrix_BL(cell));
    std::ostringstream ubl;
    // Nine significant digits are enough to carry a float through text and back unchanged, so what
    // differs afterwards comes from the crystal model and not from the job's rows.
    ubl.precision(9);
    for (int r = 0; r < 3; ++r) ubl << ub[r][0] << " " << ub[r][1] << " " << ub[r][2] << "\n";
    // Puts the same UB rows behind any cell line, which lets a job give a cell that is not the one
    // its UB matrix implies. The second argument goes after the phase block.
    auto job = [&](const std::string& cell_line, const std::string& more) {
        return Base_Job(f, "PHASE 0 1 T\n" + cell_line + "\n" + ubl.str()) + more;
    };
    ASSERT_EQ(Parse(job("5 6 7 90 100 90", "")), "");
    Init_UB_Matrices();
    ASSERT_EQ(Tunor_Error.ierr, 0) << Tunor_Error.msg;
    // The angles are indexed by axis and then by twin, in radians. They have to be those U was
    // made from, with the effect of the cell taken out.
    EXPECT_NEAR(Tunor_Phases[0].ang[0][0] * 180 / M_PI, 25.0, 1e-3);
    EXPECT_NEAR(Tunor_Phases[0].ang[1][0] * 180 / M_PI, -15.0, 1e-3);
    EXPECT_NEAR(Tunor_Phases[0].ang[2][0] * 180 / M_PI, 40.0, 1e-3);
    Fill_State_Vector();
    // Closes the circle: the matrix was split into cell and angles, these went into the state in
    // degrees, and the matrix is now built again from the state. It must agree with the one
    // written into the job.
    Build_Cells_And_UB();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(Tunor_Twin_UB[0][0][r][c], ub[r][c], 2e-6f);
    // a job cell different from the implied one: same angles, the job cell's B
    ASSERT_EQ(Parse(job("5.5 6 7 90 100 90", "")), "");
    Init_UB_Matrices();
    EXPECT_NEAR(Tunor_Phases[0].ang[2][0] * 180 / M_PI, 40.0, 1e-3);
    CELL_G_TYPE own;
    SET_CRYSTAL_CELL(Vec3{5.5f, 6, 7}, Vec3{90, 100, 90}, own);
    // The expected matrix has the old rotation and the B matrix of the cell on the job's line,
    // here with a = 5.5. So the UB rows give the orientation only, and the cell line gives the
    // lengths and angles.
    const Mat3 ub2 = Mat_Mul(u, Get_B_Matrix_BL(own));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(Tunor_Phases[0].ub[0][r][c], ub2[r][c], 2e-6f);
    // a second phase without UB: the first is set up, then the stop
    ASSERT_EQ(Parse(job("5 6 7 90 100 90", "PHASE 0 1 F\n6 6 6 90 90 90\n")), "");
    Init_UB_Matrices();
    // The F on the second PHASE line says that no UB rows follow, so the block has just its cell
    // line. The parse accepts it and the set-up is what stops.
    EXPECT_EQ(Tunor_Error.msg, "Error! Initial orientations from reflections not implemented yet");
    EXPECT_NEAR(Tunor_Phases[0].ang[2][0] * 180 / M_PI, 40.0, 1e-3);
    // a 50 A cubic cell (1.25e5 A^3) sets up without error
    ASSERT_EQ(Parse(Base_Job(f, "PHASE 0 1 T\n50 50 50 90 90 90\n0.02 0 0\n0 0.02 0\n0 0 0.02\n")), "");
    // An error is left in the library's record on purpose: the set-up must not take an old error
    // for a failure of its own. The diagonal of 0.02 is 1/50, as the cell of 50 asks.
    Set_Error_Msg(1, "left over");
    Init_UB_Matrices();
    EXPECT_EQ(Tunor_Error.ierr, 0) << Tunor_Error.msg;
    // a left-handed UB is stopped
    ASSERT_EQ(Parse(Base_Job(f, "PHASE 0 1 T\n5 5 5 90 90 90\n0.2 0 0\n0 0.2 0\n0 0 -0.2\n")), "");
    Init_UB_Matrices();
    // The third diagonal element is -0.2, so the determinant is -0.008. A rotation times the B
    // matrix of a cell has a positive one, so no set of angles can give this matrix.
    EXPECT_EQ(Tunor_Error.msg,
              "Error! The UB matrix of twin 1 of phase 1 is not a rotation times the B matrix of its cell "
              "(left-handed or not orthogonal): 0.2 0 0, 0 0.2 0, 0 0 -0.2 in the PHASE block of job.vtl");
}

// ---------------------------------------------------------------------------
// Cost and prediction

TEST(TunorCost, DetectorPositions) {
    DIFFRACTOMETER_TYPE d;
    // A distance of 500 and an angle of 45 degrees give numbers that can be checked by hand for
    // both detector shapes.
    d.dist = 500.0f;
    d.ipsd = 2;
    float x, z;
    ASSERT_TRUE(Detector_Position(d, 45.0f, 0.0f, x, z));
    // On the flat detector the position is 500 tan(45) = 500.
    EXPECT_NEAR(x, 500.0f, 1e-3f);
    EXPECT_EQ(z, 0.0f);
    d.ipsd = 3;
    ASSERT_TRUE(Detector_Position(d, 45.0f, 0.0f, x, z));
    // On the curved detector the position is the length of the arc, the angle in radians times the
    // radius: 500 pi/4 = 392.6991.
    EXPECT_NEAR(x, 392.6991f, 1e-3f);
    d.ipsd = 4;
    // A detector kind without a position formula is reported by the return value; x and z are not
    // looked at after it.
    EXPECT_FALSE(Detector_Position(d, 45.0f, 0.0f, x, z));
    float a = 1, b = 2;
    // For this origin both coordinates are counted from the other end: 10 - 1 = 9 and 20 - 2 = 18.
    Flip_Pixel_Origin(2, 10, 20, a, b);
    EXPECT_EQ(a, 9.0f);
    EXPECT_EQ(b, 18.0f);
}

TEST(TunorCost, ResidualsPrintingAndRestore) {
    Files f;
    // One free parameter, so the point handed to the cost has a single element, the wavelength at
    // place 0 of the state.
    ASSERT_EQ(Parse(Base_Job(f) + "VARY wave\n"), "");
    Predict_From_Job();
    // observed = predicted, then off by (3, 4, 0) and by 0.5 degrees in omega
    Tunor_Reflections[0].x = Tunor_Spot_Calc[0][0] + 3.0f;
    Tunor_Reflections[0].z = Tunor_Spot_Calc[0][1] + 4.0f;
    Tunor_Reflections[0].ang[1] = Tunor_Spot_Calc[0][2];
    Tunor_Reflections[1].x = Tunor_Spot_Calc[1][0];
    Tunor_Reflections[1].z = Tunor_Spot_Calc[1][1];
    Tunor_Reflections[1].ang[1] = Tunor_Spot_Calc[1][2] + 0.5f;
    // three residuals a reflection, 4 dx, 4 dz and 4 domega: the norm of a
    // reflection's three is its distance 4 sqrt(dx^2 + dz^2 + domega^2)
    ASSERT_EQ(Tunor_Components, 3);
    // Filled with -1 so that an element the cost leaves unwritten shows up against the expected
    // values.
    std::vector<float> fv(6, -1.0f);
    std::vector<float> x = {Tunor_State.value[0]};
    // Stays redirected until both restore checks have run, because the tests on the screen text
    // need everything the cost prints in between.
    std::streambuf* old = std::cout.rdbuf();
    std::ostringstream screen;
    std::cout.rdbuf(screen.rdbuf());
    int32_t iflag = 2;
    Tunor_Cost(6, 1, Vec_View<const float>(x), Vec_View<float>(fv), iflag);
    EXPECT_EQ(screen.str(), "");  // iflag 2 never prints
    EXPECT_EQ(Tunor_Cond.cycle, 0);
    // Four times the differences: 4 x 3 = 12, 4 x 4 = 16 and 0 for the first spot, then 0, 0 and 4
    // x 0.5 = 2 for the second.
    const float expected[6] = {12.0f, 16.0f, 0.0f, 0.0f, 0.0f, 2.0f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(fv[i], expected[i], 1e-3f) << i;
    EXPECT_NEAR(std::hypot(fv[0], fv[1], fv[2]), 20.0f, 1e-3f);
    EXPECT_NEAR(std::hypot(fv[3], fv[4], fv[5]), 2.0f, 1e-3f);
    // a view longer than three per reflection: the rest is 0
    std::vector<float> longer(8, -1.0f);
    // Asks for eight residuals where two reflections give six. The first six must not change, and
    // the two left over have to be set to 0, since anything else would enter the sum of squares.
    Tunor_Cost(8, 1, Vec_View<const float>(x), Vec_View<float>(longer), iflag);
    EXPECT_EQ(std::vector<float>(longer.begin(), longer.begin() + 6), fv);
    EXPECT_EQ(longer[6], 0.0f);
    EXPECT_EQ(longer[7], 0.0f);
    // With iflag 1 the call counts as an iteration: the cycle goes up, the mean distances are
    // printed and the point is kept as the one to go back to.
    iflag = 1;
    Tunor_Cost(6, 1, Vec_View<const float>(x), Vec_View<float>(fv), iflag);
    EXPECT_EQ(Tunor_Cond.cycle, 1);
    EXPECT_NE(screen.str().find("    Iteration number:     1\n"), std::string::npos) << screen.str();
    // Means over the two reflections: (5 + 0)/2 = 2.5 on the detector and (0 + 0.5)/2 = 0.25 in
    // omega, and the combined line is (5 + 0.5)/2 = 2.75.
    EXPECT_NE(screen.str().find("        Average distance (detector):        2.5000 mm\n"), std::string::npos);
    EXPECT_NE(screen.str().find("        Average distance (omega):           0.2500 deg\n"), std::string::npos);
    EXPECT_NE(screen.str().find("        Average distance (detector+omega):  2.7500\n"), std::string::npos);
    // an equal mean does not print and restores the saved state, the instrument
    // and the predictions of the state
    const std::string before = screen.str();
    // A copy, since the calls below write into the global predictions.
    const auto kept_spots = Tunor_Spot_Calc;
    const float wave = Tunor_State.value[0];
    std::vector<float> x2 = {wave * 1.0f};
    Tunor_State.value[0] = wave;
    // The same point again, so the mean is equal to the kept one. Printing needs a smaller mean,
    // which is why the screen text has to stay as it was.
    Tunor_Cost(6, 1, Vec_View<const float>(x2), Vec_View<float>(fv), iflag);
    EXPECT_EQ(screen.str(), before);
    // A wavelength one per cent longer is a trial point with other spots. After the call the
    // state, the instrument and the predictions must again be those of the kept point.
    std::vector<float> x3 = {wave * 1.01f};
    iflag = 2;
    Tunor_Cost(6, 1, Vec_View<const float>(x3), Vec_View<float>(fv), iflag);
    std::cout.rdbuf(old);
    EXPECT_EQ(Tunor_State.value[0], wave);
    EXPECT_EQ(Current_Instrm.wave, wave);
    EXPECT_EQ(Tunor_Spot_Calc, kept_spots);
    // Predicting afresh from the records must give the same spots to the last bit. This shows that
    // what the prediction reads was put back too, and not just the stored result.
    Predict_Spots();
    EXPECT_EQ(Tunor_Spot_Calc, kept_spots);
}

// An evaluation of the cost takes again what an earlier one computed from
// the same arguments (the setting angles of the point the fit stands at, the
// circle matrices, the detector's trigonometric terms) and splits its
// reflections between the threads of a team: its residuals are those of the
// same evaluation made afresh on one thread, to the bit, for a change of
// every parameter alone, of all of them at once and of a reflection's own
// values, in both geometries, on both detector kinds, with and without a
// propagation vector.
TEST(TunorCost, EvaluationsTakenAgainAreThoseMadeAfresh) {
    // One combination of geometry, detector line and number of k-vectors; nkv also decides whether
    // the reflection records have a fourth index.
    struct Setup {
        const char* geom;
        const char* kind;
        int nkv;
    };
    // Four of the eight combinations, chosen so that each geometry meets each detector kind once,
    // and each geometry and each detector kind is run both with and without a k-vector.
    for (const Setup& su : {Setup{"nb", "flat ipsd 2", 0}, Setup{"4c", "curved ipsd 3", 0},
                            Setup{"4c", "flat ipsd 2", 1}, Setup{"nb", "curved ipsd 3", 1}}) {
        SCOPED_TRACE(std::string(su.geom) + " " + su.kind + " nkv " + std::to_string(su.nkv));
        Files f;
        std::string inst = Files::Instrument();
        // The 11 is the length of "flat ipsd 2"; the text put in its place may be longer.
        inst.replace(inst.find("flat ipsd 2"), 11, su.kind);
        f.Write("inst.txt", inst);
        // reflections: h k l [m] x z gamma omega chi phi (4c) or nu (nb)
        std::ostringstream refl;
        refl << "title\n";
        // Eight index triples are used three times over for 24 reflections. Every third reflection
        // has its h negated, so repeated triples do not all give the same spot.
        const int hkl[8][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {2, 1, 0}, {1, 2, 1}, {0, 0, 2}};
        for (int i = 0; i < 24; ++i) {
            const int* h = hkl[i % 8];
            refl << h[0] * (i % 3 == 2 ? -1 : 1) << ' ' << h[1] << ' ' << h[2];
            // The fourth index runs through -1, 0 and 1, so satellites on both sides and main
            // reflections all occur.
            if (su.nkv) refl << ' ' << (i % 3) - 1;
            refl << ' ' << 3.0 * (i % 5) - 6.0 << ' ' << 2.0 - (i % 4) << ' ' << 20.0 + 3.5 * i << ' '
                 << -170.0 + 14.5 * i << ' ' << (su.geom[0] == '4' ? -30.0 + 2.5 * i : 1.5 * (i % 6));
            if (su.geom[0] == '4') refl << ' ' << -175.0 + 15.0 * i;
            refl << '\n';
        }
        f.Write("refl.txt", refl.str());
        std::string names = "wave offset_x offset_y offset_z offset_ome offset_chi a_1 b_1 c_1 alpha_1 beta_1 gamma_1";
        std::string block = "PHASE " + std::to_string(su.nkv) + " 1 T\n5.0 5.5 6.0 90 95 90\n";
        if (su.nkv) {
            block += "0.5 0.0 0.125\n";
            // These names exist only when the phase has a k-vector; asked for without one they
            // would just give warnings.
            names += " kv_1_1_1 kv_2_1_1 kv_3_1_1";
        }
        names += " phix_1_1 phiy_1_1 phiz_1_1";
        std::string job = "GEOMETRY " + std::string(su.geom) + "\nINSTRUMENT_FILE " + f.Path("inst.txt") +
                          "\nREFLECTION_FILE " + f.Path("refl.txt") + "\n" + block + Ub_Lines;
        std::istringstream words(names);
        // One name to a line, because several names on one VARY line are read as a single unknown
        // one.
        for (std::string w; words >> w;) job += "VARY " + w + "\n";
        ASSERT_EQ(Parse(job), "");
        Predict_From_Job();
        // The free values in the order of the state vector, which is the order in which the cost
        // takes its point.
        std::vector<float> x0;
        for (int32_t i = 0; i < Tunor_State.n_par; ++i)
            if (Tunor_State.code[i] != 0) x0.push_back(Tunor_State.value[i]);
        ASSERT_EQ(static_cast<int32_t>(x0.size()), Tunor_Cond.nfree);
        // Three residuals for each of 24 reflections, 72 in all.
        const int32_t m = Tunor_Components * Tunor_Nref;
        // the changes: each parameter alone, all at once, a reflection's own values
        struct Change {
            std::string what;
            std::vector<float> x;
            // Empty when the change is one of parameters. Otherwise it is called with +1 before
            // the evaluation and with -1 after it, so the next change finds the reflections as
            // they were read.
            std::function<void(float)> reflection;  // applies +1, undoes -1
        };
        std::vector<Change> changes;
        std::vector<float> all = x0;
        for (std::size_t j = 0; j < x0.size(); ++j) {
            std::vector<float> x = x0;
            // A thousandth of the value but at least 0.001, so a parameter that stands at 0 is
            // moved as well. A wavelength of 1.2 moves by 0.0012, an offset of 0.125 by 0.001.
            const float h = std::max(1.0e-3f * std::fabs(x0[j]), 1.0e-3f);
            x[j] += h;
            all[j] += h;
            changes.push_back({"parameter " + std::to_string(j + 1), x, nullptr});
        }
        changes.push_back({"all parameters", all, nullptr});
        // This and the other steps on reflections are 0.5, 2, 1 and 0.25, which floats of this
        // size add and take off without rounding. The undone value is therefore the old one
        // exactly, as the comparison of bits needs.
        changes.push_back({"chi of reflection 1", x0, [](float s) { Tunor_Reflections[0].ang[2] += 0.5f * s; }});
        changes.push_back({"phi of reflection 2", x0, [](float s) { Tunor_Reflections[1].ang[3] += 2.0f * s; }});
        changes.push_back({"h of reflection 3", x0, [](float s) { Tunor_Reflections[2].hkl[0] += s > 0 ? 1 : -1; }});
        changes.push_back({"m of reflection 4", x0, [](float s) { Tunor_Reflections[3].hkl[3] += s > 0 ? 1 : -1; }});
        changes.push_back({"arm of reflection 5", x0, [](float s) { Tunor_Reflections[4].ang[0] += 0.25f * s; }});
        // Nothing changed, and last in the list: after all the other evaluations the first point
        // must still give its own residuals.
        changes.push_back({"the point itself", x0, nullptr});
        // Comparing bit patterns is stricter than comparing floats, for which 0 and -0 are equal,
        // and it still works if a residual is NaN, which is unequal to itself as a float.
        auto bits = [](const std::vector<float>& v) {
            std::vector<uint32_t> b;
            for (float e : v) b.push_back(std::bit_cast<uint32_t>(e));
            return b;
        };
        auto evaluate = [&](const Change& c) {
            if (c.reflection) c.reflection(1.0f);
            std::vector<float> fv(static_cast<std::size_t>(m), -1.0f);
            // A trial evaluation: with iflag 2 nothing is printed, and the point kept by an iflag
            // 1 call stays the kept one.
            int32_t iflag = 2;
            Tunor_Cost(m, Tunor_Cond.nfree, Vec_View<const float>(c.x), Vec_View<float>(fv), iflag);
            if (c.reflection) c.reflection(-1.0f);
            return bits(fv);
        };
        std::vector<std::vector<uint32_t>> fresh;
        for (const Change& c : changes) {
            // Emptied before every evaluation, so the reference residuals cannot use anything
            // computed for another change.
            Reset_Tunor_Cost();
            fresh.push_back(evaluate(c));
        }
        std::streambuf* old = std::cout.rdbuf();
        std::ostringstream screen;
        std::cout.rdbuf(screen.rdbuf());
#ifdef _OPENMP
        const int max_threads = omp_get_max_threads();
#endif
        for (int threads : {1, 2, 8}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
#ifdef _OPENMP
            omp_set_num_threads(threads);
#endif
            vtlo_test::Thread_Share_Scope split(0);
            // Clears what the previous number of threads left, so each pass builds up its own kept
            // results.
            Reset_Tunor_Cost();
            // the point the fit stands at, kept
            std::vector<float> fv(static_cast<std::size_t>(m));
            int32_t iflag = 1;
            // The iflag 1 call makes this the point the fit stands at. The changes that follow are
            // then evaluated around it, as the columns of a Jacobian are.
            Tunor_Cost(m, Tunor_Cond.nfree, Vec_View<const float>(x0), Vec_View<float>(fv), iflag);
            // There is no reset between the changes, unlike in the reference runs, so each
            // evaluation meets whatever the earlier ones kept. A result reused when its arguments
            // have changed gives other bits here.
            for (std::size_t c = 0; c < changes.size(); ++c)
                EXPECT_EQ(evaluate(changes[c]), fresh[c]) << changes[c].what;
        }
        std::cout.rdbuf(old);
#ifdef _OPENMP
        // The number of threads set above would otherwise hold for the tests that run after this
        // one.
        omp_set_num_threads(max_threads);
#endif
    }
}

// The residuals at several trial points at once are those of the calls of
// the cost in turn, and the records are left as those calls leave them:
// every column of the forward differences, and points up to one whose
// trial cell the library refuses (alpha 180: a cell of no volume), whose
// column and the later ones stay as they were.
TEST(TunorCost, PointsAtOnceAreTheCallsInTurn) {
    Files f;
    ASSERT_EQ(Parse(Base_Job(f) + "VARY wave\nVARY offset_x\nVARY alpha_1\nVARY beta_1\nVARY phiz_1_1\n"), "");
    Predict_From_Job();
    std::vector<float> x0;
    for (int32_t i = 0; i < Tunor_State.n_par; ++i)
        if (Tunor_State.code[i] != 0) x0.push_back(Tunor_State.value[i]);
    // Two rows more than the reflections fill, 3 x 2 + 2 = 8, so that the zeros at the end of each
    // column are compared too.
    const int32_t n = static_cast<int32_t>(x0.size()), m = Tunor_Components * Tunor_Nref + 2;
    // A copy of the starting state, because every case has to begin from the same records.
    const LM_State_Vector start = Tunor_State;
    struct Case {
        const char* what;
        // Points name the changed parameter by j, counted from 1 in the order of the free ones:
        // wave, offset_x, alpha_1, beta_1, phiz_1_1.
        std::vector<Trial_Point> points;
        // Columns completed before the first refused point, which is also where the work has to
        // end.
        int32_t done;
    };
    std::vector<Trial_Point> every;
    // The step is a thousandth of the value plus 0.001, so parameters at 0 move too: a wavelength
    // of 1.2 goes to 1.2022.
    for (int32_t j = 1; j <= n; ++j) every.push_back({j, x0[j - 1] * 1.001f + 1.0e-3f});
    // Point 3 of the second case sets alpha_1 to 180, so two columns are done. The third case
    // begins with the refused point and leaves even the good one after it undone; its points are
    // also not in the order of j.
    const std::vector<Case> cases = {
        {"every column", every, n},
        {"a refused cell third", {{1, 1.21f}, {2, 0.75f}, {3, 180.0f}, {4, 91.0f}, {5, 3.0f}}, 2},
        {"a refused cell first", {{3, 180.0f}, {1, 1.21f}}, 0},
    };
    // Everything the two ways of working must leave equal: residuals, return values, counters,
    // refusal, error text, current and saved state, instrument and spots.
    struct Records {
        std::vector<std::vector<float>> columns;
        int32_t iflag, done, evaluations, refused;
        std::string refused_msg, error;
        std::vector<float> value, saved;
        std::array<float, 4> instrument;
        std::vector<std::array<float, 3>> spots;
        int32_t unreachable;
        // The defaulted comparison takes in every member, so a member added later is compared
        // without further work.
        bool operator==(const Records&) const = default;
    };
    // Copies the globals at the moment of the call, so the run that follows cannot change what was
    // recorded.
    auto records = [&](std::vector<std::vector<float>> columns, int32_t iflag, int32_t done) {
        return Records{columns,
                       iflag,
                       done,
                       Tunor_Evaluations,
                       Tunor_Refused_Phase,
                       Tunor_Refused_Msg,
                       std::string(Trim_Right(Lib_Error.msg)),
                       Tunor_State.value,
                       Saved_State.value,
                       {Current_Instrm.wave, Current_Instrm.det_offsets[0], Current_Instrm.ang_offsets[1],
                        Current_Instrm.ang_offsets[4]},
                       std::vector<std::array<float, 3>>(Tunor_Spot_Calc.begin(), Tunor_Spot_Calc.begin() + Tunor_Nref),
                       Tunor_Unreachable};
    };
    // the fit's point, kept, as the driver leaves it before a Jacobian
    auto stand_at_start = [&]() {
        // The cost is cleared first, then the state and the instrument that follows from it are
        // put back, and last an iflag 1 call makes x0 the kept point. Both ways of computing start
        // from here, so a difference at the end is due to them alone.
        Reset_Tunor_Cost();
        Tunor_State = start;
        State_To_Instrument();
        std::vector<float> fv(static_cast<std::size_t>(m));
        int32_t iflag = 1;
        std::streambuf* old = std::cout.rdbuf();
        std::ostringstream screen;
        std::cout.rdbuf(screen.rdbuf());
        Tunor_Cost(m, n, Vec_View<const float>(x0), Vec_View<float>(fv), iflag);
        std::cout.rdbuf(old);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t np = c.points.size();
        stand_at_start();
        // The value -7 marks columns that were never written; for the refused point and the later
        // ones it has to be still there in both results.
        std::vector<std::vector<float>> one_by_one(np, std::vector<float>(static_cast<std::size_t>(m), -7.0f));
        int32_t iflag = 2, done = 0;
        for (std::size_t k = 0; k < np; ++k) {
            std::vector<float> x = x0, fv(static_cast<std::size_t>(m));
            // The rest of the point stays at x0, so every trial changes one parameter, and j
            // counts from 1 while the vector counts from 0.
            x[static_cast<std::size_t>(c.points[k].j - 1)] = c.points[k].value;
            iflag = 2;
            Tunor_Cost(m, n, Vec_View<const float>(x), Vec_View<float>(fv), iflag);
            // A negative iflag means the cell was refused. Leaving before the copy keeps this
            // column at -7 and the count at the columns finished.
            if (iflag < 0) break;
            one_by_one[k] = fv;
            ++done;
        }
        const Records want = records(one_by_one, iflag, done);
        EXPECT_EQ(done, c.done);
        stand_at_start();
        std::vector<float> out(np * static_cast<std::size_t>(m), -7.0f);
        // Set again, because the loop above may have left it negative.
        iflag = 2;
        // The view is laid out by columns: a step of 1 within a column and of m from one to the
        // next, so point k fills the elements from k m on, as the cutting into columns below
        // expects.
        done = Tunor_Cost_Points(m, n, Vec_View<const float>(x0), c.points,
                                 Mat_View<float>(out.data(), m, static_cast<int>(np), 1, m), iflag);
        std::vector<std::vector<float>> at_once;
        for (std::size_t k = 0; k < np; ++k)
            at_once.emplace_back(out.begin() + static_cast<std::ptrdiff_t>(k * m),
                                 out.begin() + static_cast<std::ptrdiff_t>((k + 1) * m));
        EXPECT_TRUE(records(at_once, iflag, done) == want);
        // The columns are part of the records already compared; compared alone, a failure prints
        // the residuals that differ.
        EXPECT_EQ(at_once, one_by_one);
        // The refused phase is numbered from 1, and 0 means that no cell was refused.
        EXPECT_EQ(Tunor_Refused_Phase, c.done < static_cast<int32_t>(np) ? 1 : 0);
    }
}

TEST(TunorCost, OmegaResidualIsTakenModulo360) {
    // A spot observed a turn (or turns) away from its calculated omega is as
    // near as one observed at it: the calculated omega takes the observed turn.
    Files f;
    ASSERT_EQ(Parse(Base_Job(f)), "");
    Predict_From_Job();
    ASSERT_GE(Tunor_Nref, 2);
    const float calc = Tunor_Spot_Calc[0][2];
    // Each observed omega is paired with the calculated one at the nearest turn: calc + 360.5
    // belongs to calc + 360 and calc - 359.5 to calc - 360, both 0.5 away.
    const struct {
        float observed, expected;
    } cases[] = {{calc + 0.5f, calc}, {calc + 360.5f, calc + 360.0f}, {calc - 359.5f, calc - 360.0f},
                 {calc + 720.25f, calc + 720.0f}, {calc - 0.25f, calc}};
    for (const auto& c : cases) {
        Tunor_Reflections[0].x = Tunor_Spot_Calc[0][0];
        Tunor_Reflections[0].z = Tunor_Spot_Calc[0][1];
        Tunor_Reflections[0].ang[1] = c.observed;
        // The turn is chosen during the prediction from the observed omega, so the spots must be
        // predicted again after each change of it.
        Predict_Spots();
        EXPECT_NEAR(Tunor_Spot_Calc[0][2], c.expected, 1e-3f) << c.observed;
        std::vector<float> fv(6, -1.0f), x = {Tunor_State.value[0]};
        int32_t iflag = 2;
        Tunor_Cost(6, 1, Vec_View<const float>(x), Vec_View<float>(fv), iflag);
        // The residual is four times the small difference that is left, 2 for 0.5 degrees. Without
        // the turn an observation at calc + 360.5 would give 1442. The tolerance allows for floats
        // near 720, which are about 6e-5 apart.
        EXPECT_NEAR(fv[2], 4.0f * (c.observed - c.expected), 2e-3f) << c.observed;
    }
}

TEST(TunorCost, DetectorArmIsMetModulo360) {
    // A detector arm whose gamma is read a turn (or turns) away from the
    // spot's calculated gamma stands where it is: the spot's position on a
    // flat and on a cylindrical detector is the one at the arm's own reading.
    for (const char* kind : {"flat ipsd 2", "curved ipsd 3"}) {
        // A failure inside the loop names the detector kind it happened on.
        SCOPED_TRACE(kind);
        Files f;
        std::string inst = Files::Instrument();
        inst.replace(inst.find("flat ipsd 2"), 11, kind);
        f.Write("inst.txt", inst);
        ASSERT_EQ(Parse(Base_Job(f)), "");
        Predict_From_Job();
        ASSERT_GE(Tunor_Nref, 2);
        const float arm = Tunor_Reflections[0].ang[0];
        // A copy of the spot at the arm's own reading, since the predictions below overwrite the
        // global one.
        const std::array<float, 3> want = Tunor_Spot_Calc[0];
        for (const float turns : {1.0f, -1.0f, 2.0f, -3.0f}) {
            // Always computed from the first reading and not from the last, so rounding does not
            // add up. An arm at 1 degree is tried at 361, -359, 721 and -1079.
            Tunor_Reflections[0].ang[0] = arm + 360.0f * turns;
            Predict_Spots();
            // Near 1079 degrees floats are about 1.2e-4 apart, which at a distance of 500 mm is
            // roughly 0.001 mm, so the positions are allowed 0.002.
            EXPECT_NEAR(Tunor_Spot_Calc[0][0], want[0], 2e-3f) << turns;
            EXPECT_NEAR(Tunor_Spot_Calc[0][1], want[1], 2e-3f) << turns;
            EXPECT_NEAR(Tunor_Spot_Calc[0][2], want[2], 1e-4f) << turns;
        }
        Tunor_Reflections[0].ang[0] = arm;
    }
}

TEST(TunorCost, ZDownFrameKeepsTheLaboratorySenses) {
    // The reflection file's positions are in the laboratory frame whatever
    // the instrument's frame: a z-down instrument predicts as a z-up one.
    std::vector<std::array<float, 3>> spots[2];
    const char* frames[2] = {"BLFR z-up\n", "BLFR z-down\n"};
    for (int k = 0; k < 2; ++k) {
        Files f;
        // The frame line is appended after the BLFR z-up already in the text and is the one taken,
        // being the last.
        f.Write("inst.txt", Files::Instrument(frames[k]));
        ASSERT_EQ(Parse(Base_Job(f)), "");
        Predict_From_Job();
        spots[k].assign(Tunor_Spot_Calc.begin(), Tunor_Spot_Calc.begin() + Tunor_Nref);
    }
    // The records still hold the second pass. This makes sure its frame was really read as z-down,
    // since two z-up passes would agree without proving anything.
    EXPECT_EQ(Current_Instrm.bl_frame, "z-down");
    ASSERT_FALSE(spots[0].empty());
    // Compared exactly, without a tolerance: the frame must not enter the predicted numbers at
    // all.
    EXPECT_EQ(spots[0], spots[1]);
    // and with the root of positive gamma, as sign +1 gives it
    int32_t sgn = 1, status = 0;
    float ang[4];
    // Solves the setting of the first reflection, 1 0 0, separately with sign +1, to tell which of
    // the two possible solutions the prediction took.
    Normal_Beam_Angles(Current_Instrm.wave, Tunor_Twin_UB[0][0], Vec3{1, 0, 0}, sgn, Vec_View<float>(ang, 4), status);
    ASSERT_EQ(status, 0);
    EXPECT_GT(ang[0], 0.0f);
    // The stored omega is the calculated angle less the omega offset, place 4 of the state, which
    // is 0.75 from the instrument file.
    EXPECT_NEAR(spots[1][0][2], ang[1] - Tunor_State.value[4], 1e-4f);
}

// Only a .vtl at the very end is taken off. Other dots belong to the name, as in run.1 or in the
// "../" of a path, and a name without the ending is returned as it is.
TEST(TunorRun, JobNames) {
    EXPECT_EQ(Tunor_Job_Name("job.vtl"), "job");
    EXPECT_EQ(Tunor_Job_Name("run.1.vtl"), "run.1");
    EXPECT_EQ(Tunor_Job_Name("job"), "job");
    EXPECT_EQ(Tunor_Job_Name(".vtl"), "");
    EXPECT_EQ(Tunor_Job_Name("../data/job"), "../data/job");
    EXPECT_EQ(Tunor_Job_Name("../data/job.vtl"), "../data/job");
    EXPECT_EQ(Tunor_Job_Name("..\\data\\job"), "..\\data\\job");
}

TEST(TunorCost, RefusedTrialCellStopsTheFit) {
    Files f;
    ASSERT_EQ(Parse(Base_Job(f) + "VARY alpha_1\nVARY beta_1\nVARY gamma_1\n"), "");
    Predict_From_Job();
    // Taken before the cost runs, to show that a refused point leaves no trace in the state.
    const std::vector<float> before = Tunor_State.value;
    // alpha = beta = gamma = 120 degrees: a cell of zero volume
    std::vector<float> x = {120.0f, 120.0f, 120.0f}, fv(6);
    int32_t iflag = 1;
    Tunor_Cost(6, 3, Vec_View<const float>(x), Vec_View<float>(fv), iflag);
    // A negative iflag is how a cost function tells a MINPACK-style least-squares driver to stop,
    // so a refused cell ends the fit instead of giving it meaningless residuals.
    EXPECT_EQ(iflag, -1);
    EXPECT_EQ(Tunor_Refused_Phase, 1);
    // Searching backwards from place 0 can match only at the start, so this asks whether the
    // message begins with the library routine's name.
    EXPECT_EQ(Tunor_Refused_Msg.rfind("SET_CRYSTAL_CELL@METRICS:", 0), 0u) << Tunor_Refused_Msg;
    EXPECT_EQ(Tunor_State.value, before);  // the last accepted point
    std::ostringstream out;
    Write_Final_Block(out, "", 0.0f);
    EXPECT_NE(out.str().find("    The fit ended: a trial cell of phase 1 was refused: SET_CRYSTAL_CELL@METRICS:"),
              std::string::npos)
        << out.str();
}

// Every value of the job and of the reflection file at 0, -1, NaN, inf and
// 1e300: taken (t: the parse goes on and the record holds it) or refused
// with a message naming what and the value as written (r); never a value
// the fit cannot use taken, and never a number taken as unreadable.
TEST(TunorJob, EveryValueAtNumbersNoFitCanUse) {
    Files f;
    // The order is tied to the code strings of the rows below: letter number vi of a row belongs
    // to value number vi here.
    const std::vector<std::string> values = {"0", "-1", "nan", "inf", "1e300"};
    const std::string cell = "5.0 5.0 5.0 90 90 90\n";
    const std::string refl_rest = "\n0 1 0 -3.0 2.0 1.0 30.0 0.0 0.0\n";
    struct Row {
        const char* what;  // the text the refusal names
        std::function<std::string(const std::string&)> job;
        // One letter for each value, t for taken and r for refused: "ttrrr" takes 0 and -1 and
        // refuses nan, inf and 1e300. A row must have as many letters as there are values.
        const char* codes;
        // Left null where every value is refused, since there is then nothing to read back.
        std::function<double()> field;  // the value the parse took
    };
    auto job = [&](const std::string& extra) { return Base_Job(f) + extra; };
    // Writes the reflection file at the moment the job text is made, so the file with the current
    // value is in place when the parse opens it.
    auto with_reflections = [&](const std::string& name, const std::string& text, const std::string& phase) {
        f.Write(name, text);
        return "GEOMETRY nb\nINSTRUMENT_FILE " + f.Path("inst.txt") + "\nREFLECTION_FILE " + f.Path(name) + "\n" +
               phase;
    };
    // Two entries need a word. "-vector 1" leaves out the first letter because the messages write
    // it both as "K-vector" and "k-vector". In the UB row 0 is refused, as it makes the first row
    // all zero and the matrix singular, while -1 is taken: it makes the matrix left-handed, which
    // is found in the set-up and not in the parse.
    std::vector<Row> rows = {
        {"WAVE", [&](auto& v) { return job("WAVE " + v + "\n"); }, "rrrrr", nullptr},
        {"BOXP", [&](auto& v) { return job("BOXP " + v + "\n"); }, "trrrr", [] { return Tunor_Cond.boxp; }},
        {"CORRMAX", [&](auto& v) { return job("CORRMAX " + v + "\n"); }, "trrrr",
         [] { return double(Tunor_Cond.corrmax); }},
        {"MAXFUN", [&](auto& v) { return job("MAXFUN " + v + "\n"); }, "rrrrr", nullptr},
        {"TOL", [&](auto& v) { return job("TOL " + v + "\n"); }, "rrrrr", nullptr},
        {"phase 1", [&](auto& v) { return Base_Job(f, "PHASE " + v + " 1 T\n" + cell + Ub_Lines); }, "trrrr",
         [] { return double(Tunor_Phases[0].nkv); }},
        {"phase 1", [&](auto& v) { return Base_Job(f, "PHASE 0 " + v + " T\n" + cell + Ub_Lines); }, "rrrrr", nullptr},
        {"phase 1", [&](auto& v) { return Base_Job(f, "PHASE 0 1 T\n" + v + " 5.0 5.0 90 90 90\n" + Ub_Lines); },
         "rrrrr", nullptr},
        {"phase 1", [&](auto& v) { return Base_Job(f, "PHASE 0 1 T\n5.0 5.0 5.0 90 " + v + " 90\n" + Ub_Lines); },
         "rrrrr", nullptr},
        {"-vector 1",
         [&](auto& v) {
             return with_reflections("refl4.txt", "t\n1 0 0 1 10.0 5.0 1.0 20.0 0.0\n",
                                     "PHASE 1 1 T\n" + cell + v + " 0 0\n" + Ub_Lines);
         },
         "ttrrr", [] { return Tunor_Phases[0].kv[0][0]; }},
        {"twin 1 of phase 1",
         [&](auto& v) { return Base_Job(f, "PHASE 0 1 T\n" + cell + v + " 0.0 0.0\n0.0 0.2 0.0\n0.0 0.0 0.2\n"); },
         "rtrrr", [] { return Tunor_Phases[0].ub[0][0][0]; }},
        {"reflection file",
         [&](auto& v) {
             // The value stands in the place of x, after the three indices; the second record is
             // good and stays the same.
             return with_reflections("reflx.txt", "title\n1 0 0 " + v + " 5.0 1.0 20.0 0.0 0.0" + refl_rest,
                                     "PHASE 0 1 T\n" + cell + Ub_Lines);
         },
         "ttrrr", [] { return Tunor_Reflections[0].x; }},
        {"reflection file",
         [&](auto& v) {
             // Here the value is the index h, which has to be a whole number, so the record is
             // compared after conversion to double.
             return with_reflections("reflh.txt", "title\n" + v + " 0 0 10.0 5.0 1.0 20.0 0.0 0.0" + refl_rest,
                                     "PHASE 0 1 T\n" + cell + Ub_Lines);
         },
         "ttrrr", [] { return double(Tunor_Reflections[0].hkl[0]); }},
    };
    // The five offsets take places 1 to 5, in the order of the keywords in the loop below.
    int index = 1;  // of Tunor_Job_Value
    for (const char* k : {"OFFSET_X", "OFFSET_Y", "OFFSET_Z", "OFFSET_OME", "OFFSET_CHI"}) {
        // The keyword and the index are captured by value, because both change with the loop while
        // the functions are called after it has ended.
        rows.push_back({k, [&, k](auto& v) { return job(std::string(k) + " " + v + "\n"); }, "ttrrr",
                        [i = index] { return Tunor_Job_Value[i]; }});
        ++index;
    }
    for (const Row& r : rows)
        for (std::size_t vi = 0; vi < values.size(); ++vi) {
            const std::string& v = values[vi];
            SCOPED_TRACE(std::string(r.what) + " " + v);
            const std::string msg = Parse(r.job(v));
            if (r.codes[vi] == 't') {
                EXPECT_EQ(msg, "");
                if (r.field) {
                    // The record may be a float, yet an exact comparison works: the values that
                    // are taken are only 0 and -1, which every number type used here holds
                    // exactly.
                    EXPECT_EQ(r.field(), std::stod(v));
                }
                continue;
            }
            EXPECT_NE(msg, "");
            // The refusal must say which quantity is meant, by the row's own text.
            EXPECT_NE(msg.find(r.what), std::string::npos) << msg;
            // the value whole, as written
            bool named = false;
            // Looks at every place where the value occurs until one stands alone, going on by a
            // single character so that none is missed.
            for (std::size_t at = msg.find(v); at != std::string::npos && !named; at = msg.find(v, at + 1)) {
                auto part = [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) || ch == '.'; };
                // A digit or a point next to the match means it is part of a longer number: the 0
                // in "180" or "5.0" does not count, the 0 in "WAVE 0" does. The ends of the
                // message are tested first, so no character outside it is read.
                named = (at == 0 || !part(msg[at - 1])) && (at + v.size() == msg.size() || !part(msg[at + v.size()]));
            }
            EXPECT_TRUE(named) << msg;
        }
}
