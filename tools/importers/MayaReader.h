// The Maya ASCII reader: the meshes, transforms, texture files and shading connections of a
// scene text turned into the vxMayaModel the static model builds its surfaces from.
#ifndef VX_TOOLS_IMPORTERS_MAYAREADER_H
#define VX_TOOLS_IMPORTERS_MAYAREADER_H

#include "renderer/models/ModelScene.h"

// Reads and parses a game-relative file. Null when the file cannot be read (nothing is
// reported) or its text is refused (one warning says why).
vxMayaModel* LoadMayaFile(const char* fileName);

// Parses a text under a file name (for the messages); throws vxException when refused.
vxMayaModel* ParseMayaText(const char* text, int length, const char* fileName);

#endif
