// Entity definitions: quoted key/value pairs, then the keys of every "inherit..." parent that
// the definition does not set itself.
#include "framework/decls/DeclEntityDef.h"

#include "core/lib/List.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/decls/DeclLocal.h"
#include "game/Game.h"

// Tool bits under which the media of a definition are not loaded.
static const int NO_PRECACHE_TOOLS = EDITOR_RADIANT | 0x800;

vxDeclEntityDef::~vxDeclEntityDef() { keyValues.Clear(); }

const char* vxDeclEntityDef::DefaultDefinition() const { return "{\n\t\"DEFAULTED\"\t\"1\"\n}"; }

bool vxDeclEntityDef::Parse(const char* text, int textLength) {
    vxLexer src;
    src.LoadMemory(text, textLength, GetFileName(), GetLineNum());
    src.SetFlags(DECL_LEXER_FLAGS);
    src.SkipUntilString("{");

    vxToken key;
    vxToken value;
    while (src.ReadToken(&key) && key != "}") {
        if (key.type != TOKEN_STRING) {
            src.Warning("Expected quoted string, but found '%s'", key.c_str());
            MakeDefault();
            return false;
        }
        if (!src.ReadToken(&value)) {
            src.Warning("Unexpected end of file");
            MakeDefault();
            return false;
        }
        if (keyValues.FindKey(key.c_str())) {
            src.Warning("'%s' already defined", key.c_str());
        }
        keyValues.Set(key.c_str(), value.c_str());
    }

    keyValues.Set("classname", GetName());
    ResolveInheritance(src);

    if (!(editorFlags & NO_PRECACHE_TOOLS) && game) {
        game->PrecacheDictMedia(&keyValues);
    }
    return true;
}

// The definitions whose parents are being looked up, outermost first: a parent among them
// closes a cycle.
static vxList<const vxDeclEntityDef*> resolving;

// Keeps a definition on the list while its parents are looked up, whatever way that ends.
struct vxResolvingScope {
    explicit vxResolvingScope(const vxDeclEntityDef* def) { resolving.Append(def); }
    ~vxResolvingScope() { resolving.RemoveIndex(resolving.Num() - 1); }
};

void vxDeclEntityDef::WarnOfCycle(vxLexer& src, const vxDeclEntityDef* parent) const {
    int start = resolving.Num() - 1;
    while (start >= 0 && resolving[start] != parent) {
        start--;
    }
    if (start < 0) {
        return;
    }
    vxStr cycle;
    for (int i = start; i < resolving.Num(); i++) {
        cycle += resolving[i]->GetName();
        cycle += " -> ";
    }
    cycle += parent->GetName();
    src.Warning("entityDef inheritance cycle: %s", cycle.c_str());
}

// Own keys win; among parents the first "inherit" key in dictionary order wins. A parent is
// parsed completely before it is merged, so inheritance is transitive; a cycle ends because a
// record is marked parsed before its text is read.
void vxDeclEntityDef::ResolveInheritance(vxLexer& src) {
    vxList<const vxDeclEntityDef*> parents;
    {
        const vxResolvingScope scope(this);
        while (const vxKeyValue* pair = keyValues.MatchPrefix("inherit")) {
            const vxStr parentName = pair->GetValue();
            const vxStr inheritKey = pair->GetKey();
            // Gone before the parent is parsed, so a parent that inherits back finds no link here.
            keyValues.Delete(inheritKey.c_str());
            const vxDecl* parent = declManager->FindType(DECL_ENTITYDEF, parentName.c_str(), false);
            if (!parent) {
                src.Warning("Unknown entityDef '%s' inherited by '%s'", parentName.c_str(), GetName());
            } else {
                WarnOfCycle(src, static_cast<const vxDeclEntityDef*>(parent));
                parents.Append(static_cast<const vxDeclEntityDef*>(parent));
            }
        }
    }
    for (int i = 0; i < parents.Num(); i++) {
        // A parent in the cycle may be this definition itself.
        if (parents[i] != this) {
            keyValues.SetDefaults(parents[i]->keyValues);
        }
    }
    // A parent still being parsed (a cycle) can hand over inherit keys it has not resolved yet.
    while (const vxKeyValue* pair = keyValues.MatchPrefix("inherit")) {
        const vxStr inheritKey = pair->GetKey();
        keyValues.Delete(inheritKey.c_str());
    }
}

void vxDeclEntityDef::FreeData() { keyValues.Clear(); }

size_t vxDeclEntityDef::Size() const { return sizeof(vxDeclEntityDef) + keyValues.Allocated(); }

void vxDeclEntityDef::Print() const { keyValues.Print(); }
