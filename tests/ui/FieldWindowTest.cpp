// The field widget: the scroll offset that keeps the end of a long line visible and the
// cursor read from the GUI state.
#include "tests/ui/WidgetTestSupport.h"

namespace {

class FieldWindowTest : public vxWidgetTest {
protected:
    void SetUp() override { Load("bindfield.gui"); }
    // Every character is 10 units wide at the files' scale; the windows are 100 wide.
    const vxDrawnText& DrawField(vxWindow* w) {
        dc.drawn.clear();
        w->Draw(0, 0, 0);
        EXPECT_EQ(dc.drawn.size(), 1u);
        return dc.drawn.back();
    }
};

TEST_F(FieldWindowTest, OffsetAndCursorFollowTextAndState) {
    vxFieldWindow* line = Widget<vxFieldWindow>("Line");
    ASSERT_NE(line, nullptr);
    line->textRect = vxRectangle(0, 0, 100, 20);
    struct {
        const char* text;
        const char* cursor;  // null: no state entry
        int first;
        const char* drawn;
        int drawnCursor;
    } const cases[] = {
        {"short", "2", 0, "short", 2},
        {"abcdefghijklmnopqrst", "20", 10, "klmnopqrst", 10},  // twice as wide: from the middle
        {"abcdefghijklmnopqrsX", "20", 10, "klmnopqrsX", 10},  // same length and cursor: offset kept
        {"abcdefghijklmnopqrst", "99", 10, "klmnopqrst", 10},  // past the end: at the end
        {"abcdefghijk", nullptr, 1, "bcdefghijk", -1},         // no entry: cursor 0
        {"", "3", 0, "", 0},
    };
    for (const auto& c : cases) {
        gui.SetStateString("lineText", c.text);
        if (c.cursor) {
            gui.SetStateString("lineCursor", c.cursor);
        } else {
            gui.DeleteStateVar("lineCursor");
        }
        line->SetFlags(WIN_FOCUS);
        const vxDrawnText& d = DrawField(line);
        EXPECT_EQ(line->FirstVisibleChar(), c.first) << c.text;
        EXPECT_EQ(d.text, c.drawn) << c.text;
        EXPECT_EQ(d.cursor, c.drawnCursor) << c.text;
    }
    // The offset is only recomputed when the length or the cursor moves, not when the room does.
    gui.SetStateString("lineText", "abcdefghijklmnopqrst");
    gui.SetStateString("lineCursor", "20");
    DrawField(line);
    line->textRect.w = 300;
    DrawField(line);
    EXPECT_EQ(line->FirstVisibleChar(), 10);
    gui.SetStateString("lineCursor", "19");
    DrawField(line);
    EXPECT_EQ(line->FirstVisibleChar(), 0);
}

TEST_F(FieldWindowTest, CursorShowsOnlyWithFocusOrShowCursor) {
    gui.SetStateString("lineText", "abc");
    gui.SetStateString("lineCursor", "2");
    vxFieldWindow* line = Widget<vxFieldWindow>("Line");
    vxFieldWindow* shown = Widget<vxFieldWindow>("Shown");
    EXPECT_EQ(DrawField(line).cursor, -1);
    EXPECT_EQ(DrawField(shown).cursor, 0);  // no "cursorvar": position 0
}

}  // namespace
