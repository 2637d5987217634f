// The edit-mode selection: the selectable classes of each mode, picking along the view, and the
// markers drawn around the local player.
#include "game/EditSelection.h"

#include "core/geometry/Bounds.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/AFEntity.h"
#include "game/entities/Entity.h"
#include "game/entities/Light.h"
#include "game/entities/Speaker.h"
#include "game/entities/StaticEntity.h"
#include "game/player/Player.h"
#include "sound/SoundShader.h"

namespace {

// Marks the entities of the classes chosen by "g_editEntityMode" around the local player and lets
// a trace along the view pick one. Draw rebuilds the class list whenever there is a local player,
// and PickEntity reads that same list, so picking finds nothing until Draw has run in a mode that
// has classes. A class's position in the list decides both its marker colour and its turn in the
// pick. Selection is kept twice: as a flag on the entity, which the drawing reads, and as the
// pointer list behind Add, Remove and Clear.
const int PICK_REPEAT_MS = 300;
const float PICK_RANGE = 4096.0f;
const float MARKER_RANGE = 512.0f;
const float LABEL_RANGE = 128.0f;

const vxVec4 colorRed(1.0f, 0.0f, 0.0f, 1.0f);
const vxVec4 colorYellow(1.0f, 1.0f, 0.0f, 1.0f);
const vxVec4 colorBlue(0.0f, 0.0f, 1.0f, 1.0f);
const vxVec4 colorGreen(0.0f, 1.0f, 0.0f, 1.0f);
const vxVec4 colorMagenta(1.0f, 0.0f, 1.0f, 1.0f);
const vxVec4 colorWhite(1.0f, 1.0f, 1.0f, 1.0f);

// An inclusive test against a cube, not a sphere: with range 128 a point offset by (128, 128, 128)
// still passes, though it is about 222 units away.
bool InBox(const vxVec3& p, const vxVec3& centre, float range) {
    return p.x >= centre.x - range && p.x <= centre.x + range && p.y >= centre.y - range && p.y <= centre.y + range &&
           p.z >= centre.z - range && p.z <= centre.z + range;
}

// Whether a sound entity's shader is missing or stands in for one that is.
bool SoundShaderDefaulted(const vxEntity* ent, const char* key) {
    // Without declarations nothing can be judged, so the marker keeps its ordinary colour.
    if (!declManager) {
        return false;
    }
    const vxSoundShader* shader = declManager->FindSoundShader(ent->spawnArgs.GetString(key), true);
    if (!shader) {
        return false;
    }
#ifdef VX_GAME_CORE_ONLY
    // The build over the core library alone has no sound samples to be defaulted.
    return shader->GetState() == DEFAULTED;
#else
    return shader->HasDefaultSound() || shader->GetState() == DEFAULTED;
#endif
}

// The six axis arrows of a selected sound or emitter, each with its label at the tip.
void DrawAxisArrows(vxRenderWorld* world, const vxVec3& origin, const vxMat3& viewAxis) {
    static const char* const labels[6] = {"x+", "x-", "y+", "y-", "z+", "z-"};
    for (int i = 0; i < 6; i++) {
        vxVec3 dir(0.0f, 0.0f, 0.0f);
        // i / 2 picks the axis and the low bit the sign: i = 3 gives (0, -1, 0), labelled "y-",
        // with the arrow ending 20 units out and its text at 24.
        dir[i / 2] = (i & 1) ? -1.0f : 1.0f;
        const vxVec4& color = i < 2 ? colorWhite : (i < 4 ? colorGreen : colorBlue);
        world->DebugArrow(color, origin, origin + dir * 20.0f, 2, 0);
        world->DrawText(labels[i], origin + dir * 24.0f, 0.15f, colorWhite, viewAxis, 1, 0, false);
    }
}

}  // namespace

vxEditSelection::vxEditSelection() : nextSelectTime(0), selectableEntityClasses(16), selectedEntities(16) {
    // Draw hands out a bare pointer to the first element with no capacity, so the list needs room
    // for a full entity table beforehand.
    inRange.SetNum(MAX_GENTITIES);
}

void vxEditSelection::AddClass(const vxClassRecord* type, const char* labelKey) {
    // A class that is not registered is left out; in mode 5 the list then stays empty, and both
    // Draw and PickEntity stop early.
    if (!type) {
        return;
    }
    vxSelectableClass sel;
    sel.typeInfo = type;
    sel.labelKey = labelKey;
    selectableEntityClasses.Append(sel);
}

void vxEditSelection::FillClasses(int mode) {
    selectableEntityClasses.Clear();
    switch (mode) {
        case 1: AddClass(&vxLight::Type, "texture"); break;
        // Sounds come first, so in this mode they are index 0 (green) and lights index 1 (yellow).
        case 2:
            AddClass(&vxSound::Type, "s_shader");
            AddClass(&vxLight::Type, "texture");
            break;
        case 3: AddClass(&vxAFEntity_Base::Type, "articulatedFigure"); break;
        case 4: AddClass(&vxFuncEmitter::Type, "model"); break;
        // The monsters' class is found by name: it is registered only once the AI is built.
        case 5: AddClass(vxClassRecord::FindByName("vxAI"), "name"); break;
        case 6: AddClass(&vxEntity::Type, "name"); break;
        case 7: AddClass(&vxEntity::Type, "model"); break;
        default: break;
    }
}

int vxEditSelection::SelectableIndex(const vxEntity* ent) const {
    const vxClassRecord* type = ent->GetType();
    for (int i = 0; i < selectableEntityClasses.Num(); i++) {
        // Records are compared by address, so subclasses do not match: modes 6 and 7 accept plain
        // vxEntity objects only.
        if (selectableEntityClasses[i].typeInfo == type) {
            return i;
        }
    }
    return -1;
}

vxVec4 vxEditSelection::MarkerColor(const vxEntity* ent, int index) {
    if (ent->entityFlags.selected) {
        return colorRed;
    }
    if (index == 1) {
        return colorYellow;
    }
    return index == 2 ? colorBlue : colorGreen;
}

bool vxEditSelection::IsSelectable(const vxEntity* ent, vxVec4* color, vxStr* labelKey) const {
    const int index = SelectableIndex(ent);
    if (index < 0) {
        return false;
    }
    if (labelKey) {
        *labelKey = selectableEntityClasses[index].labelKey;
    }
    if (color) {
        *color = MarkerColor(ent, index);
    }
    return true;
}

bool vxEditSelection::PickEntity(const vxVec3& origin, const vxVec3& dir, const vxEntity* skip) {
    if (g_editEntityMode.GetInteger() == 0 || selectableEntityClasses.Num() == 0) {
        return false;
    }
    // Within the delay the attack still counts as taken, but no trace is made. A pick at time 1000
    // sets the limit to 1300, so a call at 1299 returns here and one at 1300 traces again.
    if (gameLocal->time < nextSelectTime) {
        return true;
    }
    nextSelectTime = gameLocal->time + PICK_REPEAT_MS;

    const vxVec3 end = origin + dir * PICK_RANGE;
    vxEntity* ent = nullptr;
    // Classes are tried in list order and the first hit ends the search, so in mode 2 lights are
    // traced only when no sound was hit.
    for (int i = 0; i < selectableEntityClasses.Num() && !ent; i++) {
        ent = gameLocal->FindEntityAlongRay(origin, end, *selectableEntityClasses[i].typeInfo, skip);
    }
    if (!ent) {
        return false;
    }
    // The old selection goes before the exact class is checked, so a hit that fails the check
    // leaves nothing selected.
    Clear();
    if (!IsSelectable(ent)) {
        return false;
    }
    Add(ent);
    gameLocal->Print("entity #%d: %s '%s'\n", ent->entityNumber, ent->ClassName(), ent->Name());
    ent->ShowEditingDialog();
    return true;
}

int vxEditSelection::FindSelected(const vxEntity* ent) const {
    for (int i = 0; i < selectedEntities.Num(); i++) {
        if (selectedEntities[i] == ent) {
            return i;
        }
    }
    return -1;
}

void vxEditSelection::Add(vxEntity* ent) {
    // Set even for an entity already listed, which restores a flag that was cleared elsewhere
    // without adding a second entry.
    ent->entityFlags.selected = true;
    if (FindSelected(ent) < 0) {
        selectedEntities.Append(ent);
    }
}

void vxEditSelection::Remove(vxEntity* ent) {
    const int index = FindSelected(ent);
    if (index >= 0) {
        selectedEntities.RemoveIndex(index);
    }
}

void vxEditSelection::Clear() {
    for (int i = 0; i < selectedEntities.Num(); i++) {
        // Writes through every listed pointer, so an entity has to be taken off the list before it
        // is deleted.
        selectedEntities[i]->entityFlags.selected = false;
    }
    selectedEntities.Clear();
}

void vxEditSelection::Draw() {
    vxEntity* local = gameLocal->LocalPlayer();
    if (!local) {
        return;
    }
    // Done before the early return below, so that switching to mode 0 also empties the list
    // PickEntity uses.
    FillClasses(g_editEntityMode.GetInteger());
    if (selectableEntityClasses.Num() == 0 || !gameRenderWorld || !local->PhysicsObject()) {
        return;
    }
    const vxVec3 playerOrigin = local->PhysicsObject()->GetOrigin(0);
    vxAngles viewAngles(0.0f, 0.0f, 0.0f);
    // The cast needs this check; any other local entity gets zero angles, hence an unrotated axis
    // for the texts.
    if (local->IsOfClass(vxPlayer::Type)) {
        viewAngles = static_cast<vxPlayer*>(local)->viewAngles;
    }
    const vxMat3 viewAxis = viewAngles.ToMat3();

    // The range first, through the entity index: of the entities whose origin it trusts, only
    // those in the range's cells are read; the others are read as before.
    const vxVec3 range(MARKER_RANGE, MARKER_RANGE, MARKER_RANGE);
    const int numInRange =
        gameLocal->EntitiesWithOriginIn(vxBounds(playerOrigin - range, playerOrigin + range), &inRange[0]);
    for (int i = 0; i < numInRange; i++) {
        vxEntity* ent = inRange[i];
        const vxVec3 origin = ent->PhysicsObject()->GetOrigin(0);
        // The index and key pointer stand for IsSelectable's copies: this runs every frame.
        const int index = SelectableIndex(ent);
        if (index < 0) {
            continue;
        }
        const vxStr& labelKey = selectableEntityClasses[index].labelKey;
        vxVec4 color = MarkerColor(ent, index);
        bool arrows = false;
        const vxClassRecord* type = ent->GetType();
        if (type == &vxAFEntity_Base::Type) {
            // An inactive figure gets neither box nor label.
            if (!static_cast<vxAFEntity_Base*>(ent)->IsActiveAF()) {
                continue;
            }
        } else if (type == &vxSound::Type) {
            arrows = ent->entityFlags.selected;
            if (SoundShaderDefaulted(ent, labelKey.c_str())) {
                // Replaces even the red of a selected sound; the arrows still show that it is
                // selected.
                color = colorMagenta;
            }
        } else if (type == &vxFuncEmitter::Type) {
            arrows = ent->entityFlags.selected;
        }
        const vxVec3 half(8.0f, 8.0f, 8.0f);
        gameRenderWorld->DebugBounds(color, vxBounds(-half, half), origin, 0);
        if (arrows) {
            DrawAxisArrows(gameRenderWorld, origin, viewAxis);
        }
        // Labels have a shorter reach than boxes: an entity 300 units away along one axis is boxed
        // but not labelled.
        if (labelKey.Length() > 0 && InBox(origin, playerOrigin, LABEL_RANGE)) {
            gameRenderWorld->DrawText(ent->spawnArgs.GetString(labelKey.c_str()), origin + vxVec3(0.0f, 0.0f, 12.0f),
                                      0.25f, colorWhite, viewAxis, 1, 0, false);
        }
    }
}
