// Named colours, the colour-escape table and the packing of float colours into 32 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/lib/Color.h"

namespace {

// Read by this file's dynamic initialisation, which may run before that of the colour code:
// the colours must already hold their values.
const float staticOrangeGreen = colorOrange.y;
const float staticPinkRed = colorPink.x;

}  // namespace

TEST(Color, NamedColoursHoldTheirValues) {
    const struct {
        const char* name;
        const vxVec4& color;
        float r, g, b, a;
    } cases[] = {
        {"black", colorBlack, 0.0f, 0.0f, 0.0f, 1.0f},
        {"white", colorWhite, 1.0f, 1.0f, 1.0f, 1.0f},
        {"red", colorRed, 1.0f, 0.0f, 0.0f, 1.0f},
        {"green", colorGreen, 0.0f, 1.0f, 0.0f, 1.0f},
        {"blue", colorBlue, 0.0f, 0.0f, 1.0f, 1.0f},
        {"yellow", colorYellow, 1.0f, 1.0f, 0.0f, 1.0f},
        {"magenta", colorMagenta, 1.0f, 0.0f, 1.0f, 1.0f},
        {"cyan", colorCyan, 0.0f, 1.0f, 1.0f, 1.0f},
        {"orange", colorOrange, 1.0f, 0.5f, 0.0f, 1.0f},
        {"purple", colorPurple, 0.6f, 0.0f, 0.6f, 1.0f},
        {"pink", colorPink, 0.73f, 0.4f, 0.48f, 1.0f},
        {"brown", colorBrown, 0.4f, 0.35f, 0.08f, 1.0f},
        {"light grey", colorLightGrey, 0.75f, 0.75f, 0.75f, 1.0f},
        {"medium grey", colorMediumGrey, 0.5f, 0.5f, 0.5f, 1.0f},
        {"dark grey", colorDarkGrey, 0.25f, 0.25f, 0.25f, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.color.Compare(vxVec4(c.r, c.g, c.b, c.a))) << c.name << ": " << c.color.ToString(8);
    }
    // Exact comparison is right here, since both sides come from the same literals. A colour
    // filled in by a later dynamic initialisation would have been read as 0 by the statics above.
    EXPECT_EQ(staticOrangeGreen, 0.5f);
    EXPECT_EQ(staticPinkRed, 0.73f);
}

TEST(Color, EscapeTableHasSixteenEntries) {
    // Entries 0 to 8 are the distinct colours and 9 to 15 repeat opaque black. A table size below
    // sixteen would not compile with this many initialisers.
    const vxVec4 expected[COLOR_TABLE_SIZE] = {
        {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1},          {1, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 1},
        {1, 0, 1, 1}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
        {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},          {0, 0, 0, 1},
    };
    for (int i = 0; i < COLOR_TABLE_SIZE; i++) {
        EXPECT_TRUE(colorEscapeTable[i].Compare(expected[i])) << i << ": " << colorEscapeTable[i].ToString();
    }
}

TEST(Color, PacksChannelsTruncatedWithoutClamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first component lands in the highest byte and the fourth in the lowest, so (1, 0.5, 0,
    // 1) packs to FF 7F 00 FF. Each component is multiplied by 255 and cut: 0.999 gives 254.7,
    // stored as FE, and 0.003 gives 0.77, stored as 00.
    const struct {
        vxVec4 color;
        dword packed;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFF7F00FFu},  // 127.5 truncates to 127
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000u},
        {{1.0f, 1.0f, 1.0f, 1.0f}, 0xFFFFFFFFu},
        {{0.2f, 0.4f, 0.6f, 0.8f}, 0x336699CCu},
        {{1.0f, 0.0f, 0.0f, 0.0f}, 0xFF000000u},
        {{0.0f, 0.0f, 0.0f, 1.0f}, 0x000000FFu},
        {{0.999f, 0.004f, 0.003f, 0.5f}, 0xFE01007Fu},
        // A set sign bit gives 0; no clamp above 1: 1.5 x 255 = 382, low byte 126.
        {{-0.2f, 1.5f, -0.0f, 2.0f}, 0x007E00FEu},
        {{-1e30f, 256.0f / 255.0f, 0.0f, 0.0f}, 0x00000000u},
        // Beyond any integer: held at the largest, NaN 0, never undefined.
        {{1e30f, inf, nan, -nan}, 0xFFFF0000u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackColor(c.color), c.packed) << std::hex << c.packed << " " << c.color.ToString(3);
    }
}

TEST(Color, UnpacksBytesOver255) {
    vxVec4 color;
    UnpackColor(0xFF7F00FFu, color);
    EXPECT_EQ(color.x, 1.0f);
    // Unpacking is expected to multiply by the reciprocal of 255. Dividing by 255 could differ in
    // the last bit, and this comparison is exact.
    EXPECT_EQ(color.y, 127.0f * (1.0f / 255.0f));
    EXPECT_EQ(color.z, 0.0f);
    EXPECT_EQ(color.w, 1.0f);

    for (int value = 0; value < 256; value++) {
        // The multiplication repeats one byte in all four places: 0x7F becomes 0x7F7F7F7F, so one
        // pass tests each channel with each value. Packing truncates, so an unpacked float that
        // came out slightly too small would return as the next lower byte.
        const dword packed = static_cast<dword>(value) * 0x01010101u;
        UnpackColor(packed, color);
        EXPECT_EQ(PackColor(color), packed) << value;  // every byte survives the round trip
    }

    const vxVec4 original(0.2f, 0.4f, 0.6f, 0.8f);
    UnpackColor(PackColor(original), color);
    for (int i = 0; i < 4; i++) {
        // Truncation loses less than one step of 1/255 per channel, so that is the tolerance. For
        // example, 0.4 is stored as 0x66, which is 102/255.
        EXPECT_NEAR(color[i], original[i], 1.0f / 255.0f) << i;
    }
}

TEST(Color, PacksThreeChannelsInTheLowBytes) {
    // With three channels the first sits in bits 16 to 23, the second in bits 8 to 15 and the
    // third in the lowest byte. The top byte stays 0.
    EXPECT_EQ(PackColor3(vxVec3(1.0f, 0.0f, 0.0f)), 0x00FF0000u);
    EXPECT_EQ(PackColor3(vxVec3(0.0f, 1.0f, 0.0f)), 0x0000FF00u);
    EXPECT_EQ(PackColor3(vxVec3(0.0f, 0.0f, 1.0f)), 0x000000FFu);
    EXPECT_EQ(PackColor3(vxVec3(0.2f, 0.4f, 0.6f)), 0x00336699u);
    // The rules for values out of range match the four-channel form: 1.5 gives 382, whose low byte
    // is 7E, and a negative value gives 0.
    EXPECT_EQ(PackColor3(vxVec3(1.5f, -0.5f, 1.0f)), 0x007E00FFu);

    vxVec3 color;
    UnpackColor3(PackColor3(vxVec3(1.0f, 0.0f, 0.0f)), color);
    EXPECT_TRUE(color.Compare(vxVec3(1.0f, 0.0f, 0.0f))) << color.ToString();
    // The top byte is not a channel.
    UnpackColor3(0xAB336699u, color);
    // The same colour with a zero top byte serves as reference: the AB above must leave no trace
    // in any channel.
    vxVec3 low;
    UnpackColor3(0x00336699u, low);
    EXPECT_TRUE(color.Compare(low));
    EXPECT_EQ(color.x, 0x33 * (1.0f / 255.0f));
    EXPECT_EQ(color.z, 0x99 * (1.0f / 255.0f));
}
