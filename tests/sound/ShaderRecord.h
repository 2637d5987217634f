// A declaration record for one sound shader outside the declaration manager: a name, a file
// and line, the text it was given, and MakeDefault as the manager does it.
#ifndef VX_TESTS_SOUND_SHADERRECORD_H
#define VX_TESTS_SOUND_SHADERRECORD_H

#include <cstring>
#include <string>

#include "sound/SoundShader.h"

class vxShaderRecord : public vxDeclBase {
public:
    explicit vxShaderRecord(vxSoundShader* shader, const char* declName) : typed(shader), name(declName) {
        shader->record = this;
    }
    const char* GetName() const override { return name.c_str(); }
    int GetType() const override { return DECL_SOUND; }
    vxDeclState GetState() const override { return state; }
    bool IsImplicit() const override { return false; }
    bool IsValid() const override { return true; }
    void Invalidate() override {}
    void Reload() override {}
    void EnsureNotPurged() override {}
    int Index() const override { return 7; }
    int GetLineNum() const override { return 3; }
    const char* GetFileName() const override { return "sound/test.sndshd"; }
    void GetText(char* out) const override { strcpy(out, text.c_str()); }
    int GetTextLength() const override { return static_cast<int>(text.size()); }
    void SetText(const char* t) override { text = t; }
    bool ReplaceSourceFileText() override { return false; }
    bool SourceFileChanged() const override { return false; }
    void MakeDefault() override {
        state = DEFAULTED;
        text = typed->DefaultDefinition();
        typed->FreeData();
        typed->Parse(text.c_str(), static_cast<int>(text.size()));
    }
    bool EverReferenced() const override { return true; }
    bool SetDefaultText() override { return false; }
    const char* DefaultDefinition() const override { return "{}"; }
    bool Parse(const char*, int) override { return true; }
    void FreeData() override {}
    size_t Size() const override { return 0; }
    void List() const override {}
    void Print() const override {}

    vxSoundShader* typed;
    std::string name;
    std::string text;
    vxDeclState state = PARSED;
};

#endif
