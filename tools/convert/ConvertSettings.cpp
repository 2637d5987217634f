// Conversion settings: defaults, the console option parser and the output-path rule.
#include "tools/convert/ConvertSettings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/math/Angles.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/models/ModelBuildConvert.h"

// Turns a command's tokens into conversion settings and works out where the converted file goes.
// ParseConvertOptions walks the tokens, lets ApplyOption and ParseValue store the values, and
// gathers a bit for what was stored; RunConvertCommandOptions runs it on default settings and
// copies out just the values whose bit is set. The bits are needed because a default, such as the
// scale of -1, would otherwise overwrite the caller's value. Parsing writes over whatever the
// settings already hold, so Clear, which the constructor runs, has to come before a fresh parse.
// MakeConvertOutputPath stands apart and works on plain strings.
void vxMd5ConvertSettings::Clear() {
    entityDef = nullptr;
    type.FreeData();
    scale = -1.0f;
    offset.Set(0.0f, 0.0f, 0.0f);
    rotation = mat3Identity;
    flags = 0;
    mesh.FreeData();
    animationNames.Clear();
    animations.Clear();
    savePath.FreeData();
}

// Rename wins whichever flag comes first: 1 then 2 gives 3, cut to 2, and 2 then 1 ends at 2 as
// well. Flags add up over calls.
void vxMd5ConvertSettings::SetFlag(int flag) {
    flags |= flag;
    if ((flags & MD5_CONVERT_ADD_ORIGIN) && (flags & MD5_CONVERT_RENAME_ORIGIN)) {
        flags &= ~MD5_CONVERT_ADD_ORIGIN;
    }
}

void vxMd5ConvertSettings::Print() const {
    common->Printf("entityDef: %s\n", entityDef ? entityDef->GetName() : "<none>");
    common->Printf("Type: %s\n", type.c_str());
    common->Printf("Mesh: %s\n", mesh.c_str());
    common->Printf("Scale: %f\n", scale);
    common->Printf("Flags: 0x%X\n", static_cast<unsigned>(flags));
    if (flags & MD5_CONVERT_ADD_ORIGIN) {
        common->Printf("  Add origin bone\n");
    }
    if (flags & MD5_CONVERT_RENAME_ORIGIN) {
        common->Printf("  Rename origin bone\n");
    }
    common->Printf("Offset: %f, %f, %f\n", offset.x, offset.y, offset.z);
    const vxAngles angles = rotation.ToAngles();
    common->Printf("Rotation angle: %f, %f, %f\n", angles.pitch, angles.yaw, angles.roll);
    common->Printf("Save path: %s\n", savePath.c_str());
    common->Printf("Animations %d\n", animations.Num());
    for (int i = 0; i < animations.Num(); i++) {
        common->Printf("  %d: %s\n", i, animations[i].c_str());
    }
}

namespace {

bool IsDash(const char* token) { return strcmp(token, "-") == 0; }

void WarnDash() { common->Warning("Expect param name, but read '-'"); }

void AddAnimation(vxMd5ConvertSettings& settings, const char* name) {
    for (int i = 0; i < settings.animations.Num(); i++) {
        // A name already listed is dropped, so the list keeps the order of first mention.
        if (settings.animations[i] == name) {
            return;
        }
    }
    settings.animations.Append(name);
}

enum optionKind_t {
    OPTION_UNKNOWN,
    OPTION_SCALE,
    OPTION_ADD_ORIGIN,
    OPTION_RENAME_ORIGIN,
    OPTION_OFFSET,
    OPTION_ROTATION,
    OPTION_SAVE_PATH,
    OPTION_ANIMATION
};

optionKind_t OptionKind(const char* name) {
    static const struct {
        const char* name;
        optionKind_t kind;
    } options[] = {
        {"scale", OPTION_SCALE},         {"addOrigin", OPTION_ADD_ORIGIN}, {"renameOrigin", OPTION_RENAME_ORIGIN},
        {"offset", OPTION_OFFSET},       {"rotation", OPTION_ROTATION},    {"savePath", OPTION_SAVE_PATH},
        {"animation", OPTION_ANIMATION},
    };
    for (const auto& option : options) {
        if (vxStr::CompareNoCase(name, option.name) == 0) {
            return option.kind;
        }
    }
    return OPTION_UNKNOWN;
}

// Reads one option's value; false (with its warning) when the text is no such value.
bool ParseValue(optionKind_t kind, const char* value, vxMd5ConvertSettings& settings) {
    if (kind == OPTION_SCALE) {
        float scale;
        // Past float's range the value reads as an infinity, which every joint would take.
        if (sscanf(value, "%f", &scale) != 1 || !std::isfinite(scale)) {
            // The earlier scale stays and the caller sets no bit. Text such as "abc" or "inf" ends
            // here, while "2abc" reads as 2 because sscanf stops at the first character it cannot
            // use.
            common->Warning("Parse scale value '%s' fail", value);
            return false;
        }
        settings.scale = scale;
        return true;
    }
    if (kind == OPTION_SAVE_PATH) {
        settings.savePath = value;
        return true;
    }
    float a, b, c;
    // The three numbers must arrive as one token, such as "0 0 8". The count is tested first,
    // which keeps isfinite from reading variables that sscanf left unset.
    const bool read =
        sscanf(value, "%f %f %f", &a, &b, &c) == 3 && std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
    if (kind == OPTION_OFFSET) {
        if (!read) {
            common->Warning("Parse offset value '%s' fail", value);
            return false;
        }
        settings.offset.Set(a, b, c);
        return true;
    }
    if (!read) {
        common->Warning("Parse rotation value '%s' fail", value);
        return false;
    }
    // Rotation is what remains here: ApplyOption handles the origin and animation kinds itself. A
    // new kind with a value needs its own branch above, or its text would be read as angles.
    settings.rotation = vxAngles(a, b, c).ToMat3();
    return true;
}

int OptionBit(optionKind_t kind) {
    switch (kind) {
        case OPTION_SCALE: return CONVERT_OPTION_SCALE;
        case OPTION_OFFSET: return CONVERT_OPTION_OFFSET;
        case OPTION_ROTATION: return CONVERT_OPTION_ROTATION;
        case OPTION_SAVE_PATH: return CONVERT_OPTION_SAVE_PATH;
        default: return 0;
    }
}

}  // namespace

namespace {

// A single word "-name" naming a known option, as a command line of the executable gives it
// (the console splits the dash from the name).
optionKind_t JoinedOptionKind(const char* token) {
    // A bare dash gives OPTION_UNKNOWN, and so does "-2", because "2" names no option.
    return token[0] == '-' && token[1] != '\0' ? OptionKind(token + 1) : OPTION_UNKNOWN;
}

bool EndsAnimationList(const char* token) { return IsDash(token) || JoinedOptionKind(token) != OPTION_UNKNOWN; }

// The option of that kind with its value from token i on; returns the token after it.
int ApplyOption(const vxCmdArgs& args, int i, optionKind_t kind, vxMd5ConvertSettings& settings, int& bits) {
    const int argc = args.Argc();
    switch (kind) {
        case OPTION_UNKNOWN: break;  // the tokens ended
        case OPTION_ADD_ORIGIN:
            settings.SetFlag(MD5_CONVERT_ADD_ORIGIN);
            bits |= CONVERT_OPTION_ORIGIN;
            break;
        case OPTION_RENAME_ORIGIN:
            settings.SetFlag(MD5_CONVERT_RENAME_ORIGIN);
            bits |= CONVERT_OPTION_ORIGIN;
            break;
        case OPTION_ANIMATION:
            // Takes names up to the next option: for "walk run - scale 2" both names are added and
            // i is left on the dash. With no name at all the bit stays clear.
            for (; i < argc && !EndsAnimationList(args.Argv(i)); i++) {
                AddAnimation(settings, args.Argv(i));
                bits |= CONVERT_OPTION_ANIMATIONS;
            }
            break;
        default:
            if (i >= argc) {
                break;
            }
            if (IsDash(args.Argv(i))) {
                // The value is missing; the dash starts the next option.
                WarnDash();
                break;
            }
            if (ParseValue(kind, args.Argv(i), settings)) {
                bits |= OptionBit(kind);
            }
            // The value is consumed even when it failed to parse; otherwise the loop in
            // ParseConvertOptions would take it for the source or an animation.
            i++;
            break;
    }
    return i;
}

}  // namespace

int ParseConvertOptions(const vxCmdArgs& args, vxMd5ConvertSettings& settings) {
    const int argc = args.Argc();
    // Token 0 is the command's own name, so fewer than two tokens means no options, and the
    // settings stay untouched.
    if (argc < 2) {
        return 0;
    }
    int bits = 0;
    int i = 1;
    while (i < argc) {
        const char* token = args.Argv(i);
        if (!IsDash(token)) {
            const optionKind_t joined = JoinedOptionKind(token);
            if (joined != OPTION_UNKNOWN) {
                i = ApplyOption(args, i + 1, joined, settings, bits);
                continue;
            }
            if (token[0] == '-' && token[1] != '\0') {
                common->Warning("'%s' is no option: taken as a file or animation name", token);
            }
            // A positional token: the source first, animations after it.
            if (settings.mesh.Length() == 0) {
                // If the settings already hold a mesh before the call, even the first positional
                // token goes to the animations instead.
                settings.mesh = token;
                settings.mesh.ExtractFileExtension(settings.type);
                bits |= CONVERT_OPTION_MESH;
            } else {
                AddAnimation(settings, token);
                bits |= CONVERT_OPTION_ANIMATIONS;
            }
            i++;
            continue;
        }
        // An option: its name follows, past any further dashes.
        i++;
        // A run of dashes is skipped with a single warning, so "- - scale 2" still sets the scale.
        if (i < argc && IsDash(args.Argv(i))) {
            WarnDash();
            while (i < argc && IsDash(args.Argv(i))) {
                i++;
            }
        }
        // After an unknown name every token is tried as a name until one is known.
        optionKind_t kind = OPTION_UNKNOWN;
        while (i < argc) {
            // The index moves past the name at once, so after the break it stands on the option's
            // first value token. After a dash, "foo 2 scale 3" warns about foo and 2, then sets
            // the scale to 3. If the tokens run out first, kind stays unknown and ApplyOption
            // changes nothing.
            const char* name = args.Argv(i++);
            if (IsDash(name)) {
                WarnDash();
                continue;
            }
            kind = OptionKind(name);
            if (kind != OPTION_UNKNOWN) {
                break;
            }
            common->Warning("Unknown param name '%s'", name);
        }
        i = ApplyOption(args, i, kind, settings, bits);
    }
    return bits;
}

int RunConvertCommandOptions(const vxCmdArgs& args, vxStr* mesh, int* flags, float* scale, vxVec3* offset,
                             vxMat3* rotation, vxList<vxStr>* animations, vxStr* savePath) {
    vxMd5ConvertSettings settings;
    const int bits = ParseConvertOptions(args, settings);
    settings.Print();
    if (mesh && (bits & CONVERT_OPTION_MESH)) {
        *mesh = settings.mesh;
    }
    if (flags && (bits & CONVERT_OPTION_ORIGIN)) {
        *flags = settings.flags;
    }
    if (scale && (bits & CONVERT_OPTION_SCALE)) {
        *scale = settings.scale;
    }
    if (offset && (bits & CONVERT_OPTION_OFFSET)) {
        *offset = settings.offset;
    }
    if (rotation && (bits & CONVERT_OPTION_ROTATION)) {
        *rotation = settings.rotation;
    }
    if (savePath && (bits & CONVERT_OPTION_SAVE_PATH)) {
        *savePath = settings.savePath;
    }
    if (animations && (bits & CONVERT_OPTION_ANIMATIONS)) {
        // The caller's list is replaced, not extended, and only when an animation was named.
        animations->Clear();
        for (int i = 0; i < settings.animations.Num(); i++) {
            animations->Append(settings.animations[i]);
        }
    }
    return bits;
}

// Source "models/hero.obj" with extension "md5mesh" and folder "out/" gives "out/hero.md5mesh". An
// empty folder or extension counts the same as null.
vxStr MakeConvertOutputPath(const char* source, const char* extension, const char* folder) {
    vxStr path;
    if (folder && folder[0]) {
        vxStr file = source;
        file.StripPath();
        path = folder;
        // The slash at the end is cut before one is added, so "out" and "out/" give the same path,
        // and "/" stays the root folder.
        path.StripTrailing('/');
        path += "/";
        path.AppendStr(file);
    } else {
        path = source;
    }
    if (extension && extension[0]) {
        SetFileNameExtension(path, extension);
    }
    return path;
}
