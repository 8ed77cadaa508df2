// The grid reads of the particle update against the plain trilinear rule, corner by corner: the value, the
// saved value and the gradient must give the same bits as weighing each corner on its own, everywhere the
// stencil can land (inside, on faces, clamped at every side, outside, NaN), with or without the gradient.
#include "solver/g2p/g2p_sampling.cuh"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace FluidCuda;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The rule written out per corner: corner n takes the upper index on axis a when bit a of n is set; its
// weight is the product of the three axis weights, and its slope along an axis swaps that axis's weight
// for -1 (lower face) or +1 (upper face).
struct PlainSample {
    float value = 0.0f, saved = 0.0f;
    float slope[3] = {0.0f, 0.0f, 0.0f};
};

PlainSample plainSample(const float* face, const float* saved, const FaceStencil& st) {
    PlainSample out;
    for (int n = 0; n < 8; ++n) {
        const int upper[3] = {n & 1, (n >> 1) & 1, (n >> 2) & 1};
        float w[3], d[3];
        int c[3];
        for (int a = 0; a < 3; ++a) {
            c[a] = upper[a] ? st.hi[a] : st.lo[a];
            w[a] = upper[a] ? st.frac[a] : 1.0f - st.frac[a];
            d[a] = upper[a] ? 1.0f : -1.0f;
        }
        const long long index = (static_cast<long long>(c[2]) * st.dims.y + c[1]) * st.dims.x + c[0];
        const float weight = w[0] * w[1] * w[2];
        out.value += weight * face[index];
        out.saved += weight * saved[index];
        const float slope[3] = {d[0] * w[1] * w[2], w[0] * d[1] * w[2], w[0] * w[1] * d[2]};
        for (int a = 0; a < 3; ++a)
            out.slope[a] += face[index] * slope[a];
    }
    return out;
}

class GridSamplingTest : public ::testing::Test {
protected:
    // Off the origin, with a cell size that is not a power of two, so scaling rounds as in real scenes.
    GridP g{5, 4, 3, 0.3f, -1.0f, 0.25f, 2.0f};
    std::vector<float> faces[3], saved[3];

    void SetUp() override {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(-3.0f, 3.0f);
        for (int c = 0; c < 3; ++c) {
            faces[c].resize(countOf(faceDims(g, c)));
            saved[c].resize(faces[c].size());
            for (float& f : faces[c])
                f = value(random);
            for (float& f : saved[c])
                f = value(random);
        }
    }

    // Points in every region the clamps distinguish, then random ones over the grid and a cell beyond it.
    std::vector<float3> points() const {
        const float lo[3] = {g.ox, g.oy, g.oz};
        const float hi[3] = {g.ox + g.nx * g.h, g.oy + g.ny * g.h, g.oz + g.nz * g.h};
        std::vector<float3> out;
        const float special[] = {-kInf, -2.0f, 0.0f, 0.5f, 1.0f, 3.0f, kInf, kNaN};
        for (const float s : special)
            for (int a = 0; a < 3; ++a) {
                float3 p = make_float3(g.ox + 2.2f * g.h, g.oy + 1.7f * g.h, g.oz + 1.4f * g.h);
                const float coordinate = std::isfinite(s) ? lo[a] + s * (hi[a] - lo[a]) : s;
                (a == 0 ? p.x : (a == 1 ? p.y : p.z)) = coordinate;
                out.push_back(p);
            }
        out.push_back(make_float3(lo[0], lo[1], lo[2]));
        out.push_back(make_float3(hi[0], hi[1], hi[2]));
        out.push_back(make_float3(g.ox + 3.0f * g.h, g.oy + 2.5f * g.h, g.oz + 0.5f * g.h)); // on faces
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(-0.1f, 1.1f);
        for (int n = 0; n < 300; ++n)
            out.push_back(make_float3(lo[0] + unit(random) * (hi[0] - lo[0]),
                                      lo[1] + unit(random) * (hi[1] - lo[1]),
                                      lo[2] + unit(random) * (hi[2] - lo[2])));
        return out;
    }
};

TEST_F(GridSamplingTest, TheSharedStencilGivesTheBitsOfThePlainRule) {
    const float* const faceArrays[3] = {faces[0].data(), faces[1].data(), faces[2].data()};
    const float* const savedArrays[3] = {saved[0].data(), saved[1].data(), saved[2].data()};
    for (const float3 p : points()) {
        SCOPED_TRACE(testing::Message() << "at " << p.x << ' ' << p.y << ' ' << p.z);
        const StaggeredStencil stencils = staggeredStencil(g, p);
        float3 savedVelocity, savedWithoutGradient;
        const g2p::VelocitySample sample =
            g2p::sampleOnStencils<true>(faceArrays, savedArrays, stencils, 1.0f / g.h, &savedVelocity);
        const g2p::VelocitySample withoutGradient = g2p::sampleOnStencils<false>(
            faceArrays, savedArrays, stencils, 1.0f / g.h, &savedWithoutGradient);
        const g2p::VelocitySample alone =
            g2p::sampleVelocityGradient(faceArrays[0], faceArrays[1], faceArrays[2], g, p);
        const float3 value = g2p::sampleVelocity(faceArrays[0], faceArrays[1], faceArrays[2], g, p);
        for (int c = 0; c < 3; ++c) {
            const PlainSample plain = plainSample(faceArrays[c], savedArrays[c], stencils.component[c]);
            EXPECT_EQ(axisOf(sample.velocity, c), plain.value) << "component " << c;
            EXPECT_EQ(axisOf(savedVelocity, c), plain.saved) << "component " << c;
            EXPECT_EQ(axisOf(withoutGradient.velocity, c), plain.value) << "component " << c;
            EXPECT_EQ(axisOf(savedWithoutGradient, c), plain.saved) << "component " << c;
            EXPECT_EQ(axisOf(value, c), plain.value) << "component " << c;
            EXPECT_EQ(sampleFace(faceArrays[c], g, c, p), plain.value) << "component " << c;
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(axisOf(sample.gradient[c], a), (1.0f / g.h) * plain.slope[a])
                    << "component " << c << " axis " << a;
                EXPECT_EQ(axisOf(alone.gradient[c], a), axisOf(sample.gradient[c], a));
                EXPECT_EQ(axisOf(withoutGradient.gradient[c], a), 0.0f);
            }
        }
    }
}

TEST_F(GridSamplingTest, BeyondTheHighSideTheSlopeIsZeroAndANaNReadsAsFarBelow) {
    // Beyond the high x side every component's x stencil collapses onto its last face: no slope along x.
    // Below the low side the stencil keeps its first two faces, and a NaN coordinate must read the same.
    const float* const faceArrays[3] = {faces[0].data(), faces[1].data(), faces[2].data()};
    const float y = g.oy + 1.7f * g.h, z = g.oz + 1.4f * g.h;
    const auto at = [&](float x) {
        return g2p::sampleVelocityGradient(faceArrays[0], faceArrays[1], faceArrays[2], g,
                                           make_float3(x, y, z));
    };
    const g2p::VelocitySample above = at(50.0f), below = at(-50.0f), nan = at(kNaN);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(testing::Message() << "component " << c);
        EXPECT_EQ(axisOf(above.gradient[c], 0), 0.0f);
        EXPECT_NE(axisOf(below.gradient[c], 0), 0.0f);
        EXPECT_EQ(axisOf(nan.velocity, c), axisOf(below.velocity, c));
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(axisOf(nan.gradient[c], a), axisOf(below.gradient[c], a)) << "axis " << a;
    }
}

} // namespace
