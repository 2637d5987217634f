// A GUI that only keeps its state, in a dictionary as the GUI system does, and counts its named
// events and triggers; test doubles that record more derive from it.
#ifndef VX_TESTS_SUPPORT_STATEGUI_H
#define VX_TESTS_SUPPORT_STATEGUI_H

#include <cstdio>

#include "core/lib/Dict.h"
#include "ui/UserInterface.h"

// Keeps what the code under test writes to a GUI, so a test can read it back. All setters store
// text in one dictionary under the given key, whatever the type, and the getters let the
// dictionary convert that text on the way out. Named events and triggers are merely counted, while
// drawing, events and files get empty or successful answers.
class vxStateGui : public vxUserInterface {
public:
    vxDict state;
    int namedEvents = 0;
    int triggers = 0;

    const char* Name() const override { return "stateGui"; }
    const char* Comment() const override { return ""; }
    bool IsInteractive() const override { return true; }
    bool IsUniqued() const override { return false; }
    void SetUniqued(bool) override {}
    bool InitFromFile(const char*, bool, bool) override { return true; }
    const char* HandleEvent(const sysEvent_t*, int, bool*) override { return ""; }
    void HandleNamedEvent(const char*) override { namedEvents++; }
    void Redraw(int) override {}
    void DrawCursor() override {}
    const vxDict& State() const override { return state; }
    void DeleteStateVar(const char* key) override { state.Delete(key); }
    void SetStateString(const char* key, const char* value) override { state.Set(key, value); }
    void SetStateBool(const char* key, bool value) override { state.Set(key, value ? "1" : "0"); }
    // Formatted on the stack: a warm refresh allocates nothing of its own.
    void SetStateInt(const char* key, int value) override {
        // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16 bytes
        // are enough.
        char text[16];
        snprintf(text, sizeof(text), "%i", value);
        state.Set(key, text);
    }
    // The text carries six decimals, so reading back can lose precision: 0.0000001 is stored as
    // 0.000000 and comes back as 0. The largest float needs under 50 characters, which the buffer
    // holds.
    void SetStateFloat(const char* key, float value) override {
        char text[64];
        snprintf(text, sizeof(text), "%f", value);
        state.Set(key, text);
    }
    // The default is passed as text here and in the typed getters, and is converted like a stored
    // value when the key is absent.
    const char* GetStateString(const char* key, const char* d) const override { return state.GetString(key, d); }
    bool GetStateBool(const char* key, const char* d) const override { return state.GetBool(key, d); }
    int GetStateInt(const char* key, const char* d) const override { return state.GetInt(key, d); }
    float GetStateFloat(const char* key, const char* d) const override { return state.GetFloat(key, d); }
    void StateChanged(int, bool) override {}
    const char* Activate(bool, int) override { return ""; }
    void Trigger(int) override { triggers++; }
    void ReadFromDemoFile(vxDemoFile*) override {}
    void WriteToDemoFile(vxDemoFile*) override {}
    bool WriteToSaveGame(vxFile*) const override { return true; }
    bool ReadFromSaveGame(vxFile*) override { return true; }
    void SetKeyBindingNames() override {}
    void SetCursor(float, float) override {}
    float CursorX() const override { return 0.0f; }
    float CursorY() const override { return 0.0f; }
};

#endif
