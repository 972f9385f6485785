/*
 * Opens a program with prepared blocks for the tab tests, presses its buttons by name, and copies
 * a step's points for comparison before and after an undo. A test calls open first, since the
 * other helpers work on the program it creates.
 */
#include "ProcessingTabsFixture.h"

#include "ui/processing/TDiagramForm2.h"

#include <QCheckBox>

namespace ovalis::test {

namespace {

    // Copies elements 1..count and leaves out element 0: a count of 3 takes v[1] to v[3]. The
    // vector must hold at least count + 1 elements.
    std::vector<double> head(const std::vector<double> &v, std::int32_t count)
    {
        return count > 0 ? std::vector<double>(v.begin() + 1, v.begin() + 1 + count)
                         : std::vector<double>{};
    }

} // namespace

StepPoints::StepPoints(const data::StepRecord &s, const data::SpectrumEntry &xf)
    : T(head(s.T, s.DcCount)),
      E(head(s.E, s.DcCount)),
      I(head(s.I, s.DcCount)),
      F(head(s.F, s.AcCount)),
      Re(head(s.Re, s.AcCount)),
      Im(head(s.Im, s.AcCount)),
      X(head(xf.X, xf.PointCount)),
      XF(head(xf.F, xf.PointCount)),
      Dc(s.DcCount),
      Ac(s.AcCount),
      Xf(xf.PointCount)
{ }

void ProcessingTabsFixture::open(data::DataBlock (*make)(), int blocks)
{
    m_program = std::make_unique<Program>();
    m_program->main().StartupComplete = 1;
    for (int b = 1; b <= blocks; ++b)
        store().appendBlock(make());
    store().Selection.ActiveBlock = 1;
    store().Selection.ActiveCycle = 1;
    store().Selection.ActiveStep = 1;
    w().resize(1600, 1000);
    w().show();
    w().CheckBox54->setChecked(true);
    // Cleared last, so a test sees no messages from the start-up.
    m_program->main().clearMessageWindow();
}

void ProcessingTabsFixture::click(const char *name)
{
    QPushButton *button = find<QPushButton>(name);
    // Climbs from the button through its parents; indexOf gives -1 for a widget that is not a
    // page.
    for (QWidget *page = button; page != nullptr; page = page->parentWidget())
        if (const int index = w().PageControl2->indexOf(page); index >= 0)
            w().PageControl2->setCurrentIndex(index);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

QWidget &ProcessingTabsFixture::window()
{
    return w();
}

} // namespace ovalis::test
