// vxListWindow: the list-box widget. Items and the selection live in the GUI state under the
// list's name; items split into columns at tabs, drawn as text or icons, with a scroll bar.
#ifndef VX_UI_LISTWINDOW_H
#define VX_UI_LISTWINDOW_H

#include <map>
#include <string>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "ui/Window.h"

class vxMaterial;
class vxSliderWindow;

struct vxListTab {
    int x = 0;
    int width = 0;  // -1: up to the right edge
    int align = 0;
    int valign = 0;
    int type = 0;  // 0 text, 1 icon
    vxVec2 iconSize = vxVec2(0.0f, 0.0f);
    float iconVOffset = 0.0f;
};

class vxListWindow : public vxWindow {
public:
    static constexpr int MAX_ITEMS = 1024;
    static constexpr int DOUBLE_CLICK_MS = 299;
    static constexpr int TYPE_AHEAD_MS = 1000;

    // The parser's constructor for "listDef" blocks.
    static vxWindow* Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui) { return new vxListWindow(dc, gui); }

    explicit vxListWindow(vxUserInterfaceLocal* gui);
    vxListWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);
    ~vxListWindow() override;

    int Allocated() override { return vxWindow::Allocated(); }
    const char* HandleEvent(const sysEvent_t* event, bool* updateVisuals) override;
    void PostParse() override;
    void Activate(bool activate, vxStr& act) override;
    void Draw(int time, float x, float y) override;
    void BuddyChanged(vxWindow* buddy) override;
    void StateChanged(bool redraw) override;
    bool ParseWindowKey(const char* key, vxParser* src) override;

    void RefreshFromState();
    void SelectOnly(int index);
    void AddToSelection(int index) { selection.Append(index); }
    void RemoveFromSelection(int index);
    bool IsSelected(int index) const;
    int FirstSelected() const { return selection.Num() ? selection[0] : 0; }

    int NumItems() const { return items.Num(); }
    const vxStr& Item(int index) const { return items[index]; }
    int NumSelected() const { return selection.Num(); }
    int Selected(int index) const { return selection[index]; }
    int NumTabs() const { return tabInfo.Num(); }
    const vxListTab& Tab(int index) const { return tabInfo[index]; }
    int FirstRow() const { return firstRow; }
    vxSliderWindow* ScrollBar() const { return scrollBar; }

private:
    void InitDefaults();
    void CreateScrollBar(bool horizontal);
    void BuildTabs();
    // Ends a handled event: the selection corrected, the view moved and both written back.
    void FinishInput(const sysEvent_t* event, bool* updateVisuals);
    void WriteSelection();
    void DrawColumns(const vxStr& item, vxRectangle& rect, const vxVec4& color, float width);

    vxList<vxListTab> tabInfo;
    int firstRow = 0;
    float scrollBarSize = 0.0f;
    bool horizontal = false;
    vxStr tabStopsText;
    vxStr tabAlignsText;
    vxStr tabVAlignsText;
    vxStr tabTypesText;
    vxStr tabIconSizesText;
    vxStr tabIconVOffsetText;
    std::map<std::string, const vxMaterial*> iconTable;  // materials not owned
    bool multipleSel = false;
    vxList<vxStr> items;
    vxSliderWindow* scrollBar = nullptr;  // owned until it becomes a child
    bool scrollBarAdopted = false;
    vxList<int> selection;
    vxStr listName;
    int lastClickTime = 0;
    int lastTypeTime = 0;
    vxStr typedPrefix;
};

#endif
