// The ASE scene reader: an ASCII scene export text turned into the vxAseModel the static model
// builds its surfaces from.
#ifndef VX_TOOLS_IMPORTERS_ASEMODEL_H
#define VX_TOOLS_IMPORTERS_ASEMODEL_H

#include "renderer/models/ModelScene.h"

// Reads and parses a game-relative file. Null when the file cannot be read (nothing is
// reported) or when it is malformed (one warning names the file and the fault).
vxAseModel* LoadAseFile(const char* fileName);

// Parses a NUL-terminated text; null when it is malformed, with the fault in ase.message.
vxAseModel* ParseAseText(const char* text);

#endif
