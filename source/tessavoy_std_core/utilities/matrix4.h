#pragma once

// 4 x 4 matrices, row-major (element (r, c) at index 4r + c), used with row vectors
// (x, y, z, 1) on the left, so translations sit in elements 12 and 13. A new matrix is
// the identity.
struct Matrix4
{
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double& operator[](int i) { return m[i]; }
    double operator[](int i) const { return m[i]; }

    static Matrix4 translation(double x, double y, double z = 0);
    static Matrix4 scaling(double x, double y, double z = 1);
};

struct Matrix4f
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }

    static Matrix4f translation(float x, float y, float z = 0);
    static Matrix4f scaling(float x, float y, float z = 1);
};

// out = the rotation by `degrees` about the axis (x, y, z); about (0, 0, 1) a row
// vector (u, v) becomes (u c + v s, -u s + v c). A zero axis gives a zero axis.
void rotationMatrix4(Matrix4& out, float x, float y, float z, float degrees);
// The same in single precision; the axis must not be zero.
void rotationMatrix4f(Matrix4f& out, float x, float y, float z, float degrees);

// target := given x target, so the last given matrix acts first on a row vector.
void multiplyMatrix4(Matrix4& target, const Matrix4& given);
void multiplyMatrix4f(Matrix4f& target, const Matrix4f& given);

// m := m^-1; a singular matrix is left as its adjugate.
void invertMatrix4(Matrix4& m);
