// Material deforms and the services the renderer and GUI ask of a parsed material.
#include "tests/renderer/materials/MaterialTestFixture.h"

namespace {

// Each row pairs a material body with the deform, cull mode and shadow flag it must parse to. The
// two rows combining a deform with "backSided" show that order matters: the later keyword decides
// the cull mode, so "deform tube" after it gives two-sided, while "backSided" after "deform
// sprite" gives back-sided and leaves shadows off.
TEST_F(MaterialTest, DeformKinds) {
    // The turbulent bodies name this table, so it is added before any of them is parsed.
    decls.AddTable("wave", "{ { 0, 1 } }");
    const struct {
        const char* body;
        deformKind_t kind;
        cullMode_t cull;
        bool noShadows;
    } cases[] = {
        {"deform sprite", DEFORM_SPRITE, CULL_TWO_SIDED, true},
        {"backSided\n deform tube", DEFORM_TUBE, CULL_TWO_SIDED, true},
        {"deform sprite\n backSided", DEFORM_SPRITE, CULL_BACK_SIDED, true},
        {"deform flare 4", DEFORM_FLARE, CULL_TWO_SIDED, true},
        {"deform expand 2", DEFORM_EXPAND, CULL_FRONT_SIDED, false},
        {"deform move time", DEFORM_MOVE, CULL_FRONT_SIDED, false},
        {"deform eyeBall", DEFORM_EYEBALL, CULL_FRONT_SIDED, false},
        {"deform turbulent wave 1 2 3", DEFORM_TURBULENT, CULL_FRONT_SIDED, false},
        {"deform particle sparks", DEFORM_PARTICLE, CULL_FRONT_SIDED, false},
        {"deform particle2 sparks", DEFORM_PARTICLE2, CULL_FRONT_SIDED, false},
    };
    for (const auto& c : cases) {
        auto m = Body(std::string(c.body) + "\n{ map a }");
        SCOPED_TRACE(c.body);
        // A body that fails to parse ends the whole test here, before the checks below look into
        // the material.
        ASSERT_TRUE(m->parsed) << AllWarnings();
        EXPECT_EQ((*m)->deform, c.kind);
        EXPECT_EQ((*m)->cullType, c.cull);
        EXPECT_EQ(((*m)->materialFlags & MATERIAL_NOSHADOWS) != 0, c.noShadows);
    }
    auto flare = Body("deform flare 4\n{ map a }");
    // A deform register holds an index, not the number itself, so the material's registers are
    // evaluated to get the 4 back.
    EXPECT_EQ(Evaluate(flare->material.get(), (*flare)->deformRegisters[0]), 4.0f);
    auto turbulent = Body("deform turbulent wave 1 2 3\n{ map a }");
    EXPECT_EQ((*turbulent)->deformDecl, decls.FindType(DECL_TABLE, "wave", false));
    // The numbers after the table name fill registers 0 to 2 in order, so index 2 yields 3.
    EXPECT_EQ(Evaluate(turbulent->material.get(), (*turbulent)->deformRegisters[2]), 3.0f);
    // A particle system no file defines still gets a (default) declaration.
    auto particle = Body("deform particle nosuch\n{ map a }");
    ASSERT_NE((*particle)->deformDecl, nullptr);
    EXPECT_EQ((*particle)->deformDecl, decls.FindType(DECL_PARTICLE, "nosuch", false));
    // "deform" at the very end of the text does nothing.
    vxTestMaterial atEnd("m { deform");
    EXPECT_EQ(atEnd->deform, DEFORM_NONE);
}

TEST_F(MaterialTest, ImageSizesTexgenAndBumpStage) {
    auto m = Body("{ blend add }\n{ map wide\n screen }\n bumpmap b");
    // With the default image's width at zero, the 256 expected below has to come from the second
    // stage; the first names no map.
    images.defaultImage->storedWidth = 0;
    (*m)->stages[1].texture.image->storedWidth = 256;
    (*m)->stages[1].texture.image->storedHeight = 64;
    EXPECT_EQ((*m)->GetImageWidth(), 256);
    EXPECT_EQ((*m)->GetImageHeight(), 64);
    EXPECT_EQ((*m)->Texgen(), TEXGEN_SCREEN);
    ASSERT_NE((*m)->GetBumpStage(), nullptr);
    EXPECT_STREQ((*m)->GetBumpStage()->imageName.c_str(), "b");
    auto empty = Body("");
    // Without stages the width is 1, not the zero stored in the default image above.
    EXPECT_EQ((*empty)->GetImageWidth(), 1);
    EXPECT_EQ((*empty)->Texgen(), TEXGEN_EXPLICIT);
    EXPECT_EQ((*empty)->GetBumpStage(), nullptr);
    EXPECT_EQ((*empty)->CinematicLength(), 0);
}

TEST_F(MaterialTest, EditorImageReferencesAndImageValues) {
    auto named = Body("qer_editorimage textures/ed\n{ map a }");
    EXPECT_STREQ((*named)->GetEditorImage()->name.c_str(), "textures/ed");
    auto lit = Body("{ map first }\n diffusemap d");
    // The diffuse map wins over the plain stage written before it.
    EXPECT_STREQ((*lit)->GetEditorImage()->name.c_str(), "d");
    auto plain = Body("{ map first }");
    EXPECT_STREQ((*plain)->GetEditorImage()->name.c_str(), "first");
    auto none = Body("");
    EXPECT_EQ((*none)->GetEditorImage(), images.defaultImage);

    auto m = Body("{ map a }\n{ map b }");
    (*m)->AddReference();
    (*m)->SetStageImagesValue(1);
    EXPECT_EQ((*m)->refCount, 1);
    EXPECT_EQ((*m)->stages[0].texture.image->referenceCount, 1);
    // The reference count is checked on the first stage and the value on the second, so the value
    // must reach past the first stage.
    EXPECT_EQ((*m)->stages[1].texture.image->tag, 1);
}

TEST_F(MaterialTest, CopyFilesResolvesTheEditorImageBeforeTheStagesAreInPlace) {
    // The cvar has to be set while the body is parsed, and is put back at once so that later
    // materials parse normally.
    cvarSystem->SetCVarInteger("fs_copyFiles", 1);
    auto m = Body("{ map a }");
    cvarSystem->SetCVarInteger("fs_copyFiles", 0);
    // The same body gives its first stage's image when the cvar is off. The field is read directly
    // to see what parsing stored.
    EXPECT_EQ((*m)->editorImage, images.defaultImage);
}

}  // namespace
