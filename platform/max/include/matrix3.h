// Matrix3: the SDK's 4x3 affine transform in the row-vector convention (p' = p * M, row 3 = translation).
// A product A * B applies A first. Every rotation here is right-handed: a positive angle turns X towards Y
// about Z.
#pragma once

#include "point3.h"

class Quat;

class CoreExport Matrix3 {
public:
    // Identity; the SDK's Matrix3(1) spelling is accepted too.
    Matrix3() { IdentityMatrix(); }
    explicit Matrix3(int identity) {
        if (identity) {
            IdentityMatrix();
        } else {
            Zero();
        }
    }
    Matrix3(const Point3& row0, const Point3& row1, const Point3& row2, const Point3& row3) {
        m[0] = row0, m[1] = row1, m[2] = row2, m[3] = row3;
    }

    Point3& operator[](int i) { return m[i]; }
    const Point3& operator[](int i) const { return m[i]; }
    Point3 GetRow(int i) const { return m[i]; }
    void SetRow(int i, const Point3& p) { m[i] = p; }
    Point3 GetTrans() const { return m[3]; }
    void SetTrans(const Point3& p) { m[3] = p; }
    void SetTrans(int i, float v) { m[3][i] = v; }
    void NoTrans() { m[3] = Point3(); }
    // Keeps the translation, drops rotation and scale.
    void NoRot() { m[0] = Point3::XAxis, m[1] = Point3::YAxis, m[2] = Point3::ZAxis; }
    void IdentityMatrix();
    void Zero();
    bool IsIdentity() const;
    bool Equals(const Matrix3& other, float epsilon = 1e-6f) const;
    bool operator==(const Matrix3& other) const;
    bool operator!=(const Matrix3& other) const { return !(*this == other); }

    Matrix3 operator*(const Matrix3& b) const;
    Matrix3& operator*=(const Matrix3& b) { return *this = *this * b; }
    Point3 PointTransform(const Point3& p) const;
    // Rotation and scale only: directions and offsets.
    Point3 VectorTransform(const Point3& v) const;

    // Each appends an operation after the current transform.
    void Translate(const Point3& p) { m[3] += p; }
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);
    void Rotate(const Quat& q);
    void Scale(const Point3& s, bool transformTrans = true);
    // Each prepends an operation before the current transform (applied in object space).
    void PreTranslate(const Point3& p);
    void PreRotateX(float angle);
    void PreRotateY(float angle);
    void PreRotateZ(float angle);
    void PreScale(const Point3& s);
    void SetRotate(const Quat& q);

    // The affine inverse; a singular matrix (zero determinant of the 3x3 part) yields the identity.
    void Invert();
    float Determinant() const;

    Point3 m[4];
};

inline Point3 operator*(const Point3& p, const Matrix3& M) {
    return M.PointTransform(p);
}
inline Point3 VectorTransform(const Matrix3& M, const Point3& v) {
    return M.VectorTransform(v);
}
inline Point3 VectorTransform(const Point3& v, const Matrix3& M) {
    return M.VectorTransform(v);
}

CoreExport Matrix3 Inverse(const Matrix3& M);
CoreExport Matrix3 TransMatrix(const Point3& p);
CoreExport Matrix3 ScaleMatrix(const Point3& s);
CoreExport Matrix3 RotateXMatrix(float angle);
CoreExport Matrix3 RotateYMatrix(float angle);
CoreExport Matrix3 RotateZMatrix(float angle);
// Rotation by `angle` radians about an arbitrary axis through the origin; a zero axis yields the identity.
CoreExport Matrix3 RotAngleAxisMatrix(const Point3& axis, float angle);
