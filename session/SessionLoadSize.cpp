// The bytes a map load is expected to read, kept per map and machine class in its "mapDef", so
// the loading bar moves evenly; after a load the real count can be written back.
#include <cstdio>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "session/SessionLocal.h"

namespace {

const int DEFAULT_LOAD_SIZE_LOW_END = 209715200;   // 200 MiB
const int DEFAULT_LOAD_SIZE_HIGH_END = 419430400;  // 400 MiB

vxDeclEntityDef* FindMapDef(const char* mapName) {
    const vxDecl* decl = declManager->FindType(DECL_MAPDEF, mapName, false);
    // Map definitions are entity definitions; the size keys live in their dictionary.
    return const_cast<vxDeclEntityDef*>(static_cast<const vxDeclEntityDef*>(decl));
}

// A negative machine class (not detected yet) counts as the lowest, when reading and writing
// alike, so a size written is a size read back.
void LoadSizeKey(char (&key)[32]) {
    int machine = cvarSystem->GetCVarInteger("com_machineSpec");
    if (machine < 0) {
        machine = 0;
    }
    snprintf(key, sizeof(key), "size%d", machine);
}

// The declaration text quotes keys and values without escapes.
bool QuotableText(const char* text) { return strpbrk(text, "\"\n\r") == nullptr; }

}  // namespace

int vxSessionLocal::GetMapLoadSize(const char* mapName) {
    const vxDeclEntityDef* mapDef = FindMapDef(mapName);
    if (mapDef) {
        char key[32];
        LoadSizeKey(key);
        return mapDef->keyValues.GetInt(key, "0");
    }
    return cvarSystem->GetCVarInteger("com_machineSpec") <= 1 ? DEFAULT_LOAD_SIZE_LOW_END : DEFAULT_LOAD_SIZE_HIGH_END;
}

void vxSessionLocal::SetMapLoadSize(const char* mapName, int bytes) {
    vxDeclEntityDef* mapDef = FindMapDef(mapName);
    if (!mapDef || !cvarSystem->GetCVarBool("com_updateLoadSize")) {
        return;
    }
    const vxDict& dict = mapDef->keyValues;
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        if (!QuotableText(kv->GetKey().c_str()) || !QuotableText(kv->GetValue().c_str())) {
            common->Warning("mapDef %s: a key or value holds a quote or a line break; its load size is not written",
                            mapName);
            return;
        }
    }

    char key[32];
    LoadSizeKey(key);
    char value[16];
    snprintf(value, sizeof(value), "%i", bytes);
    mapDef->keyValues.Set(key, value);

    vxStr text = "\nmapDef ";
    text += mapDef->GetName();
    text += " {\n";
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        if (strcmp(kv->GetKey().c_str(), "classname") == 0) {
            continue;
        }
        text += "\t\"";
        text += kv->GetKey().c_str();
        text += "\"\t\t\"";
        text += kv->GetValue().c_str();
        text += "\"\n";
    }
    text += "}";
    mapDef->SetText(text.c_str());
    if (!mapDef->ReplaceSourceFileText()) {
        common->Warning("mapDef %s: couldn't write its load size back to %s", mapName, mapDef->GetFileName());
    }
}
