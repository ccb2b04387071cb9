// A run's state for the per-numor tests: a 24 x 32 detector with unequal
// pixel sizes (1.5 mm rows, 2 mm columns), the whole detector and 40 frames
// as the window, the output files "t.*" open in a fresh folder, and a
// synthetic omega scan whose peak is a voxelised uniform ellipsoid on a flat
// background.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "programs/tarvo/tarvo_files.h"
#include "programs/tarvo/tarvo_integrate.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "tests/tarvo/tarvo_test_support.h"

namespace tarvo_test {

inline constexpr const char* Run_Exts[] = {".ans", ".col", ".qev", ".flg", ".ubm", ".fly", ".twn"};

// The fixture's calculated centre of HOR and VER 0 in detector coordinates
// counted from 1: (N - 1) / 2 of its 24 rows and 32 columns, and the frame
// 40 div 2 + 1 of its scan of 40 frames, where the numor's setting angles
// point.
inline constexpr vtlo::Vec3f Fixture_Centre{11.5f, 15.5f, 21.0f};

struct Numor_Fixture {
    Work_Folder folder;
    vtlo::Tarvo_Stack<float> counts;
    vtlo::Tarvo_Numor num;
    vtlo::Tarvo_Run_State st;
    std::string out;

    explicit Numor_Fixture(const std::string& tag, int frames = 40) : folder(tag) {
        using namespace vtlo;
        Reset_Tarvo_State();
        Set_Config_Defaults(config);
        config.npix_1 = 24;
        config.npix_2 = 32;
        config.pix_size_1 = 1.5f;
        config.pix_size_2 = 2.0f;
        config.i_first = 1;
        config.i_last = 24;
        config.j_first = 1;
        config.j_last = 32;
        config.k_first = config.k_first_saved = 1;
        config.k_last = config.k_last_saved = frames;
        config.fill_library = 1;
        config.nudge_ub_every = -1;
        det_rows = 24;
        det_cols = 32;
        row_pixel_size = 1.5f;
        col_pixel_size = 2.0f;
        file_code = "t";
        Allocate_Pixel_Arrays();
        for (int i = 1; i <= 24; ++i)
            for (int j = 1; j <= 32; ++j) pixel_mask(i, j) = 1;
        Reset_Masked_Pixels();
        testing::internal::CaptureStdout();
        for (const char* e : Run_Exts) Open_File_Ext("t", e, "Unknown");
        testing::internal::GetCapturedStdout();
        counts = Tarvo_Stack<float>(24, 32, Tarvo_Max_Frames, 0.0f);
        num.numor = 4711;
        num.geometry = 1;
        num.scan_code = 2;
        num.hkl = {1, 2, 3};
        num.angles = {10.0f, 20.0f, 15.0f, 30.0f, 0.0f};
        // A cubic cell of 4 A: neighbours lie far outside the window.
        num.ub = {{{0.25f, 0.0f, 0.0f}, {0.0f, 0.25f, 0.0f}, {0.0f, 0.0f, 0.25f}}};
        num.step = 0.1f;
        num.wave = 1.2f;
        num.coupling = 0.0f;
        num.reg_temp = 10.0f;
        num.sample_temp = 12.5f;
        Set_Frames(frames);
        num.counts = &counts;
    }
    ~Numor_Fixture() {
        for (const char* e : Run_Exts) vtlo::Close_Output_File(e);
    }

    void Set_Frames(int frames) {
        num.nframes = frames;
        num.time.assign(std::size_t(frames), 1.0f);
        num.monitor.assign(std::size_t(frames), 1000.0f);
        num.gamma.assign(std::size_t(frames), 30.0f);
        num.scan.resize(std::size_t(frames));
        for (int f = 1; f <= frames; ++f) num.scan[std::size_t(f - 1)] = 15.0f + (f - (frames / 2 + 1)) * num.step;
    }

    // Flat background b per voxel and, inside the ellipsoid u^T M u < 1 of
    // semi-axes `axes` along the rows of `rot` around `centre` (detector
    // coordinates), `peak` more per voxel; the number of peak voxels.
    int Fill(float b, float peak, const vtlo::Vec3f& centre, const vtlo::Vec3f& axes,
             const vtlo::Tarvo_Mat3& rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}) {
        int n = 0;
        for (int f = 1; f <= num.nframes; ++f)
            for (int j = 1; j <= 32; ++j)
                for (int i = 1; i <= 24; ++i) {
                    const double u[3] = {i - centre[0], j - centre[1], f - centre[2]};
                    double q = 0.0;
                    for (int k = 0; k < 3; ++k) {
                        double p = 0.0;
                        for (int l = 0; l < 3; ++l) p += rot[std::size_t(k)][std::size_t(l)] * u[l];
                        q += p * p / (double(axes[std::size_t(k)]) * axes[std::size_t(k)]);
                    }
                    float v = b;
                    if (q < 1.0) {
                        v += peak;
                        ++n;
                    }
                    counts(i, j, f) = v;
                }
        return n;
    }

    // The run's work on the numor, standard output kept in `out`.
    vtlo::Numor_Work Process() {
        vtlo::Numor_Work w;
        testing::internal::CaptureStdout();
        vtlo::Process_Numor(num, st, w);
        out = testing::internal::GetCapturedStdout();
        return w;
    }

    // The text of an output file so far (a result's, under its temporary
    // name while it is open).
    std::string Text(const char* ext) {
        if (vtlo::Tarvo_File* f = vtlo::Output_File(ext)) {
            if (f->stream()) std::fflush(f->stream());
            return Slurp(f->path());
        }
        return Slurp(std::string("t") + ext);
    }
};

}  // namespace tarvo_test
