// The render vertex: its 60-byte layout and the stored bytes of its fields, the frame
// normalisation and the interpolation of every field, colours included.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "core/geometry/DrawVert.h"

// Checks the render vertex as raw bytes, as a tangent frame and as the result of a blend. The
// layout test fixes sizes and offsets first, then reads a filled vertex back as a flat run of
// floats followed by the colour bytes. Each test builds its own vertices, so none relies on
// another having run. Colours have a separate blend test because their results must land on whole
// byte values.
TEST(DrawVertLayout, SixtyBytesInFieldOrder) {
    EXPECT_EQ(sizeof(vxDrawVert), 60u);
    EXPECT_EQ(offsetof(vxDrawVert, position), 0u);
    EXPECT_EQ(offsetof(vxDrawVert, texCoord), 12u);
    EXPECT_EQ(offsetof(vxDrawVert, normal), 20u);
    EXPECT_EQ(offsetof(vxDrawVert, tangents), 32u);
    EXPECT_EQ(offsetof(vxDrawVert, color), 56u);

    vxDrawVert verts[2];
    EXPECT_EQ(reinterpret_cast<const char*>(&verts[1]) - reinterpret_cast<const char*>(&verts[0]), 60);

    // Fifteen floats in a row, then the four colour bytes in order.
    vxDrawVert v;
    v.position.Set(1, 2, 3);
    v.texCoord.Set(4, 5);
    v.normal.Set(6, 7, 8);
    v.tangents[0].Set(9, 10, 11);
    v.tangents[1].Set(12, 13, 14);
    const byte colour[4] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(v.color, colour, 4);
    unsigned char bytes[60];
    std::memcpy(bytes, &v, 60);
    // The floats fill bytes 0 to 55, each holding its index plus one. For i = 5 the copy starts at
    // byte 20 and must give 6, the value stored in normal.x.
    for (int i = 0; i < 14; i++) {
        float f;
        std::memcpy(&f, bytes + 4 * i, 4);
        EXPECT_EQ(f, static_cast<float>(i + 1));
    }
    EXPECT_EQ(std::memcmp(bytes + 56, colour, 4), 0);
}

TEST(DrawVertNormalize, OrthonormalFrameKeepsNormalAndTangentDirection) {
    vxDrawVert v = {};
    v.normal.Set(0, 0, 2);
    v.tangents[0].Set(3, 0, 4);  // leans towards the normal
    v.tangents[1].Set(5, 5, 5);  // replaced
    // With the normal at (0, 0, 1), removing the tangent's part along it turns (3, 0, 4) into (3,
    // 0, 0), which normalises to (1, 0, 0).
    v.Normalize();
    EXPECT_NEAR(v.normal.z, 1.0f, 1e-6f);
    EXPECT_EQ(v.normal.x, 0.0f);
    EXPECT_NEAR(v.tangents[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(v.tangents[0].y, 0.0f, 1e-6f);
    EXPECT_NEAR(v.tangents[0].z, 0.0f, 1e-6f);
    EXPECT_NEAR(v.tangents[1].y, 1.0f, 1e-6f);  // normal x tangent 0
    EXPECT_NEAR(v.tangents[1].x, 0.0f, 1e-6f);

    // Zero-length vectors must stay zero; a division by their length would give NaN and fail the
    // comparisons.
    vxDrawVert zero = {};
    zero.Normalize();
    EXPECT_EQ(zero.normal, vxVec3(0, 0, 0));
    EXPECT_EQ(zero.tangents[0], vxVec3(0, 0, 0));
}

TEST(DrawVertInterpolate, EveryFieldTowardsTheOther) {
    vxDrawVert a = {};
    vxDrawVert b = {};
    a.position.Set(0, 10, -4);
    b.position.Set(2, 20, 4);
    a.texCoord.Set(0, 1);
    b.texCoord.Set(1, 0);
    a.normal.Set(0, 0, 1);
    b.normal.Set(1, 0, 0);
    a.tangents[0].Set(1, 0, 0);
    b.tangents[0].Set(0, 1, 0);
    a.tangents[1].Set(0, 2, 0);
    b.tangents[1].Set(0, 4, 0);
    vxDrawVert m;
    m.Interpolate(a, b, 0.25f);
    EXPECT_EQ(m.position, vxVec3(0.5f, 12.5f, -2.0f));
    EXPECT_EQ(m.texCoord, vxVec2(0.25f, 0.75f));
    EXPECT_EQ(m.normal, vxVec3(0.25f, 0.0f, 0.75f));  // not renormalised
    EXPECT_EQ(m.tangents[0], vxVec3(0.75f, 0.25f, 0.0f));
    EXPECT_EQ(m.tangents[1], vxVec3(0.0f, 2.5f, 0.0f));
}

TEST(DrawVertInterpolate, ColoursTruncateTowardZero) {
    struct Case {
        byte from;
        byte to;
        float f;
        byte expected;
    };
    // The blended sum is truncated, not the step: 255 to 0 at 0.5 is 127.5, stored as 127, while
    // truncating the step of -127.5 first would leave 128.
    const Case cases[] = {
        {10, 20, 0.5f, 15},  {20, 10, 0.5f, 15},  {0, 1, 0.5f, 0},     {1, 0, 0.5f, 0},
        {0, 255, 0.5f, 127}, {255, 0, 0.5f, 127}, {0, 255, 1.0f, 255}, {7, 200, 0.0f, 7},
    };
    for (const Case& c : cases) {
        vxDrawVert a = {};
        vxDrawVert b = {};
        for (int i = 0; i < 4; i++) {
            a.color[i] = c.from;
            b.color[i] = c.to;
        }
        vxDrawVert m;
        m.Interpolate(a, b, c.f);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(m.color[i], c.expected) << int(c.from) << " to " << int(c.to) << " at " << c.f;
        }
    }
}
