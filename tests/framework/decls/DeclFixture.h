// The declaration tests' fixture: the real file system over a temporary base folder, the real
// declaration manager started on the files a test lays out, a counting declaration type of
// its own ("testDecl" in "testdecls/*.tst") and helpers to run commands and reach records.
#ifndef VX_TESTS_FRAMEWORK_DECLS_DECLFIXTURE_H
#define VX_TESTS_FRAMEWORK_DECLS_DECLFIXTURE_H

#include <string>
#include <vector>

#include "core/math/MD5.h"
#include "framework/CmdSystem.h"
#include "framework/decls/DeclHuffman.h"
#include "framework/decls/DeclLocal.h"
#include "renderer/Material.h"
#include "tests/framework/files/FileSystemFixture.h"

const declType_t DECL_TEST = static_cast<declType_t>(20);

// Records every text it is given to parse.
class vxTestDecl : public vxDecl {
public:
    static std::vector<std::string> parsed;
    bool Parse(const char* text, int textLength) override {
        parsed.emplace_back(text, static_cast<size_t>(textLength));
        return vxDecl::Parse(text, textLength);
    }
};

class DeclFixture : public FileSystemFixture {
protected:
    void SetUp() override {
        FileSystemFixture::SetUp();
        vxTestDecl::parsed.clear();
        decl_show.SetInteger(0);
    }
    void TearDown() override {
        if (started) {
            declManagerLocal.Shutdown();
        }
        FileSystemFixture::TearDown();
    }

    // A file of the base game folder.
    void PutGame(const std::string& name, const std::string& text) { Put("basepath/base/" + name, text); }

    // Starts the file system and the manager, registering the test type and the game's
    // "export" after the manager's own.
    void StartDecls() {
        StartWithDefaults();
        declManagerLocal.Init();
        started = true;
        testCommon.Reset();
        declManagerLocal.RegisterDeclType("export", DECL_MODELEXPORT, [] { return new vxDecl; });
        declManagerLocal.RegisterDeclType("testDecl", DECL_TEST, []() -> vxDecl* { return new vxTestDecl; });
        declManagerLocal.RegisterDeclFolder("testdecls", ".tst", DECL_TEST);
    }
    void StopDecls() {
        declManagerLocal.Shutdown();
        started = false;
        fileSystemLocal.Shutdown(false);
    }

    vxDeclLocal* Record(declType_t type, const char* name) {
        return declManagerLocal.FindTypeWithoutParsing(type, name, false);
    }

    // Runs one console line and returns what it printed.
    std::string Run(const char* line) {
        testCommon.Reset();
        cmdSystem->BufferCommandText(EXEC_APPEND, line);
        cmdSystem->BufferCommandText(EXEC_APPEND, "\n");
        cmdSystem->ExecuteCommandBuffer();
        return testCommon.printed;
    }

    std::string Text(const vxDeclLocal* decl) {
        std::string text(static_cast<size_t>(decl->GetTextLength()) + 1, '\0');
        decl->GetText(&text[0]);
        text.resize(static_cast<size_t>(decl->GetTextLength()));
        return text;
    }

    std::string Warnings() const {
        std::string all;
        for (const std::string& warning : testCommon.warnings) {
            all += warning + "\n";
        }
        return all;
    }

    bool started = false;
};

#endif
