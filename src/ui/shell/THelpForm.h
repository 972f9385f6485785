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

    /// Replaces the help text.
    void setText(const QString &text);
    /// Adds `text` as lines below the help text.
    void appendText(const QString &text);
    /// Shows the text from its first line, without a scroll bar.
    void showFromStart();

    QPlainTextEdit *Memo1; ///< the help text
    QPushButton *BitBtn1; ///< "Закрыть окно подсказок"
};

} // namespace ovalis::ui
