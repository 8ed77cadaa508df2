// The same scenes drawn in centimetres and in metres move the same, and drawn a power of four apart they give
// the same bits, scaled: a still pool, a dam break, a floating crate and an emitter through the whole frame
// pipeline. Every length and gravity scaled by a power of four scales every step of the solver exactly in
// floating point, so any constant in absolute units (a length, a speed, an acceleration that does not follow
// the scene) shows as a bit that differs.
#include "tests/physics/drawn_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using physics::DrawnFrame;
using physics::DrawnKind;

struct Scene {
    const char* name;
    DrawnKind kind;
};

const Scene kScenes[] = {{"StillPool", DrawnKind::StillPool},
                         {"DamBreak", DrawnKind::DamBreak},
                         {"FloatingCrate", DrawnKind::FloatingCrate},
                         {"Emitter", DrawnKind::Emitter}};

class DrawnSceneTest : public ::testing::TestWithParam<Scene> {
protected:
    void TearDown() override { physics::closeDrawnScene(); }
};

// The front of the liquid along x: the 99.5th percentile of the particles' x, in scene units.
double frontOf(const DrawnFrame& f) {
    std::vector<float> x;
    for (const float4& p : f.particles)
        x.push_back(p.x);
    if (x.empty()) return 0.0;
    const std::size_t at = x.size() * 995 / 1000;
    std::nth_element(x.begin(), x.begin() + std::ptrdiff_t(at), x.end());
    return x[at];
}

// Two seconds in centimetres and in metres (every length a hundredth, the world scale a hundred times): the
// same particles at the same places, a hundredth of them. A hundredth is not exact in binary, so the two
// runs round apart; a particle a rounding from a cell's face crosses it a substep earlier in one than in the
// other and is corrected a little differently, and splashing liquid parts on such differences over seconds.
// So: a still pool's particles all within a hundredth of a cell and all but one in a thousand within a
// thousandth; the crate within a hundredth of a cell; the dam break's front within 1 %; the emitter making
// the same particles frame by frame (its spray of single particles, each a cell's liquid or air by a
// hair, parts from the first frame on). The power-of-four test below holds every scene to the bit.
TEST_P(DrawnSceneTest, InCentimetresAndInMetresItMovesTheSame) {
    const Scene& scene = GetParam();
    constexpr int kFrames = 60;
    const std::vector<DrawnFrame> cm = physics::runDrawnScene(scene.kind, 1.0, kFrames);
    const std::vector<DrawnFrame> m = physics::runDrawnScene(scene.kind, 0.01, kFrames);
    ASSERT_EQ(cm.size(), m.size());
    const double cell = physics::kDrawnCellCm;
    long long compared = 0, beyondThousandth = 0;
    for (std::size_t frame = 0; frame < cm.size(); ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const DrawnFrame &a = cm[frame], &b = m[frame];
        ASSERT_EQ(a.particles.size(), b.particles.size());
        ASSERT_GT(a.particles.size(), 0u);
        switch (scene.kind) {
        case DrawnKind::DamBreak:
            EXPECT_NEAR(frontOf(b) * 100.0 / frontOf(a), 1.0, 0.01);
            break;
        case DrawnKind::StillPool:
            for (std::size_t i = 0; i < a.particles.size(); ++i) {
                ASSERT_EQ(a.particles[i].w, b.particles[i].w) << "the same particle";
                const double apart = std::max({std::fabs(b.particles[i].x * 100.0 - a.particles[i].x),
                                               std::fabs(b.particles[i].y * 100.0 - a.particles[i].y),
                                               std::fabs(b.particles[i].z * 100.0 - a.particles[i].z)});
                ASSERT_LT(apart, 0.01 * cell) << "particle " << a.particles[i].w;
                beyondThousandth += apart > 1e-3 * cell;
                ++compared;
            }
            break;
        case DrawnKind::FloatingCrate:
            EXPECT_NEAR(b.crate.x * 100.0, a.crate.x, 0.01 * cell);
            EXPECT_NEAR(b.crate.y * 100.0, a.crate.y, 0.01 * cell);
            EXPECT_NEAR(b.crate.z * 100.0, a.crate.z, 0.01 * cell);
            break;
        case DrawnKind::Emitter:
            EXPECT_EQ(a.emitted, b.emitted);
            break;
        }
    }
    EXPECT_LE(beyondThousandth, compared / 1000) << "particle positions beyond a thousandth of a cell";
}

// A power of four apart (every length and gravity times 4^k, from a sixty-fourth to sixty-four times): bit
// for bit, scaled.
TEST_P(DrawnSceneTest, APowerOfFourApartItGivesTheSameBits) {
    const Scene& scene = GetParam();
    constexpr int kFrames = 30;
    const std::vector<DrawnFrame> base = physics::runDrawnScene(scene.kind, 1.0, kFrames);
    for (const int k : {-3, -1, 1, 3}) {
        SCOPED_TRACE(testing::Message() << "4^" << k);
        const double scale = std::ldexp(1.0, 2 * k);
        const std::vector<DrawnFrame> scaled = physics::runDrawnScene(scene.kind, scale, kFrames);
        ASSERT_EQ(base.size(), scaled.size());
        for (std::size_t frame = 0; frame < base.size(); ++frame) {
            const DrawnFrame &a = base[frame], &b = scaled[frame];
            ASSERT_EQ(a.particles.size(), b.particles.size()) << "frame " << frame;
            for (std::size_t i = 0; i < a.particles.size(); ++i) {
                const float4 p = a.particles[i], q = b.particles[i];
                ASSERT_TRUE(p.w == q.w && float(p.x * scale) == q.x && float(p.y * scale) == q.y &&
                            float(p.z * scale) == q.z)
                    << "particle " << p.w << " at frame " << frame << ": (" << p.x << ", " << p.y << ", "
                    << p.z << ") scaled is (" << q.x / scale << ", " << q.y / scale << ", " << q.z / scale
                    << ")";
            }
            ASSERT_EQ(float(a.crate.z * scale), b.crate.z) << "frame " << frame;
            ASSERT_EQ(float(a.crate.x * scale), b.crate.x) << "frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, DrawnSceneTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return info.param.name; });

} // namespace
