#pragma once

#include <QWidget>

class QScrollArea;

namespace ovalis::ui {

/// Names a top-level window after its one instance and gives it its caption. Only the main
/// window ends the program when it closes; every other window just hides.
void prepareWindow(QWidget &window, const QString &instanceName, const QString &caption);

/// Left = (screen width - window width) / 2, Top likewise, over the whole primary screen,
/// truncated toward zero.
void centreOnPrimaryScreen(QWidget &window);

/// The same over the primary screen's work area (the screen less its panels).
void centreOnWorkArea(QWidget &window);

/// Keeps a window within the work area of its screen: a window larger than the area is made as
/// small as the area (never below its minimum size) and one reaching past it is moved in, so
/// that no part of it opens out of reach on a small screen.
void fitOnScreen(QWidget &window);

/// The room a window's client area has on its screen: the work area less the window's frame.
QSize roomOnScreen(const QWidget &window);

/// Loads Qt's own Russian texts, so that standard dialogs and buttons speak the program's
/// language whatever the system's; false when the system has none installed.
bool loadStandardTranslations();

/// The decimal separator of the user's regional settings, as the number routines take it.
char regionalDecimalSeparator();

/// A child widget of type T with its documented name as objectName, so tests and readers find it.
template <typename T> T *namedChild(QWidget *parent, const QString &name)
{
    auto *widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

/// A plain window of the program, created hidden at start and never destroyed before the end.
class ProgramWindow : public QWidget
{
    Q_OBJECT

public:
    ProgramWindow(const QString &instanceName, const QString &caption, QWidget *parent = nullptr);

    /// The fixed size the window's controls are laid out for; invalid for a window that sizes
    /// itself.
    QSize designedSize() const { return m_designed; }

protected:
    /// Lays the window out at a fixed size. Where its screen's work area is smaller, the window
    /// is shown as large as the area and its controls scroll inside it, so that each one stays
    /// within reach; where the area is large enough, the window is exactly that size.
    void setDesignedSize(QSize size);
    void setDesignedHeight(int height);

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitDesignedSize();
    /// Moves the window's controls, as they lie, onto a page of a scroll area that fills it.
    void scrollContent();

    QSize m_designed;
    QScrollArea *m_scroller = nullptr;
};

} // namespace ovalis::ui
