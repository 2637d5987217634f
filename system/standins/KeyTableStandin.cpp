// Stands in for the key table until it lands: no key is bound and no binding is written.
#include "framework/KeyInput.h"

void vxKeyTable::Init() {}
void vxKeyTable::Shutdown() {}
void vxKeyTable::Key_Event(int, bool) {}
void vxKeyTable::WriteBindings(vxFile*) {}
const char* vxKeyTable::KeysFromBinding(const char*) { return ""; }
const char* vxKeyTable::BindingFromKey(const char*) { return nullptr; }
