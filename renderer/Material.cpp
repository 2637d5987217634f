// The material declaration's base reading: stages with their images and image options, the
// one-line stage forms, and the GUI surface.
#include "renderer/Material.h"

#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"

namespace {

// Declaration files' lexer flags (see the declaration manager).
const int MATERIAL_LEXER_FLAGS = 6300;

// The image files a material of the same name may stand for.
const char* const IMAGE_EXTENSIONS[] = {".tga", ".jpg", ".png"};

}  // namespace

// A name no file declares but an image file has becomes a one-stage material of that image.
bool vxMaterial::SetDefaultText() {
    // Tries the name with each extension in turn and stops at the first file found. The text built
    // below keeps the bare name, so the extension that matched is not recorded in the material.
    const char* name = GetName();
    bool imageExists = false;
    for (const char* extension : IMAGE_EXTENSIONS) {
        vxStr fileName = name;
        fileName += extension;
        // With null for the buffer only the result matters: zero or more counts as found, so an
        // empty file still yields a material.
        if (fileSystem->ReadFile(fileName.c_str(), nullptr, nullptr) >= 0) {
            imageExists = true;
            break;
        }
    }
    if (!imageExists) {
        return false;
    }
    vxStr text;
    // Unlike DefaultDefinition, this text carries the type keyword and the name; Parse accepts
    // both forms because it skips ahead to the first brace.
    vxStr::Format(text, "material %s\n{\n\t{\n\t\tblend\tblend\n\t\tmap\t\"%s\"\n\t}\n}\n", name, name);
    SetText(text.c_str());
    return true;
}

// The first brace opens the body and the second a stage. In ParseStage "blend blend" matches no
// depth word, so the depth stays at its default and only the image name _default is set.
const char* vxMaterial::DefaultDefinition() const { return "{\n\t{\n\t\tblend\tblend\n\t\tmap\t_default\n\t}\n}"; }

// Clears everything Parse fills. Parse itself only appends stages and sets the GUI members when it
// meets guisurf, so values from an earlier reading would otherwise remain beside the new ones.
void vxMaterial::FreeData() {
    stages.Clear();
    entityGui = 0;
    guiName.MakeEmpty();
}

size_t vxMaterial::Size() const {
    // Counts the stages allocated, not just those in use; text held by the strings outside the
    // object is not included.
    return sizeof(vxMaterial) + static_cast<size_t>(stages.NumAllocated()) * sizeof(materialStage_t);
}

void vxMaterial::Print() const {
    for (int i = 0; i < stages.Num(); i++) {
        common->Printf("stage %i: %s\n", i + 1,
                       stages[i].imageName.Length() ? stages[i].imageName.c_str() : "<no image>");
    }
    // The entity GUI takes precedence: if both kinds were declared, only its number is printed.
    if (entityGui) {
        common->Printf("entity gui %i\n", entityGui);
    } else if (HasGui()) {
        common->Printf("gui %s\n", guiName.c_str());
    }
}

// Succeeds only on the closing brace of the body; text that ends earlier is an error. Each failure
// path calls MakeDefault before returning false, so the stage readers only warn and report
// failure.
bool vxMaterial::Parse(const char* text, int textLength) {
    vxLexer src;
    src.LoadMemory(text, textLength, GetFileName(), GetLineNum());
    src.SetFlags(MATERIAL_LEXER_FLAGS);
    // The stored text begins with the type keyword and the name.
    if (!src.SkipUntilString("{")) {
        src.Warning("material '%s' has no body", GetName());
        MakeDefault();
        return false;
    }
    vxToken token;
    for (;;) {
        if (!src.ReadToken(&token)) {
            src.Warning("unexpected end of file in material '%s'", GetName());
            MakeDefault();
            return false;
        }
        // Stays true for a word no branch knows, which is thereby skipped one token at a time, its
        // arguments included.
        bool ok = true;
        if (token == "}") {
            return true;
        } else if (token == "{") {
            ok = ParseStage(src);
        } else if (vxStr::CompareNoCase(token.c_str(), "diffusemap") == 0) {
            ok = ParseShorthandStage(src, DEPTH_DIFFUSE);
        } else if (vxStr::CompareNoCase(token.c_str(), "bumpmap") == 0) {
            ok = ParseShorthandStage(src, DEPTH_BUMP);
        } else if (vxStr::CompareNoCase(token.c_str(), "specularmap") == 0) {
            ok = ParseShorthandStage(src, DEPTH_SPECULAR);
        } else if (vxStr::CompareNoCase(token.c_str(), "guisurf") == 0) {
            // The name must stand on the keyword's own line, so a keyword on the next line is not
            // taken for a GUI.
            if (!src.ReadTokenOnLine(&token)) {
                src.Warning("guisurf without a GUI in material '%s'", GetName());
                ok = false;
            } else if (vxStr::CompareNoCase(token.c_str(), "entity") == 0) {
                entityGui = 1;
            } else if (vxStr::CompareNoCase(token.c_str(), "entity2") == 0) {
                entityGui = 2;
            } else if (vxStr::CompareNoCase(token.c_str(), "entity3") == 0) {
                entityGui = 3;
            } else {
                // Any other word is a GUI name: "guisurf guis/door.gui" fills guiName and leaves
                // entityGui alone, while "guisurf entity2" sets entityGui to 2 and leaves guiName
                // alone.
                guiName = token;
            }
        }
        // Keywords of the drawing state are read when the renderer's stages exist.
        if (!ok) {
            MakeDefault();
            return false;
        }
    }
}

// An image program: a name, or a name with a parenthesised argument list (which may nest).
bool vxMaterial::ParseImageProgram(vxLexer& src, vxStr& program) {
    // Tokens are joined without the white space between them: "add( a.tga, scale( b.tga, 2 ) )"
    // becomes "add(a.tga,scale(b.tga,2))", with depth going 1, 2, 1, 0. Only the first token must
    // be on the keyword's line; the arguments may run over several.
    vxToken token;
    if (!src.ReadTokenOnLine(&token)) {
        src.Warning("missing image name in material '%s'", GetName());
        return false;
    }
    program = token;
    if (!src.PeekTokenString("(")) {
        return true;
    }
    // The token peeked at has not been consumed, so the first pass reads the opening parenthesis
    // and raises depth to 1 before the loop condition is tested.
    int depth = 0;
    do {
        if (!src.ReadToken(&token)) {
            src.Warning("unexpected end of file in an image program of material '%s'", GetName());
            return false;
        }
        if (token == "(") {
            depth++;
        } else if (token == ")") {
            depth--;
        } else if (token == "{" || token == "}") {
            // A brace cannot belong to an argument list; stopping here keeps a missing parenthesis
            // from swallowing the stages that follow.
            src.Warning("unclosed image program in material '%s'", GetName());
            return false;
        }
        program += token.c_str();
    } while (depth > 0);
    return true;
}

void vxMaterial::LoadStageImage(materialStage_t& stage) {
    // A stage without a map asks for no image and is still a valid stage.
    if (stage.imageName.Length()) {
        stage.image = imageManager->ImageFromFile(stage.imageName.c_str(), stage.filter, stage.allowDownSize,
                                                  stage.repeat, stage.depth);
    }
}

bool vxMaterial::ParseShorthandStage(vxLexer& src, vxTextureDepth depth) {
    materialStage_t stage;
    // The one-line forms differ only in this depth; filter, repeat and down-sizing keep the
    // stage's defaults.
    stage.depth = depth;
    if (!ParseImageProgram(src, stage.imageName)) {
        return false;
    }
    LoadStageImage(stage);
    stages.Append(stage);
    return true;
}

bool vxMaterial::ParseStage(vxLexer& src) {
    // Built locally and appended only at the closing brace, so a stage that fails halfway never
    // enters the list.
    materialStage_t stage;
    vxToken token;
    for (;;) {
        if (!src.ReadToken(&token)) {
            src.Warning("unexpected end of file in a stage of material '%s'", GetName());
            return false;
        }
        if (token == "}") {
            break;
        }
        if (token == "{") {
            src.Warning("'{' inside a stage of material '%s'", GetName());
            return false;
        }
        // Points into token's own text, so it must not be used after token is read again; the
        // blend branch therefore compares token afresh.
        const char* word = token.c_str();
        if (vxStr::CompareNoCase(word, "map") == 0) {
            if (!ParseImageProgram(src, stage.imageName)) {
                return false;
            }
        } else if (vxStr::CompareNoCase(word, "blend") == 0) {
            // Only the first word after blend is examined here; any others on the line go through
            // the main loop as unknown words. Depth is shared with highquality, so whichever of
            // the two comes last decides it.
            if (src.ReadTokenOnLine(&token)) {
                if (vxStr::CompareNoCase(token.c_str(), "diffusemap") == 0) {
                    stage.depth = DEPTH_DIFFUSE;
                } else if (vxStr::CompareNoCase(token.c_str(), "bumpmap") == 0) {
                    stage.depth = DEPTH_BUMP;
                } else if (vxStr::CompareNoCase(token.c_str(), "specularmap") == 0) {
                    stage.depth = DEPTH_SPECULAR;
                }
            }
        } else if (vxStr::CompareNoCase(word, "clamp") == 0) {
            stage.repeat = REPEAT_CLAMP;
        } else if (vxStr::CompareNoCase(word, "zeroclamp") == 0) {
            stage.repeat = REPEAT_CLAMP_TO_ZERO;
        } else if (vxStr::CompareNoCase(word, "alphazeroclamp") == 0) {
            stage.repeat = REPEAT_CLAMP_TO_ZERO_ALPHA;
        } else if (vxStr::CompareNoCase(word, "nearest") == 0) {
            stage.filter = FILTER_NEAREST;
        } else if (vxStr::CompareNoCase(word, "linear") == 0) {
            stage.filter = FILTER_LINEAR;
        } else if (vxStr::CompareNoCase(word, "nopicmip") == 0) {
            stage.allowDownSize = false;
        } else if (vxStr::CompareNoCase(word, "highquality") == 0) {
            stage.depth = DEPTH_HIGH_QUALITY;
        }
    }
    // The image is requested only once the whole stage is read, because options such as clamp or
    // nearest may follow the map line and are part of the request.
    LoadStageImage(stage);
    stages.Append(stage);
    return true;
}
