// The SDK's value types behave as plug-in code relies on: row-vector transforms, inverses, rotations
// about any axis, quaternion round trips, intervals and boxes.
#include "kfx_max_host.h"

#include <box3.h>
#include <interval.h>
#include <quat.h>

#include <gtest/gtest.h>

namespace {

// Tolerances below absorb the error of this float approximation of pi.
constexpr float kPi = 3.14159265f;

// Compares component by component against an absolute tolerance.
void expectNear(const Point3& a, const Point3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

struct MatrixCase {
    const char* name;
    Matrix3 tm;
};

// Because of row-vector order, scale is applied first and then the rotation about the non-unit
// axis (1,2,-1). SetTrans then replaces the translation row. The non-uniform scale means the
// inverse cannot be a plain transpose.
Matrix3 rotatedScaledMoved() {
    Matrix3 tm = ScaleMatrix(Point3(2.0f, 0.5f, 3.0f)) * RotAngleAxisMatrix(Point3(1.0f, 2.0f, -1.0f), 0.7f);
    tm.SetTrans(Point3(4.0f, -5.0f, 6.0f));
    return tm;
}

TEST(Matrix3, InverseUndoesTheTransform) {
    const MatrixCase cases[] = {
        {"identity", Matrix3()},
        {"translation", TransMatrix(Point3(1.0f, -2.0f, 3.0f))},
        {"rotation about Z", RotateZMatrix(0.3f)},
        {"rotation, scale and translation", rotatedScaledMoved()},
    };
    const Point3 p(0.25f, -1.5f, 7.0f);
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks both that the product with the inverse is identity and that a point survives the
        // round trip.
        EXPECT_TRUE((c.tm * Inverse(c.tm)).Equals(Matrix3(), 1e-5f));
        expectNear((p * c.tm) * Inverse(c.tm), p);
    }
}

TEST(Matrix3, ProductsApplyTheLeftMatrixFirst) {
    // With row vectors, p * (T*R) equals (p*T)*R. The origin moves to (1,0,0), and a quarter turn
    // about Z carries that to (0,1,0).
    const Matrix3 moveThenTurn = TransMatrix(Point3(1.0f, 0.0f, 0.0f)) * RotateZMatrix(kPi / 2.0f);
    expectNear(Point3(0.0f, 0.0f, 0.0f) * moveThenTurn, Point3(0.0f, 1.0f, 0.0f));
    const Matrix3 a = rotatedScaledMoved(), b = RotateXMatrix(0.4f) * TransMatrix(Point3(0.0f, 2.0f, 0.0f));
    const Point3 p(1.0f, 2.0f, 3.0f);
    expectNear((p * a) * b, p * (a * b));
    // Directions ignore the translation.
    expectNear(VectorTransform(TransMatrix(Point3(5.0f, 5.0f, 5.0f)), Point3(0.0f, 0.0f, 1.0f)),
               Point3(0.0f, 0.0f, 1.0f));
}

TEST(Matrix3, RotationsAreRightHandedAboutAnyAxis) {
    // A positive quarter turn about Z carries X to Y, which makes the rotation right-handed.
    expectNear(Point3::XAxis * RotAngleAxisMatrix(Point3::ZAxis, kPi / 2.0f), Point3::YAxis);
    EXPECT_TRUE(RotAngleAxisMatrix(Point3::ZAxis, 0.8f).Equals(RotateZMatrix(0.8f), 1e-6f));
    EXPECT_TRUE(RotAngleAxisMatrix(Point3::XAxis, 0.8f).Equals(RotateXMatrix(0.8f), 1e-6f));
    EXPECT_TRUE(RotAngleAxisMatrix(Point3::YAxis, 0.8f).Equals(RotateYMatrix(0.8f), 1e-6f));
    // A third of a turn about the diagonal cycles the axes.
    const Matrix3 cycle = RotAngleAxisMatrix(Point3(1.0f, 1.0f, 1.0f), 2.0f * kPi / 3.0f);
    expectNear(Point3::XAxis * cycle, Point3::YAxis);
    expectNear(Point3::YAxis * cycle, Point3::ZAxis);
    // A zero axis yields identity rather than a matrix of NaNs.
    EXPECT_TRUE(RotAngleAxisMatrix(Point3(), 1.0f).IsIdentity());
}

TEST(Quat, MatrixRoundTripAndInterpolation) {
    for (const Point3& axis :
         {Point3(0.0f, 0.0f, 1.0f), Point3(1.0f, -2.0f, 0.5f), Point3(-1.0f, 0.0f, 0.0f)}) {
        // Angles stay below pi, so AngAxis returns each one unchanged instead of the wrapped
        // complement.
        for (float angle : {0.1f, 1.5f, 3.0f}) {
            const Matrix3 source = RotAngleAxisMatrix(axis, angle);
            Matrix3 back;
            Quat(source).MakeMatrix(back);
            EXPECT_TRUE(back.Equals(source, 1e-5f)) << "angle " << angle;
            const AngAxis aa(Quat(AngAxis(axis, angle)));
            EXPECT_NEAR(aa.angle, angle, 1e-5f);
        }
    }
    // Halfway between identity and a quarter turn about Z is an eighth turn, pi/4.
    const Quat half = Slerp(Quat(), QFromAngAxis(kPi / 2.0f, Point3::ZAxis), 0.5f);
    EXPECT_NEAR(AngAxis(half).angle, kPi / 4.0f, 1e-5f);
}

TEST(Transforms, DecompositionRecomposesIncludingMirrors) {
    // The negative Z scale makes the matrix a mirror, which decomposition must carry through to
    // recompose exactly.
    Matrix3 mirrored = rotatedScaledMoved() * ScaleMatrix(Point3(1.0f, 1.0f, -1.0f));
    for (const Matrix3& tm : {rotatedScaledMoved(), mirrored}) {
        const kfx::max::TransformKey key = kfx::max::decomposeTransform(tm);
        EXPECT_TRUE(kfx::max::composeTransform(key).Equals(tm, 1e-4f));
    }
}

// A default Interval and NEVER contain no time, while FOREVER contains both infinities. An instant
// at 160 contains only 160. & gives the overlap, which is empty for disjoint ranges, and narrowing
// FOREVER by &= yields the other interval.
TEST(Interval, EmptyForeverInstantAndIntersection) {
    EXPECT_FALSE(Interval().InInterval(0));
    EXPECT_FALSE(NEVER.InInterval(TIME_NegInfinity));
    EXPECT_TRUE(FOREVER.InInterval(TIME_NegInfinity) && FOREVER.InInterval(TIME_PosInfinity));
    Interval instant;
    instant.SetInstant(160);
    EXPECT_TRUE(instant.InInterval(160));
    EXPECT_FALSE(instant.InInterval(161));
    EXPECT_EQ(Interval(0, 100) & Interval(50, 200), Interval(50, 100));
    EXPECT_TRUE((Interval(0, 10) & Interval(20, 30)).Empty());
    Interval narrowed = FOREVER;
    narrowed &= instant;
    EXPECT_EQ(narrowed, instant);
}

// A default box is empty, and one point gives it zero width. Adding (-1,0,5) to (1,2,3) centres it
// at (0,1,4). Rotating the square by 45 degrees puts corner (1,-1) at (sqrt 2, 0), so the bounds
// grow to sqrt 2. An empty box stays empty when transformed.
TEST(Box3, GrowsFromEmptyAndBoundsTransformedCorners) {
    Box3 box;
    EXPECT_TRUE(box.IsEmpty());
    box += Point3(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(box.IsEmpty());
    expectNear(box.Width(), Point3());
    box += Point3(-1.0f, 0.0f, 5.0f);
    expectNear(box.Center(), Point3(0.0f, 1.0f, 4.0f));
    const Box3 turned =
        Box3(Point3(-1.0f, -1.0f, 0.0f), Point3(1.0f, 1.0f, 0.0f)) * RotateZMatrix(kPi / 4.0f);
    EXPECT_NEAR(turned.pmax.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_TRUE((Box3() * RotateZMatrix(1.0f)).IsEmpty());
}

} // namespace
