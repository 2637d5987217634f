// The view-notes commands.
#include "game/ViewNotes.h"

#include <memory>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/text/Lexer.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/player/Player.h"
#include "ui/UserInterface.h"

namespace {

// The notes source shared by successive Show calls. Each successful call reads one view and
// comment pair and leaves the position after it, so repeating the command steps through the notes.
std::unique_ptr<vxLexer> reader;

// The local player when there is one.
vxPlayer* LocalPlayer() {
    // The type check must come before the downcast, since the entity returned need not be a
    // vxPlayer.
    vxEntity* ent = gameLocal->LocalPlayer();
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

// The player's eye position and view axis.
void PlayerView(const vxPlayer& player, vxVec3& origin, vxMat3& axis) {
    origin = player.EyePoint();
    axis = player.viewAngles.ToMat3();
}

void ShowComment(vxPlayer& player, const char* text) {
    if (player.hud) {
        player.hud->SetStateString("viewcomments", text);
        player.hud->HandleNamedEvent("showViewComments");
    }
}

void HideComment(vxPlayer& player) {
    if (player.hud) {
        player.hud->HandleNamedEvent("hideViewComments");
    }
}

// Writes the pair in the order Show parses it: "view", three origin numbers, nine axis numbers,
// "comments", then one quoted string. A change to this layout needs the same change there.
void AppendNote(const char* path, const char* number, const char* comment, const vxVec3& origin, const vxMat3& axis) {
    // A typed path stays below the base folder.
    if (!vxStr::IsPlainRelativePath(path)) {
        gameLocal->PrintWarning("recordViewNotes: '%s' is not a relative path below the base folder", path);
        return;
    }
    vxFile* file = fileSystem ? fileSystem->OpenFileAppend(path) : nullptr;
    if (!file) {
        return;
    }
    file->WriteFloatString("\"view\"\t( %s )\t( %s )\r\n", origin.ToString(2), axis.ToString(2));
    file->WriteFloatString("\"comments\"\t\"%s: %s\"\r\n\r\n", number, comment);
    fileSystem->CloseFile(file);
}

}  // namespace

// Null until Show has first run; the lexer stays owned here.
vxLexer* vxViewNotes::Reader() { return reader.get(); }

void vxViewNotes::Record(const vxCmdArgs& args) {
    // The count includes the command name, so 4 means path, number and comment are all present.
    if (args.Argc() < 4) {
        return;
    }
    vxPlayer* player = LocalPlayer();
    if (!player) {
        return;
    }
    vxVec3 origin;
    vxMat3 axis;
    PlayerView(*player, origin, axis);

    vxStr path = args.Argv(1);
    path.SetFileExtension(".txt");
    AppendNote(path.c_str(), args.Argv(2), args.Argv(3), origin, axis);

    vxStr text = args.Argv(1);
    // Shortens only the displayed path: "viewnotes/e1/a" is written to viewnotes/e1/a.txt but
    // shown as "e1/a".
    text.StripLeadingString("viewnotes/");
    text += " -- Loc: ";
    text += origin.ToString(2);
    text += "\n";
    text += args.Argv(3);
    ShowComment(*player, text.c_str());
}

void vxViewNotes::Show(const vxCmdArgs& args) {
    if (!reader) {
        reader.reset(new vxLexer(VIEWNOTES_LEXER_FLAGS));
    }
    vxPlayer* player = LocalPlayer();
    if (!player) {
        return;
    }
    if (!reader->IsLoaded()) {
        // With a map name of "maps/e1.map" and no argument this gives
        // "viewnotes/maps/e1/comments.txt". The argument matters only while nothing is loaded;
        // later calls continue in the open file.
        vxStr mapName = gameLocal->GetMapName();
        mapName.StripFileExtension();
        vxStr path = "viewnotes/";
        path += mapName.c_str();
        path += "/";
        path += args.Argc() > 1 ? args.Argv(1) : "comments";
        path += ".txt";
        if (!reader->LoadFile(path.c_str()) || !reader->IsLoaded()) {
            gameLocal->Print("No view notes for %s\n", mapName.c_str());
            return;
        }
    }
    vxVec3 origin;
    vxMat3 axis;
    vxToken comment;
    // The short-circuit chain follows file order, and origin and axis are used only once every
    // part has been read.
    if (reader->ExpectTokenString("view") && reader->Parse1DMatrix(3, &origin[0]) &&
        reader->Parse1DMatrix(9, axis.ToFloatPtr()) && reader->ExpectTokenString("comments") &&
        reader->ReadToken(&comment)) {
        ShowComment(*player, comment.c_str());
        player->Teleport(origin, axis.ToAngles(), nullptr);
        return;
    }
    // The end of the notes and a malformed pair both arrive here. Freeing the source makes the
    // next Show load a file again.
    reader->FreeSource();
    HideComment(*player);
}

// Leaves the reader untouched, so a later Show goes on with the next note.
void vxViewNotes::Close(const vxCmdArgs&) {
    vxPlayer* player = LocalPlayer();
    if (!player || !player->hud) {
        return;
    }
    player->hud->SetStateString("viewcomments", "");
    player->hud->HandleNamedEvent("hideViewComments");
}
