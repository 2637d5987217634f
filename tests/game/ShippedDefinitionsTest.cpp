// The shipped game folder holds every entity and damage definition that is asked for by name: by
// the game's own code, by the definitions themselves ("inherit", "def_" keys), by the maps
// ("classname", "def_" keys) and by the level scripts. A name that goes missing only shows in
// play as a warning, or a crushing door that does nothing, so it is caught here, as is a spawn
// class the game does not have. Likewise every "#str_" text the code and the game folder show is
// in the shipped language file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"

namespace {

namespace fs = std::filesystem;

std::string TextOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> FilesUnder(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == extension) {
            found.push_back(entry.path());
        }
    }
    return found;
}

struct definition_t {
    std::string inherit;
    std::string spawnclass;
};

// Every "entityDef name { ... }" of base/def/, with the two keys the checks below follow.
std::map<std::string, definition_t> ShippedDefinitions(const fs::path& base) {
    std::map<std::string, definition_t> defs;
    const std::regex header(R"(entityDef\s+(\S+)\s*\{([^}]*)\})");
    const std::regex inherit(R"re("inherit"\s+"([^"]*)")re");
    const std::regex spawnclass(R"re("spawnclass"\s+"([^"]*)")re");
    for (const fs::path& file : FilesUnder(base / "def", ".def")) {
        const std::string text = TextOf(file);
        for (std::sregex_iterator it(text.begin(), text.end(), header), end; it != end; ++it) {
            const std::string body = (*it)[2];
            definition_t& def = defs[(*it)[1]];
            std::smatch m;
            if (std::regex_search(body, m, inherit)) {
                def.inherit = m[1];
            }
            if (std::regex_search(body, m, spawnclass)) {
                def.spawnclass = m[1];
            }
        }
    }
    return defs;
}

// name -> the first file that asks for it
using asked_t = std::map<std::string, std::string>;

void Ask(asked_t& asked, const std::string& name, const fs::path& where) {
    if (!name.empty()) {
        asked.emplace(name, where.string());
    }
}

// The names in quotes of a text that match the pattern's first group.
void AskMatches(asked_t& asked, const fs::path& file, const std::regex& pattern) {
    const std::string text = TextOf(file);
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        Ask(asked, (*it)[1], file);
    }
}

asked_t AskedForNames(const fs::path& source, const fs::path& base) {
    asked_t asked;
    // Damage definitions named in code; entity classes the code spawns come through def_ keys.
    const std::regex damageLiteral(R"re("(damage_[A-Za-z0-9_]+)")re");
    for (const fs::path& file : FilesUnder(source / "game", ".cpp")) {
        AskMatches(asked, file, damageLiteral);
    }
    for (const fs::path& file : FilesUnder(base / "script", ".script")) {
        AskMatches(asked, file, damageLiteral);
    }
    const std::regex namingKey(R"re("(?:classname|inherit|def_[A-Za-z0-9_]*)"\s+"([^"]*)")re");
    for (const char* folder : {"def", "maps"}) {
        for (const char* extension : {".def", ".map"}) {
            if (fs::exists(base / folder)) {
                for (const fs::path& file : FilesUnder(base / folder, extension)) {
                    AskMatches(asked, file, namingKey);
                }
            }
        }
    }
    return asked;
}

TEST(ShippedDefinitionsTest, EveryNameAskedForIsDefinedInTheGameFolder) {
    const fs::path source = VX_SOURCE_DIR;
    const fs::path base = source / "base";
    const std::map<std::string, definition_t> defs = ShippedDefinitions(base);
    ASSERT_GT(defs.size(), 50u);
    const asked_t asked = AskedForNames(source, base);
    // The names the issue of a crushing door, a telefrag and the death test showed missing.
    for (const char* name : {"damage_moverCrush", "damage_telefrag", "damage_triggerhurt_1000", "weapon_pistol"}) {
        EXPECT_EQ(asked.count(name), 1u) << name << " is no longer asked for: the scan misses it";
    }
    std::string missing;
    for (const auto& [name, where] : asked) {
        if (defs.count(name) == 0) {
            missing += "\n  " + name + " (asked for in " + where + ")";
        }
    }
    EXPECT_TRUE(missing.empty()) << "base/def/ lacks:" << missing;
}

// "give weapons" and a map spawn a weapon as an item: its definition, or one it inherits, needs a
// spawn class.
TEST(ShippedDefinitionsTest, EveryWeaponOfThePlayerSpawnsAsAnItem) {
    const fs::path base = fs::path(VX_SOURCE_DIR) / "base";
    const std::map<std::string, definition_t> defs = ShippedDefinitions(base);
    const std::string player = TextOf(base / "def" / "player.def");
    const std::regex weaponKey(R"re("def_weapon[0-9]+"\s+"([^"]+)")re");
    int weapons = 0;
    for (std::sregex_iterator it(player.begin(), player.end(), weaponKey), end; it != end; ++it) {
        const std::string weapon = (*it)[1];
        weapons++;
        std::string name = weapon;
        std::string spawnclass;
        for (int depth = 0; depth < 16 && spawnclass.empty() && defs.count(name); depth++) {
            spawnclass = defs.at(name).spawnclass;
            name = defs.at(name).inherit;
        }
        EXPECT_FALSE(spawnclass.empty()) << weapon << " has no spawnclass";
    }
    EXPECT_GE(weapons, 2);
}

// A "spawnclass" that names no class of the game's (the demo light once named one of another
// prefix) makes its definition impossible to spawn, which shows only when a map asks for it.
TEST(ShippedDefinitionsTest, EverySpawnClassNamesAnEntityClassOfTheGame) {
    const std::map<std::string, definition_t> defs = ShippedDefinitions(fs::path(VX_SOURCE_DIR) / "base");
    int classes = 0;
    std::string unknown;
    for (const auto& [name, def] : defs) {
        if (def.spawnclass.empty()) {
            continue;
        }
        classes++;
        const vxClassRecord* record = vxClassRecord::FindByName(def.spawnclass.c_str());
        if (!record || !record->IsType(vxEntity::Type)) {
            unknown += "\n  " + name + ": " + def.spawnclass;
        }
    }
    EXPECT_GT(classes, 100) << "the scan misses the spawn classes";
    EXPECT_EQ(defs.count("demo_light"), 1u);
    EXPECT_TRUE(unknown.empty()) << "no entity class of the game's:" << unknown;
}

// A text id without its line shows as "#str_..." on screen and warns every time it is drawn
// (a network game's HUD did so every frame).
TEST(ShippedDefinitionsTest, EveryTextIdShownIsInTheLanguageFile) {
    const fs::path source = VX_SOURCE_DIR;
    const fs::path base = source / "base";
    asked_t asked;
    const std::regex textId(R"re("(#str_[0-9]+)")re");
    for (const char* folder : {"framework", "game", "session", "ui"}) {
        for (const fs::path& file : FilesUnder(source / folder, ".cpp")) {
            AskMatches(asked, file, textId);
        }
    }
    for (const char* folder : {"guis", "def", "script"}) {
        for (const char* extension : {".gui", ".def", ".script"}) {
            for (const fs::path& file : FilesUnder(base / folder, extension)) {
                AskMatches(asked, file, textId);
            }
        }
    }
    EXPECT_EQ(asked.count("#str_07002"), 1u) << "the warm-up text is no longer asked for: the scan misses it";
    const std::string language = TextOf(base / "strings" / "english.lang");
    std::string missing;
    for (const auto& [id, where] : asked) {
        if (language.find("\"" + id + "\"") == std::string::npos) {
            missing += "\n  " + id + " (shown by " + where + ")";
        }
    }
    EXPECT_TRUE(missing.empty()) << "base/strings/english.lang lacks:" << missing;
}

}  // namespace
