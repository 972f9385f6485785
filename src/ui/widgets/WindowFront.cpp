#include "ui/widgets/WindowFront.h"

#include "ui/widgets/ProgramWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    /// True when `window` is `owner` or one of its own windows (a pop-up, a question it asked).
    bool belongsTo(const QWidget &window, const QWidget &owner)
    {
        for (const QWidget *w = &window; w != nullptr; w = w->parentWidget())
            if (w == &owner)
                return true;
        return false;
    }

    /// The modal window open in front of `window`, or nullptr when none is open or `window` is
    /// that one or one of its own (a file dialog's list, a question's pop-up), which go in front.
    QWidget *blockingModal(const QWidget &window)
    {
        QWidget *modal = QApplication::activeModalWidget();
        return modal != nullptr && !belongsTo(window, *modal) ? modal : nullptr;
    }

    /// A window the window manager stacks: pop-ups and tooltips come and go above everything.
    bool stackedWindow(const QWidget &window)
    {
        const Qt::WindowType type = window.windowType();
        return window.isWindow() && type != Qt::Popup && type != Qt::ToolTip;
    }

    /// Whether `window` belongs in the stay-on-top layer while `modal` (nullptr: none) is open.
    /// A window manager keeps that layer above every other window, and within it a window of the
    /// program's group can come over a dialog of the main window whatever was raised last: so
    /// while a modal window is open, it and the windows it belongs to or that belong to it are
    /// the only ones there.
    bool staysOnTop(const QWidget &window, const QWidget *modal)
    {
        if (modal != nullptr && !belongsTo(window, *modal) && !belongsTo(*modal, window))
            return false;
        return window.isModal() || window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    }

    /// The native window's own hint is changed, never the widget's flags, as changing those would
    /// create the window anew; a window not yet mapped takes it before it is.
    void setStaysOnTop(QWidget &window, bool onTop)
    {
        QWindow *handle = window.windowHandle();
        if (handle != nullptr && handle->flags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
            handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
    }

    /// What Qt::WA_ShowWithoutActivating sets on the native window when it is created; a window
    /// created already takes it only here. Shown so, a window is mapped without the keyboard and
    /// the window manager puts it on top of its layer rather than below the one that has it.
    const char *const ShowWithoutActivating = "_q_showWithoutActivating";

    class ModalWindowsInFront : public QObject
    {
    public:
        explicit ModalWindowsInFront(QApplication &application) : QObject(&application)
        {
            setObjectName(u"ModalWindowsInFront"_s);
            application.installEventFilter(this);
        }

        /// Raises `window` and gives it the keyboard once no modal window is open.
        void raiseLater(QWidget &window)
        {
            std::erase_if(m_waiting,
                    [&window](const QPointer<QWidget> &w) { return w == nullptr || w == &window; });
            m_waiting.emplace_back(&window);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            const QEvent::Type type = event->type();
            if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType())
                return false;
            auto *window = static_cast<QWidget *>(watched);
            if (!stackedWindow(*window))
                return false;
            if (type == QEvent::Hide) {
                // The modal window left open, if any, is known once this one has gone.
                if (window->isModal())
                    QTimer::singleShot(
                            0, this, [this] { arrange(QApplication::activeModalWidget()); });
            } else if (window->isModal()) {
                // The shown window is mapped after this event, with the hints given here.
                arrange(window);
            } else if (blockingModal(*window) != nullptr) {
                setStaysOnTop(*window, false);
                if (QWindow *handle = window->windowHandle())
                    handle->setProperty(ShowWithoutActivating, true);
            }
            return false;
        }

    private:
        void arrange(const QWidget *modal)
        {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (!stackedWindow(*window) || window->windowHandle() == nullptr)
                    continue;
                setStaysOnTop(*window, staysOnTop(*window, modal));
                if (modal == nullptr)
                    window->windowHandle()->setProperty(ShowWithoutActivating,
                            window->testAttribute(Qt::WA_ShowWithoutActivating));
            }
            if (modal != nullptr)
                return;
            QWidget *last = nullptr;
            for (const QPointer<QWidget> &window : std::exchange(m_waiting, {})) {
                if (window == nullptr || !window->isVisible())
                    continue;
                window->raise();
                last = window;
            }
            if (last != nullptr)
                last->activateWindow();
        }

        std::vector<QPointer<QWidget>> m_waiting;
    };

    ModalWindowsInFront *keeperOf(QApplication &application)
    {
        return dynamic_cast<ModalWindowsInFront *>(application.findChild<QObject *>(
                u"ModalWindowsInFront"_s, Qt::FindDirectChildrenOnly));
    }

} // namespace

void bringToFront(QWidget &window, Placement placement)
{
    const bool blocked = blockingModal(window) != nullptr;
    // Under a modal window a shown window takes what it is given where the user left it.
    if (placement == Placement::ScreenCentre && !(blocked && window.isVisible()))
        centreOnPrimaryScreen(window);
    window.show();
    if (!blocked) {
        window.raise();
        window.activateWindow();
    } else if (ModalWindowsInFront *keeper = keeperOf(*qApp)) {
        keeper->raiseLater(window);
    }
}

void keepModalWindowsInFront(QApplication &application)
{
    if (keeperOf(application) == nullptr)
        new ModalWindowsInFront(application);
}

} // namespace ovalis::ui
