#include "ProgramFixture.h"
#include "TestScreenMain.h"
#include "core/catalogue/CatalogueEntry.h"
#include "core/techniques/EditorFile.h"
#include "core/techniques/ModeKind.h"
#include "ui/main/TMainForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/StatusBar.h"

#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QtTest>

#include <vector>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;
using techniques::ModeKind;

namespace {

/// Status texts are never drawn smaller than this.
constexpr double SmallestPointSize = 8.0;

struct DrawnText
{
    QString text;
    QFont font;
    QRectF rect; ///< in the coordinates of the widget rendered
};

/// Keeps each text painted on it, with its font and the box its glyphs take, and draws nothing.
class TextEngine : public QPaintEngine
{
public:
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) { }

    std::vector<DrawnText> texts;

    bool begin(QPaintDevice *) override { return true; }

    bool end() override { return true; }

    void updateState(const QPaintEngineState &changed) override
    {
        if (changed.state() & QPaintEngine::DirtyTransform)
            m_transform = changed.transform();
    }

    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }

    // The defaults of the two polygon calls call each other.
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }

    void drawPolygon(const QPoint *, int, PolygonDrawMode) override { }

    void drawTextItem(const QPointF &origin, const QTextItem &item) override
    {
        if (item.text().isEmpty())
            return;
        const QRectF box(origin.x(), origin.y() - item.ascent(), item.width(),
                item.ascent() + item.descent());
        texts.push_back({item.text(), item.font(), m_transform.mapRect(box)});
    }

    Type type() const override { return QPaintEngine::User; }

private:
    QTransform m_transform;
};

/// A widget rendered here leaves the texts it paints in `texts()`.
class TextRecorder : public QPaintDevice
{
public:
    explicit TextRecorder(QSize size) : m_size(size) { }

    const std::vector<DrawnText> &texts() const { return m_engine.texts; }

    QPaintEngine *paintEngine() const override { return &m_engine; }

private:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

    QSize m_size;
    mutable TextEngine m_engine;
};

double pointSize(const QFont &font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
}

/// Paints each panel of the editor's status bar as the screen would and checks what was drawn:
/// every text inside its panel and inside the bar, no two texts over each other, none smaller
/// than the least readable size, and each either whole or shortened with the whole text in the
/// panel's tooltip. Empty when all holds, else what did not.
QString statusTextFault(ui::StatusBar &bar, const QString &state)
{
    QCoreApplication::processEvents(); // the bar's layout
    const QList<QLabel *> panels = bar.findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    std::vector<DrawnText> drawn;
    for (int n = 0; n < panels.size(); ++n) {
        QLabel *panel = panels[n];
        if (!panel->isVisibleTo(&bar))
            continue;
        TextRecorder recorder(panel->size());
        panel->render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
        if (recorder.texts().empty())
            continue;
        // A line is painted in runs of one script each.
        DrawnText line{QString(), recorder.texts().front().font, QRectF()};
        for (const DrawnText &run : recorder.texts()) {
            line.text += run.text;
            line.rect |= run.rect;
            if (pointSize(run.font) < pointSize(line.font))
                line.font = run.font;
        }
        const QString whole = bar.panelText(n);
        const QString where =
                state + u", panel "_s + QString::number(n) + u": \""_s + line.text + u"\""_s;
        if (pointSize(line.font) < SmallestPointSize)
            return where + u" at "_s + QString::number(pointSize(line.font)) + u" pt"_s;
        if (!QRectF(panel->contentsRect()).contains(line.rect))
            return where + u" cut by its panel"_s;
        if (line.text != whole && !(line.text.contains(u'…') && panel->toolTip() == whole))
            return where + u" shows neither \""_s + whole + u"\" nor has it as its tooltip"_s;
        line.rect.translate(panel->geometry().topLeft());
        if (!QRectF(bar.rect()).contains(line.rect))
            return where + u" past the bar's edge"_s;
        for (const DrawnText &other : drawn) {
            if (other.rect.intersects(line.rect))
                return where + u" over \""_s + other.text + u"\""_s;
        }
        drawn.push_back(line);
    }
    return QString();
}

/// A catalogue model that offers every technique the editor has a forecast for.
bool loadImpedanceModel(Program &program)
{
    for (int n = 0; n < catalogue::EntryCount; ++n) {
        program.main().Catalogue.FillModelCapabilities(static_cast<catalogue::EntryId>(n));
        if (techniques::modeAvailable(program.core.Config, ModeKind::Impedance))
            return true;
    }
    return false;
}

} // namespace

/// The editor's status bar on the screen the test is run with: 1366x768 unless
/// OVALIS_TEST_SCREEN says otherwise.
class EditorStatusBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void everyStatusTextShowsApartAndReadable()
    {
        Program program;
        QVERIFY(program.start());
        QVERIFY(loadImpedanceModel(program));
        ui::TWorkForm &editor = *program.windows.WorkForm;
        editor.show();
        const std::filesystem::path folder = program.programFolder() / "WorkSetupFiles";
        const std::filesystem::path deep =
                folder / "Серия измерений 2026" / "Образец 12 после отжига";
        std::filesystem::create_directories(deep);
        int checked = 0;
        for (int k = 1; k <= techniques::ModeKindCount; ++k) {
            const auto kind = static_cast<ModeKind>(k);
            if (!techniques::modeAvailable(program.core.Config, kind))
                continue;
            const QString technique = QString::fromUtf8(techniques::modeKindCaption(kind).data());
            QTest::mouseClick(editor.modeEntry(kind), Qt::LeftButton);
            QString fault = statusTextFault(*editor.StatusBar1, technique + u", opened"_s);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            editor.BitBtn1->click();
            fault = statusTextFault(*editor.StatusBar1, technique + u", applied"_s);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            for (const std::filesystem::path &file : {folder / "s1.vwf", deep / "Импеданс.vwf"}) {
                editor.SaveWorkFile(file);
                QVERIFY(editor.StatusBar1->panelText(0).endsWith(
                        QString::fromStdString(file.string())));
                fault = statusTextFault(*editor.StatusBar1, technique + u", saved"_s);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
            }
            // An open-circuit wait that is asked for reads its time, which no text of letters is.
            editor.CheckBox1->setChecked(true);
            const QString held = editor.Edit29->text();
            editor.Edit29->setText(u"abc"_s);
            editor.BitBtn1->click();
            QCOMPARE(editor.WarningLevel, 2);
            fault = statusTextFault(*editor.StatusBar1, technique + u", refused"_s);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            editor.Edit29->setText(held);
            editor.CheckBox1->setChecked(false);
            ++checked;
        }
        QVERIFY(techniques::modeAvailable(program.core.Config, ModeKind::Impedance));
        QVERIFY(checked >= 8);
    }
};

// The offscreen screen is made the size the test is about.
int main(int argc, char **argv)
{
    return ovalis::test::execOnTestScreen<EditorStatusBarTest>(argc, argv);
}

#include "EditorStatusBarTest.moc"
