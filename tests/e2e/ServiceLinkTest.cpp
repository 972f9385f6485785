#include "ServiceRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace ovalis;

// The instrument's port disappears half-way: the retry wrappers try to reconnect, give the link
// up, and the report ends with the lost-link line and no verdict.
TEST(ServiceSelfTestLink, PortThatVanishesHalfWayGivesNoVerdict)
{
    test::ServiceRig s;
    auto lines = s.selfTest(false, [&](std::size_t count) {
        if (count == 30)
            s.rig.sim().vanish();
    });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), service::SelfTestReport::LostLinkLine);
    EXPECT_EQ(s.rig.state.LinkUp.load(), 0);
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string &l) {
        return l.starts_with("Всего ошибок") || l.starts_with("Ваш прибор");
    }));
    EXPECT_EQ(s.rig.state.ServiceLock.load(), 0);
}
