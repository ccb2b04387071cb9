// The NeXus writers: records as the reader makes them are written and read
// back through both readers, field by field; the virtual-detector image with
// strided counts; the refusals and failures that leave no file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "HDF5/vtlo_hdf5.h"
#include "tests/HDF5/nexus_write_cases.h"

namespace {

namespace fs = std::filesystem;
using vtlo::NEXUS_TYPE;

// Each test gets an empty scratch folder and may change two pieces of process-wide state, the
// current instrument and the forced answer of the deflate check. The fixture puts both back, so
// the tests do not depend on the order they run in.
class NexusWrite : public ::testing::Test {
protected:
    // The process id in the name keeps test programs running at the same time apart. Tests within
    // one process share the name, so each relies on the previous TearDown having emptied the
    // folder. The instrument is copied here, before a test body can set its own.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vtlo_nexus_write_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        saved_ = vtlo::Current_Instrm;
    }
    // Runs also when an ASSERT ends the test early, so the restoring belongs here and not at the
    // end of a test. The -1 ends any forced deflate answer. The error_code form of remove_all
    // reports through ec instead of throwing.
    void TearDown() override {
        vtlo::Current_Instrm = saved_;
        vtlo::H5_Force_Deflate_Check(-1);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Directory iteration has no specified order, so the names are sorted before tests compare
    // them with whole lists. A temporary file left behind by a writer would appear here as an
    // extra name.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
    vtlo::DIFFRACTOMETER_TYPE saved_;
};

// Compares allocation, rank, extents and size before any element, because the element loop indexes
// both arrays up to the wanted size. An ASSERT here leaves only this helper; the caller goes on to
// its next field.
template <class T>
void Expect_Same_Array(const vtlo::Nexus_Array<T>& got, const vtlo::Nexus_Array<T>& want, const char* what) {
    ASSERT_EQ(got.allocated(), want.allocated()) << what;
    // Two unallocated arrays count as equal, and there is nothing further to compare.
    if (!want.allocated()) return;
    ASSERT_EQ(got.rank(), want.rank()) << what;
    // Extents are numbered from 1, and all three are compared even when the rank is lower.
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(got.extent(d), want.extent(d)) << what;
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Only the first difference is reported, so a shifted image gives one message and not one
        // for each pixel. The index counts from 0 in storage order. The comparison is exact, and a
        // NaN would differ even from itself.
        if (got.data()[i] != want.data()[i]) {
            ADD_FAILURE() << what << " differs at element " << i << ": " << got.data()[i] << " vs " << want.data()[i];
            return;
        }
    }
}

// The reals are compared with plain equality, not a tolerance, so a value must survive writing and
// reading unchanged. The trace label adds the case and the reader to each failure message, since
// the same checks run for many files.
void Expect_Same_Record(const NEXUS_TYPE& g, const NEXUS_TYPE& w, const std::string& label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(g.manip, w.manip);
    EXPECT_EQ(g.nmotors, w.nmotors);
    EXPECT_EQ(g.npixels, w.npixels);
    EXPECT_EQ(g.nz, w.nz);
    EXPECT_EQ(g.nx, w.nx);
    EXPECT_EQ(g.nframes, w.nframes);
    EXPECT_EQ(g.numor, w.numor);
    EXPECT_EQ(g.fcoupling, w.fcoupling);
    EXPECT_EQ(g.magnetic_field, w.magnetic_field);
    EXPECT_EQ(g.reg_temp, w.reg_temp);
    EXPECT_EQ(g.scan_start, w.scan_start);
    EXPECT_EQ(g.scan_step, w.scan_step);
    EXPECT_EQ(g.scan_width, w.scan_width);
    EXPECT_EQ(g.setp_temp, w.setp_temp);
    EXPECT_EQ(g.temperature, w.temperature);
    EXPECT_EQ(g.virtual_cgap, w.virtual_cgap);
    EXPECT_EQ(g.wave, w.wave);
    EXPECT_EQ(g.hkl, w.hkl);
    EXPECT_EQ(g.ub, w.ub);
    Expect_Same_Array(g.monitor, w.monitor, "monitor");
    Expect_Same_Array(g.timef, w.timef, "timef");
    Expect_Same_Array(g.total_counts, w.total_counts, "total_counts");
    Expect_Same_Array(g.angles, w.angles, "angles");
    Expect_Same_Array(g.counts, w.counts, "counts");
    EXPECT_EQ(g.data_ordering, w.data_ordering);
    EXPECT_EQ(g.end_time, w.end_time);
    EXPECT_EQ(g.experiment_id, w.experiment_id);
    EXPECT_EQ(g.filcod, w.filcod);
    EXPECT_EQ(g.filename, w.filename);
    EXPECT_EQ(g.geometry, w.geometry);
    EXPECT_EQ(g.instrument_name, w.instrument_name);
    EXPECT_EQ(g.scan_type, w.scan_type);
    EXPECT_EQ(g.source, w.source);
    EXPECT_EQ(g.user, w.user);
    EXPECT_EQ(g.local_contact, w.local_contact);
    EXPECT_EQ(g.is_canne, w.is_canne);
    EXPECT_EQ(g.is_chi, w.is_chi);
    EXPECT_EQ(g.is_gamma, w.is_gamma);
    EXPECT_EQ(g.is_mode, w.is_mode);
    EXPECT_EQ(g.is_monitor, w.is_monitor);
    EXPECT_EQ(g.is_nu, w.is_nu);
    EXPECT_EQ(g.is_omega, w.is_omega);
    EXPECT_EQ(g.is_phi, w.is_phi);
    EXPECT_EQ(g.is_psi, w.is_psi);
    EXPECT_EQ(g.is_timef, w.is_timef);
    EXPECT_EQ(g.is_total_counts, w.is_total_counts);
    EXPECT_EQ(g.is_tth, w.is_tth);
    EXPECT_EQ(g.is_ub, w.is_ub);
    EXPECT_EQ(g.is_virtual, w.is_virtual);
}

// Every case is written, read back by READ_NEXUS and read_nexus, and compared
// whole with the record the reader must give.
TEST_F(NexusWrite, RoundTripThroughBothReaders) {
    // Each text is a comma-separated list of key=value options, and those left out take the
    // parser's defaults. The seed also names the file, so a new case needs a seed of its own or it
    // overwrites an earlier one's file.
    const char* const cases[] = {
        // table scans: another instrument and K21, each classification, 1, 5, 20 frames
        "",
        "inst=K21,geom=NB,move=omega+gamma,nf=20,seed=2",
        "inst=k21,geom=MT,move=gamma+2theta,nf=20,seed=3,raw=1",
        "inst=D19x,geom=??,move=phi,nf=1,seed=4",
        "geom=NB,move=chi,extra=0,seed=5,raw=1",
        "move=psi,seed=6,nf=6",
        "move=nu,seed=7,nf=7,timef=0",
        "move=canne,seed=8,total=0,monitor=0",
        "move=phi+chi,seed=9,ub=0",
        "move=gamma,seed=10,nf=3,nz=1,nx=1",
        "move=none,seed=11,nf=2",
        // blank names and texts, "unknown" ordering
        "inst=,cur=,ord=,curord=,blank=1,seed=12",
        "inst=,cur=K21,ord=unknown,seed=13,geom=MT",
        "inst=,ord=,seed=14",
        // virtual detectors, without the table
        "table=0,seed=20",
        "table=0,inst=K21,geom=NB,nf=1,seed=21,raw=1",
        "table=0,inst=calbrin,nf=5,seed=22,monitor=0",
        "table=0,inst=,cur=,ord=unknown,blank=1,geom=??,nf=20,seed=23,ub=0",
    };
    for (const char* text : cases) {
        const vtlo_test::Write_Case c = vtlo_test::Parse_Case(text);
        vtlo_test::Set_Current(c);
        const NEXUS_TYPE rec = vtlo_test::Make_Record(c);
        const std::string file = path("case_" + c.get("seed") + ".nxs");
        // An option that is off leaves its optional empty, so the cases cover both an absent and a
        // present argument. The same raw goes to the writer and to both readers, which keeps the
        // two sides in agreement.
        std::optional<bool> table, raw;
        if (c.on("table")) table = true;
        if (c.on("raw")) raw = false;  // only the presence counts
        vtlo::WRITE_SIMPLE_NEXUS(file, rec, table, raw);
        ASSERT_FALSE(vtlo::err_nexus) << text << ": " << vtlo::ERR_NEXUS_MESS;
        // The record read back is not simply the one written: filename and filcod, for example,
        // come from the path that was read. The expected record is therefore derived from both the
        // written record and the file.
        const NEXUS_TYPE want = vtlo_test::Expected_Readback(rec, file);
        NEXUS_TYPE got;
        vtlo::READ_NEXUS(file, got, std::nullopt, raw);
        ASSERT_FALSE(vtlo::err_nexus) << text << ": " << vtlo::ERR_NEXUS_MESS;
        Expect_Same_Record(got, want, std::string("READ_NEXUS ") + text);
        vtlo::read_nexus(file, got, std::nullopt, raw);
        ASSERT_FALSE(vtlo::err_nexus) << text << ": " << vtlo::ERR_NEXUS_MESS;
        Expect_Same_Record(got, want, std::string("read_nexus ") + text);
    }
    // nothing but the targets in the folder
    for (const std::string& name : listing()) EXPECT_EQ(name.rfind("case_", 0), 0u) << name;
}

// The two records differ in seed, in frame count and in having a table, so anything surviving from
// the first file would show in the comparison. The listing then shows that replacing the file left
// no second name.
TEST_F(NexusWrite, SecondWriteReplacesTheFirst) {
    vtlo_test::Write_Case c = vtlo_test::Parse_Case("seed=30");
    vtlo_test::Set_Current(c);
    const std::string file = path("twice.nxs");
    vtlo::WRITE_SIMPLE_NEXUS(file, vtlo_test::Make_Record(c), true);
    ASSERT_FALSE(vtlo::err_nexus);
    c = vtlo_test::Parse_Case("seed=31,table=0,nf=2");
    const NEXUS_TYPE second = vtlo_test::Make_Record(c);
    vtlo::WRITE_SIMPLE_NEXUS(file, second);
    ASSERT_FALSE(vtlo::err_nexus);
    NEXUS_TYPE got;
    vtlo::READ_NEXUS(file, got);
    Expect_Same_Record(got, vtlo_test::Expected_Readback(second, file), "second");
    EXPECT_EQ(listing(), std::vector<std::string>{"twice.nxs"});
}

// The refusals come before anything is created; an older file stays.
TEST_F(NexusWrite, RefusedRecordsAndMissingFolder) {
    vtlo_test::Write_Case c = vtlo_test::Parse_Case("seed=40");
    vtlo_test::Set_Current(c);
    const NEXUS_TYPE good = vtlo_test::Make_Record(c);
    const std::string file = path("old.nxs");
    vtlo::WRITE_SIMPLE_NEXUS(file, good, true);
    ASSERT_FALSE(vtlo::err_nexus);
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses round the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The lambdas capture nothing, which lets them convert to plain function pointers. Each row
    // spoils one aspect of a good record and names the exact message expected.
    struct Row {
        const char* label;
        void (*change)(NEXUS_TYPE&);
        const char* message;
    };
    const Row rows[] = {
        {"no counts", [](NEXUS_TYPE& n) { n.counts.release(); }, "write_simple_nexus: scan has no frames or no pixels"},
        {"no frames",
         [](NEXUS_TYPE& n) {
             // The counts are resized along with nframes so that the two still agree. Otherwise
             // the record would also be a case of mismatched sizes, which has a different message.
             n.nframes = 0;
             n.counts.allocate({n.nz, n.nx, 0});
         },
         "write_simple_nexus: scan has no frames or no pixels"},
        {"no pixels",
         [](NEXUS_TYPE& n) {
             // As above, nz and the counts go to zero together, leaving the lack of pixels as the
             // only reason to refuse.
             n.nz = 0;
             n.counts.allocate({0, n.nx, n.nframes});
         },
         "write_simple_nexus: scan has no frames or no pixels"},
        {"counts of other sizes", [](NEXUS_TYPE& n) { n.nframes += 1; },
         "write_simple_nexus: counts do not match nz, nx and nframes"},
        {"no angles", [](NEXUS_TYPE& n) { n.angles.release(); }, "write_simple_nexus: scan has no angles"},
        {"angles without frames", [](NEXUS_TYPE& n) { n.angles.allocate({8, 0}); },
         "write_simple_nexus: scan has no angles"},
    };
    // Every row starts from a fresh copy of the good record, so changes do not add up. The target
    // is the existing old.nxs, whose bytes are compared further down.
    for (const Row& r : rows) {
        NEXUS_TYPE bad = good;
        r.change(bad);
        vtlo::WRITE_SIMPLE_NEXUS(file, bad, true);
        EXPECT_TRUE(vtlo::err_nexus) << r.label;
        EXPECT_EQ(vtlo::ERR_NEXUS_MESS, r.message) << r.label;
    }
    // no real that is not a finite number is written: its dataset is named
    // with the value and its place, and nothing is left
    const int64_t nf = good.nframes;
    // the table's variables: the four angles, monitor, time, the rows flagged, the totals
    const int64_t nvars = 4 + good.monitor.allocated() + good.timef.allocated() + good.is_psi + good.is_canne +
                          good.is_nu + good.is_tth + good.total_counts.allocated();
    // The message is a std::string here because it is put together at run time from the file's
    // path and the table's sizes.
    struct Not_Finite {
        const char* label;
        void (*change)(NEXUS_TYPE&);
        std::string message;
    };
    const std::string W = ", which is not a finite number: not written";
    // Places in the messages count from 1 in storage order. With 5 frames the four angles would
    // fill values 1 to 20, so monitor(2) would be value 4 * 5 + 2 = 22. The matrix is indexed from
    // 0, so ub[1][2] is 1 * 3 + 2 = 5, the sixth of 9; is_ub is set so that the matrix is written
    // at all.
    const Not_Finite values[] = {
        {"temperature nan", [](NEXUS_TYPE& n) { n.temperature = NAN; },
         "entry0/sample/temperature of " + file + " would hold nan" + W},
        {"wavelength inf", [](NEXUS_TYPE& n) { n.wave = -INFINITY; },
         "entry0/wavelength of " + file + " would hold -inf" + W},
        // the table: omega, gamma, chi, phi, then Monitor1, a frame each
        {"monitor inf in frame 2", [](NEXUS_TYPE& n) { n.monitor(2) = INFINITY; },
         "entry0/data_scan/scanned_variables/data of " + file + " would hold inf at value " +
             std::to_string(4 * nf + 2) + " of " + std::to_string(nvars * nf) + W},
        {"the UB's nan", [](NEXUS_TYPE& n) { n.is_ub = true; n.ub[1][2] = NAN; },
         "entry0/instrument/SingleCrystalSettings/orientation_matrix of " + file + " would hold nan at value 6 of 9" + W},
    };
    for (const Not_Finite& r : values) {
        NEXUS_TYPE bad = good;
        r.change(bad);
        vtlo::WRITE_SIMPLE_NEXUS(file, bad, true);
        EXPECT_TRUE(vtlo::err_nexus) << r.label;
        EXPECT_EQ(vtlo::ERR_NEXUS_MESS, "write_simple_nexus: " + r.message) << r.label;
    }
    // Here the bad value is the gamma argument, not a field of the record. The view takes the
    // first 3 * 4 = 12 counts whatever the record's own shape, so the record must hold at least
    // that many.
    vtlo::WRITE_VNEXUS(file, NAN, 2.0f, vtlo::Array3_View<const int32_t>(good.counts.data(), 3, 4, 1), good);
    EXPECT_EQ(vtlo::ERR_NEXUS_MESS, "write_vnexus: entry0/instrument/gamma/value of " + file + " would hold nan" + W);

    // The file is opened again by name because the first stream is still tied to the file it
    // opened and would not notice another one put in its place.
    std::ifstream again(file, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    // One comparison covers all eleven refused writes above: six malformed records, four
    // non-finite fields and the gamma. The listing adds that none left a partial file beside the
    // old one.
    EXPECT_EQ(after, before);
    EXPECT_EQ(listing(), std::vector<std::string>{"old.nxs"});

    const std::string missing = path("no_such_folder/scan.nxs");
    vtlo::WRITE_SIMPLE_NEXUS(missing, good, true);
    EXPECT_TRUE(vtlo::err_nexus);
    // the system's reason after the file's name
    EXPECT_EQ(vtlo::ERR_NEXUS_MESS, "write_simple_nexus: cannot create " + missing + ": No such file or directory");
    vtlo::WRITE_VNEXUS(missing, 1.0f, 2.0f, vtlo::Array3_View<const int32_t>(good.counts.data(), 3, 4, 1), good);
    EXPECT_TRUE(vtlo::err_nexus);
    EXPECT_EQ(vtlo::ERR_NEXUS_MESS, "write_vnexus: cannot create " + missing + ": No such file or directory");
    // The writers report the missing folder and do not create it.
    EXPECT_FALSE(fs::exists(dir_ / "no_such_folder"));

    // a pipe (a device likewise) is not replaced by the file
    const std::string pipe = path("pipe.nxs");
    // A fifo stands in for any target that is not a regular file. The refusal is worded as a
    // closing error, and the listing below checks that no temporary file remains after it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    vtlo::WRITE_SIMPLE_NEXUS(pipe, good, true);
    EXPECT_TRUE(vtlo::err_nexus);
    EXPECT_EQ(vtlo::ERR_NEXUS_MESS, "write_simple_nexus: error closing " + pipe + ": it is not a regular file");
    // symlink_status looks at the path itself without following a link, so this checks that the
    // name still belongs to the pipe.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    EXPECT_EQ(listing(), (std::vector<std::string>{"old.nxs", "pipe.nxs"}));
    fs::remove(pipe);

    // a success clears the flag
    vtlo::WRITE_SIMPLE_NEXUS(path("new.nxs"), good, true);
    EXPECT_FALSE(vtlo::err_nexus);
}

// A missing deflate filter, or one that cannot both encode and decode, is
// reported and creates nothing; the process goes on and writes afterwards.
TEST_F(NexusWrite, DeflateFilterMissing) {
    vtlo_test::Write_Case c = vtlo_test::Parse_Case("seed=50");
    vtlo_test::Set_Current(c);
    const NEXUS_TYPE rec = vtlo_test::Make_Record(c);
    // The first number is the answer forced on the filter check, the second the message it must
    // lead to. Both writers give the text without their own name in front, unlike the other
    // refusals.
    const std::pair<int, const char*> rows[] = {{1, "gzip filter not available."},
                                                {2, "gzip filter not available for encoding and decoding."}};
    for (const auto& [check, message] : rows) {
        vtlo::H5_Force_Deflate_Check(check);
        vtlo::WRITE_SIMPLE_NEXUS(path("f.nxs"), rec, true);
        EXPECT_TRUE(vtlo::err_nexus);
        EXPECT_EQ(vtlo::ERR_NEXUS_MESS, message);
        vtlo::WRITE_VNEXUS(path("f.nxs"), 1.0f, 2.0f, vtlo::Array3_View<const int32_t>(rec.counts.data(), 3, 4, 1),
                           rec);
        EXPECT_TRUE(vtlo::err_nexus);
        EXPECT_EQ(vtlo::ERR_NEXUS_MESS, message);
        // This holds only because nothing has been written in this test yet; the successful write
        // must stay after the loop.
        EXPECT_TRUE(listing().empty());
    }
    vtlo::H5_Force_Deflate_Check(-1);
    // With forcing ended, 0 means the filter can be used both ways. The test therefore needs an
    // HDF5 library that has deflate.
    EXPECT_EQ(vtlo::H5_Deflate_Check(), 0);
    vtlo::WRITE_SIMPLE_NEXUS(path("f.nxs"), rec, true);
    EXPECT_FALSE(vtlo::err_nexus) << vtlo::ERR_NEXUS_MESS;
}

// The virtual-detector image: the first plane of the counts, read back as a
// one-frame virtual-detector scan; a strided view writes what its contiguous
// copy writes.
TEST_F(NexusWrite, VirtualDetectorImage) {
    const int nz = 5, nx = 3, planes = 2;
    std::vector<int32_t> dense(static_cast<std::size_t>(nz * nx * planes));
    // All 30 values differ, running from 1000 to 1000 + 37 * 29 = 2073, so a transposed or shifted
    // element cannot go unnoticed. The first plane ends at 1518 and the second starts at 1555.
    for (std::size_t i = 0; i < dense.size(); ++i) dense[i] = static_cast<int32_t>(1000 + 37 * i);
    // the same values at every other element of a larger array
    std::vector<int32_t> sparse(2 * dense.size(), -1);
    for (std::size_t i = 0; i < dense.size(); ++i) sparse[2 * i] = dense[i];
    NEXUS_TYPE rec;
    vtlo::INITIALIZE_NEXUS(rec);
    rec.wave = 0.8125f;
    rec.virtual_cgap = 3.375f;
    // This name and the ordering below must not reach the file: the expected record takes both
    // from Current_Instrm. Only the wavelength and virtual_cgap are expected back from this
    // record.
    rec.instrument_name = "ignored";
    rec.data_ordering = "toprightrowmajor";

    const std::pair<const char*, const char*> instruments[] = {{"K21", "topleftcolmajor"}, {"D19", ""}, {"", "unknown"}};
    for (const auto& [name, ordering] : instruments) {
        vtlo::Current_Instrm.name = name;
        vtlo::Current_Instrm.data_ordering = ordering;
        const std::string a = path("dense.nxs"), b = path("strided.nxs");
        vtlo::WRITE_VNEXUS(a, 41.5f, -3.25f, vtlo::Array3_View<const int32_t>(dense.data(), nz, nx, planes), rec);
        ASSERT_FALSE(vtlo::err_nexus) << vtlo::ERR_NEXUS_MESS;
        // The strides are 2, 10 and 30 elements. Counting from 0, z = 1, x = 2 in the first plane
        // is element 2 + 20 = 22 of sparse, which holds dense[11], the same pixel at 1 + 5 * 2 in
        // the contiguous array.
        vtlo::WRITE_VNEXUS(b, 41.5f, -3.25f,
                           vtlo::Array3_View<const int32_t>(sparse.data(), nz, nx, planes, 2, 2 * nz, 2 * nz * nx),
                           rec);
        ASSERT_FALSE(vtlo::err_nexus) << vtlo::ERR_NEXUS_MESS;
        NEXUS_TYPE ra, rb;
        vtlo::READ_NEXUS(a, ra);
        ASSERT_FALSE(vtlo::err_nexus) << vtlo::ERR_NEXUS_MESS;
        vtlo::READ_NEXUS(b, rb);
        ASSERT_FALSE(vtlo::err_nexus) << vtlo::ERR_NEXUS_MESS;
        NEXUS_TYPE want;
        // Fields not set below keep their initial values and are compared as well, so a reader
        // that filled in something unexpected would fail.
        vtlo::INITIALIZE_NEXUS(want);
        want.nz = nz;
        want.nx = nx;
        want.nframes = 1;
        want.npixels = nz * nx;
        want.wave = rec.wave;
        want.virtual_cgap = rec.virtual_cgap;
        want.is_virtual = true;
        want.instrument_name = vtlo::Lower_Case(name);
        // An empty ordering and the word unknown both come back as unknown; anything else comes
        // back as given.
        want.data_ordering = std::string(ordering).empty() || std::string(ordering) == "unknown" ? "unknown" : ordering;
        want.source = "oxn";
        want.angles.allocate({8, 1});
        // Rows count from 1: row 4 takes the writer's first angle argument and row 7 the second.
        // The remaining rows stay as allocate leaves them and take part in the comparison.
        want.angles(4, 1) = 41.5f;
        want.angles(7, 1) = -3.25f;
        want.counts.allocate({nz, nx, 1});
        // Only the first 5 * 3 = 15 values are expected, although the view passed to the writer
        // has two planes.
        std::copy(dense.begin(), dense.begin() + nz * nx, want.counts.data());
        want.filename = a;
        want.filcod = "dense";
        Expect_Same_Record(ra, want, std::string("dense ") + name);
        // The strided file must give the same record, so only the two fields derived from the path
        // change.
        want.filename = b;
        want.filcod = "strided";
        Expect_Same_Record(rb, want, std::string("strided ") + name);
    }
    // A view with zero columns has no pixels, and it is refused before a file of that name exists.
    vtlo::WRITE_VNEXUS(path("none.nxs"), 1, 2, vtlo::Array3_View<const int32_t>(dense.data(), nz, 0, 1), rec);
    EXPECT_TRUE(vtlo::err_nexus);
    EXPECT_EQ(vtlo::ERR_NEXUS_MESS, "write_vnexus: counts have no pixels");
    EXPECT_FALSE(fs::exists(dir_ / "none.nxs"));
}

}  // namespace
