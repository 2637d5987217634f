// Real materials for the trail and pane tests, apart from the game's headers: the renderer's
// content flags share their names with the clip world's.
#include <memory>
#include <vector>

#include "renderer/Material.h"

const vxMaterial* MakeTestMaterial(bool backSides, int contents) {
    static std::vector<std::unique_ptr<vxMaterial>> made;
    made.push_back(std::make_unique<vxMaterial>());
    made.back()->shouldCreateBackSides = backSides;
    made.back()->contentFlags = contents;
    return made.back().get();
}
