// Materials that name an entity GUI (1 to 3), made and freed apart from the game's headers.
#ifndef VX_TESTS_GAME_GUIMATERIALSUPPORT_H
#define VX_TESTS_GAME_GUIMATERIALSUPPORT_H

class vxMaterial;

const vxMaterial* NewGuiMaterial(int entityGui);
void FreeGuiMaterial(const vxMaterial* material);

#endif
