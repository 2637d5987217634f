// vxMaterial, the material declaration: how a surface is drawn, as a list of stages that name
// their images. This is the base reading of the text (stages, their images and options, the
// GUI surface); the drawing state of the stages comes with the renderer.
#ifndef VX_RENDERER_MATERIAL_H
#define VX_RENDERER_MATERIAL_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Image.h"

class vxLexer;

struct materialStage_t {
    vxStr imageName;  // the image program as written; empty for a stage without an image
    vxImage* image = nullptr;
    vxTextureFilter filter = FILTER_DEFAULT;
    vxTextureRepeat repeat = REPEAT_WRAP;
    vxTextureDepth depth = DEPTH_DEFAULT;
    bool allowDownSize = true;
};

class vxMaterial : public vxDecl {
public:
    bool SetDefaultText() override;
    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override;
    size_t Size() const override;
    void Print() const override;

    int GetNumStages() const { return stages.Num(); }
    const materialStage_t* GetStage(int index) const { return &stages[index]; }
    // 1 to 3 for "guisurf entity", "entity2", "entity3"; 0 otherwise.
    int GetEntityGui() const { return entityGui; }
    // Whether the material names a GUI of its own ("guisurf" with a file).
    bool HasGui() const { return guiName.Length() > 0; }
    const char* GetGuiName() const { return guiName.c_str(); }

private:
    bool ParseStage(vxLexer& src);
    bool ParseShorthandStage(vxLexer& src, vxTextureDepth depth);
    bool ParseImageProgram(vxLexer& src, vxStr& program);
    void LoadStageImage(materialStage_t& stage);

    vxList<materialStage_t> stages;
    int entityGui = 0;
    vxStr guiName;
};

#endif
