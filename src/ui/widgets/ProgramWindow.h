#pragma once

#include <QWidget>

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

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace ovalis::ui
