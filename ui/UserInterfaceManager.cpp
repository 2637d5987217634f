// The GUI manager: loads GUIs on demand, shares the non-interactive ones, frees what a new map no
// longer uses, reloads changed files, lists what is loaded and owns the drawing context.
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/Material.h"
#include "ui/DeviceContextLocal.h"
#include "ui/ListGUILocal.h"
#include "ui/MarkerWindow.h"
#include "ui/RenderWindow.h"
#include "ui/SliderWindow.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/UserInterfaceManagerLocal.h"
#include "ui/Window.h"
#include "ui/games/GamePlomShootWindow.h"
#include "ui/games/GameZVKWindow.h"
#include "ui/games/GameZorBrikWindow.h"

// Keeps the loaded GUIs and decides when one is shared, reloaded or deleted. FindGui returns a
// listed GUI with one more reference or loads a new one. A map load is bracketed by
// BeginLevelLoad, which zeroes the counts of non-menu GUIs, and EndLevelLoad, which deletes those
// that are still at zero and that no material holds. Both lists own their entries, and AddGui and
// AddDemoGui refuse a pointer already in their list, since a double entry would be deleted twice.
vxUserInterfaceManagerLocal uiManagerLocal;
vxUserInterfaceManager* userInterfaceManager = &uiManagerLocal;

namespace {

// Compares pointers, not names, so several instances loaded from one file can be listed side by
// side.
bool Listed(const vxList<vxUserInterfaceLocal*>& list, const vxUserInterfaceLocal* gui) {
    for (int i = 0; i < list.Num(); i++) {
        if (list[i] == gui) {
            return true;
        }
    }
    return false;
}

void DeleteAll(vxList<vxUserInterfaceLocal*>& list) {
    for (int i = 0; i < list.Num(); i++) {
        delete list[i];
    }
    // Emptying the list keeps a second Shutdown from deleting the same GUIs again.
    list.Clear();
}

// Fixed record sizes, so the listing reads the same on every host.
const int GUI_RECORD_SIZE = 128;
const int DICT_RECORD_SIZE = 64;

int GuiSize(const vxUserInterfaceLocal* gui) {
    int size = GUI_RECORD_SIZE + DICT_RECORD_SIZE + static_cast<int>(gui->State().Allocated());
    const vxStr name(gui->Name());
    // Counts the name only when it has outgrown the string's built-in buffer; shorter names are
    // taken as part of the fixed record.
    if (name.Allocated() > vxStr::BASE_BUFFER_SIZE) {
        size += name.Allocated();
    }
    if (gui->GetDesktop()) {
        size += gui->GetDesktop()->TreeSize(gui->GetDesktop());
    }
    return size;
}

}  // namespace

vxUserInterfaceManagerLocal::vxUserInterfaceManagerLocal()
    : screenRect(0.0f, 0.0f, 0.0f, 0.0f), ownDc(new vxGuiDrawContextLocal()), dc(ownDc), guis(16), demoGuis(16) {
    // Ties each definition keyword to the factory for its window class. This runs as the global
    // manager is constructed, ahead of Init.
    vxWindow::SetKindConstructor("sliderDef", vxSliderWindow::Make);
    vxWindow::SetKindConstructor("markerDef", vxMarkerWindow::Make);
    vxWindow::SetKindConstructor("renderDef", vxRenderWindow::Make);
    vxWindow::SetKindConstructor("gamePlomShootDef", vxGamePlomShootWindow::Make);
    vxWindow::SetKindConstructor("gameZorBrikDef", vxGameZorBrikWindow::Make);
    vxWindow::SetKindConstructor("gameZVKDef", vxGameZVKWindow::Make);
}

// Deletes ownDc rather than dc, because SetDrawContext may have pointed dc at a context that
// belongs to someone else. The GUIs themselves are freed by Shutdown, not here.
vxUserInterfaceManagerLocal::~vxUserInterfaceManagerLocal() { delete ownDc; }

void vxUserInterfaceManagerLocal::Init() {
    screenRect = vxRectangle(0.0f, 0.0f, 640.0f, 480.0f);
    dc->Init();
}

void vxUserInterfaceManagerLocal::Shutdown() {
    // The GUIs go first, so their windows are destroyed while the drawing context is still up.
    DeleteAll(guis);
    DeleteAll(demoGuis);
    dc->Shutdown();
}

void vxUserInterfaceManagerLocal::AddGui(vxUserInterfaceLocal* gui) {
    if (!Listed(guis, gui)) {
        guis.Append(gui);
    }
}

void vxUserInterfaceManagerLocal::AddDemoGui(vxUserInterfaceLocal* gui) {
    if (!Listed(demoGuis, gui)) {
        demoGuis.Append(gui);
    }
}

void vxUserInterfaceManagerLocal::Touch(const char* name) {
    // Loads a new instance without first looking for a listed GUI of that name. Only a failed load
    // is deleted here.
    vxUserInterface* gui = Alloc();
    if (!gui->InitFromFile(name)) {
        delete gui;
    }
}

void vxUserInterfaceManagerLocal::WritePrecacheCommands(vxFile* f) {
    for (int i = 0; i < guis.Num(); i++) {
        char line[1024];
        vxStr::snPrintf(line, sizeof(line), "touchGui %s\n", guis[i]->Name());
        // The finished line is passed as an argument, not as the format, so a percent sign in a
        // name is printed as it is.
        common->Printf("%s", line);
        if (f) {
            f->Printf("%s", line);
        }
    }
}

void vxUserInterfaceManagerLocal::SetSize(float width, float height) { dc->SetSize(width, height); }

void vxUserInterfaceManagerLocal::BeginLevelLoad() {
    for (int i = 0; i < guis.Num(); i++) {
        vxWindow* desktop = guis[i]->GetDesktop();
        // A menu GUI keeps its count and so survives the sweep in EndLevelLoad. A GUI with no
        // desktop has no flags to test and is treated as a non-menu one.
        if (!desktop || !(desktop->GetFlags() & WIN_MENUGUI)) {
            guis[i]->refs = 0;
        }
    }
}

// Walks the material declarations until one names this very GUI object. Without a declaration
// manager nothing can hold it, so the answer is false.
bool vxUserInterfaceManagerLocal::MaterialHoldsGui(const vxUserInterface* gui) {
    if (!declManager) {
        return false;
    }
    const int count = declManager->GetNumDecls(DECL_MATERIAL);
    for (int i = 0; i < count; i++) {
        const vxMaterial* mat = declManager->MaterialByIndex(i, false);
        if (mat && mat->GlobalGui() == gui) {
            return true;
        }
    }
    return false;
}

void vxUserInterfaceManagerLocal::EndLevelLoad() {
    // The index moves on only past a GUI that stays. With A, B and C listed, removing B at 1
    // brings C down to 1, which must be looked at next.
    for (int i = 0; i < guis.Num();) {
        // The count is tested first, so the walk over the materials is made only for GUIs nobody
        // asked for.
        if (guis[i]->refs != 0 || MaterialHoldsGui(guis[i])) {
            i++;
            continue;
        }
        delete guis[i];
        guis.RemoveIndex(i);
    }
}

void vxUserInterfaceManagerLocal::Reload(bool all) {
    for (int i = 0; i < guis.Num(); i++) {
        vxUserInterfaceLocal* gui = guis[i];
        if (!all) {
            // Without a file system this stays -1, which is not newer than the initial stamp of 0,
            // and the GUI is skipped.
            int fileTime = -1;
            if (fileSystem) {
                fileSystem->ReadFile(gui->Name(), nullptr, &fileTime);
            }
            if (fileTime <= gui->timeStamp) {
                continue;
            }
        }
        // Name() points into the GUI's own source string, which the load may reassign, so the name
        // is copied before it is passed in.
        const vxStr name(gui->Name());
        gui->InitFromFile(name.c_str());
        common->Printf("reloading %s.\n", name.c_str());
    }
}

void vxUserInterfaceManagerLocal::ListGuis() const {
    common->Printf("\n   size   refs   name\n");
    int total = 0;
    int copies = 0;
    int unique = 0;
    for (int i = 0; i < guis.Num(); i++) {
        const vxUserInterfaceLocal* gui = guis[i];
        const int size = GuiSize(gui);
        total += size;
        const bool interactive = gui->IsInteractive();
        // The listing calls a GUI unique when it is interactive; the flag set by SetUniqued is not
        // consulted.
        interactive ? unique++ : copies++;
        const int transitions = gui->GetDesktop() ? gui->GetDesktop()->NumTransitions() : 0;
        common->Printf("%6.1fk %4i (%s) %s ( %i transitions )\n", size / 1024.0f, gui->refs,
                       interactive ? "unique" : "copy", gui->Name(), transitions);
    }
    common->Printf("===========\n  %i total Guis ( %i copies, %i unique ), %.2f total Mbytes\n", guis.Num(), copies,
                   unique, total / (1024.0f * 1024.0f));
}

bool vxUserInterfaceManagerLocal::CheckGui(const char* qpath) const {
    if (!fileSystem || !qpath || !qpath[0]) {
        return false;
    }
    vxFile* f = fileSystem->OpenFileReadDefault(qpath);
    if (!f) {
        return false;
    }
    // The file is opened only to learn that it exists, so the handle has to be given back at once.
    fileSystem->CloseFile(f);
    return true;
}

vxUserInterface* vxUserInterfaceManagerLocal::Alloc() const { return new vxUserInterfaceLocal(); }

// Deletes a listed GUI whatever its reference count, so no other holder may still use it. A
// pointer not found in guis, a demo GUI for instance, is left alone.
void vxUserInterfaceManagerLocal::DeAlloc(vxUserInterface* gui) {
    if (!gui) {
        return;
    }
    for (int i = 0; i < guis.Num(); i++) {
        if (guis[i] == gui) {
            delete guis[i];
            guis.RemoveIndex(i);
            return;
        }
    }
}

vxUserInterface* vxUserInterfaceManagerLocal::FindGui(const char* qpath, bool autoLoad, bool needUnique,
                                                      bool forceNotUnique) {
    if (!qpath) {
        return nullptr;
    }
    for (int i = 0; i < guis.Num(); i++) {
        vxUserInterfaceLocal* gui = guis[i];
        if (vxStr::CompareNoCase(gui->Name(), qpath) != 0) {
            continue;
        }
        // With forceNotUnique even an interactive GUI is shared. Otherwise sharing needs both a
        // caller that accepts a shared GUI and a GUI that is not interactive.
        if (forceNotUnique || (!needUnique && !gui->IsInteractive())) {
            gui->refs++;
            return gui;
        }
        // The first match by name settles the question: if it cannot be shared, later instances of
        // the same file are not tried and a new one is loaded when autoLoad allows.
        break;
    }
    if (!autoLoad) {
        return nullptr;
    }
    vxUserInterfaceLocal* gui = new vxUserInterfaceLocal();
    if (!gui->InitFromFile(qpath)) {
        delete gui;
        return nullptr;
    }
    // forceNotUnique wins over needUnique. The new GUI goes out with its initial count of 1,
    // without a further increment.
    gui->SetUniqued(forceNotUnique ? false : needUnique);
    return gui;
}

// Neither loads nor counts references: a null result leaves it to the caller to provide the demo
// GUI.
vxUserInterface* vxUserInterfaceManagerLocal::FindDemoGui(const char* qpath) {
    for (int i = 0; i < demoGuis.Num(); i++) {
        if (vxStr::CompareNoCase(demoGuis[i]->Name(), qpath) == 0) {
            return demoGuis[i];
        }
    }
    return nullptr;
}

vxListGUI* vxUserInterfaceManagerLocal::AllocListGUI() const { return new vxListGUILocal(); }

void vxUserInterfaceManagerLocal::FreeListGUI(vxListGUI* listgui) { delete listgui; }
