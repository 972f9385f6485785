#pragma once

#include "ProgramFixture.h"
#include "core/data/OpenDataStore.h"
#include "ui/shell/TMessageForm.h"

#include <QTemporaryDir>
#include <QTest>

namespace ovalis::ui {
class TDiagramForm2;
} // namespace ovalis::ui

namespace ovalis::test {

/// The whole program with one block opened through the data file it writes, the block's first
/// cycle and step active and the processing window shown on a large screen.
class ProcessingProgram
{
public:
    explicit ProcessingProgram(data::DataBlock block);

    ui::TDiagramForm2 &window() { return *program.windows.DiagramForm2; }

    data::OpenDataStore &open() { return program.core.objects().OpenData; }

    QStringList messages() const { return program.windows.MessageForm->lines(); }

    QString file(const QString &name) const { return folder.filePath(name); }

    /// Asks for a pass and waits until the poll has taken the request.
    bool redraw()
    {
        open().Selection.ProcessingRedrawRequest = 1;
        return QTest::qWaitFor([this] { return open().Selection.ProcessingRedrawRequest == 0; },
                ovalis::test::StateWaitMs);
    }

    QTemporaryDir folder;
    Program program;
    bool opened = false;
};

} // namespace ovalis::test
