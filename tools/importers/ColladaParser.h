// The Collada reader: a document read through the XML pull reader into the parser's libraries
// (renderer/models/ModelCollada.h holds the records, which the surface builder reads).
#ifndef VX_TOOLS_IMPORTERS_COLLADAPARSER_H
#define VX_TOOLS_IMPORTERS_COLLADAPARSER_H

#include "renderer/models/ModelCollada.h"

// Reads a game-relative file. Null when the document is refused: one warning
// "Collada: <file> - <message>" says why. A missing file gives an empty document.
ColladaParser* LoadColladaFile(const char* fileName);

#endif
