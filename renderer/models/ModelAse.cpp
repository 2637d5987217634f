// The ASE text reader's word reader.
#include "renderer/models/ModelScene.h"

#include <cstring>

aseReaderState_t ase;

bool AseWordStart(const char** start) {
    if (!ase.text || ase.failed) {
        return false;
    }
    const char* p = ase.position;
    const char* end = ase.text + ase.length;
    if (p >= end) {
        return false;
    }
    while (p < end && AseIsBlank(*p)) {
        p++;
    }
    *start = p;
    return true;
}

void AseEndWordAt(const char* stop) {
    const char* end = ase.text + ase.length;
    ase.position = stop < end ? stop + 1 : stop;
}

aseWord_t AseWordFrom(const char* start) {
    const char* end = ase.text + ase.length;
    const char* p = start;
    while (p < end && !AseIsBlank(*p)) {
        p++;
    }
    AseEndWordAt(p);
    return aseWord_t{start, p};
}

bool AseScanWord(aseWord_t* word) {
    const char* start;
    if (!AseWordStart(&start)) {
        return false;
    }
    *word = AseWordFrom(start);
    return true;
}

void AseCopyWord(const aseWord_t& word) {
    const size_t n = static_cast<size_t>(AseCutEnd(word) - word.begin);
    memcpy(ase.token, word.begin, n);
    ase.token[n] = '\0';
}

// Every byte but a blank, braces and quotes included, is part of a word. A word longer than the
// token field is cut to fit and the rest of it skipped. Nothing more is read once an error has
// ended the parse.
bool ReadAseToken() {
    aseWord_t word;
    if (!AseScanWord(&word)) {
        return false;
    }
    AseCopyWord(word);
    return true;
}
