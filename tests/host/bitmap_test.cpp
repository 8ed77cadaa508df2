// The bitmap manager's in-memory bitmaps and a texture map rendered into one: which point of the texture
// plane each pixel shows, and what each storage type keeps of a colour.
#include <bitmap.h>
#include <imtl.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Shows the texture plane itself: red u, green v, blue a fixed quarter.
class PlaneMap : public Texmap {
public:
    void Update(TimeValue, Interval&) override {}
    void Reset() override {}
    Interval Validity(TimeValue) override { return FOREVER; }
    AColor EvalColor(ShadeContext& sc) override {
        const Point3 uvw = sc.UVW(1);
        EXPECT_EQ(sc.PObj(), uvw * 2.0f) << "the point is the plane's, scaled";
        EXPECT_EQ(sc.globContext, nullptr) << "rendered as a map preview, not by a renderer";
        return AColor(uvw.x, uvw.y, 0.25f);
    }
    Point3 EvalNormalPerturb(ShadeContext&) override { return Point3(); }
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
        return REF_SUCCEED;
    }
};

Bitmap* create(int type, int width, int height) {
    BitmapInfo info;
    info.SetType(type);
    info.SetWidth(WORD(width));
    info.SetHeight(WORD(height));
    info.SetFlags(MAP_HAS_ALPHA);
    return TheManager->Create(&info);
}

// A 4 x 2 bitmap: u at the pixel centres across, v up the picture, row 0 on top.
TEST(Bitmap, AMapRendersItsTexturePlaneRowZeroOnTop) {
    struct Case {
        const char* name;
        int type;
        BMM_Color_64 topLeft, bottomRight;
    };
    const Case cases[] = {
        // 0.125 x 65535 = 8191.9; 0.75 -> 49151; 0.875 -> 57343; 0.25 -> 16384.
        {"16 bits a channel", BMM_TRUE_64, {8192, 49151, 16384, 65535}, {57343, 16384, 16384, 65535}},
        // 8 bits a channel, read back at 16: the high byte twice.
        {"8 bits a channel",
         BMM_TRUE_32,
         {32 * 257, 191 * 257, 64 * 257, 65535},
         {223 * 257, 64 * 257, 64 * 257, 65535}},
    };
    PlaneMap map;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap* bitmap = create(c.type, 4, 2);
        ASSERT_NE(bitmap, nullptr);
        map.RenderBitmap(0, bitmap, 2.0f);
        BMM_Color_64 row[4];
        ASSERT_TRUE(bitmap->GetPixels(0, 0, 4, row));
        EXPECT_EQ(std::vector<WORD>({row[0].r, row[0].g, row[0].b, row[0].a}),
                  std::vector<WORD>({c.topLeft.r, c.topLeft.g, c.topLeft.b, c.topLeft.a}));
        ASSERT_TRUE(bitmap->GetPixels(0, 1, 4, row));
        EXPECT_EQ(std::vector<WORD>({row[3].r, row[3].g, row[3].b, row[3].a}),
                  std::vector<WORD>({c.bottomRight.r, c.bottomRight.g, c.bottomRight.b, c.bottomRight.a}));
        bitmap->DeleteThis();
    }
}

TEST(Bitmap, TheManagerMakesOnlyWhatItCanStoreAndSpansStayInside) {
    EXPECT_EQ(create(BMM_NO_TYPE, 4, 4), nullptr);
    EXPECT_EQ(create(BMM_TRUE_64, 0, 4), nullptr);
    EXPECT_EQ(create(BMM_TRUE_64, 4, 0), nullptr);
    Bitmap* bitmap = create(BMM_TRUE_64, 4, 2);
    ASSERT_NE(bitmap, nullptr);
    BMM_Color_64 row[5];
    EXPECT_TRUE(bitmap->GetPixels(1, 1, 3, row));
    EXPECT_EQ(row[0].a, 0) << "a new bitmap is black and transparent";
    EXPECT_FALSE(bitmap->GetPixels(1, 1, 4, row)) << "past the row's end";
    EXPECT_FALSE(bitmap->GetPixels(0, 2, 1, row)) << "below the last row";
    EXPECT_FALSE(bitmap->PutPixels(-1, 0, 1, row));
    bitmap->DeleteThis();
}

} // namespace
