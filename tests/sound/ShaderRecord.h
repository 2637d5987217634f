// A declaration record for one sound shader outside the declaration manager; defaulting also
// keeps the default text, as the manager does.
#ifndef VX_TESTS_SOUND_SHADERRECORD_H
#define VX_TESTS_SOUND_SHADERRECORD_H

#include "sound/SoundShader.h"
#include "tests/support/DeclRecordDouble.h"

class vxShaderRecord : public vxDeclRecordDouble {
public:
    vxShaderRecord(vxSoundShader* shader, const char* declName)
        : vxDeclRecordDouble(shader, declName, DECL_SOUND, 7, "sound/test.sndshd", 3) {}
    void MakeDefault() override {
        text = typed->DefaultDefinition();
        vxDeclRecordDouble::MakeDefault();
    }
};

#endif
