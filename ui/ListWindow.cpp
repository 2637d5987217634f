// The list widget: items and selection through the GUI state, columns at tab stops, mouse,
// key and type-ahead selection, scrolling and drawing.
#include "ui/ListWindow.h"

#include <cstdlib>
#include <cstring>

#include "core/lib/Dict.h"
#include "core/text/Parser.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Material.h"
#include "ui/DeviceContext.h"
#include "ui/SliderWindow.h"
#include "ui/UserInterfaceLocal.h"

namespace {

// Shows the rows that the GUI state holds under the list's name and writes the user's selection
// back to it. Parsing keeps the column settings as raw text; PostParse then builds the scroll bar
// and the tabs from them. A state change or activation rebuilds the rows and takes the selection
// and scroll position anew. Input may set a selection outside the list for a moment: FinishInput
// brings it into range, scrolls to it and writes it out. Drawing reads the result, with firstRow
// and the bar's value kept in step.
const char* const SCROLL_THUMB = "guis/assets/scrollbar_thumb.tga";
// State keys are the list name and a short suffix; a longer name is cut with a warning.
const int KEY_BUFFER_SIZE = 1024;

// Codes 127 to 160 fall between the two ranges and never reach the type-ahead text.
bool IsPrintable(int c) { return (c >= 32 && c <= 126) || (c >= 161 && c <= 255); }

// Reads a list of numbers, commas skipped, with errors as warnings naming the list.
void ReadNumbers(const vxStr& text, const char* sourceName, vxList<vxStr>& out) {
    vxParser src(text.c_str(), text.Length(), sourceName, 0x180C);
    vxToken token;
    while (src.ReadToken(&token)) {
        // "0, 120, 200" gives three entries, still as text; BuildTabs converts them.
        if (strcmp(token.c_str(), ",") != 0) {
            out.Append(vxStr(token.c_str()));
        }
    }
}

}  // namespace

vxListWindow::vxListWindow(vxUserInterfaceLocal* g) : vxWindow(g) { InitDefaults(); }

vxListWindow::vxListWindow(vxGuiDrawContext* d, vxUserInterfaceLocal* g) : vxWindow(d, g) { InitDefaults(); }

vxListWindow::~vxListWindow() {
    // Once InsertChild has taken the bar it goes with the window's children; before that it
    // belongs to this object alone.
    if (!scrollBarAdopted) {
        delete scrollBar;
    }
}

void vxListWindow::InitDefaults() {
    typedPrefix = "";
    lastTypeTime = 0;
    lastClickTime = 0;
    selection.Clear();
    firstRow = 0;
    scrollBarSize = 0.0f;
    horizontal = false;
    // Created here and not in PostParse, so that the other methods can use scrollBar without a
    // null test. It gets its size and look later, in CreateScrollBar.
    scrollBar = new vxSliderWindow(dc, gui);
    multipleSel = false;
}

bool vxListWindow::ParseWindowKey(const char* key, vxParser* src) {
    struct {
        const char* key;
        vxStr* field;
    } const textKeys[] = {{"listname", &listName},
                          {"tabstops", &tabStopsText},
                          {"tabaligns", &tabAlignsText},
                          {"tabvaligns", &tabVAlignsText},
                          {"tabTypes", &tabTypesText},
                          {"tabIconSizes", &tabIconSizesText},
                          {"tabIconVOffset", &tabIconVOffsetText}};
    if (vxStr::CompareNoCase(key, "horizontal") == 0) {
        horizontal = src->ParseBool();
        return true;
    }
    if (vxStr::CompareNoCase(key, "multipleSel") == 0) {
        multipleSel = src->ParseBool();
        return true;
    }
    // The tab settings are only stored here, because their keys may come in any order and
    // BuildTabs needs all of them together.
    for (const auto& t : textKeys) {
        if (vxStr::CompareNoCase(key, t.key) == 0) {
            return ParseString(src, *t.field);
        }
    }
    if (vxStr::CompareNoCaseN(key, "mtr_", 4) == 0) {
        vxToken token;
        if (!src->ReadToken(&token) || strcmp(token.c_str(), "}") == 0) {
            // The body's end is not a material name: leave it for the body reader.
            if (token.Length()) {
                src->UnreadToken(&token);
            }
            src->Warning("icon key '%s' has no material name", key);
            return true;
        }
        const vxStr materialName(token.c_str());
        const vxMaterial* mat = declManager ? declManager->FindMaterial(materialName.c_str(), true) : nullptr;
        if (mat) {
            mat->SetStageImagesValue(1);
            if (!mat->IsDefaulted()) {
                mat->SetSort(-2.0f);
            }
        }
        // Stored under the whole key, prefix included, so a cell of an icon column must read
        // mtr_name to find the material of the key mtr_name.
        iconTable[key] = mat;
        return true;
    }
    return vxWindow::ParseWindowKey(key, src);
}

void vxListWindow::CreateScrollBar(bool horiz) {
    const char* materialName = horiz ? "guis/assets/scrollbarh.tga" : "guis/assets/scrollbarv.tga";
    const vxMaterial* mat = declManager ? declManager->FindMaterial(materialName, true) : nullptr;
    if (mat) {
        mat->SetSort(-2.0f);
    }
    vxRectangle barRect;
    if (horiz) {
        // The bar is as thick as its image, or 0 without a material. In a client area of 200 by
        // 100, a vertical image 16 wide gives a bar at x 184, 16 wide and 100 high.
        scrollBarSize = mat ? static_cast<float>(mat->GetImageHeight()) : 0.0f;
        barRect = vxRectangle(0.0f, clientRect.h - scrollBarSize, clientRect.w, scrollBarSize);
    } else {
        scrollBarSize = mat ? static_cast<float>(mat->GetImageWidth()) : 0.0f;
        barRect = vxRectangle(clientRect.w - scrollBarSize, 0.0f, scrollBarSize, clientRect.h);
    }
    scrollBar->InitWithDefaults(horiz ? "_scrollerWinH" : "_scrollerWinV", barRect, foreColor.Value(), matColor.Value(),
                                materialName, SCROLL_THUMB, !horiz, true);
    // Inserted as a child once, even if this method runs again.
    if (!scrollBarAdopted) {
        InsertChild(scrollBar, nullptr);
        scrollBarAdopted = true;
    }
    // Makes this window the one the slider reports to; BuddyChanged then takes over the new
    // position.
    scrollBar->SetBuddy(this);
}

void vxListWindow::BuildTabs() {
    vxList<vxStr> stops, aligns, valigns, types, sizes, offsets;
    struct {
        const vxStr& text;
        const char* source;
        vxList<vxStr>& out;
    } const lists[] = {{tabStopsText, "tabstops", stops},         {tabAlignsText, "tabaligns", aligns},
                       {tabVAlignsText, "tabvaligns", valigns},   {tabTypesText, "tabtypes", types},
                       {tabIconSizesText, "tabiconsizes", sizes}, {tabIconVOffsetText, "tabiconvoffsets", offsets}};
    for (const auto& l : lists) {
        if (l.text.Length()) {
            ReadNumbers(l.text, l.source, l.out);
        }
    }
    tabInfo.Clear();
    for (int i = 0; i < stops.Num(); i++) {
        vxListTab tab;
        tab.x = atoi(stops[i].c_str());
        // A column ends 4 short of the next stop: stops 0, 120, 200 give widths 116 and 76. The
        // last gets -1, which DrawColumns turns into the rest of the row.
        tab.width = i + 1 < stops.Num() ? atoi(stops[i + 1].c_str()) - tab.x - 4 : -1;
        // Horizontal alignments count only when there is one for each stop. The other lists may be
        // shorter, and the columns they do not reach keep 0 or the tab's default icon size.
        tab.align = aligns.Num() == stops.Num() ? atoi(aligns[i].c_str()) : 0;
        tab.valign = i < valigns.Num() ? atoi(valigns[i].c_str()) : 0;
        tab.type = i < types.Num() ? atoi(types[i].c_str()) : 0;
        // Sizes come in pairs, the comma between them already dropped.
        if (2 * i + 1 < sizes.Num()) {
            tab.iconSize = vxVec2(static_cast<float>(atoi(sizes[2 * i].c_str())),
                                  static_cast<float>(atoi(sizes[2 * i + 1].c_str())));
        }
        tab.iconVOffset = i < offsets.Num() ? static_cast<float>(atof(offsets[i].c_str())) : 0.0f;
        tabInfo.Append(tab);
    }
}

void vxListWindow::PostParse() {
    // The base goes first, because CreateScrollBar then reads clientRect and the window's colours.
    vxWindow::PostParse();
    CreateScrollBar(horizontal);
    BuildTabs();
    flags |= WIN_CANFOCUS;
}

// Takes any index, even -1 or one past the end; FinishInput corrects it afterwards.
void vxListWindow::SelectOnly(int index) {
    selection.Clear();
    selection.Append(index);
}

void vxListWindow::RemoveFromSelection(int index) {
    for (int i = 0; i < selection.Num(); i++) {
        if (selection[i] == index) {
            selection.RemoveIndex(i);
            return;
        }
    }
}

bool vxListWindow::IsSelected(int index) const {
    for (int i = 0; i < selection.Num(); i++) {
        if (selection[i] == index) {
            return true;
        }
    }
    return false;
}

void vxListWindow::RefreshFromState() {
    items.Clear();
    const vxDict* state = gui ? gui->GetStateDict() : nullptr;
    char key[KEY_BUFFER_SIZE];
    for (int i = 0; state && i < MAX_ITEMS; i++) {
        vxStr::snPrintf(key, sizeof(key), "%s_item_%i", listName.c_str(), i);
        const vxKeyValue* kv = state->FindKey(key);
        // The first missing key ends the list, so keys must be numbered from 0 without gaps.
        if (!kv) {
            break;
        }
        // vxListGUILocal blanks the keys of removed items instead of deleting them; such keys add
        // no row.
        if (kv->GetValue().Length()) {
            items.Append(kv->GetValue());
        }
    }
    const float lineH = FontLineHeight();
    const int rows = lineH > 0.0f ? static_cast<int>(textRect.h / lineH) : 0;
    // With 20 items and 5 rows the upper end is 16. An upper end of 0 means that all fits, and
    // Draw and FinishInput test for it to know whether the bar is in use.
    if (rows <= items.Num()) {
        scrollBar->SetRange(0.0f, static_cast<float>(items.Num() - rows + 1), 1.0f);
    } else {
        scrollBar->SetRange(0.0f, 0.0f, 1.0f);
    }
    vxStr::snPrintf(key, sizeof(key), "%s_sel_0", listName.c_str());
    SelectOnly(state ? atoi(state->GetString(key, "0")) : 0);
    float v = scrollBar->GetValue();
    // The order matters for an empty list: the first test lowers the value to -1 and the second
    // raises it to 0.
    if (v > static_cast<float>(items.Num() - 1)) {
        v = static_cast<float>(items.Num() - 1);
    }
    if (v < 0.0f) {
        v = 0.0f;
    }
    scrollBar->SetValue(v);
    firstRow = static_cast<int>(v);
    lastTypeTime = 0;
    lastClickTime = 0;
    typedPrefix = "";
}

void vxListWindow::StateChanged(bool) { RefreshFromState(); }

void vxListWindow::Activate(bool activate, vxStr& act) {
    vxWindow::Activate(activate, act);
    if (activate) {
        RefreshFromState();
    }
}

// The slider's value is a float, and its fraction is dropped to give a whole row.
void vxListWindow::BuddyChanged(vxWindow*) { firstRow = static_cast<int>(scrollBar->GetValue()); }

void vxListWindow::WriteSelection() {
    if (!gui) {
        return;
    }
    char key[KEY_BUFFER_SIZE];
    // Selecting rows 4 and 2 writes 4 to sel_0, 2 to sel_1 and 2 to numsel. Higher keys from an
    // earlier, larger selection are not erased, so numsel tells how many count.
    for (int i = 0; i < selection.Num(); i++) {
        vxStr::snPrintf(key, sizeof(key), "%s_sel_%i", listName.c_str(), i);
        gui->SetStateInt(key, selection[i]);
    }
    // sel_0 is 0 here just as when the first row is selected; numsel tells the two apart.
    if (selection.Num() == 0) {
        vxStr::snPrintf(key, sizeof(key), "%s_sel_0", listName.c_str());
        gui->SetStateInt(key, 0);
    }
    vxStr::snPrintf(key, sizeof(key), "%s_numsel", listName.c_str());
    gui->SetStateInt(key, selection.Num());
}

void vxListWindow::FinishInput(const sysEvent_t* event, bool* updateVisuals) {
    const float lineH = FontLineHeight();
    const int visible = lineH > 0.0f ? static_cast<int>(textRect.h / lineH) : 0;
    // An up key on row 0 arrives here as -1 and goes back to 0.
    if (selection.Num() && selection[0] < 0) {
        SelectOnly(0);
    }
    if (FirstSelected() >= items.Num()) {
        SelectOnly(items.Num() - 1);
    }
    // An empty list has nothing to select: it reports no selection rather than item -1.
    if (items.Num() == 0) {
        selection.Clear();
    }
    if (scrollBar->GetHigh() > 0.0f) {
        // With Ctrl held the view may move away from the selection, so it is not pulled back.
        if (!vxKeyTable::IsDown(K_CTRL)) {
            const int s = FirstSelected();
            // Keeps a row of context above the selection: with row 5 selected and firstRow 8, the
            // view moves to 4.
            if (firstRow >= s) {
                firstRow = s - 1;
            }
            // The same for the lower edge: with 10 visible rows, row 20 selected and firstRow 0,
            // the view moves to 12 and shows rows 12 to 21.
            if (firstRow <= s - visible + 1) {
                firstRow = s - visible + 2;
            }
        }
        if (firstRow >= items.Num() - 1) {
            firstRow = items.Num() - 2;
        }
        // Comes last, because the steps above can give a negative row, as when row 0 is selected
        // or the list has a single item.
        if (firstRow < 0) {
            firstRow = 0;
        }
        scrollBar->SetValue(static_cast<float>(firstRow));
    } else {
        firstRow = 0;
        scrollBar->SetValue(0.0f);
    }
    // Keys, the wheel and typed characters are followed by a made-up left click, so the window
    // reacts to them as to a real one. It goes to the base class directly; this class's
    // HandleEvent would treat it as a click on a row.
    if (event->value != K_MOUSE1 && sys) {
        const sysEvent_t click = sys->GenerateMouseButtonEvent(1, true);
        vxWindow::HandleEvent(&click, updateVisuals);
    }
    // Written after the corrections, so the state receives indices that were brought into range.
    WriteSelection();
}

const char* vxListWindow::HandleEvent(const sysEvent_t* event, bool* updateVisuals) {
    const char* ret = vxWindow::HandleEvent(event, updateVisuals);
    const float lineH = FontLineHeight();
    const int visible = lineH > 0.0f ? static_cast<int>(textRect.h / lineH) : 0;
    const int now = gui ? gui->GetTime() : 0;
    if (event->type == SYSEV_KEY) {
        const int key = event->value;
        // A value2 of 0 is the key's release, and selection acts on the press.
        if (event->value2 == 0) {
            return ret;
        }
        if (key == K_MOUSE1 || key == K_MOUSE2) {
            const float cx = gui ? gui->CursorX() : 0.0f;
            const float cy = gui ? gui->CursorY() : 0.0f;
            // The bar handles presses on itself, and the right button does not select.
            if (scrollBar->ContainsPoint(cx, cy) || key == K_MOUSE2) {
                return ret;
            }
            if (ContainsPoint(cx, cy)) {
                // The 3 matches the offset at which Draw places the row highlight. With a line
                // height of 20 and firstRow 4, a click 50 below screenY gives 47 / 20 = 2 and so
                // row 6.
                const int row = (lineH > 0.0f ? static_cast<int>((cy - screenY - 3.0f) / lineH) : 0) + firstRow;
                if (row < 0 || row >= items.Num()) {
                    // A click below the last row selects the last one. In an empty list this is
                    // -1, which FinishInput clears.
                    SelectOnly(items.Num() - 1);
                } else if (multipleSel && vxKeyTable::IsDown(K_CTRL)) {
                    if (IsSelected(row)) {
                        RemoveFromSelection(row);
                    } else {
                        AddToSelection(row);
                    }
                } else if (IsSelected(row) && now <= lastClickTime + DOUBLE_CLICK_MS) {
                    RunScript(ON_ENTER);
                    return commandText.c_str();
                } else {
                    SelectOnly(row);
                    lastClickTime = now;
                }
            }
            FinishInput(event, updateVisuals);
            return ret;
        }
        if (key == K_ENTER || key == K_KP_ENTER) {
            RunScript(ON_ENTER);
            return commandText.c_str();
        }
        int step;
        switch (key) {
            case K_MWHEELUP:
            case K_UPARROW: step = -1; break;
            case K_MWHEELDOWN:
            case K_DOWNARROW: step = 1; break;
            // A page key moves by half the visible rows: 5 when 10 are visible.
            case K_PGUP: step = -(visible / 2); break;
            case K_PGDN: step = visible / 2; break;
            default: return ret;
        }
        // Ctrl scrolls the view and leaves the selection alone, which works because FinishInput
        // does not follow the selection while Ctrl is down.
        if (vxKeyTable::IsDown(K_CTRL)) {
            firstRow += step;
        } else {
            SelectOnly(FirstSelected() + step);
        }
        FinishInput(event, updateVisuals);
        return ret;
    }
    if (event->type == SYSEV_CHAR) {
        const int c = event->value;
        if (!IsPrintable(c)) {
            return ret;
        }
        // Letters typed in quick succession form one prefix, so s and then a looks for "sa"; after
        // a longer pause the a starts a new search.
        if (now > lastTypeTime + TYPE_AHEAD_MS) {
            typedPrefix = "";
        }
        lastTypeTime = now;
        typedPrefix.Append(static_cast<char>(c));
        for (int i = 0; i < items.Num(); i++) {
            // The first row that begins with the prefix wins, case ignored. Without a match the
            // selection stays, but the letter remains in the prefix.
            if (vxStr::CompareNoCaseN(items[i].c_str(), typedPrefix.c_str(), typedPrefix.Length()) == 0) {
                SelectOnly(i);
                break;
            }
        }
        FinishInput(event, updateVisuals);
        return ret;
    }
    return ret;
}

void vxListWindow::DrawColumns(const vxStr& item, vxRectangle& rect, const vxVec4& color, float width) {
    const char* s = item.c_str();
    const int len = item.Length();
    int start = 0;
    int col = 0;
    int end = item.Find('\t');
    if (end < 0) {
        end = len;
    }
    while (start < len) {
        // A row with more cells than there are tab stops is drawn up to the last stop, with a
        // warning for the rest.
        if (col >= tabInfo.Num()) {
            common->Warning("vxListWindow::Draw: gui '%s' window '%s' tabInfo.Num() exceeded", GetGuiSourceFile(),
                            GetName());
            break;
        }
        const vxStr cell = item.Mid(start, end - start);
        const vxListTab& tab = tabInfo[col];
        rect.x = textRect.x + static_cast<float>(tab.x);
        // For a row 300 wide, a last column at 200 gets 100.
        rect.w = tab.width == -1 ? width - static_cast<float>(tab.x) : static_cast<float>(tab.width);
        // Matched by the PopClipRect at the end of this pass; a new way out of the loop body
        // between them would leave the clip in place.
        dc->PushClipRect(rect);
        if (tab.type == 0) {
            dc->DrawText(cell.c_str(), textScale, tab.align, color, rect, false, -1, false, nullptr, 0);
        } else if (tab.type == 1 && cell.Length()) {
            // The cell's text is the icon key, not something to print; a key that was never
            // defined shows the _default material.
            auto it = iconTable.find(cell.c_str());
            const vxMaterial* mat = it != iconTable.end() ? it->second
                                    : declManager         ? declManager->FindMaterial("_default", true)
                                                          : nullptr;
            const float w = tab.iconSize.x;
            const float h = tab.iconSize.y;
            // In a column at 100 that is 60 wide, an icon 16 wide is placed at 100 for align 0, at
            // 122 for 1 and at 144 for 2.
            const float ix = tab.align == 0   ? rect.x
                             : tab.align == 1 ? rect.x + rect.w / 2.0f - w / 2.0f
                             : tab.align == 2 ? rect.x + rect.w - w
                                              : 0.0f;
            const float iy = tab.valign == 0   ? rect.y + tab.iconVOffset
                             : tab.valign == 1 ? rect.y + rect.h / 2.0f - h / 2.0f + tab.iconVOffset
                             : tab.valign == 2 ? rect.y + rect.h - h + tab.iconVOffset
                                               : 0.0f;
            dc->DrawMaterial(ix, iy, w, h, mat, vxVec4(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 1.0f);
        }
        dc->PopClipRect();
        start = end + 1;
        // When the tab just passed was the last character, start equals len and the loop ends
        // without drawing an empty last cell.
        end = start < len ? vxStr::FindChar(s, '\t', start, len) : -1;
        if (end < 0) {
            end = len;
        }
        col++;
    }
    // The rectangle is the caller's and was narrowed to one column; Draw uses it again for the
    // highlight of the next row.
    rect.x = textRect.x;
    rect.w = width;
}

void vxListWindow::Draw(int, float, float) {
    if (!dc) {
        return;
    }
    vxRectangle rect = textRect;
    const float lineH = FontLineHeight();
    float bottom = textRect.y + textRect.h;
    float width = textRect.w;
    // Room is given up only while the bar is in use: a vertical one narrows the rows, a horizontal
    // one raises the bottom.
    if (scrollBar->GetHigh() > 0.0f) {
        if (horizontal) {
            bottom -= scrollBarSize;
        } else {
            width -= scrollBarSize;
            rect.w = width;
        }
    }
    const float cx = gui ? gui->CursorX() : 0.0f;
    const float cy = gui ? gui->CursorY() : 0.0f;
    if (noEvents || !ContainsPoint(cx, cy)) {
        hovered = false;
    }
    for (int i = firstRow < 0 ? 0 : firstRow; i < items.Num(); i++) {
        if (IsSelected(i)) {
            rect.h = lineH;
            dc->DrawFilledRect(rect.x, rect.y + 3.0f, rect.w, lineH, borderColor.Value());
            if (flags & WIN_FOCUS) {
                // A copy with full alpha, so the frame of a focused row stands out even if the
                // fill below it is translucent.
                vxVec4 edge = borderColor.Value();
                edge.w = 1.0f;
                dc->DrawRect(rect.x, rect.y + 3.0f, rect.w, lineH, 1.0f, edge);
            }
        }
        const bool hot =
            hovered && !noEvents && RectContainsPoint(vxRectangle(rect.x, rect.y + 1.0f, rect.w, lineH - 1.0f), cx, cy);
        const vxVec4& color = hot ? hoverColor.Value() : foreColor.Value();
        rect.h = lineH + 3.0f;
        if (tabInfo.Num() == 0) {
            dc->DrawText(items[i].c_str(), textScale, 0, color, rect, false, -1, false, nullptr, 0);
        } else {
            DrawColumns(items[i], rect, color, width);
        }
        rect.y += lineH;
        // Tested after the step down, so a row that starts above the bottom is still drawn when
        // its lower part reaches past it.
        if (rect.y > bottom) {
            break;
        }
    }
}
