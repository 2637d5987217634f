// Writing the map source file. Numbers follow the engine's float-string rule (ten decimals,
// trailing zeros and point removed); the text is formatted here so the core library needs
// only vxFile::Write.
#include <cstdio>
#include <cstring>

#include "core/geometry/MapFile.h"
#include "core/lib/Lib.h"
#include "framework/files/FileSystem.h"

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

void WriteText(vxFile* fp, const vxStr& text) { fp->Write(text.c_str(), text.Length()); }

}  // namespace

bool vxMapBrush::Write(vxFile* fp, int primitiveNum, const vxVec3& origin) const {
    (void)origin;  // planes are stored in the entity's space already
    vxStr out;
    out += "// primitive ";
    AppendInt(out, primitiveNum);
    out += "\n{\n brushDef3\n {\n";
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

bool vxMapPatch::Write(vxFile* fp, int primitiveNum, const vxVec3& origin) const {
    vxStr out;
    out += "// primitive ";
    AppendInt(out, primitiveNum);
    out += explicitSubdivision ? "\n{\n patchDef3\n {\n  \"" : "\n{\n patchDef2\n {\n  \"";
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
    out += "  )\n }\n}\n";
    WriteText(fp, out);
    return true;
}

bool vxMapEntity::Write(vxFile* fp, int entityNum) const {
    vxStr out;
    out += "// entity ";
    AppendInt(out, entityNum);
    out += "\n{\n";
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
    const int dot = path.Last('.');
    if (dot >= 0) {
        vxStr stem;
        path.Left(dot, stem);
        path = stem;
    }
    if (extension[0] != '.') {
        path += ".";
    }
    path += extension;

    vxLib::common->Printf("writing %s...\n", path.c_str());
    vxFile* fp = nullptr;
    if (vxLib::fileSystem) {
        fp = fromBasePath ? vxLib::fileSystem->OpenFileWrite(path.c_str(), "fs_devpath")
                          : vxLib::fileSystem->OpenExplicitFileWrite(path.c_str());
    }
    if (!fp) {
        vxLib::common->Warning("Couldn't open %s\n", path.c_str());
        return false;
    }
    fp->Write("Version 2\n", 10);
    for (int i = 0; i < entities.Num(); i++) {
        entities[i]->Write(fp, i);
    }
    vxLib::fileSystem->CloseFile(fp);
    return true;
}
