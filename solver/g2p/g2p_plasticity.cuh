// The per-particle deformation gradient F and the Drucker-Prager sand plasticity: F is advanced by the grid
// velocity gradient, then its log strain is projected back onto the yield cone (Klar et al. 2016) through a
// Jacobi singular value decomposition. A few hundred flops per particle.
#pragma once

#include "solver/core/clamp.cuh"
#include "solver/g2p/g2p_params.h"
#include "solver/core/grid_layout.cuh"
#include "solver/g2p/g2p_vec.cuh"

namespace FluidCuda::g2p {

struct Mat3 {
    float a[3][3]; // row by row
};

__host__ __device__ __forceinline__ Mat3 identity3() {
    return Mat3{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

__host__ __device__ __forceinline__ Mat3 multiply(const Mat3& x, const Mat3& y) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.a[i][j] = x.a[i][0] * y.a[0][j] + x.a[i][1] * y.a[1][j] + x.a[i][2] * y.a[2][j];
    return r;
}

__host__ __device__ __forceinline__ Mat3 transpose(const Mat3& x) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.a[i][j] = x.a[j][i];
    return r;
}

__host__ __device__ __forceinline__ float3 column(const Mat3& x, int j) {
    return make_float3(x.a[0][j], x.a[1][j], x.a[2][j]);
}

// F = U diag(sigma) V^T.
struct Svd3 {
    Mat3 u;
    float3 sigma;
    Mat3 v;
};

// The unit axis least aligned with known, made orthogonal to it.
__host__ __device__ __forceinline__ float3 orthogonalAxis(float3 known) {
    int best = 0;
    for (int a = 1; a < 3; ++a)
        if (fabsf(axisOf(known, a)) < fabsf(axisOf(known, best))) best = a;
    float3 e = make_float3(best == 0 ? 1.0f : 0.0f, best == 1 ? 1.0f : 0.0f, best == 2 ? 1.0f : 0.0f);
    e = e - dot(e, known) * known;
    return (1.0f / length(e)) * e;
}

// Six cyclic Jacobi sweeps diagonalise F^T F (rotations whose off-diagonal is 1e-12 or less are skipped);
// its eigenvectors are V. U is built from the columns F v in order of decreasing length, each made
// orthogonal to the ones before (the last is their cross product, signed like F v): the small singular
// values of F^T F are too inexact to divide by, and an U that is not orthogonal would shear the material
// when the projection below rebuilds F. A column whose F v is 1e-8 or shorter is completed to a unit column
// orthogonal to the others. sigma is the length of F v along its column of U.
__host__ __device__ __forceinline__ Svd3 singularValueDecomposition(const Mat3& f) {
    Mat3 s = multiply(transpose(f), f);
    Mat3 v = identity3();
    for (int sweep = 0; sweep < 6; ++sweep) {
        for (int pair = 0; pair < 3; ++pair) {
            const int p = pair == 2 ? 1 : 0;
            const int q = pair == 0 ? 1 : 2;
            const float off = s.a[p][q];
            if (fabsf(off) <= 1e-12f) continue;
            const float theta = (s.a[q][q] - s.a[p][p]) / (2.0f * off);
            const float t = (theta >= 0.0f ? 1.0f : -1.0f) / (fabsf(theta) + sqrtf(theta * theta + 1.0f));
            const float c = 1.0f / sqrtf(t * t + 1.0f);
            Mat3 rotation = identity3();
            rotation.a[p][p] = c;
            rotation.a[q][q] = c;
            rotation.a[p][q] = t * c;
            rotation.a[q][p] = -t * c;
            s = multiply(transpose(rotation), multiply(s, rotation));
            v = multiply(v, rotation);
        }
    }
    const Mat3 fv = multiply(f, v);
    float3 columns[3];
    int order[3] = {0, 1, 2}; // by decreasing eigenvalue
    for (int j = 0; j < 3; ++j)
        columns[j] = column(fv, j);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2 - i; ++j)
            if (s.a[order[j]][order[j]] < s.a[order[j + 1]][order[j + 1]]) {
                const int swap = order[j];
                order[j] = order[j + 1];
                order[j + 1] = swap;
            }
    const int first = order[0], second = order[1], third = order[2];
    float3 u[3];
    const float firstLength = length(columns[first]);
    u[first] = firstLength > 1e-8f ? (1.0f / firstLength) * columns[first] : make_float3(1.0f, 0.0f, 0.0f);
    const float3 rest = columns[second] - dot(columns[second], u[first]) * u[first];
    const float restLength = length(rest);
    u[second] = restLength > 1e-8f ? (1.0f / restLength) * rest : orthogonalAxis(u[first]);
    u[third] = cross(u[first], u[second]);
    if (dot(columns[third], u[third]) < 0.0f) u[third] = -1.0f * u[third];

    Svd3 out;
    out.v = v;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.u.a[i][j] = axis(u[j], i);
    out.sigma = make_float3(atLeast(dot(columns[0], u[0]), 0.0f), atLeast(dot(columns[1], u[1]), 0.0f),
                            atLeast(dot(columns[2], u[2]), 0.0f));
    return out;
}

// U diag(d) V^T.
__host__ __device__ __forceinline__ Mat3 recompose(const Svd3& svd, float3 d) {
    Mat3 scaled = svd.u;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            scaled.a[i][j] *= axis(d, j);
    return multiply(scaled, transpose(svd.v));
}

// Returns the plastic strain increment (0 while the strain stays inside the cone) and replaces f by its
// projection. alpha is the cone of the current friction angle.
__host__ __device__ __forceinline__ float projectOntoCone(Mat3& f, float alpha, float dilation,
                                                          float& deviatoricNorm) {
    const Svd3 svd = singularValueDecomposition(f);
    const float3 strain = make_float3(logf(atLeast(svd.sigma.x, 1e-6f)), logf(atLeast(svd.sigma.y, 1e-6f)),
                                      logf(atLeast(svd.sigma.z, 1e-6f)));
    const float trace = strain.x + strain.y + strain.z;
    const float3 deviatoric = strain - (trace / 3.0f) * make_float3(1.0f, 1.0f, 1.0f);
    deviatoricNorm = length(deviatoric);
    if (trace > 0.0f || deviatoricNorm < 1e-8f) {
        // Pulled apart (or no shear): the grains separate and the elastic strain goes.
        f = recompose(svd, make_float3(1.0f, 1.0f, 1.0f));
        return deviatoricNorm;
    }
    const float increment = deviatoricNorm + dilation * alpha * trace;
    if (increment <= 0.0f) return 0.0f;
    const float3 projected = strain - (increment / deviatoricNorm) * deviatoric;
    f = recompose(svd, make_float3(expf(projected.x), expf(projected.y), expf(projected.z)));
    return increment;
}

// The deformation record: floats 0-8 F (an all-zero diagonal reads as the identity), 9 the accumulated
// plastic strain, 10 the grain size (not touched here), 11 the deviatoric stress measure.
__device__ __forceinline__ Mat3 loadDeformation(const float* record) {
    if (record[0] == 0.0f && record[4] == 0.0f && record[8] == 0.0f) return identity3();
    Mat3 f;
    for (int i = 0; i < 9; ++i)
        f.a[i / 3][i % 3] = record[i];
    return f;
}

// Advances the record by (I + dt grad v) and, with plastic flow on, projects it. Returns the flow factor
// that scales the particle's velocity change, or -1 when nothing yielded.
__device__ __forceinline__ float advanceDeformation(const G2PParams& p, float* record,
                                                    const float3 (&gradient)[3]) {
    Mat3 step = identity3();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            step.a[i][j] += p.dt * axisOf(gradient[i], j);
    Mat3 f = multiply(step, loadDeformation(record));
    float flow = -1.0f;
    if (p.plasticFlow > 1e-5f) {
        const float strain = record[9];
        float alpha = p.dpAlpha;
        if (p.hardening[0] > 1e-6f) {
            const float angle =
                p.frictionAngle + (p.hardening[0] * strain - p.hardening[2]) * expf(-p.hardening[1] * strain);
            alpha = druckerPragerAlpha(clampTo(angle, 0.0f, 70.0f));
        }
        float deviatoricNorm = 0.0f;
        const float increment = projectOntoCone(f, alpha, p.dpDilation, deviatoricNorm);
        record[9] = strain + increment;
        record[11] = 2.0f * p.dpMu * deviatoricNorm;
        if (increment > 0.0f)
            flow = clampTo(1.0f / (1.0f + increment / atLeast(p.dt, 1e-6f) * p.plasticFlow), 0.0f, 1.0f);
    }
    for (int i = 0; i < 9; ++i)
        record[i] = f.a[i / 3][i % 3];
    return flow;
}

} // namespace FluidCuda::g2p
