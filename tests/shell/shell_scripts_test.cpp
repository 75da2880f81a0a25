/*
 * Checks the order and frame reach of the scripts added to a page. With freeze_prototype off, only
 * the bridge script is given, for the main frame only. When it is on, the prototype freeze script
 * comes first and reaches every frame.
 */
#include "shell/shell_scripts.h"

#include <gtest/gtest.h>

#include "shell/page_bridge.h"

namespace corvela {
namespace {

TEST(ShellScripts, PrototypeFreezingComesFirstAndReachesEveryFrame) {
    SecuritySettings security;
    auto off = shell_page_scripts(security, "k");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].source, bridge_script("k"));
    EXPECT_TRUE(off[0].main_frame_only);

    security.freeze_prototype = true;
    auto on = shell_page_scripts(security, "k");
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].source, prototype_freeze_script());
    EXPECT_FALSE(on[0].main_frame_only);
    EXPECT_EQ(on[1].source, bridge_script("k"));
    EXPECT_TRUE(on[1].main_frame_only);
}

}  // namespace
}  // namespace corvela
