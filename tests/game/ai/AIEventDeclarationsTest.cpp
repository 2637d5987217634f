// The script declarations of the monster, the bot and the bot squad against their event tables:
// each row of a table, in order, declared with its return and argument types, or listed as
// internal when scripts cannot name it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/ai/AI.h"
#include "game/ai/AIBot.h"
#include "game/ai/BotSquad.h"
#include "tests/game/ScriptDeclarationsSupport.h"

namespace {

// The line the declarations reader gives for an event of the table.
std::string DeclarationOf(const vxEventDef& ev) {
    const char* format = ev.GetArgFormat();
    if (ev.GetName()[0] == '<') {
        const std::string returns = ev.GetReturnType() ? std::string(1, ev.GetReturnType()) : "-";
        return std::string(ev.GetName()) + "(" + format + ") " + returns;
    }
    std::string line = std::string(ScriptType(ev.GetReturnType())) + " " + ev.GetName() + "(";
    for (const char* a = format; *a; a++) {
        line += std::string(a == format ? "" : ", ") + ScriptType(*a);
    }
    return line + ")";
}

// Checks a class's own handler table against a section of the definitions file; the row count.
size_t CheckTableAgainstSection(const vxEventCallback* table, const char* section) {
    const std::vector<std::string> declared = SectionOfTheDefinitionsFile(section);
    size_t rows = 0;
    for (const vxEventCallback* cb = table; cb->event; cb++) {
        if (rows >= declared.size()) {
            ADD_FAILURE() << section << ": undeclared from row " << rows << ": " << cb->event->GetName();
            return rows;
        }
        EXPECT_EQ(declared[rows], DeclarationOf(*cb->event)) << section << " row " << rows;
        rows++;
    }
    EXPECT_EQ(declared.size(), rows) << section << ": declarations beyond the table";
    return rows;
}

TEST(AIEventDeclarationsTest, EveryRowOfTheTableIsDeclaredInItsOrder) {
    EXPECT_EQ(CheckTableAgainstSection(vxAI::eventCallbacks, "monsters"), 129u);
    EXPECT_EQ(CheckTableAgainstSection(vxAI_Bot::eventCallbacks, "bots"), 29u);
    EXPECT_EQ(CheckTableAgainstSection(vxBotSquad::eventCallbacks, "bot squads"), 2u);
}

// The bot's one event without a row of its own is the entity's, declared with the entities.
TEST(AIEventDeclarationsTest, TheBotsEntityEventIsDeclaredWithTheEntities) {
    const std::vector<std::string> entities = SectionOfTheDefinitionsFile("entities");
    EXPECT_NE(std::find(entities.begin(), entities.end(), "entity getRandomTargetTypePrefix(string, string)"),
              entities.end());
}

}  // namespace
