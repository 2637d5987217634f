// A declaration record outside the declaration manager: a name, type, index, file and line, the
// text it was given, and MakeDefault as the manager does it (free the object, then parse the
// default text into it). The tests of every declaration kind share it.
#ifndef VX_TESTS_SUPPORT_DECLRECORDDOUBLE_H
#define VX_TESTS_SUPPORT_DECLRECORDDOUBLE_H

#include <cstring>
#include <string>

#include "framework/decls/DeclManager.h"

class vxDeclRecordDouble : public vxDeclBase {
public:
    // object may be null for a record only named; otherwise it points back here.
    vxDeclRecordDouble(vxDecl* object, const char* declName, int declType, int declIndex = 0,
                       const char* declFile = "test.decl", int declLine = 1)
        : typed(object), name(declName), type(declType), index(declIndex), fileName(declFile), line(declLine) {
        if (typed) {
            typed->record = this;
        }
    }
    const char* GetName() const override { return name.c_str(); }
    int GetType() const override { return type; }
    vxDeclState GetState() const override { return state; }
    bool IsImplicit() const override { return false; }
    bool IsValid() const override { return true; }
    void Invalidate() override {}
    void Reload() override {}
    void EnsureNotPurged() override {}
    int Index() const override { return index; }
    int GetLineNum() const override { return line; }
    const char* GetFileName() const override { return fileName.c_str(); }
    void GetText(char* out) const override { strcpy(out, text.c_str()); }
    int GetTextLength() const override { return static_cast<int>(text.size()); }
    void SetText(const char* newText) override { text = newText; }
    bool ReplaceSourceFileText() override { return false; }
    bool SourceFileChanged() const override { return false; }
    void MakeDefault() override {
        state = DEFAULTED;
        madeDefault++;
        if (typed) {
            typed->FreeData();
            const char* body = typed->DefaultDefinition();
            typed->Parse(body, static_cast<int>(strlen(body)));
        }
    }
    bool EverReferenced() const override { return true; }
    bool SetDefaultText() override { return false; }
    const char* DefaultDefinition() const override { return "{}"; }
    bool Parse(const char*, int) override { return true; }
    void FreeData() override {}
    size_t Size() const override { return 0; }
    void List() const override {}
    void Print() const override {}

    vxDecl* typed;
    std::string name;
    int type;
    int index;
    std::string fileName;
    int line;
    std::string text;
    vxDeclState state = PARSED;
    int madeDefault = 0;
};

#endif
