// The ASE text reader's word reader.
#include "renderer/models/ModelScene.h"

aseReaderState_t ase;

// Bytes 0 to 32 separate words; every other byte, braces and quotes included, is part of one.
// A word longer than the token field is cut to fit and the rest of it skipped. Nothing more is
// read once an error has ended the parse.
bool ReadAseToken() {
    if (!ase.text || ase.failed) {
        return false;
    }
    const char* end = ase.text + ase.length;
    if (ase.position >= end) {
        return false;
    }
    while (ase.position < end && static_cast<unsigned char>(*ase.position) <= 32) {
        ase.position++;
    }
    int n = 0;
    const int capacity = static_cast<int>(sizeof(ase.token)) - 1;
    while (ase.position < end) {
        unsigned char c = static_cast<unsigned char>(*ase.position++);
        if (c <= 32) {
            break;
        }
        if (n < capacity) {
            ase.token[n++] = static_cast<char>(c);
        }
    }
    ase.token[n] = '\0';
    return true;
}
