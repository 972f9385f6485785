#pragma once

#include <QMainWindow>

namespace ovalis::ui {

/// The program's main window; closing it ends the program.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
};

} // namespace ovalis::ui
