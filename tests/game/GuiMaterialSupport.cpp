// Materials that name an entity GUI, for the game's tests, parsed apart from the game's headers:
// the renderer's content flags share their names with the clip world's.
#include "tests/game/GuiMaterialSupport.h"

#include <map>
#include <string>

#include "tests/renderer/materials/MaterialTestSupport.h"

namespace {

// Each material with the declaration record it was parsed through.
std::map<const vxMaterial*, vxTestMaterial*> made;

}  // namespace

const vxMaterial* NewGuiMaterial(int entityGui) {
    const std::string suffix = entityGui > 1 ? std::to_string(entityGui) : "";
    vxTestMaterial* test = new vxTestMaterial("test/gui\n{\n guisurf entity" + suffix + "\n}\n", "test/gui");
    made[test->material.get()] = test;
    return test->material.get();
}

void FreeGuiMaterial(const vxMaterial* material) {
    auto it = made.find(material);
    if (it != made.end()) {
        delete it->second;
        made.erase(it);
    }
}
