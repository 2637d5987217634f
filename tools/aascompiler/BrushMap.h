// vxBrushMapWriter: writes AAS brushes as a map source file (one world entity, a "brushDef3"
// primitive per brush) that the map reader and the editor open like any map, to look at what
// the compiler built.
#ifndef VX_TOOLS_AASCOMPILER_BRUSHMAP_H
#define VX_TOOLS_AASCOMPILER_BRUSHMAP_H

#include "core/lib/Str.h"

class vxBrush;
class vxBrushChain;
class vxFile;

// The material every written side carries, and the one of the ledge map.
#define BRUSHMAP_MATERIAL "textures/aas/brushmap"
#define LEDGEMAP_MATERIAL "textures/aas/ledgemap"

class vxBrushMapWriter {
public:
    // Opens the file name without its extension, then the suffix, as ".map"; ends the command
    // when the file cannot be opened.
    vxBrushMapWriter(const vxStr& fileName, const vxStr& suffix);
    // Closes the world entity and the file.
    ~vxBrushMapWriter();
    vxBrushMapWriter(const vxBrushMapWriter&) = delete;
    vxBrushMapWriter& operator=(const vxBrushMapWriter&) = delete;

    void SetMaterial(const char* name) { material = name; }
    void AddBrush(const vxBrush* brush);
    void AddChain(const vxBrushChain& chain);

private:
    vxFile* file;
    vxStr material;
    int primitiveCount;
};

void WriteChainAsMap(const vxBrushChain& chain, const vxStr& fileName, const vxStr& suffix);

#endif
