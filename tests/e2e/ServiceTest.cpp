#include "ServiceModel.h"
#include "ServiceRig.h"
#include "ThreadRig.h"
#include "core/service/ChannelSelfTest.h"
#include "core/service/ServiceChecks.h"
#include "core/service/ServicePort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ovalis;

namespace {

bool contains(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(ServiceSelfTest, SoundChannelPassesWithEveryReportLine)
{
    test::ServiceRig s;
    auto lines = s.selfTest();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "Ваш прибор исправен!");
    EXPECT_EQ(lines[lines.size() - 2], "Всего ошибок: 0");
    EXPECT_TRUE(contains(lines, "Проверка нулей, диап 12 В, задаю 0 В"));
    EXPECT_TRUE(contains(lines, "Нуль диапазона 1 В в норме"));
    // 13 V range: a third rounded to 4 V across the 100 Ohm test resistor.
    EXPECT_TRUE(contains(lines, "Проверка потенциалала, диап 12 В, задаю 4 В"));
    EXPECT_TRUE(contains(lines, "АЦП пот-л: 4000 мВ, ток 40 мА"));
    EXPECT_TRUE(contains(lines, "Проверка потенциалала, диап 1 В, задаю -1 В"));
    EXPECT_TRUE(contains(lines, "R тестовое 100 Ом"));
    EXPECT_TRUE(contains(lines, "Тестовое сопротивлнение в норме"));
    EXPECT_TRUE(contains(lines, "Проверка тока, диап 20 мкА     , задаю 1 мкA"));
    EXPECT_TRUE(contains(lines, "АЦП пот-л: 10000 мВ, ток 1 мкA"));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                      [](const std::string &l) { return l.starts_with("!!!!!!!!"); }),
            0);

    // The channel is left idle with the cell off, and the port goes back to the device thread.
    auto idle = s.rig.instrument.channel(1).ChannelConfig;
    ASSERT_TRUE(idle.has_value());
    EXPECT_EQ((*idle)[5], 0);
    EXPECT_EQ((*idle)[2], 2);
    EXPECT_EQ(s.rig.state.ServiceLock.load(), 0);
    EXPECT_EQ(s.rig.state.PollingEnabled.load(), 1);
}

TEST(ServiceSelfTest, FaultyTestResistorFailsTheChannel)
{
    sim::ServiceModel faulty;
    faulty.Equivalents[0] = 150.0;
    test::ServiceRig s(faulty);
    auto lines = s.selfTest(true);
    auto r = std::find(lines.begin(), lines.end(), "R тестовое 150 Ом");
    ASSERT_NE(r, lines.end());
    EXPECT_EQ(*(r + 1), "!!!!!!!! Ошибка тестового сопротивления!");
    // Four potential ranges, each both ways.
    EXPECT_TRUE(contains(lines, "Всего ошибок: 8"));
    EXPECT_TRUE(contains(lines,
            "Ваш прибор НЕисправен, пожалуйста обратитесь в технический отдел Varnak по адресу "
            "сервисного центра для проведения диагностики и ремонта"));
    // With the access code the estimates follow: 2 x 4 potential checks and 9 current ranges,
    // then the resolution of each potential range.
    auto estimates = std::find(lines.begin(), lines.end(), "Оценки теста:");
    ASSERT_NE(estimates, lines.end());
    EXPECT_EQ(lines.end() - estimates - 1, 8 + 9 + 4);
    EXPECT_TRUE(lines.back().starts_with("Дискрет диапазона 1 В "));
}

TEST(ServiceSelfTest, LostLinkGivesNoVerdict)
{
    test::ServiceRig s;
    // The link goes when the report is half written, as a retry wrapper that gives up leaves it.
    auto lines = s.selfTest(false, [&](std::size_t count) {
        if (count == 30)
            s.rig.state.LinkUp = 0;
    });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), service::SelfTestReport::LostLinkLine);
    EXPECT_FALSE(contains(lines, "Ваш прибор исправен!"));
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
            [](const std::string &l) { return l.starts_with("Всего ошибок"); }));
    EXPECT_EQ(s.rig.state.ServiceLock.load(), 0);
}

TEST(ServiceSelfTest, LinkDownAtTheStartSendsNothing)
{
    test::ServiceRig s;
    s.rig.state.LinkUp = 0;
    s.rig.takeReceived();
    EXPECT_TRUE(s.selfTest().empty());
    EXPECT_TRUE(s.rig.takeReceived().empty());
}

TEST(ServiceManualCheck, StartedAndStoppedLeavesPollingOn)
{
    test::ThreadRig rig;
    rig.instrument.setServiceModel(sim::ServiceModel{});
    rig.startThread();
    device::LinkRetries retries{rig.link, rig.state, rig.config, rig.commands};
    service::ServicePort port{rig.link, retries, rig.config};

    port.acquire();
    EXPECT_EQ(rig.state.ServiceLock.load(), 1);
    EXPECT_EQ(rig.state.PollingEnabled.load(), 0);
    // 0.5 V on the external cell of 1 kOhm, on current range 3.
    const double set = service::manualCheckSetValue(500.0, service::CheckKind::Potential, 1);
    port.setUp(1, service::manualCheckFrame(3, 1, service::CheckKind::Potential, set, true, 1), 5);
    rig.instrument.clearServed();
    for (int turn = 0; turn < 5; ++turn) {
        auto readings = port.readReadings();
        auto shown = service::manualCheckReadouts(readings.Potential, readings.Current, 1, 1);
        EXPECT_DOUBLE_EQ(shown.Potential, 500.0);
        EXPECT_DOUBLE_EQ(shown.Current, 0.5);
        EXPECT_DOUBLE_EQ(shown.Resistance, 1000.0);
        port.readStatus(1);
    }
    // Only the check's own commands reached the instrument while it held the port.
    for (const auto &served : rig.instrument.served())
        EXPECT_TRUE(served.command == 7 || served.command == 18) << int(served.command);
    port.sendIdle(1);
    port.release();

    EXPECT_EQ(rig.state.ServiceLock.load(), 0);
    EXPECT_EQ(rig.state.PollingEnabled.load(), 1);
    EXPECT_EQ(rig.instrument.channel(1).CellOn, 0);
    rig.instrument.clearServed();
    ASSERT_TRUE(rig.waitPasses(2));
    EXPECT_FALSE(rig.instrument.served().empty());
}
