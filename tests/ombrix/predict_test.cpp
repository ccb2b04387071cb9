// Ombrix reflection lists of the phases.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "ombrix_predict.h"

using namespace vtlo;

namespace {

// A superspace group adds satellites of its own to the generated list; the
// phase keeps only the main reflections, each once.
TEST(ReflectionLists, SuperspaceGroupKeepsMainReflections) {
    OMBRIX_VTL_TYPE vtl;
    vtl.nphases = 2;
    vtl.srang = {0.0f, 0.4f};
    OMBRIX_PHASES phases;
    for (auto& ph : phases) {
        ph.ndom = 1;
        SET_CRYSTAL_CELL({5.0f, 6.0f, 7.0f}, {90, 90, 90}, ph.cell);
    }
    auto ssg = std::make_unique<SUPERSPACEGROUP_TYPE>();
    ssg->d = 5;
    ssg->multip = 1;
    ssg->op.resize(1);
    ssg->op[0].mat = Rational_Matrix(5, 5);
    for (int i = 1; i <= 5; ++i) ssg->op[0].mat(i, i) = RATIONAL{1, 1};
    ssg->nk = 1;
    ssg->nq = 1;
    ssg->kv = Matrix<float>(3, 1);
    ssg->kv(1, 1) = 0.3f;
    ssg->q_coeff = Matrix<int32_t>(1, 1);
    ssg->q_coeff(1, 1) = 1;
    REFLIST_TYPE raw;  // the library's own list holds the group's satellites
    Gen_Reflection_List(phases[0].cell, 0.0f, 0.4f, raw, ssg.get());
    phases[0].spg = std::move(ssg);
    generate_reflection_lists(vtl, phases);
    EXPECT_GT(raw.nref, phases[1].reflections.nref);
    const REFLIST_TYPE& with = phases[0].reflections;
    const REFLIST_TYPE& plain = phases[1].reflections;
    ASSERT_GT(plain.nref, 10);
    ASSERT_EQ(with.nref, plain.nref);
    std::set<std::array<int32_t, 3>> seen;
    for (int i = 1; i <= with.nref; ++i) {
        const std::vector<int32_t>& h = with.ref(i).h;
        ASSERT_EQ(h.size(), 3u);
        EXPECT_TRUE(seen.insert({h[0], h[1], h[2]}).second);
        EXPECT_EQ(h, plain.ref(i).h);
    }
}

}  // namespace
