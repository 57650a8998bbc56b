#include "core/Matrix4.h"

#include <gtest/gtest.h>

#include "MathTestSupport.h"

namespace {

using corelib::Matrix4_;
using corelib::Vector3;
using namespace mathtest;

double radians(double degrees) {
    return degrees * kPi / 180.0;
}

/// Rz(yaw) x Ry(pitch) x Rx(roll), each by Rodrigues' formula.
Mat yawPitchRoll(double yaw, double pitch, double roll) {
    return product(rotation({0, 0, 1}, radians(yaw)),
                   product(rotation({0, 1, 0}, radians(pitch)), rotation({1, 0, 0}, radians(roll))));
}

Mat translation(double x, double y, double z) {
    Mat m = identity();
    m[0][3] = x;
    m[1][3] = y;
    m[2][3] = z;
    return m;
}

/// A general matrix with a sizeable determinant.
Mat general() {
    return {{{2, -1, 0.5, 3}, {0.25, 1.5, -2, 1}, {1, 0, 3, -1}, {0.5, 2, 1, 4}}};
}

TEST(Matrix4, SetTakesRowsAndStoresColumns) {
    Matrix4_<float> f;
    f.set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(f.m[0], 1);
    EXPECT_EQ(f.m[1], 5);
    EXPECT_EQ(f.m[2], 9);
    EXPECT_EQ(f.m[3], 13);
    EXPECT_EQ(f(0, 3), 4);  // translation x of the row-by-row reading lands in element 12
    EXPECT_EQ(f.m[12], 4);

    Matrix4_<double> d;
    d.set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_TRUE(near(toMat(d), toMat(f), 0));
}

TEST(Matrix4, YawPitchRollMatchesTheProductOfAxisRotations) {
    struct Case {
        float yaw, pitch, roll;
    };
    const Case cases[] = {{90, 0, 0}, {0, 90, 0}, {0, 0, 90}, {30, 45, 60}, {-120, 10, -75}, {200, -80, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.yaw << " " << c.pitch << " " << c.roll);
        Matrix4_<float> m;
        m.setIdentity();
        m.m[12] = 7;  // untouched by the rotation setters
        m.setRotationYPR(c.yaw, c.pitch, c.roll);
        Mat expected = yawPitchRoll(c.yaw, c.pitch, c.roll);
        expected[0][3] = 7;
        EXPECT_TRUE(near(toMat(m), expected, 2e-6));

        m.setRotationYP(c.yaw, c.pitch);
        expected = yawPitchRoll(c.yaw, c.pitch, 0);
        expected[0][3] = 7;
        EXPECT_TRUE(near(toMat(m), expected, 2e-6));

        const float ypr[3] = {c.yaw, c.pitch, c.roll};
        Matrix4_<float> complete;
        complete.setYPR(ypr);
        EXPECT_TRUE(near(toMat(complete), yawPitchRoll(c.yaw, c.pitch, c.roll), 2e-6));
    }
}

TEST(Matrix4, YawTurnsXIntoYAndPitchTurnsXIntoMinusZ) {
    Matrix4_<float> m;
    Vector3<float> out;
    m.setYPR(nullptr);
    m.setRotationYPR(90, 0, 0);
    m.transformPoint(Vector3<float>(1, 0, 0), out);
    EXPECT_NEAR(out.x, 0, 1e-6);
    EXPECT_NEAR(out.y, 1, 1e-6);
    m.setRotationYPR(0, 90, 0);
    m.transformPoint(Vector3<float>(1, 0, 0), out);
    EXPECT_NEAR(out.x, 0, 1e-6);
    EXPECT_NEAR(out.z, -1, 1e-6);
}

TEST(Matrix4, NullAnglesGiveTheIdentityRotation) {
    Matrix4_<float> m;
    m.setYPR(nullptr);
    EXPECT_TRUE(near(toMat(m), identity(), 0));
}

TEST(Matrix4, AxisCosSinMatchesRodrigues) {
    struct Case {
        Vec axis;
        double degrees;
    };
    const Case cases[] = {{{0, 0, 1}, 90}, {{1, 2, 3}, 37}, {{-1, 0.5, 0.25}, -140}, {{0, 1, 0}, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const double n = std::sqrt(c.axis[0] * c.axis[0] + c.axis[1] * c.axis[1] + c.axis[2] * c.axis[2]);
        Matrix4_<double> m;
        m.setRotationAxisCosSin(Vector3<double>(c.axis[0] / n, c.axis[1] / n, c.axis[2] / n),
                                std::cos(radians(c.degrees)), std::sin(radians(c.degrees)));
        EXPECT_TRUE(near(toMat(m), rotation(c.axis, radians(c.degrees)), 1e-12));
    }
}

TEST(Matrix4, MulAppliesTheRightOperandFirst) {
    const Mat t = translation(1, 2, 3);
    const Mat r = rotation({0, 0, 1}, radians(90));
    Matrix4_<float> tr;
    tr.mul(fromMat<float>(t), fromMat<float>(r));
    EXPECT_TRUE(near(toMat(tr), product(t, r), 1e-6));
    Vector3<float> p;
    tr.transformPoint(Vector3<float>(1, 0, 0), p);  // rotated to (0, 1, 0), then moved
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.y, 3, 1e-6);
    EXPECT_NEAR(p.z, 3, 1e-6);

    Matrix4_<float> rt;
    rt.mul(fromMat<float>(r), fromMat<float>(t));
    EXPECT_NEAR(rt.m[12], -2, 1e-6);  // the translation is rotated too
    EXPECT_NEAR(rt.m[13], 1, 1e-6);
}

TEST(Matrix4, MulMayWriteIntoEitherOperand) {
    const Mat a = general();
    const Mat b = yawPitchRoll(10, 20, 30);
    const Mat expected = product(a, b);
    Matrix4_<double> left = fromMat<double>(a);
    left.mul(left, fromMat<double>(b));
    EXPECT_TRUE(near(toMat(left), expected, 1e-12));
    Matrix4_<double> right = fromMat<double>(b);
    right.mul(fromMat<double>(a), right);
    EXPECT_TRUE(near(toMat(right), expected, 1e-12));
    Matrix4_<float> square = fromMat<float>(a);
    square.mul(square, square);
    EXPECT_TRUE(near(toMat(square), product(a, a), 1e-4));
}

TEST(Matrix4, MulOrthonormalizedMatchesTheFullProductOfRigidMatrices) {
    const Mat a = product(translation(1, -2, 3), yawPitchRoll(30, 20, 10));
    const Mat b = product(translation(-4, 5, 0.5), yawPitchRoll(-60, 5, 80));
    Matrix4_<float> m = fromMat<float>(a);
    m.m[3] = 9;  // the last row is not read
    m.mulOrthonormalized(m, fromMat<float>(b));
    EXPECT_TRUE(near(toMat(m), product(a, b), 1e-5));
}

TEST(Matrix4, D3DXProductIsMulWithSwappedOperands) {
    // D3DX reads the sixteen floats as rows: out[i][j] = sum a[i][k] b[k][j] over the raw arrays.
    const Matrix4_<float> a = fromMat<float>(general());
    const Matrix4_<float> b = fromMat<float>(yawPitchRoll(15, -25, 35));
    Matrix4_<float> out;
    corelib::MatrixMultiplyD3DX(out, a, b);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += double(a.m[4 * i + k]) * b.m[4 * k + j];
            }
            EXPECT_NEAR(out.m[4 * i + j], sum, 1e-5);
        }
    }
}

template <class T>
void expectInverse(const Mat& source, Matrix4_<T> inverse, double tolerance) {
    EXPECT_TRUE(near(product(toMat(inverse), source), identity(), tolerance));
    EXPECT_TRUE(near(product(source, toMat(inverse)), identity(), tolerance));
}

TEST(Matrix4, InverseTimesMatrixIsTheIdentity) {
    const Mat cases[] = {general(), product(translation(100, -50, 25), yawPitchRoll(33, -44, 55)),
                         {{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}},
                         {{{0.01, 0, 0, 0}, {0, 0.2, 0, 0}, {0, 0, 0.5, 0}, {0.1, 0.2, 0.3, 1}}}};
    for (const Mat& source : cases) {
        Matrix4_<float> f = fromMat<float>(source);
        ASSERT_EQ(f.invert(), 1);
        expectInverse(source, f, 2e-5);

        Matrix4_<double> d = fromMat<double>(source);
        ASSERT_EQ(d.invert(), 1);
        expectInverse(source, d, 1e-12);

        Matrix4_<float> sse = fromMat<float>(source);
        Matrix4_<float>::invertSSE(sse, sse);
        expectInverse(source, sse, 2e-5);
    }
}

TEST(Matrix4, InvertRefusesADeterminantBelowTheThreshold) {
    // diag(5e-8, 1, 1, 1) is invertible, but its determinant 5e-8 is below 1e-7: refused, unchanged.
    Mat small = identity();
    small[0][0] = 5e-8;
    Matrix4_<float> f = fromMat<float>(small);
    EXPECT_EQ(f.invert(), 0);
    EXPECT_TRUE(near(toMat(f), toMat(fromMat<float>(small)), 0));
    Matrix4_<double> d = fromMat<double>(small);
    EXPECT_EQ(d.invert(), 0);
    EXPECT_TRUE(near(toMat(d), small, 0));

    Mat singular = general();
    singular[3] = singular[1];
    Matrix4_<double> s = fromMat<double>(singular);
    EXPECT_EQ(s.invert(), 0);
    EXPECT_TRUE(near(toMat(s), singular, 0));
}

TEST(Matrix4, RigidInverseUndoesARigidTransform) {
    const Mat rigid = product(translation(3, -7, 11), yawPitchRoll(123, -37, 71));
    Matrix4_<double> d;
    d.invertOrthonormalized(fromMat<double>(rigid));
    expectInverse(rigid, d, 1e-12);

    Matrix4_<float> f = fromMat<float>(rigid);
    f.m[3] = 5;  // the last row is not read
    Matrix4_<float>::invertRigid(f, f);
    expectInverse(rigid, f, 1e-5);
}

TEST(Matrix4, TranslationAndRotationInBothOrders) {
    const float t[3] = {1, 2, 3};
    const float ypr[3] = {40, -20, 65};
    Matrix4_<float> rt, tr;
    rt.setRotationYPRAndTranslation(t, ypr);
    tr.setTranslationAndRotationYPR(t, ypr);
    const Mat r = yawPitchRoll(40, -20, 65);
    EXPECT_TRUE(near(toMat(rt), product(r, translation(1, 2, 3)), 1e-5));
    EXPECT_TRUE(near(toMat(tr), product(translation(1, 2, 3), r), 1e-5));

    rt.setRotationYPRAndTranslation(nullptr, nullptr);
    EXPECT_TRUE(near(toMat(rt), identity(), 0));
}

TEST(Matrix4, BuildRotationTurnsFromIntoTo) {
    struct Case {
        Vec from, to;
    };
    const Case cases[] = {{{1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}, {-3, 1, 0.5}}, {{0, 0, 1}, {0.1, -0.2, -1}}};
    for (const Case& c : cases) {
        auto unit = [](Vec v) {
            const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            return Vector3<float>(float(v[0] / n), float(v[1] / n), float(v[2] / n));
        };
        const Vector3<float> from = unit(c.from), to = unit(c.to);
        Matrix4_<float> m;
        m.buildRotation(from, to);
        Vector3<float> turned;
        m.transform(from, turned);
        EXPECT_NEAR(turned.x, to.x, 1e-5);
        EXPECT_NEAR(turned.y, to.y, 1e-5);
        EXPECT_NEAR(turned.z, to.z, 1e-5);
        Matrix4_<float> inverse = m;
        ASSERT_EQ(inverse.invert(), 1);  // a pure rotation: its inverse is its transpose
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(inverse(r, k), m(k, r), 1e-5);
            }
        }
    }
}

TEST(Matrix4, BuildRotationOfParallelDirections) {
    const Vector3<float> up(0, 0, 1), down(0, 0, -1);
    Matrix4_<float> m;
    m.buildRotation(up, up);
    EXPECT_TRUE(near(toMat(m), identity(), 0));
    m.buildRotation(up, down);  // the negated identity, kept as the engine always built it
    Mat negated = identity();
    negated[0][0] = negated[1][1] = negated[2][2] = -1;
    EXPECT_TRUE(near(toMat(m), negated, 0));
}

TEST(Matrix4, TransformsOfTheDoubleMatrix) {
    const Mat source = product(translation(10, 20, 30), yawPitchRoll(90, 0, 0));
    const Matrix4_<double> m = fromMat<double>(source);
    Vector3<double> out;
    m.transform(Vector3<double>(1, 0, 0), out);
    EXPECT_NEAR(out.x, 0, 1e-12);
    EXPECT_NEAR(out.y, 1, 1e-12);
    m.transformPoint(Vector3<double>(1, 0, 0), out);
    EXPECT_NEAR(out.x, 10, 1e-12);
    EXPECT_NEAR(out.y, 21, 1e-12);
    EXPECT_NEAR(out.z, 30, 1e-12);
    double v[4] = {1, 0, 0, 2};
    m.transform4(v);
    EXPECT_NEAR(v[0], 20, 1e-12);
    EXPECT_NEAR(v[1], 41, 1e-12);
    EXPECT_NEAR(v[3], 2, 1e-12);
    m.getTranslation(out);
    EXPECT_EQ(out.z, 30);
}

TEST(Matrix4, GLFormatCopiesTheStorageIntoOneSharedArray) {
    Matrix4_<float> a, b;
    a.set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    b.setIdentity();
    const float* first = a.GLFormat();
    EXPECT_EQ(first[1], 5);
    const float* second = b.GLFormat();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[1], 0);  // overwritten by the second call
}

}  // namespace
