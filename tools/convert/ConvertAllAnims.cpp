// The IQM and glTF twins that convert every animation of a source already loaded.
#include "tools/convert/ConvertAllAnims.h"

#include "framework/Common.h"
#include "renderer/models/MD5Converted.h"
#include "tools/convert/GltfReader.h"
#include "tools/convert/IqmReader.h"

// Appends a blank record to the caller's list for each animation and lets the reader fill it in
// place; a record whose conversion fails is taken out again. Both functions add to whatever the
// list already holds and write no file, so the count they return covers only their own entries.
int ConvertAllIqmAnims(const vxIqmReader& reader, vxList<vxMd5ConvertAnim>& anims, const vxMd5ConvertMesh& mesh,
                       int flags, const vxVec3* offset, const vxMat3* rotation, float scale) {
    int converted = 0;
    for (int i = 0; i < reader.NumAnims(); i++) {
        const int k = anims.Append(vxMd5ConvertAnim());
        if (reader.ToMd5Anim(anims[k], mesh, i, flags, offset, rotation, scale)) {
            converted++;
        } else {
            // The failed record is the last one, so removing it shifts no other entry. If
            // animation 1 of three fails, a list that began empty ends with two records, and
            // animation 2 sits at index 1.
            anims.RemoveIndex(k);
            // An animation whose name is not in the text block shows its number.
            const char* name = reader.AnimationName(static_cast<uint32_t>(i));
            common->Warning("Animation '%s' convert fail", name ? name : FormatTempString("%d", i));
        }
    }
    return converted;
}

int ConvertAllGltfAnims(const vxGltfReader& reader, vxList<vxMd5ConvertAnim>& anims, const vxMd5ConvertMesh& mesh,
                        int flags, const vxVec3* offset, const vxMat3* rotation, float scale) {
    int converted = 0;
    for (int i = 0; i < reader.NumAnimations(); i++) {
        const int k = anims.Append(vxMd5ConvertAnim());
        if (reader.ToMd5Anim(anims[k], mesh, i, flags, offset, rotation, scale)) {
            converted++;
        } else {
            anims.RemoveIndex(k);
            common->Warning("Animation '%s' convert fail", reader.AnimationName(i));
        }
    }
    return converted;
}
