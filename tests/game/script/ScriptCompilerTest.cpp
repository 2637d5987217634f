// The compiler against committed listings, and its error messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "game/script/ScriptCompiler.h"
#include "tests/game/script/ScriptTestSupport.h"

namespace {

class ScriptCompilerTest : public ScriptTest {};

// ---- listings ----

class ScriptListingTest : public ScriptTest, public testing::WithParamInterface<const char*> {};

TEST_P(ScriptListingTest, MatchesCommittedListing) {
    const std::string name = GetParam();
    const std::string source = DataFile(name + ".script");
    ASSERT_FALSE(source.empty()) << name;
    ASSERT_EQ(Compile(source), "");
    const std::string listing = Listing();
    // Regenerating: point VX_SCRIPT_LISTING_OUT at a folder outside the tree and review the diff.
    if (const char* out = getenv("VX_SCRIPT_LISTING_OUT")) {
        std::ofstream(std::string(out) + "/" + name + ".txt", std::ios::binary) << listing;
    }
    EXPECT_EQ(listing, DataFile(name + ".txt"));
}

INSTANTIATE_TEST_SUITE_P(Snippets, ScriptListingTest,
                         testing::Values("operands", "folding", "immediates", "temporaries", "assign", "fields",
                                         "calls", "loops", "chain", "returns"));

}  // namespace
