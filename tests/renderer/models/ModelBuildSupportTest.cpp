// The model readers' support routines: the ASE word reader, the LightWave envelope tangents and
// the release of the Collada animation tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/models/ModelCollada.h"
#include "renderer/models/ModelScene.h"

namespace {

void StartAse(const std::string& text) {
    memset(&ase, 0, sizeof(ase));
    ase.text = text.c_str();
    ase.position = ase.text;
    ase.length = static_cast<int>(text.size());
}

// Every result of ReadAseToken until it answers false; an empty token is shown as "".
std::vector<std::string> AseTokens(const std::string& text) {
    StartAse(text);
    std::vector<std::string> tokens;
    while (ReadAseToken()) {
        tokens.push_back(ase.token);
        if (tokens.size() > text.size() + 2) {
            break;  // a reader that stops advancing
        }
    }
    return tokens;
}

}  // namespace

TEST(ModelAseToken, SplitsOnControlBytesAndBlanksOnly) {
    struct tokenCase_t {
        std::string text;
        std::vector<std::string> tokens;
    };
    const tokenCase_t cases[] = {
        {"*MESH {\n", {"*MESH", "{"}},
        {"word  \n", {"word", ""}},
        {"word ", {"word"}},
        {"word", {"word"}},
        {"", {}},
        {" \t\r\n", {""}},
        {"a\xe9z\tb\rc", {"a\xe9z", "b", "c"}},
        {"\"two words\"{x}", {"\"two", "words\"{x}"}},
        {std::string("a\0b", 3), {"a", "b"}},
    };
    for (const tokenCase_t& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AseTokens(c.text), c.tokens);
    }
}

TEST(ModelAseToken, NoTextAndEndKeepLastToken) {
    memset(&ase, 0, sizeof(ase));
    EXPECT_FALSE(ReadAseToken());
    std::string text = "last";
    StartAse(text);
    ASSERT_TRUE(ReadAseToken());
    EXPECT_FALSE(ReadAseToken());
    EXPECT_STREQ(ase.token, "last");
}

TEST(ModelAseToken, LongWordsAreCutInsideTheField) {
    const size_t field = sizeof(ase.token);
    for (size_t length : {field - 2, field - 1, field, field + 1, size_t(5000)}) {
        SCOPED_TRACE(length);
        std::string text = std::string(length, 'x') + " next";
        // The guard bytes after the state show a write past the token field.
        StartAse(text);
        ase.verbose = 0x5a;
        ASSERT_TRUE(ReadAseToken());
        EXPECT_EQ(ase.verbose, 0x5a);
        EXPECT_EQ(strlen(ase.token), length < field ? length : field - 1);
        ASSERT_TRUE(ReadAseToken());
        EXPECT_STREQ(ase.token, "next");
    }
}

namespace {

lwoEnvelopeKey_t Key(float time, float value, uint32_t shape) {
    lwoEnvelopeKey_t key;
    memset(&key, 0, sizeof(key));
    key.time = time;
    key.value = value;
    key.shape = shape;
    return key;
}

void Link(lwoEnvelopeKey_t& a, lwoEnvelopeKey_t& b) {
    a.next = &b;
    b.prev = &a;
}

}  // namespace

TEST(ModelLwoTangent, OutgoingAndIncomingByShape) {
    // TCB with a previous key: t = 0.5, a = b = 1, 0.5 * (1 + 2).
    lwoEnvelopeKey_t p = Key(0, 0, ID_TCB), k0 = Key(1, 1, ID_TCB), k1 = Key(2, 3, ID_TCB);
    Link(p, k0);
    Link(k0, k1);
    EXPECT_FLOAT_EQ(LwoOutgoingTangent(&k0, &k1), 1.5f);

    // First key, tension 0.5: half the span's rise.
    lwoEnvelopeKey_t a = Key(0, 1, ID_TCB), b = Key(1, 5, ID_TCB);
    a.tension = 0.5f;
    Link(a, b);
    EXPECT_FLOAT_EQ(LwoOutgoingTangent(&a, &b), 2.0f);
    // Last key, bias 1: twice the rise.
    b.bias = 1.0f;
    EXPECT_FLOAT_EQ(LwoIncomingTangent(&a, &b), 8.0f);

    // HERM and BEZI without neighbours: the parameters unscaled; with one, scaled by t.
    for (uint32_t shape : {ID_HERM, ID_BEZI}) {
        lwoEnvelopeKey_t h0 = Key(0, 0, shape), h1 = Key(1, 1, shape);
        h0.param[1] = 7.0f;
        h1.param[0] = 3.0f;
        Link(h0, h1);
        EXPECT_FLOAT_EQ(LwoOutgoingTangent(&h0, &h1), 7.0f);
        EXPECT_FLOAT_EQ(LwoIncomingTangent(&h0, &h1), 3.0f);
        lwoEnvelopeKey_t h2 = Key(3, 0, shape);
        Link(h1, h2);
        EXPECT_FLOAT_EQ(LwoIncomingTangent(&h0, &h1), 3.0f * (1.0f / 3.0f));
    }

    // LINE: the rise, or the neighbours' rise scaled.
    lwoEnvelopeKey_t l0 = Key(0, 0, ID_LINE), l1 = Key(2, 4, ID_LINE), l2 = Key(4, 10, ID_LINE);
    Link(l0, l1);
    EXPECT_FLOAT_EQ(LwoOutgoingTangent(&l0, &l1), 4.0f);
    EXPECT_FLOAT_EQ(LwoIncomingTangent(&l0, &l1), 4.0f);
    Link(l1, l2);
    EXPECT_FLOAT_EQ(LwoIncomingTangent(&l0, &l1), 0.5f * 10.0f);
    EXPECT_FLOAT_EQ(LwoOutgoingTangent(&l1, &l2), 0.5f * 10.0f);

    // BEZ2: the handle's slope over the span; a zero time offset is taken as very steep.
    lwoEnvelopeKey_t z0 = Key(0, 0, ID_BEZ2), z1 = Key(2, 1, ID_BEZ2);
    z0.param[2] = 0.5f;
    z0.param[3] = 1.0f;
    z1.param[0] = 0.0f;
    z1.param[1] = 0.25f;
    Link(z0, z1);
    EXPECT_FLOAT_EQ(LwoOutgoingTangent(&z0, &z1), 4.0f);
    EXPECT_FLOAT_EQ(LwoIncomingTangent(&z0, &z1), 2.0f * 0.25f * 100000.0f);

    // STEP and unknown codes.
    lwoEnvelopeKey_t s0 = Key(0, 0, ID_STEP), s1 = Key(1, 9, LwoId('X', 'X', 'X', 'X'));
    Link(s0, s1);
    EXPECT_EQ(LwoOutgoingTangent(&s0, &s1), 0.0f);
    EXPECT_EQ(LwoIncomingTangent(&s0, &s1), 0.0f);
}

TEST(ModelLwoTangent, KeysSharingATimeGiveFiniteTangents) {
    lwoEnvelopeKey_t p = Key(1, 0, ID_TCB), k0 = Key(1, 1, ID_TCB), k1 = Key(1, 3, ID_TCB);
    Link(p, k0);
    Link(k0, k1);
    EXPECT_TRUE(std::isfinite(LwoOutgoingTangent(&k0, &k1)));
    EXPECT_TRUE(std::isfinite(LwoIncomingTangent(&p, &k0)));
}

TEST(ModelColladaTree, FreesEveryHeapNodeAndLeavesTheRoot) {
    colladaAnimation_t root;
    root.name = "a name long enough to use heap storage";
    for (int i = 0; i < 2; i++) {
        colladaAnimation_t* child = new colladaAnimation_t;
        child->channels.Append(colladaChannel_t{"s", "t", "u"});
        child->children.Append(new colladaAnimation_t);
        root.children.Append(child);
    }
    root.children.Append(nullptr);
    FreeColladaNodeTree(&root);
    // A node left behind shows as a leak in the sanitizer build.
    EXPECT_EQ(root.children.Num(), 0);
    EXPECT_EQ(root.name.Length(), 0);
}

TEST(ModelColladaTree, DeepChainDoesNotRecurse) {
    colladaAnimation_t root;
    colladaAnimation_t* tail = &root;
    for (int i = 0; i < 200000; i++) {
        colladaAnimation_t* child = new colladaAnimation_t;
        tail->children.Append(child);
        tail = child;
    }
    FreeColladaNodeTree(&root);
    EXPECT_EQ(root.children.Num(), 0);
}
