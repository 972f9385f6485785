#pragma once

#include "ProgramFixture.h"
#include "core/data/OpenDataStore.h"
#include "ui/shell/TMessageForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdint>
#include <memory>
#include <vector>

namespace ovalis::ui {
class TDiagramForm2;
} // namespace ovalis::ui

namespace ovalis::test {

/// What an undo must give back of a step: points 1..count of every kind, X(F) included, and
/// the counts.
struct StepPoints
{
    std::vector<double> T, E, I, F, Re, Im, X, XF;
    std::int32_t Dc = 0, Ac = 0, Xf = 0;

    explicit StepPoints(const data::StepRecord &s, const data::SpectrumEntry &xf = {});

    bool operator==(const StepPoints &) const = default;
};

/// The whole program around the processing window, its tool panel open, and the controls of
/// its tabs driven by name as a user drives them.
class ProcessingTabsFixture : public QObject
{
protected:
    std::unique_ptr<Program> m_program;

    /// A started program with `blocks` blocks open, each made by `make`, block 1 cycle 1
    /// step 1 active.
    void open(data::DataBlock (*make)(), int blocks);

    ui::TDiagramForm2 &w() { return *m_program->windows.DiagramForm2; }

    data::OpenDataStore &store() { return m_program->core.objects().OpenData; }

    data::StepRecord &step(int b, int s) { return store().block(b).step(1, s); }

    QStringList messages() const { return m_program->windows.MessageForm->lines(); }

    template <typename T> T *find(const char *name)
    {
        T *control = window().findChild<T *>(QString::fromLatin1(name));
        if (control == nullptr)
            qFatal("no control %s", name);
        return control;
    }

    QString text(const char *edit) { return find<QLineEdit>(edit)->text(); }

    void type(const char *edit, const QString &text) { find<QLineEdit>(edit)->setText(text); }

    void choose(const char *radio) { find<QRadioButton>(radio)->setChecked(true); }

    /// A button is clicked as a user does: on its tab, brought to the front first.
    void click(const char *name);

private:
    /// The processing window as the widget that holds every control.
    QWidget &window();
};

} // namespace ovalis::test
