// Render matrices: products, inverse, frame and light matrices and projected box bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "renderer/backend/RenderMatrix.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

namespace {

void Apply(const float m[16], const vxVec4& p, vxVec4& out) {
    for (int r = 0; r < 4; r++) {
        out[r] = m[r * 4 + 0] * p.x + m[r * 4 + 1] * p.y + m[r * 4 + 2] * p.z + m[r * 4 + 3] * p.w;
    }
}

void ExpectIdentity(const float m[16], float epsilon) {
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(m[i], (i % 5 == 0) ? 1.0f : 0.0f, epsilon) << "element " << i;
    }
}

// diag(d, 1, 1, 1) rotated and translated: determinant d.
void MatrixWithDeterminant(float d, float m[16]) {
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    const float rows[16] = {d * c, -s, 0, 5, d * s, c, 0, -2, 0, 0, 1, 7, 0, 0, 0, 1};
    memcpy(m, rows, sizeof(rows));
}

}  // namespace

TEST(RenderMatrixTest, InverseTimesMatrixIsIdentityOnRandomMatrices) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    int inverted = 0;
    for (int n = 0; n < 200; n++) {
        float m[16], inv[16], product[16];
        for (float& e : m) {
            e = value(rng);
        }
        if (!R_MatrixInverse(m, inv)) {
            continue;
        }
        inverted++;
        R_MatrixMultiply(inv, m, product);
        ExpectIdentity(product, 2e-3f);
        R_MatrixMultiply(m, inv, product);
        ExpectIdentity(product, 2e-3f);
    }
    EXPECT_GT(inverted, 190);
}

TEST(RenderMatrixTest, InverseThresholdAndInPlace) {
    float m[16], out[16];
    for (float& e : out) {
        e = 42.0f;
    }
    MatrixWithDeterminant(1e-17f, m);
    EXPECT_FALSE(R_MatrixInverse(m, out));
    for (float e : out) {
        EXPECT_EQ(42.0f, e);  // untouched
    }

    MatrixWithDeterminant(1e-15f, m);
    ASSERT_TRUE(R_MatrixInverse(m, out));
    // Scale the tiny column back up before checking, so the test measures the inverse, not
    // the conditioning.
    float product[16];
    R_MatrixMultiply(m, out, product);
    ExpectIdentity(product, 1e-4f);

    float self[16], copy[16];
    MatrixWithDeterminant(2.0f, self);
    memcpy(copy, self, sizeof(self));
    ASSERT_TRUE(R_MatrixInverse(self, self));
    R_MatrixMultiply(copy, self, product);
    ExpectIdentity(product, 1e-5f);
}

TEST(RenderMatrixTest, MultiplyAppliesTheRightOperandFirstAndTransposeSwaps) {
    float a[16], b[16], ab[16];
    for (int i = 0; i < 16; i++) {
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>((i * 7) % 5 - 2);
    }
    R_MatrixMultiply(a, b, ab);
    const vxVec4 p(1.0f, -2.0f, 3.0f, 1.0f);
    vxVec4 bp, abp, direct;
    Apply(b, p, bp);
    Apply(a, bp, abp);
    Apply(ab, p, direct);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(abp[i], direct[i]);
    }
    float t[16];
    R_TransposeMatrix(a, t);
    EXPECT_EQ(a[1 * 4 + 2], t[2 * 4 + 1]);
    EXPECT_EQ(a[3 * 4 + 0], t[0 * 4 + 3]);
}

TEST(RenderMatrixTest, FrameMatrices) {
    vxMat3 axis;
    axis.Identity();
    float m[16];
    R_MatrixFromOriginAxis(vxVec3(1, 2, 3), axis, m);
    const float expected[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(expected[i], m[i]);
    }
    // Its transpose is the OpenGL model matrix of the same frame.
    float gl[16], t[16];
    R_AxisToModelMatrix(axis, vxVec3(1, 2, 3), gl);
    R_TransposeMatrix(m, t);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(gl[i], t[i]);
    }

    const vxVec3 origin(10, 20, 30);
    R_ViewMatrixFromOriginAxis(origin, axis, m);
    vxVec4 eye;
    Apply(m, vxVec4(origin.x + 1, origin.y, origin.z, 1), eye);  // origin + forward
    EXPECT_FLOAT_EQ(0.0f, eye.x);
    EXPECT_FLOAT_EQ(0.0f, eye.y);
    EXPECT_FLOAT_EQ(-1.0f, eye.z);
    Apply(m, vxVec4(origin.x, origin.y + 1, origin.z, 1), eye);  // origin + left
    EXPECT_FLOAT_EQ(-1.0f, eye.x);
    EXPECT_FLOAT_EQ(0.0f, eye.y);
    EXPECT_FLOAT_EQ(0.0f, eye.z);
}

TEST(RenderMatrixTest, LightProjections) {
    vxRenderLightLocal light;
    light.parms.lightRadius.Set(100, 200, 300);
    float m[16];
    R_PointLightProjection(&light, m);
    vxVec4 out;
    Apply(m, vxVec4(100, -200, 0, 1), out);
    EXPECT_FLOAT_EQ(1.0f, out.x);
    EXPECT_FLOAT_EQ(0.0f, out.y);
    EXPECT_FLOAT_EQ(0.5f, out.z);
    EXPECT_FLOAT_EQ(1.0f, out.w);

    // A spot light along +x: target maps to s = t = 0.5, target + right to s = 1, target + up
    // to t = 0, and depth 0 at the near distance (clamped up to 8).
    light.parms.target.Set(100, 0, 0);
    light.parms.right.Set(0, -50, 0);
    light.parms.up.Set(0, 0, 50);
    light.parms.start.Set(2, 0, 0);
    light.parms.end.Set(10, 0, 0);
    R_SpotLightProjection(&light, m);
    const struct {
        vxVec3 p;
        int coord;
        float expected;
    } cases[] = {
        {vxVec3(100, 0, 0), 0, 0.5f},  {vxVec3(100, 0, 0), 1, 0.5f}, {vxVec3(100, -50, 0), 0, 1.0f},
        {vxVec3(100, 0, 50), 1, 0.0f}, {vxVec3(8, 0, 0), 2, 0.0f},
    };
    for (const auto& c : cases) {
        Apply(m, vxVec4(c.p.x, c.p.y, c.p.z, 1), out);
        EXPECT_NEAR(c.expected, out[c.coord] / out.w, 1e-5f) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
    // Far clamped to 16: B = (16 + 8) / 16.
    EXPECT_NEAR(-(24.0f / 16.0f) * 8.0f, m[2 * 4 + 3], 1e-4f);
}

// A perspective render matrix: eye at the origin looking down -z, near 1.
static void Perspective(float m[16]) {
    const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -2, 0, 0, -1, 0};
    memcpy(m, rows, sizeof(rows));
}

TEST(RenderMatrixTest, ProjectBoundsCornersEdgeCases) {
    float m[16];
    Perspective(m);
    vxBounds result;
    // In front of the eye: exact extremes of the divided corners.
    R_ProjectBoundsCorners(result, m, vxBounds(vxVec3(-1, -1, -4), vxVec3(1, 1, -2)), false);
    EXPECT_FLOAT_EQ(-0.5f, result[0].x);
    EXPECT_FLOAT_EQ(0.5f, result[1].x);
    EXPECT_FLOAT_EQ(0.0f, result[0].z);  // z = -2: (2 - 2) / 2
    EXPECT_FLOAT_EQ(0.5f, result[1].z);  // z = -4: (4 - 2) / 4

    // One corner behind the eye: x and y open, depth minimum open, maximum from the rest.
    R_ProjectBoundsCorners(result, m, vxBounds(vxVec3(-1, -1, -4), vxVec3(1, 1, 1)), false);
    EXPECT_EQ(-1e30f, result[0].x);
    EXPECT_EQ(1e30f, result[1].y);
    EXPECT_EQ(-1e30f, result[0].z);
    EXPECT_FLOAT_EQ(0.5f, result[1].z);
    R_ProjectBoundsCorners(result, m, vxBounds(vxVec3(-1, -1, -4), vxVec3(1, 1, 1)), true);
    EXPECT_EQ(0.0f, result[0].x);
    EXPECT_EQ(1.0f, result[1].x);
    EXPECT_EQ(0.0f, result[0].z);

    // All behind: window depth 0 and 0.
    R_ProjectBoundsCorners(result, m, vxBounds(vxVec3(-1, -1, 1), vxVec3(1, 1, 2)), true);
    EXPECT_EQ(0.0f, result[0].z);
    EXPECT_EQ(0.0f, result[1].z);
}

TEST(RenderMatrixTest, ProjectBoundsClippedEdgeCases) {
    float m[16];
    Perspective(m);
    vxBounds result;
    // Wholly outside (far to the side): empty bounds.
    R_ProjectBoundsClipped(result, m, vxBounds(vxVec3(100, -1, -4), vxVec3(101, 1, -2)), false);
    EXPECT_GT(result[0].x, result[1].x);
    R_ProjectBoundsClipped(result, m, vxBounds(vxVec3(100, -1, -4), vxVec3(101, 1, -2)), true);
    EXPECT_EQ(1.0f, result[0].x);
    EXPECT_EQ(0.0f, result[1].x);

    // Containing the eye: depth minimum at the near plane.
    R_ProjectBoundsClipped(result, m, vxBounds(vxVec3(-1, -1, -4), vxVec3(1, 1, 1)), false);
    EXPECT_EQ(-1.0f, result[0].z);
    R_ProjectBoundsClipped(result, m, vxBounds(vxVec3(-1, -1, -4), vxVec3(1, 1, 1)), true);
    EXPECT_EQ(0.0f, result[0].z);

    // Inside the clip volume: the same as the corner bounds.
    vxBounds corners;
    const vxBounds inside(vxVec3(-0.5f, -0.5f, -4), vxVec3(0.5f, 0.5f, -2));
    R_ProjectBoundsClipped(result, m, inside, false);
    R_ProjectBoundsCorners(corners, m, inside, false);
    for (int i = 0; i < 2; i++) {
        for (int j = 0; j < 3; j++) {
            EXPECT_NEAR(corners[i][j], result[i][j], 1e-6f);
        }
    }
}

TEST(RenderMatrixTest, QuadClipping) {
    // Inside: unchanged, four vertices.
    vxVec4 quad[10] = {vxVec4(-0.5f, -0.5f, 0, 1), vxVec4(0.5f, -0.5f, 0, 1), vxVec4(0.5f, 0.5f, 0, 1),
                       vxVec4(-0.5f, 0.5f, 0, 1)};
    const vxVec4 original[4] = {quad[0], quad[1], quad[2], quad[3]};
    ASSERT_EQ(4, R_ClipQuadToClipVolume(quad));
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(original[i].x, quad[i].x);
        EXPECT_EQ(original[i].y, quad[i].y);
    }

    // Across the near plane: nothing with z + w <= 0 is left.
    vxVec4 across[10] = {vxVec4(-0.5f, 0, -3, 1), vxVec4(0.5f, 0, -3, 1), vxVec4(0.5f, 0, 0.5f, 1),
                         vxVec4(-0.5f, 0, 0.5f, 1)};
    const int n = R_ClipQuadToClipVolume(across);
    ASSERT_EQ(4, n);
    for (int i = 0; i < n; i++) {
        EXPECT_GE(across[i].z + across[i].w, -1e-6f);
    }
    EXPECT_EQ(0, R_ClipPolygonToClipPlane(across, quad, 0, 0, 1.0f));
}
