// The XML pull reader's node sequence: starts, ends, the empty form, runs of text as written,
// the node kinds passed over, attributes by index, and missing and malformed documents.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/MemoryFiles.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tools/importers/XmlPullReader.h"

namespace {

// Each node as "<name", "<name/" (empty form), ">name" (end) or "'text'".
std::string Sequence(vxXmlPullReader& reader) {
    // Tokens are joined with a trailing space, so one string comparison pins kind, name and order
    // together. A kind other than start, end or text would show up as "? ", which is how the
    // caller also proves that the passed-over kinds are never returned.
    std::string out;
    while (reader.read()) {
        switch (reader.getNodeType()) {
            case EXN_ELEMENT:
                // An empty element gets its slash here because no end node follows it. `<e/>`
                // gives "<e/ " alone, while `<f></f>` gives "<f >f ".
                out += std::string("<") + reader.getNodeName() + (reader.isEmptyElement() ? "/ " : " ");
                break;
            case EXN_ELEMENT_END: out += std::string(">") + reader.getNodeName() + " "; break;
            case EXN_TEXT: out += std::string("'") + reader.getNodeData() + "' "; break;
            default: out += "? "; break;
        }
    }
    return out;
}

// Whitespace between tags yields no text node, but a run that has other characters keeps its
// leading blanks. The entity and the CDATA section join the text around them, so `<t>` holds one
// text node and not three. The ">" inside the quoted attribute value must not end the tag.
TEST(XmlPullReaderTest, TheNodeSequenceIsPinned) {
    const std::string text =
        "<?xml version=\"1.0\"?>\n<!-- a comment -->\n<!DOCTYPE c>\n"
        "<c a=\"1\">\n  <e/>\n  <f></f>\n  <g x=\"a>b\" />\n"
        "  <t>  lead &amp; <![CDATA[<raw>]]> tail</t>\n  <?pi data?>\n  <n><m>1 2</m></n>\n</c>\n";
    vxXmlPullReader reader(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(reader.GetParseError(), nullptr);
    EXPECT_EQ(Sequence(reader), "<c <e/ <f >f <g/ <t '  lead & <raw> tail' >t <n <m '1 2' >m >n >c ");
    // Reading past the end stays false, so a caller may ask again after its loop.
    EXPECT_FALSE(reader.read());
}

TEST(XmlPullReaderTest, AttributesAreReadByIndex) {
    const std::string text = "<a id=\"box\" count=\"12\" scale=\"0.25\"/>";
    vxXmlPullReader reader(text.data(), static_cast<int>(text.size()));
    ASSERT_TRUE(reader.read());
    // The count bounds the index: 0 to 2 are valid here, and both 3 and -1 give null instead of
    // reading out of range.
    ASSERT_EQ(reader.getAttributeCount(), 3);
    EXPECT_STREQ(reader.getAttributeName(0), "id");
    EXPECT_STREQ(reader.getAttributeValue(0), "box");
    EXPECT_EQ(reader.getAttributeValueAsInt(1), 12);
    EXPECT_FLOAT_EQ(reader.getAttributeValueAsFloat(2), 0.25f);
    EXPECT_EQ(reader.getAttributeName(3), nullptr);
    EXPECT_EQ(reader.getAttributeValue(-1), nullptr);
}

TEST(XmlPullReaderTest, MissingFilesAreEmptyAndMalformedOnesSayWhy) {
    vxTestCommon testCommon;
    vxMemoryFiles files;
    // The scopes are declared after the two fakes they are given, so they are destroyed first,
    // while the fakes still exist.
    vxScopedGlobal<vxCommon> commonScope{common, &testCommon};
    vxScopedGlobal<vxFileSystem> fileScope{fileSystem, &files};

    // A missing file sets no parse error. The timestamp of -1 is what tells it from a file that
    // was found.
    vxXmlPullReader missing("models/none.dae");
    EXPECT_EQ(missing.GetTimeStamp(), -1);
    EXPECT_EQ(missing.GetParseError(), nullptr);
    EXPECT_FALSE(missing.read());

    // `</a>` closes the wrong element. The whole document is refused, so read() yields nothing,
    // not even the `<a>` and `<b>` that come before the mistake.
    files.files["models/bad.dae"] = "<a><b></a>";
    vxXmlPullReader bad("models/bad.dae");
    EXPECT_EQ(bad.GetTimeStamp(), 1);
    ASSERT_NE(bad.GetParseError(), nullptr);
    EXPECT_NE(std::string(bad.GetParseError()).find("pugixml: "), std::string::npos);
    EXPECT_NE(std::string(bad.GetParseError()).find(" at offset "), std::string::npos);
    EXPECT_FALSE(bad.read());
    // The reader keeps the problem in GetParseError() and prints no warning of its own, which
    // leaves the reporting to its caller.
    EXPECT_TRUE(testCommon.warnings.empty());
}

// The elements are nested 100000 deep, so a parse or walk that recursed once per level would risk
// running out of stack.
TEST(XmlPullReaderTest, DeepNestingNeedsNoDeepStack) {
    std::string text;
    for (int i = 0; i < 100000; i++) {
        text += "<a>";
    }
    for (int i = 0; i < 100000; i++) {
        text += "</a>";
    }
    vxXmlPullReader reader(text.data(), static_cast<int>(text.size()));
    int nodes = 0;
    while (reader.read()) {
        nodes++;
    }
    // That is 100000 starts and 100000 ends. The innermost `<a></a>` is not in the empty form, so
    // it has an end node too.
    EXPECT_EQ(nodes, 200000);
}

}  // namespace
