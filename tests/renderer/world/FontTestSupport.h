// Font files built byte by byte for the font tests (little-endian on every host): classic
// files with an optional wide extension and packed files, and a declaration manager that
// hands out one material per name and remembers what was asked.
#ifndef VX_TESTS_RENDERER_WORLD_FONTTESTSUPPORT_H
#define VX_TESTS_RENDERER_WORLD_FONTTESTSUPPORT_H

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "renderer/Material.h"
#include "renderer/world/FontLocal.h"
#include "tests/support/DeclManagerDouble.h"

// Builds font files in memory as growing byte vectors and supplies the materials that go with
// them. The Put helpers append to the end of the vector, so the order of calls is the file layout.
// GlyphFor makes predictable glyph values, PutGlyph turns them into fixed 80-byte records, and
// ClassicFont and AppendWide string those records together; AppendWide adds to an existing buffer,
// so the classic part must be written first. PackedFont uses its own shorter records.
typedef std::vector<uint8_t> vxFontBytes;

inline void PutLittle(vxFontBytes& b, uint32_t v) {
    b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                       static_cast<uint8_t>(v >> 24)});
}
inline void PutLittle16(vxFontBytes& b, uint16_t v) {
    b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
}
// Copies the bit pattern into an integer so that PutLittle's shifts fix the byte order for floats
// too.
inline void PutFloat(vxFontBytes& b, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    PutLittle(b, v);
}

struct vxGlyphSpec {
    int height, top, bottom, pitch, xSkip, imageWidth, imageHeight;
    float s, t, s2, t2;
    std::string name;  // as stored, "fonts/" prefix included
};

// A glyph whose every field tells which code it was made for.
inline vxGlyphSpec GlyphFor(int code, int size = 12) {
    // Code 65 at size 12 gives height 15, top 2, bottom -2, pitch 3, xSkip 2, a 11 by 1 image, s
    // 65/256 and "fonts/fontImage_0_12.tga". Codes share an image name per hundred.
    return {code % 17 + 1, code % 7,
            -(code % 3),   code % 9 + 1,
            code % 13 + 2, code % 11 + 1,
            code % 5 + 1,  code / 256.0f,
            0.25f,         (code + 1) / 256.0f,
            0.5f,          "fonts/fontImage_" + std::to_string(code / 100) + "_" + std::to_string(size) + ".tga"};
}

inline void PutGlyph(vxFontBytes& b, const vxGlyphSpec& g) {
    for (int v : {g.height, g.top, g.bottom, g.pitch, g.xSkip, g.imageWidth, g.imageHeight}) {
        PutLittle(b, static_cast<uint32_t>(v));
    }
    for (float f : {g.s, g.t, g.s2, g.t2}) {
        PutFloat(b, f);
    }
    PutLittle(b, 0xDEADBEEF);  // the unused material word
    char name[32] = {};
    // Shorter names are padded with zeros; one of 32 characters or more fills the field and leaves
    // no terminator.
    memcpy(name, g.name.data(), g.name.size() < 32 ? g.name.size() : 32);
    b.insert(b.end(), name, name + 32);
}

inline vxFontBytes ClassicFont(int size, float glyphScale) {
    vxFontBytes b;
    for (int c = 0; c < 256; c++) {
        PutGlyph(b, GlyphFor(c, size));
    }
    PutFloat(b, glyphScale);
    // The total is 256 * 80 + 4 + 64 = 20548 bytes.
    b.resize(b.size() + 64, 0);
    return b;
}

// The magic and version are parameters so that a test can write a header with other values.
inline void AppendWide(vxFontBytes& b, const std::vector<int>& indexes, const std::vector<vxGlyphSpec>& glyphs,
                       uint32_t magic = WIDE_FONT_MAGIC, uint32_t version = 0x10001) {
    PutLittle(b, magic);
    PutLittle(b, version);
    PutLittle(b, 1);
    PutLittle(b, 256);
    PutLittle(b, 256);
    PutLittle(b, static_cast<uint32_t>(indexes.size()));
    for (int i : indexes) {
        PutLittle(b, static_cast<uint32_t>(i));
    }
    PutLittle(b, static_cast<uint32_t>(glyphs.size()));
    for (const vxGlyphSpec& g : glyphs) {
        PutGlyph(b, g);
    }
}

inline vxFontBytes PackedFont(const std::vector<packedGlyph_t>& glyphs, const std::vector<uint32_t>& codes,
                              uint32_t magic = PACKED_FONT_MAGIC) {
    vxFontBytes b;
    PutLittle(b, magic);
    PutLittle16(b, 48);
    PutLittle16(b, 40);
    PutLittle16(b, 10);
    // Only the glyph count is stored; codes follow the glyphs with no count of their own, so a
    // test can pass lists of different lengths.
    PutLittle16(b, static_cast<uint16_t>(glyphs.size()));
    for (const packedGlyph_t& g : glyphs) {
        b.insert(b.end(), {g.width, g.height, static_cast<uint8_t>(g.top), static_cast<uint8_t>(g.left), g.xSkip, 0});
        PutLittle16(b, g.s);
        PutLittle16(b, g.t);
    }
    for (uint32_t c : codes) {
        PutLittle(b, c);
    }
    return b;
}

// One material per name, made on first use; remembers every name asked for.
class vxFontDecls : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char* name, bool) override {
        // Repeated requests are recorded each time, in order, even when the material already
        // exists.
        asked.push_back(name);
        std::unique_ptr<vxMaterial>& m = materials[name];
        if (!m) {
            m.reset(new vxMaterial);
        }
        return m.get();
    }
    // Looks up without creating or recording, so checking a name leaves the results unchanged.
    const vxMaterial* Material(const std::string& name) const {
        auto it = materials.find(name);
        return it == materials.end() ? nullptr : it->second.get();
    }
    // Owns the materials; pointers handed out stay valid as the map grows, until this object is
    // destroyed.
    std::map<std::string, std::unique_ptr<vxMaterial>> materials;
    std::vector<std::string> asked;
};

#endif
