#pragma once

#include "ui/widgets/ProgramWindow.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace ovalis::ui {

/// The help window, fed by the mouse-over texts of every window; it stays on top.
class THelpForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit THelpForm(QWidget *parent = nullptr);

    QPlainTextEdit *Memo1; ///< the help text
    QPushButton *BitBtn1; ///< "Закрыть окно подсказок"
};

} // namespace ovalis::ui
