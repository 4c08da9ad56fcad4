/*
 * Builds translation, scaling and rotation matrices and multiplies and inverts them, for a double
 * and a float matrix type. Templates hold the arithmetic shared by both types, and the public
 * functions forward to them; only the inversion is written for the double type alone. Rotation
 * elements and product sums are rounded to float even when the result is stored as double, so a
 * Matrix4 that went through them carries single precision.
 */
#include "utilities/matrix4.h"

#include <cmath>

namespace {

// Relies on a new M being the identity, so only the three elements of the last row need writing.
template <typename M, typename T>
M translationOf(T x, T y, T z)
{
    M t;
    t[12] = x;
    t[13] = y;
    t[14] = z;
    return t;
}

// Overwrites three of the identity's diagonal ones; element 15 stays 1, which keeps the result
// affine.
template <typename M, typename T>
M scalingOf(T x, T y, T z)
{
    M t;
    t[0] = x;
    t[5] = y;
    t[10] = z;
    return t;
}

} // namespace

Matrix4 Matrix4::translation(double x, double y, double z)
{
    return translationOf<Matrix4>(x, y, z);
}

Matrix4 Matrix4::scaling(double x, double y, double z)
{
    return scalingOf<Matrix4>(x, y, z);
}

Matrix4f Matrix4f::translation(float x, float y, float z)
{
    return translationOf<Matrix4f>(x, y, z);
}

Matrix4f Matrix4f::scaling(float x, float y, float z)
{
    return scalingOf<Matrix4f>(x, y, z);
}

namespace {

// The rotation rows from the negated unit axis and the angle's sine and cosine, each
// element formed in single precision.
template <typename M>
void fillRotation(M& out, float X, float Y, float Z, float s, float c)
{
    // With the axis (0, 0, 1) the callers pass Z = -1, so elements 0, 1, 4 and 5 become c, -s, s
    // and c; at 90 degrees the row vector (1, 0) turns into (0, -1).
    const float t = 1.0f - c;
    const float rows[16] = {
        t * X * X + c,     t * X * Y + s * Z, t * X * Z - s * Y, 0.0f,
        t * X * Y - s * Z, t * Y * Y + c,     t * Y * Z + s * X, 0.0f,
        t * X * Z + s * Y, t * Y * Z - s * X, t * Z * Z + c,     0.0f,
        0.0f,              0.0f,              0.0f,              1.0f,
    };
    for (int i = 0; i < 16; ++i)
        out[i] = rows[i];
}

// Row r of given meets column c of target. With a translation by 5 in target and a scaling by 2 as
// given, x = 3 is first scaled to 6, then moved to 11.
template <typename M>
void multiply(M& target, const M& given)
{
    // The product is gathered apart because target is still being read for later elements; this
    // also lets both arguments be the same matrix.
    M result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The sum is cut back to float after each addition, also for Matrix4: adding 1e-9 to 1
            // leaves 1.
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum = static_cast<float>(sum + given[4 * r + k] * target[4 * k + c]);
            result[4 * r + c] = sum;
        }
    }
    target = result;
}

} // namespace

void rotationMatrix4(Matrix4& out, float x, float y, float z, float degrees)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    // A zero axis skips the division and leaves X, Y and Z at 0, so the matrix becomes diagonal
    // with c, c, c, 1 instead of filling with NaN.
    if (length != 0.0f) {
        X = -(x / length);
        Y = -(y / length);
        Z = -(z / length);
    }
    // Angle, sine and cosine are computed in double and narrowed only when passed on, so the last
    // bits can differ from rotationMatrix4f, which works in float throughout.
    const double radians = static_cast<double>(degrees) * 0.017453292519943295;
    fillRotation(out, X, Y, Z, static_cast<float>(std::sin(radians)), static_cast<float>(std::cos(radians)));
}

void rotationMatrix4f(Matrix4f& out, float x, float y, float z, float degrees)
{
    // There is no branch for length 0 here: 0 / 0 would put NaN into the elements, hence the
    // precondition on the axis.
    const float length = std::sqrt(x * x + y * y + z * z);
    const float radians = degrees * 0.017453292f;
    fillRotation(out, -(x / length), -(y / length), -(z / length), std::sin(radians), std::cos(radians));
}

void multiplyMatrix4(Matrix4& target, const Matrix4& given)
{
    multiply(target, given);
}

void multiplyMatrix4f(Matrix4f& target, const Matrix4f& given)
{
    multiply(target, given);
}

// Inverts by the adjugate: inv first collects the signed 3 x 3 cofactors, already transposed, and
// is then divided by the determinant. For scaling(2, 4) the determinant is 8 and the diagonal 4,
// 2, 8, 8 becomes 0.5, 0.25, 1, 1.
void invertMatrix4(Matrix4& a)
{
    // m points into the matrix being replaced, so nothing may be written to it before the last
    // cofactor and the determinant are done.
    const double* m = a.m;
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Expands along the first row, reusing the cofactors in the first column of inv.
    const double determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (determinant != 0.0) {
        // The reciprocal is rounded to float before use, so a determinant of 3 scales by about
        // 0.33333334 and the inverse is exact only to single precision.
        const double factor = static_cast<float>(1.0 / determinant);
        for (double& v : inv)
            v *= factor;
    }
    for (int i = 0; i < 16; ++i)
        a[i] = inv[i];
}
