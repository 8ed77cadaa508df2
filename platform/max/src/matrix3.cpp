// Matrix3 products, inverses and the standard rotation, scale and translation matrices.
// Row-vector convention: rotations have (cos, sin) in the first row for a turn about Z.
#include "matrix3.h"

void Matrix3::IdentityMatrix() {
    // Rows 0 to 2 are the images of the X, Y and Z axes; row 3 is the translation.
    m[0] = Point3::XAxis, m[1] = Point3::YAxis, m[2] = Point3::ZAxis, m[3] = Point3::Origin;
}

void Matrix3::Zero() {
    m[0] = m[1] = m[2] = m[3] = Point3();
}

bool Matrix3::IsIdentity() const {
    // An exact comparison with no tolerance; Equals allows one.
    return *this == Matrix3();
}

bool Matrix3::Equals(const Matrix3& other, float epsilon) const {
    for (int i = 0; i < 4; ++i)
        if (!m[i].Equals(other.m[i], epsilon)) return false;
    return true;
}

bool Matrix3::operator==(const Matrix3& other) const {
    return m[0] == other.m[0] && m[1] == other.m[1] && m[2] == other.m[2] && m[3] == other.m[3];
}

// With row vectors, p * (A * B) equals (p * A) * B, so the product applies this matrix first and
// then b.
Matrix3 Matrix3::operator*(const Matrix3& b) const {
    Matrix3 result(0);
    for (int i = 0; i < 3; ++i)
        result.m[i] = b.VectorTransform(m[i]);
    // The translation row is a point, so it takes b's translation. The axis rows are directions
    // and take only b's 3x3 part.
    result.m[3] = b.PointTransform(m[3]);
    return result;
}

Point3 Matrix3::PointTransform(const Point3& p) const {
    return VectorTransform(p) + m[3];
}

Point3 Matrix3::VectorTransform(const Point3& v) const {
    // Component j is the sum of v_i times m[i][j]: the row vector times the 3x3 part, ignoring the
    // translation.
    return {v.x * m[0].x + v.y * m[1].x + v.z * m[2].x, v.x * m[0].y + v.y * m[1].y + v.z * m[2].y,
            v.x * m[0].z + v.y * m[1].z + v.z * m[2].z};
}

void Matrix3::RotateX(float angle) {
    *this = *this * RotateXMatrix(angle);
}
void Matrix3::RotateY(float angle) {
    *this = *this * RotateYMatrix(angle);
}
void Matrix3::RotateZ(float angle) {
    *this = *this * RotateZMatrix(angle);
}
void Matrix3::PreTranslate(const Point3& p) {
    *this = TransMatrix(p) * *this;
}
void Matrix3::PreRotateX(float angle) {
    *this = RotateXMatrix(angle) * *this;
}
void Matrix3::PreRotateY(float angle) {
    *this = RotateYMatrix(angle) * *this;
}
void Matrix3::PreRotateZ(float angle) {
    *this = RotateZMatrix(angle) * *this;
}
void Matrix3::PreScale(const Point3& s) {
    *this = ScaleMatrix(s) * *this;
}

// Scaling each row component-wise scales the output axes. With transformTrans this equals
// appending ScaleMatrix(s); without it, the translation keeps its size.
void Matrix3::Scale(const Point3& s, bool transformTrans) {
    for (int i = 0; i < 3; ++i)
        m[i] = m[i] * s;
    if (transformTrans) m[3] = m[3] * s;
}

float Matrix3::Determinant() const {
    // A scalar triple product: ^ is the cross product and % the dot product.
    return (m[0] ^ m[1]) % m[2];
}

void Matrix3::Invert() {
    *this = Inverse(*this);
}

Matrix3 Inverse(const Matrix3& M) {
    const float det = M.Determinant();
    // A singular or non-finite determinant returns a default Matrix3 instead of dividing by zero.
    if (det == 0.0f || !std::isfinite(det)) return Matrix3();
    // Rows of the inverse 3x3 part are the cofactor columns: a b c rows -> (b^c, c^a, a^b) transposed.
    const Point3 c0 = M.m[1] ^ M.m[2], c1 = M.m[2] ^ M.m[0], c2 = M.m[0] ^ M.m[1];
    const float inv = 1.0f / det;
    Matrix3 result(Point3(c0.x, c1.x, c2.x) * inv, Point3(c0.y, c1.y, c2.y) * inv,
                   Point3(c0.z, c1.z, c2.z) * inv, Point3());
    // If p' = p R + t, then p = p' R^-1 - t R^-1. So the new translation is minus the old one
    // taken through the inverse 3x3.
    result.m[3] = -result.VectorTransform(M.m[3]);
    return result;
}

Matrix3 TransMatrix(const Point3& p) {
    Matrix3 result;
    result.m[3] = p;
    return result;
}

Matrix3 ScaleMatrix(const Point3& s) {
    Matrix3 result;
    result.m[0].x = s.x, result.m[1].y = s.y, result.m[2].z = s.z;
    return result;
}

Matrix3 RotateXMatrix(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // At 90 degrees, the Y axis row becomes (0,0,1), so Y turns onto Z.
    return {Point3(1.0f, 0.0f, 0.0f), Point3(0.0f, c, s), Point3(0.0f, -s, c), Point3()};
}

Matrix3 RotateYMatrix(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {Point3(c, 0.0f, -s), Point3(0.0f, 1.0f, 0.0f), Point3(s, 0.0f, c), Point3()};
}

Matrix3 RotateZMatrix(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // At 90 degrees, the X axis row becomes (0,1,0), so X turns onto Y.
    return {Point3(c, s, 0.0f), Point3(-s, c, 0.0f), Point3(0.0f, 0.0f, 1.0f), Point3()};
}

Matrix3 RotAngleAxisMatrix(const Point3& axis, float angle) {
    const Point3 u = axis.Normalize();
    // An axis that normalises to the zero vector gives a default Matrix3.
    if (u == Point3()) return Matrix3();
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    // Row i is the image of basis vector i (Rodrigues' formula, transposed for row vectors).
    return {Point3(t * u.x * u.x + c, t * u.x * u.y + s * u.z, t * u.x * u.z - s * u.y),
            Point3(t * u.x * u.y - s * u.z, t * u.y * u.y + c, t * u.y * u.z + s * u.x),
            Point3(t * u.x * u.z + s * u.y, t * u.y * u.z - s * u.x, t * u.z * u.z + c), Point3()};
}
