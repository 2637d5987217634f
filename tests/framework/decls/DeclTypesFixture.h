// The typed declarations' fixture: the declaration fixture with the game's folders registered
// and a game double that records the dictionaries handed to its media precache; models are
// asked of a recording model manager.
#ifndef VX_TESTS_FRAMEWORK_DECLS_DECLTYPESFIXTURE_H
#define VX_TESTS_FRAMEWORK_DECLS_DECLTYPESFIXTURE_H

#include <string>
#include <vector>

#include "core/lib/Dict.h"
#include "framework/Common.h"
#include "game/Game.h"
#include "tests/framework/decls/DeclFixture.h"
#include "tests/support/GameDouble.h"
#include "tests/support/ModelManagerDouble.h"

class vxPrecacheRecorder : public vxGameDouble {
public:
    void PrecacheDictMedia(const vxDict* dict) override {
        dicts.push_back(dict ? dict->GetString("classname") : "<none>");
    }
    std::vector<std::string> dicts;
};

class DeclTypesFixture : public DeclFixture {
protected:
    void SetUp() override {
        DeclFixture::SetUp();
        savedGame = game;
        game = &recorder;
        savedModels = renderModelManager;
        renderModelManager = &models;
        savedEditorFlags = editorFlags;
    }
    void TearDown() override {
        DeclFixture::TearDown();
        game = savedGame;
        renderModelManager = savedModels;
        editorFlags = savedEditorFlags;
    }
    // The manager with the game's folders, as the game registers them at its start.
    void StartTypes() {
        StartDecls();
        declManagerLocal.RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
        declManagerLocal.RegisterDeclFolder("fx", ".fx", DECL_FX);
        declManagerLocal.RegisterDeclFolder("particles", ".prt", DECL_PARTICLE);
        declManagerLocal.RegisterDeclFolder("af", ".af", DECL_AF);
        declManagerLocal.RegisterDeclFolder("newpdas", ".pda", DECL_PDA);
        testCommon.Reset();
    }
    // "key=value;" for every pair, in dictionary order.
    static std::string Pairs(const vxDict& dict) {
        std::string all;
        for (int i = 0; i < dict.GetNumKeyVals(); i++) {
            all += std::string(dict.GetKeyVal(i)->GetKey().c_str()) + "=" + dict.GetKeyVal(i)->GetValue().c_str() + ";";
        }
        return all;
    }

    vxPrecacheRecorder recorder;
    vxGame* savedGame = nullptr;
    vxModelManagerDouble models;
    vxRenderModelManager* savedModels = nullptr;
    int savedEditorFlags = 0;
};

#endif
