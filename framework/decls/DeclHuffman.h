// The fixed prefix code in which declaration texts are kept in memory. It is built once from a
// built-in table of byte frequencies, so no table travels with a compressed text and each text
// decodes on its own. Bits are stored as a bit message stores them: least significant first.
#ifndef VX_FRAMEWORK_DECLS_DECLHUFFMAN_H
#define VX_FRAMEWORK_DECLS_DECLHUFFMAN_H

#include "core/lib/Lib.h"

class vxCmdArgs;

struct vxDeclHuffmanNode {
    int symbol;  // the byte for a leaf, -1 for an inner node
    int frequency;
    vxDeclHuffmanNode* next;  // working list of the construction
    vxDeclHuffmanNode* children[2];
};

// Bit k is the k-th branch from the root: bit k % 32 of word k / 32.
struct vxDeclHuffmanCode {
    unsigned int bits[8];
    int numBits;
};

extern const int huffmanFrequencies[256];
extern int longestCodeBits;
extern int totalTextLength;
extern int totalCompressedLength;

void BuildDeclHuffmanTree();
void FreeDeclHuffmanTree();
const vxDeclHuffmanNode* DeclHuffmanTree();
const vxDeclHuffmanCode& DeclHuffmanCode(int byteValue);
// Bytes a compression of length bytes may need.
int DeclCompressionBound(int length);
// Returns the bytes written; running out of room is an engine error.
int CompressDeclText(const char* text, int length, byte* compressed, int maxCompressedSize);
// Writes length bytes and a zero into text; returns the compressed bytes read.
int DecompressDeclText(char* text, int length, const byte* compressed, int compressedSize);
void ListHuffmanFrequencies_f(const vxCmdArgs& args);

#endif
