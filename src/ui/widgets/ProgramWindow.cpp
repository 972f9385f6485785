#include "ui/widgets/ProgramWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

void prepareWindow(QWidget &window, const QString &instanceName, const QString &caption)
{
    window.setObjectName(instanceName);
    window.setWindowTitle(caption);
    window.setAttribute(Qt::WA_QuitOnClose, false);
}

namespace {

    /// Centres the window over the primary screen's whole area or its work area.
    void centreOnPrimary(QWidget &window, bool workArea)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (screen == nullptr)
            return;
        QRect area = workArea ? screen->availableGeometry() : screen->geometry();
        QRect frame = window.frameGeometry();
        window.move(area.left() + (area.width() - frame.width()) / 2,
                area.top() + (area.height() - frame.height()) / 2);
    }

} // namespace

void centreOnPrimaryScreen(QWidget &window)
{
    centreOnPrimary(window, false);
}

void centreOnWorkArea(QWidget &window)
{
    centreOnPrimary(window, true);
}

void fitOnScreen(QWidget &window)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    // The frame is known only once the window is on screen; before that it counts as none.
    const QSize frame = window.frameGeometry().size() - window.size();
    const QSize room(area.width() - frame.width(), area.height() - frame.height());
    if (window.minimumSize() != window.maximumSize()) {
        const QSize fitted = window.size().boundedTo(room).expandedTo(window.minimumSize());
        if (fitted != window.size())
            window.resize(fitted);
    }
    const QRect placed = window.frameGeometry();
    const int left =
            std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width()));
    const int top =
            std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height()));
    if (left != placed.left() || top != placed.top())
        window.move(left, top);
}

namespace {

    /// Qt's Russian catalogue keeps a few texts of the file list under the dialog that showed
    /// them before (the type "Folder" under QFileDialog); asked under the class that shows them
    /// now, it answers from there.
    class StandardTranslator : public QTranslator
    {
    public:
        using QTranslator::QTranslator;

        QString translate(const char *context, const char *sourceText,
                const char *disambiguation = nullptr, int n = -1) const override
        {
            QString text = QTranslator::translate(context, sourceText, disambiguation, n);
            if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0)
                text = QTranslator::translate("QFileDialog", sourceText, disambiguation, n);
            return text;
        }
    };

} // namespace

bool loadStandardTranslations()
{
    auto *translator = new StandardTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), u"qtbase"_s, u"_"_s,
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

char regionalDecimalSeparator()
{
    QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 128)
        return static_cast<char>(point.at(0).unicode());
    return '.';
}

ProgramWindow::ProgramWindow(const QString &instanceName, const QString &caption, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    prepareWindow(*this, instanceName, caption);
}

void ProgramWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitOnScreen(*this);
}

} // namespace ovalis::ui
