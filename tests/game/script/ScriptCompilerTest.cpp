// The compiler against committed listings, and its error messages.
#include <gtest/gtest.h>

#include "tests/game/script/ScriptTestSupport.h"

namespace {

class ScriptCompilerTest : public ScriptTest {};

TEST_F(ScriptCompilerTest, Scratch) {
    EXPECT_EQ(Compile("void main() { float x; x = 2 * 3; }"), "");
    printf("%s", Listing().c_str());
    printf("%s", game.printed.c_str());
}

}  // namespace
