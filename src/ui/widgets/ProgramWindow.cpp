#include "ui/widgets/ProgramWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <functional>
#include <utility>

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

namespace {

    const QScreen *screenOf(const QWidget &window)
    {
        return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    }

} // namespace

QSize roomOnScreen(const QWidget &window)
{
    const QScreen *screen = screenOf(window);
    if (screen == nullptr)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    const QRect area = screen->availableGeometry();
    // The frame is known only once the window is on screen; before that it counts as none.
    const QSize frame = window.frameGeometry().size() - window.size();
    return {area.width() - frame.width(), area.height() - frame.height()};
}

void fitOnScreen(QWidget &window)
{
    const QScreen *screen = screenOf(window);
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    if (window.minimumSize() != window.maximumSize()) {
        const QSize fitted =
                window.size().boundedTo(roomOnScreen(window)).expandedTo(window.minimumSize());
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

void ProgramWindow::setDesignedSize(QSize size)
{
    m_designed = size;
    // The controls move onto a scrolled page only once they exist, at the latest when the
    // window shows; until then the window keeps the size it is laid out for.
    if (isVisible()) {
        fitDesignedSize();
        fitOnScreen(*this);
    } else if (m_scroller != nullptr) {
        fitDesignedSize();
    } else {
        setFixedSize(size);
    }
}

void ProgramWindow::setDesignedHeight(int height)
{
    setDesignedSize({m_designed.isValid() ? m_designed.width() : width(), height});
}

void ProgramWindow::fitDesignedSize()
{
    if (!m_designed.isValid())
        return;
    const QSize room = roomOnScreen(*this);
    if (m_scroller == nullptr && m_designed.width() <= room.width()
            && m_designed.height() <= room.height()) {
        setFixedSize(m_designed);
        return;
    }
    if (m_scroller == nullptr)
        scrollContent();
    m_scroller->widget()->setFixedSize(m_designed);
    QSize fitted = m_designed.boundedTo(room);
    // A scroll bar along one side takes its width from the other side's room.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (fitted.width() < m_designed.width())
        fitted.setHeight(std::min(room.height(), m_designed.height() + bar));
    if (fitted.height() < m_designed.height())
        fitted.setWidth(std::min(room.width(), m_designed.width() + bar));
    setFixedSize(fitted.expandedTo(QSize(1, 1)));
}

void ProgramWindow::scrollContent()
{
    auto *page = new QWidget;
    page->setObjectName(objectName() + u"Page"_s);
    // In the order they lie, so that each keeps what it covers and what covers it.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        const bool hidden = child->isHidden();
        const QRect geometry = child->geometry();
        child->setParent(page);
        child->setGeometry(geometry);
        child->setHidden(hidden);
    }
    if (QLayout *own = layout())
        page->setLayout(own);
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(objectName() + u"Scroller"_s);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidget(page);
    m_scroller->setGeometry(rect());
    m_scroller->show();
}

namespace {

    /// A window manager puts its frame around a window only once the window is on screen, so
    /// the fit of a showing counts no frame, and a title bar would push the window's bottom
    /// edge off the work area. This fits the window again, outside the event at hand, as soon
    /// as its frame is known after a showing: the window manager moves the window into its
    /// frame, or activates it.
    class FitWithFrame : public QObject
    {
    public:
        FitWithFrame(QWidget &window, std::function<void()> fit)
            : QObject(&window),
              m_window(window),
              m_fit(std::move(fit))
        {
            setObjectName(QLatin1StringView(Name));
            window.installEventFilter(this);
        }

        static constexpr const char *Name = "FitWithFrame";

        void arm() { m_armed = true; }

        bool eventFilter(QObject *, QEvent *event) override
        {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Paint:
            case QEvent::WindowActivate:
                if (m_armed && !m_pending) {
                    m_pending = true;
                    QTimer::singleShot(0, this, [this] { fitOnceFramed(); });
                }
                break;
            default:
                break;
            }
            return false;
        }

    private:
        void fitOnceFramed()
        {
            m_pending = false;
            if (!m_armed || !m_window.isVisible()
                    || m_window.frameGeometry().size() == m_window.size())
                return;
            m_armed = false;
            m_fit();
        }

        QWidget &m_window;
        std::function<void()> m_fit;
        bool m_armed = false;
        bool m_pending = false;
    };

} // namespace

void ProgramWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitDesignedSize();
    fitOnScreen(*this);
    auto *fit = static_cast<FitWithFrame *>(findChild<QObject *>(
            QLatin1StringView(FitWithFrame::Name), Qt::FindDirectChildrenOnly));
    if (fit == nullptr)
        fit = new FitWithFrame(*this, [this] {
            fitDesignedSize();
            fitOnScreen(*this);
        });
    fit->arm();
}

void ProgramWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_scroller != nullptr)
        m_scroller->setGeometry(rect());
}

} // namespace ovalis::ui
