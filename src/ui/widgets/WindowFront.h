#pragma once

class QApplication;
class QWidget;

namespace ovalis::ui {

/// Shows `window`, raises it and gives it the keyboard. While a modal window that `window` does
/// not belong to is open (a question, a message, a file dialog), that one alone takes input: it
/// is raised and given the keyboard again, so `window` comes up behind it, never over it.
void bringToFront(QWidget &window);

/// Keeps every modal window of the program in front of its other windows, the stay-on-top ones
/// (the message window, the column pop-up) included: a modal window shown joins their layer,
/// and a window shown while it is open comes up behind it. Installed once on the application;
/// a second call changes nothing.
void keepModalWindowsInFront(QApplication &application);

} // namespace ovalis::ui
