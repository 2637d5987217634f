// Writing the map source file. Numbers follow the engine's float-string rule (ten decimals,
// trailing zeros and point removed); the text is formatted here so the core library needs
// only vxLibFile::Write. A map is written to a temporary file beside the target and renamed over
// it only when every byte reached the disk, so a failed save never leaves a cut-off map.
#include <cstdio>
#include <cstring>

#include "core/geometry/MapFile.h"
#include "core/lib/Lib.h"
#include "core/lib/LibServices.h"

namespace {

void AppendFloat(vxStr& out, float value) {
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "%1.10f", static_cast<double>(value));
    int length = static_cast<int>(std::strlen(buffer));
    if (std::strchr(buffer, '.')) {
        while (length > 0 && buffer[length - 1] == '0') {
            length--;
        }
        if (length > 0 && buffer[length - 1] == '.') {
            length--;
        }
    }
    buffer[length] = '\0';
    out += buffer;
}

void AppendInt(vxStr& out, int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%d", value);
    out += buffer;
}

// The comment that numbers a block, and the block's opening brace.
void AppendBlockStart(vxStr& out, const char* kind, int number) {
    out += "// ";
    out += kind;
    out += " ";
    AppendInt(out, number);
    out += "\n{\n";
}

void AppendPairs(vxStr& out, const vxDict& dict, const char* indent) {
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        out += indent;
        out += "\"";
        out += kv->GetKey().c_str();
        out += "\" \"";
        out += kv->GetValue().c_str();
        out += "\"\n";
    }
}

void WriteText(vxLibFile* fp, const vxStr& text) { fp->Write(text.c_str(), text.Length()); }

// The format has no escapes: a double quote or a line break would end the text early.
bool IsWritableText(const char* text) { return std::strpbrk(text, "\"\r\n") == nullptr; }

// Warns about the first pair that cannot be written.
bool PairsAreWritable(const vxDict& dict, const char* owner, int number) {
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        if (!IsWritableText(kv->GetKey().c_str()) || !IsWritableText(kv->GetValue().c_str())) {
            vxLib::Warning("%s %d: the pair \"%s\" holds a double quote or a line break and cannot be written\n", owner,
                           number, kv->GetKey().c_str());
            return false;
        }
    }
    return true;
}

bool MaterialIsWritable(const vxStr& material, int primitiveNum) {
    if (IsWritableText(material.c_str())) {
        return true;
    }
    vxLib::Warning("primitive %d: the material \"%s\" holds a double quote or a line break and cannot be written\n",
                   primitiveNum, material.c_str());
    return false;
}

bool BrushIsWritable(const vxMapBrush& brush, int primitiveNum) {
    if (!PairsAreWritable(brush.epairs, "primitive", primitiveNum)) {
        return false;
    }
    for (int i = 0; i < brush.GetNumSides(); i++) {
        if (!MaterialIsWritable(brush.GetSide(i)->material, primitiveNum)) {
            return false;
        }
    }
    return true;
}

bool PatchIsWritable(const vxMapPatch& patch, int primitiveNum) {
    return PairsAreWritable(patch.epairs, "primitive", primitiveNum) &&
           MaterialIsWritable(patch.material, primitiveNum);
}

// A host stream behind the vxLibFile interface that remembers a short write.
class MapOutputFile : public vxLibFile {
public:
    MapOutputFile(FILE* hostStream, const char* fileName) : stream(hostStream), name(fileName) {}
    const char* GetName() override { return name.c_str(); }
    int Read(void*, int) override { return 0; }
    int Write(const void* buffer, int len) override {
        if (len <= 0) {
            return 0;
        }
        const size_t written = std::fwrite(buffer, 1, static_cast<size_t>(len), stream);
        if (written != static_cast<size_t>(len)) {
            failed = true;
        }
        return static_cast<int>(written);
    }
    bool Failed() const { return failed || std::ferror(stream) != 0; }

private:
    FILE* stream;
    vxStr name;
    bool failed = false;
};

bool HasParentComponent(const char* path) {
    for (const char* at = std::strstr(path, ".."); at; at = std::strstr(at + 1, "..")) {
        const bool startsComponent = at == path || at[-1] == '/' || at[-1] == '\\';
        const bool endsComponent = at[2] == '\0' || at[2] == '/' || at[2] == '\\';
        if (startsComponent && endsComponent) {
            return true;
        }
    }
    return false;
}

// Names reach the writer from console commands. A game path stays inside its base folder
// (the file system's own rule for writes); a host path may be absolute but may not climb.
bool IsSafeMapPath(const char* path, bool gamePath) {
    if (gamePath) {
        return vxStr::IsPlainRelativePath(path);
    }
    return !HasParentComponent(path);
}

}  // namespace

bool vxMapBrush::Write(vxLibFile* fp, int primitiveNum, const vxVec3& origin) const {
    (void)origin;  // planes are stored in the entity's space already
    if (!BrushIsWritable(*this, primitiveNum)) {
        return false;
    }
    vxStr out;
    AppendBlockStart(out, "primitive", primitiveNum);
    out += " brushDef3\n {\n";
    AppendPairs(out, epairs, "  ");
    for (int i = 0; i < sides.Num(); i++) {
        const vxMapBrushSide* side = sides[i];
        out += "  (";
        for (int j = 0; j < 4; j++) {
            out += " ";
            AppendFloat(out, side->plane[j]);
        }
        out += " ) (";
        for (int r = 0; r < 2; r++) {
            out += " (";
            for (int c = 0; c < 3; c++) {
                out += " ";
                AppendFloat(out, side->textureMatrix[r][c]);
            }
            out += " )";
        }
        out += " ) \"";
        out += side->material.c_str();
        out += "\" 0 0 0\n";
    }
    out += " }\n}\n";
    WriteText(fp, out);
    return true;
}

bool vxMapPatch::Write(vxLibFile* fp, int primitiveNum, const vxVec3& origin) const {
    if (!PatchIsWritable(*this, primitiveNum)) {
        return false;
    }
    vxStr out;
    AppendBlockStart(out, "primitive", primitiveNum);
    out += explicitSubdivision ? " patchDef3\n {\n  \"" : " patchDef2\n {\n  \"";
    out += material.c_str();
    out += "\"\n  ( ";
    AppendInt(out, width);
    out += " ";
    AppendInt(out, height);
    if (explicitSubdivision) {
        out += " ";
        AppendInt(out, horizontalSubdivisions);
        out += " ";
        AppendInt(out, verticalSubdivisions);
    }
    out += " 0 0 0 )\n  (\n";
    for (int i = 0; i < width; i++) {
        out += "   ( ";
        for (int j = 0; j < height; j++) {
            const vxDrawVert& v = vertices[i + j * width];
            const float values[5] = {v.position.x + origin.x, v.position.y + origin.y, v.position.z + origin.z,
                                     v.texCoord.x, v.texCoord.y};
            out += " (";
            for (int k = 0; k < 5; k++) {
                out += " ";
                AppendFloat(out, values[k]);
            }
            out += " )";
        }
        out += " )\n";
    }
    out += "  )\n";
    // The reader takes a patch's pairs after its points; dropping them lost them on every save.
    AppendPairs(out, epairs, "  ");
    out += " }\n}\n";
    WriteText(fp, out);
    return true;
}

// Writes nothing and returns false when a text of the entity cannot be written.
bool vxMapEntity::Write(vxLibFile* fp, int entityNum) const {
    if (!PairsAreWritable(epairs, "entity", entityNum)) {
        return false;
    }
    for (int i = 0; i < primitives.Num(); i++) {
        const vxMapPrimitive* primitive = primitives[i];
        if ((primitive->GetType() == vxMapPrimitive::TYPE_BRUSH &&
             !BrushIsWritable(*static_cast<const vxMapBrush*>(primitive), i)) ||
            (primitive->GetType() == vxMapPrimitive::TYPE_PATCH &&
             !PatchIsWritable(*static_cast<const vxMapPatch*>(primitive), i))) {
            return false;
        }
    }
    vxStr out;
    AppendBlockStart(out, "entity", entityNum);
    AppendPairs(out, epairs, "");
    WriteText(fp, out);

    // The reader never shifts the world's primitives, so neither does the writer: adding the
    // world's origin would move its patches on every save.
    vxVec3 origin(0.0f, 0.0f, 0.0f);
    if (vxStr::CompareNoCase(epairs.GetString("classname"), "worldspawn") != 0) {
        epairs.GetVector("origin", "0 0 0", origin);
    }
    for (int i = 0; i < primitives.Num(); i++) {
        const vxMapPrimitive* primitive = primitives[i];
        if (primitive->GetType() == vxMapPrimitive::TYPE_BRUSH) {
            static_cast<const vxMapBrush*>(primitive)->Write(fp, i, origin);
        } else if (primitive->GetType() == vxMapPrimitive::TYPE_PATCH) {
            static_cast<const vxMapPatch*>(primitive)->Write(fp, i, origin);
        }
    }
    fp->Write("}\n", 2);
    return true;
}

bool vxMapFile::Write(const char* fileName, const char* extension, bool fromBasePath) {
    vxStr path = fileName;
    StripExtension(path);
    if (extension[0] != '.') {
        path += ".";
    }
    path += extension;

    vxLib::Printf("writing %s...\n", path.c_str());
    if (!IsSafeMapPath(path.c_str(), fromBasePath)) {
        vxLib::Warning("vxMapFile::Write: refused path '%s'\n", path.c_str());
        return false;
    }
    if (!vxLib::fileSystem) {
        vxLib::Warning("Couldn't open %s\n", path.c_str());
        return false;
    }
    // The host path the file system's own open-for-writing would take.
    const vxStr osPath =
        fromBasePath ? vxStr(vxLib::fileSystem->RelativePathToOSPath(path.c_str(), "fs_devpath")) : path;
    vxStr tempPath = osPath;
    tempPath += ".tmp";
    vxLib::fileSystem->CreateOSPath(tempPath.c_str());
    FILE* stream = std::fopen(tempPath.c_str(), "wb");
    if (!stream) {
        vxLib::Warning("Couldn't open %s\n", path.c_str());
        return false;
    }

    MapOutputFile out(stream, path.c_str());
    bool complete = out.Write("Version 2\n", 10) == 10;
    for (int i = 0; complete && i < entities.Num(); i++) {
        complete = entities[i]->Write(&out, i);
    }
    complete = complete && !out.Failed() && std::fflush(stream) == 0;
    const bool closed = std::fclose(stream) == 0;
    if (!complete || !closed || std::rename(tempPath.c_str(), osPath.c_str()) != 0) {
        std::remove(tempPath.c_str());
        vxLib::Warning("Couldn't write %s\n", path.c_str());
        return false;
    }
    vxLib::fileSystem->ClearDirCache();
    return true;
}
