// Point3 and Box3 operations that are not inline: unit vectors, component picks, box growth and transform.
// The box transform bounds all eight corners, so a rotated box grows rather than clips.
#include "box3.h"
#include "matrix3.h"

const Point3 Point3::Origin(0.0f, 0.0f, 0.0f);
const Point3 Point3::XAxis(1.0f, 0.0f, 0.0f);
const Point3 Point3::YAxis(0.0f, 1.0f, 0.0f);
const Point3 Point3::ZAxis(0.0f, 0.0f, 1.0f);

Point3 Point3::Normalize() const {
    const float length = Length();
    return length > 0.0f ? *this / length : Point3();
}

int Point3::MaxComponent() const {
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    return ax >= ay ? (ax >= az ? 0 : 2) : (ay >= az ? 1 : 2);
}

int Point3::MinComponent() const {
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    return ax <= ay ? (ax <= az ? 0 : 2) : (ay <= az ? 1 : 2);
}

Box3& Box3::operator+=(const Point3& p) {
    if (IsEmpty()) {
        pmin = pmax = p;
        return *this;
    }
    pmin = Point3(std::min(pmin.x, p.x), std::min(pmin.y, p.y), std::min(pmin.z, p.z));
    pmax = Point3(std::max(pmax.x, p.x), std::max(pmax.y, p.y), std::max(pmax.z, p.z));
    return *this;
}

Box3& Box3::operator+=(const Box3& b) {
    if (b.IsEmpty()) return *this;
    *this += b.pmin;
    return *this += b.pmax;
}

Box3 Box3::operator*(const Matrix3& tm) const {
    Box3 result;
    if (IsEmpty()) return result;
    for (int corner = 0; corner < 8; ++corner)
        result += (*this)[corner] * tm;
    return result;
}
