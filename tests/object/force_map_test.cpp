// The force map in live runs: the map in the fluid object's forceMap parameter, rendered into a bitmap,
// moves the liquid by its brightness; it is rendered once for a frame that asks for it and again only when
// the map, its resolution or the time change.
#include "live_test_support.h"

#include <imtl.h>

#include <functional>
#include <vector>

namespace {

// `bright` where the texture plane's u is above one half, `dark` below; counts its updates, one for each
// time it is rendered.
class HalfBrightMap : public Texmap {
public:
    float dark = 0.1f, bright = 0.9f;
    int updates = 0;
    void Update(TimeValue, Interval&) override { ++updates; }
    void Reset() override {}
    Interval Validity(TimeValue) override { return FOREVER; }
    AColor EvalColor(ShadeContext& sc) override {
        const float level = sc.UVW(1).x > 0.5f ? bright : dark;
        return AColor(level, level, level);
    }
    Point3 EvalNormalPerturb(ShadeContext&) override { return Point3(); }
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
        return REF_SUCCEED;
    }
    void DeleteThis() override {}
};

class ForceMapTest : public LiveFrameTest {
protected:
    HalfBrightMap map;

    void useMap(int mode) {
        SimSettings& s = simSettings();
        s.forceMapOn = 1;
        s.forceMapMode = mode;
        s.forceMapStrength = 500.0f;
        s.forceMapResolution = 64;
        fluid().GetParamBlock(0)->SetValue(kFluidParamForceMap, 0, static_cast<Texmap*>(&map));
    }
    static float meanX() {
        double sum = 0.0;
        const std::vector<float4> all = positions();
        for (const float4& p : all)
            sum += p.x;
        return all.empty() ? 0.0f : float(sum / double(all.size()));
    }
};

// The half-full tank is even across x: the map's bright half is the domain's +x half. Pushed up, the
// bright half's liquid weighs less and the tank fills towards it; flowing downhill, the liquid leaves the
// bright half; a map of one brightness pushes nothing. The liquid sloshes about where it is pushed to, so
// its mean x is taken over the last ten frames.
TEST_F(ForceMapTest, TheLiquidFollowsTheMapsBrightness) {
    struct Case {
        const char* name;
        int mode;
        float dark, bright;
        float lowest, highest; // of mean x over frames 11 to 20
    };
    const Case cases[] = {
        {"pushed up into the bright half", 1, 0.1f, 0.9f, 1.0f, 10.0f},
        {"flowing downhill out of it", 0, 0.1f, 0.9f, -10.0f, -1.0f},
        {"a flat map", 1, 0.5f, 0.5f, -0.2f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        releaseSolver();
        liveTimeline() = LiveTimeline{};
        map.dark = c.dark;
        map.bright = c.bright;
        useMap(c.mode);
        float settledX = 0.0f;
        for (int frame = 0; frame <= 20; ++frame) {
            evaluate(frame);
            if (frame > 10) settledX += meanX() / 10.0f;
        }
        EXPECT_NEAR(simSettings().forceMapMin, c.dark, 1e-4f);
        EXPECT_NEAR(simSettings().forceMapMax, c.bright, 1e-4f);
        EXPECT_GT(settledX, c.lowest);
        EXPECT_LT(settledX, c.highest);
    }
}

TEST_F(ForceMapTest, TheMapIsRenderedOnceAFrameAndAgainOnlyWhenItsSamplingChanges) {
    useMap(1);
    SimSettings& s = simSettings();
    struct Step {
        const char* name;
        int frame;
        std::function<void()> change;
        int updates; // renderings so far
    };
    const Step steps[] = {
        {"the first frame", 0, [] {}, 1},
        {"a redraw of it", 0, [] {}, 1},
        {"the next frame", 1, [] {}, 2},
        {"a finer resolution", 1, [&] { s.forceMapResolution = 128; }, 3},
        {"a resolution clamped to the same", 1, [&] { s.forceMapResolution = 100000; }, 4},
        {"the same after the clamp", 1, [&] { s.forceMapResolution = 2048; }, 4},
        {"the map taken away and given back", 1,
         [&] {
             s.forceMapOn = 0;
             evaluate(1);
             s.forceMapOn = 1;
         },
         5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        evaluate(step.frame);
        EXPECT_EQ(map.updates, step.updates);
    }
}

} // namespace
