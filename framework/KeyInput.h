// The key table: the state and the binding of each of the 256 keys.
#ifndef VX_FRAMEWORK_KEYINPUT_H
#define VX_FRAMEWORK_KEYINPUT_H

class vxFile;

class vxKeyTable {
public:
    static void Init();
    static void Shutdown();
    // Records the key's state; bindings run later through the session and the console.
    static void Key_Event(int keyNum, bool down);
    // "unbindall" and one "bind" line per bound key.
    static void WriteBindings(vxFile* f);
    static const char* KeysFromBinding(const char* binding);
    // Null when the key name is unknown.
    static const char* BindingFromKey(const char* keyName);
};

#endif
