#pragma once

class QApplication;
class QWidget;

namespace ovalis::ui {

/// Where `bringToFront` puts a window.
enum class Placement {
    WhereItStands,
    ScreenCentre, ///< centred over the primary screen
};

/// Shows `window`, raises it and gives it the keyboard. While a modal window that `window` does
/// not belong to is open (a question, a message, a file dialog), that one keeps the keyboard and
/// stays in front: `window` comes up below it, a shown one where it stands, and is raised and
/// given the keyboard once no modal window is left open.
void bringToFront(QWidget &window, Placement placement = Placement::WhereItStands);

/// Keeps every modal window of the program in front of its other windows, the stay-on-top ones
/// (the message window, the start window) included: while one is open, the program's other
/// windows leave the stay-on-top layer, where it is, and a window shown meanwhile comes up below
/// it without taking the keyboard; they get their layer back when it closes. Installed once on
/// the application; a second call changes nothing.
void keepModalWindowsInFront(QApplication &application);

} // namespace ovalis::ui
