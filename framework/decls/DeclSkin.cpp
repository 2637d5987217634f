// Skins: pairs of material names ("*" for any material) and "model" lines.
#include "framework/decls/DeclSkin.h"

#include "core/text/Lexer.h"
#include "framework/decls/DeclLocal.h"
#include "renderer/Material.h"

// A skin named after a material with no skin text of its own draws that material in place of
// the default one.
bool vxDeclSkin::SetDefaultText() {
    if (!declManager->FindType(DECL_MATERIAL, GetName(), false)) {
        return false;
    }
    char generated[2048];
    vxStr::snPrintf(generated, sizeof(generated), "skin %s // IMPLICITLY GENERATED\n{\n_default %s\n}\n", GetName(),
                    GetName());
    SetText(generated);
    return true;
}

const char* vxDeclSkin::DefaultDefinition() const { return "{\n\t\"*\"\t\"_default\"\n}"; }

// The second word of a "model" pair goes to modelNames, that of other pairs to remaps. Only
// modelNames is emptied here, so remaps must have been cleared by FreeData before another parse.
bool vxDeclSkin::Parse(const char* text, int textLength) {
    vxLexer src;
    src.LoadMemory(text, textLength, GetFileName(), GetLineNum());
    src.SetFlags(DECL_LEXER_FLAGS);
    src.SkipUntilString("{");
    modelNames.Clear();

    vxToken from;
    vxToken to;
    while (src.ReadToken(&from) && vxStr::CompareNoCase(from.c_str(), "}") != 0) {
        if (!src.ReadToken(&to)) {
            src.Warning("Unexpected end of file");
            MakeDefault();
            return false;
        }
        if (vxStr::CompareNoCase(from.c_str(), "model") == 0) {
            modelNames.Append(to);
            continue;
        }
        skinMapping_t mapping;
        mapping.oldMaterial = from == "*" ? nullptr : declManager->FindMaterial(from.c_str(), true);
        mapping.newMaterial = declManager->FindMaterial(to.c_str(), true);
        // Text order matters because RemapMaterial takes the first match: a "*" pair hides the
        // pairs after it.
        remaps.Append(mapping);
    }
    return true;
}

// Leaves modelNames alone, as Parse empties that list itself before reading.
void vxDeclSkin::FreeData() { remaps.Clear(); }

size_t vxDeclSkin::Size() const { return sizeof(vxDeclSkin); }

const char* vxDeclSkin::ModelName(int index) const {
    return index >= 0 && index < modelNames.Num() ? modelNames[index].c_str() : "";
}

const vxMaterial* vxDeclSkin::RemapMaterial(const vxMaterial* material) const {
    if (!material) {
        return nullptr;
    }
    // Tested before the list is searched, since a "*" entry would otherwise match too and could
    // make an invisible surface visible.
    const bool drawn = material->GetNumStages() > 0 || material->GetEntityGui() != 0 || material->HasGui();
    if (!drawn) {
        return material;
    }
    // With the pairs a to b and "*" to c, material a gives b and others that draw give c; without
    // a "*" pair unmatched materials come back unchanged.
    for (int i = 0; i < remaps.Num(); i++) {
        if (!remaps[i].oldMaterial || remaps[i].oldMaterial == material) {
            return remaps[i].newMaterial;
        }
    }
    return material;
}
