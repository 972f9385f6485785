#include "ui/widgets/WindowFront.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    /// The modal window open in front of `window`, or nullptr when none is open or `window` is
    /// that one or one of its own (a file dialog's list, a question's pop-up), which go in front.
    QWidget *blockingModal(const QWidget &window)
    {
        QWidget *modal = QApplication::activeModalWidget();
        for (const QWidget *w = &window; w != nullptr; w = w->parentWidget())
            if (w == modal)
                return nullptr;
        return modal;
    }

    void raiseAndActivate(QWidget &window)
    {
        window.raise();
        window.activateWindow();
    }

    class ModalWindowsInFront : public QObject
    {
    public:
        explicit ModalWindowsInFront(QApplication &application) : QObject(&application)
        {
            setObjectName(u"ModalWindowsInFront"_s);
            application.installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::Show || !watched->isWidgetType())
                return false;
            auto *window = static_cast<QWidget *>(watched);
            const Qt::WindowType type = window->windowType();
            if (!window->isWindow() || type == Qt::Popup || type == Qt::ToolTip)
                return false;
            if (window->isModal()) {
                // A window manager keeps the stay-on-top windows above every other one, a
                // dialog of the main window included: the modal window joins their layer, where
                // it is the newest. The native window takes the hint before it is mapped; the
                // widget's own flags are left alone, as changing them would create it anew.
                if (QWindow *handle = window->windowHandle())
                    handle->setFlag(Qt::WindowStaysOnTopHint, true);
                return false;
            }
            if (QWidget *modal = blockingModal(*window)) {
                // The shown window is mapped after this event: the modal one is raised after it.
                QTimer::singleShot(0, modal, [modal = QPointer<QWidget>(modal)] {
                    if (modal && modal->isVisible())
                        raiseAndActivate(*modal);
                });
            }
            return false;
        }
    };

} // namespace

void bringToFront(QWidget &window)
{
    window.show();
    window.raise();
    if (QWidget *modal = blockingModal(window))
        raiseAndActivate(*modal);
    else
        window.activateWindow();
}

void keepModalWindowsInFront(QApplication &application)
{
    if (application.findChild<QObject *>(u"ModalWindowsInFront"_s, Qt::FindDirectChildrenOnly)
            == nullptr)
        new ModalWindowsInFront(application);
}

} // namespace ovalis::ui
