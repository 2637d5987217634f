// The monster's script declarations against its event table: each row of the table, in order,
// declared with its return and argument types, or listed as internal when scripts cannot name it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/AI.h"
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

TEST(AIEventDeclarationsTest, EveryRowOfTheTableIsDeclaredInItsOrder) {
    const std::vector<std::string> declared = SectionOfTheDefinitionsFile("monsters");
    size_t rows = 0;
    for (const vxEventCallback* cb = vxAI::eventCallbacks; cb->event; cb++) {
        ASSERT_LT(rows, declared.size()) << "undeclared from row " << rows << ": " << cb->event->GetName();
        EXPECT_EQ(declared[rows], DeclarationOf(*cb->event)) << "row " << rows;
        rows++;
    }
    EXPECT_EQ(declared.size(), rows) << "declarations beyond the table";
    EXPECT_EQ(rows, 129u);
}

}  // namespace
