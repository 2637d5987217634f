// The debug brush map: a map text of brushes written through the file system.
#include "tools/aascompiler/BrushMap.h"

#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushChain.h"

vxBrushMapWriter::vxBrushMapWriter(const vxStr& fileName, const vxStr& suffix) : file(nullptr), primitiveCount(0) {
    vxStr path = fileName;
    path.StripFileExtension();
    // The suffix joins the bare name, so "maps/a.map" with "_x" becomes "maps/a_x.map".
    path += suffix.c_str();
    path.SetFileExtension("map");
    common->Printf("writing %s...\n", path.c_str());
    file = fileSystem->OpenFileWrite(path.c_str(), "fs_devpath");
    if (!file) {
        common->Error("Couldn't open %s\n", path.c_str());
    }
    material = BRUSHMAP_MATERIAL;
    file->WriteFloatString("Version %1.2f\n", 2.0f);
    // This brace stays open until the destructor writes its partner, so primitives added in
    // between all land in the one world entity.
    file->WriteFloatString("{\n");
    file->WriteFloatString("\"classname\" \"worldspawn\"\n");
}

vxBrushMapWriter::~vxBrushMapWriter() {
    if (file) {
        file->WriteFloatString("}\n");
        fileSystem->CloseFile(file);
    }
}

void vxBrushMapWriter::AddBrush(const vxBrush* brush) {
    if (!file) {
        return;
    }
    file->WriteFloatString("// primitive %d\n{\nbrushDef3\n{\n", primitiveCount);
    // The number runs on across AddBrush and AddChain calls of one writer and appears only in the
    // comment line of the text.
    primitiveCount++;
    for (int i = 0; i < brush->GetNumSides(); i++) {
        const vxPlane& p = brush->GetSide(i)->plane;
        // A side is written as its plane equation, with no winding points, followed on the same
        // line by the texture matrix and material.
        file->WriteFloatString(" ( %f %f %f %f ) ", p.a, p.b, p.c, p.d);
        file->WriteFloatString("( ( 0.031250 0 0 ) ( 0 0.031250 0 ) ) %s 0 0 0\n", material.c_str());
    }
    file->WriteFloatString("}\n}\n");
}

void vxBrushMapWriter::AddChain(const vxBrushChain& chain) {
    if (!file) {
        return;
    }
    for (const vxBrush* b = chain.head; b; b = b->next) {
        AddBrush(b);
    }
}

void WriteChainAsMap(const vxBrushChain& chain, const vxStr& fileName, const vxStr& suffix) {
    // The local writer's destructor closes entity and file, so the map is complete on return.
    vxBrushMapWriter writer(fileName, suffix);
    writer.AddChain(chain);
}
