// vxBase64 holds a Base64 text (RFC 4648 alphabet, "=" padding) and converts between it and
// binary data; the model converters decode the data URIs of model files through it.
#ifndef VX_CORE_LIB_BASE64_H
#define VX_CORE_LIB_BASE64_H

#include "core/lib/Lib.h"

class vxStr;
class vxLibFile;

class vxBase64 {
public:
    vxBase64();
    explicit vxBase64(const char* text);
    ~vxBase64();
    vxBase64(const vxBase64&) = delete;
    vxBase64& operator=(const vxBase64&) = delete;

    const char* c_str() const { return data != nullptr ? data : ""; }
    // The length as its producer set it: the text length for a copied text, the number of
    // characters plus one after Encode.
    int Length() const { return len; }

    void Encode(const byte* from, int size);
    void Encode(const vxStr& src);
    // The destination must hold DecodedLength() bytes. Returns the number of bytes written.
    int Decode(byte* to) const;
    void Decode(vxStr& dest) const;
    void Decode(vxLibFile* dest) const;
    int DecodedLength() const;

private:
    char* data;
    int len;
    int capacity;

    void EnsureCapacity(int size);
};

#endif
