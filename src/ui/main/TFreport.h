#pragma once

#include "ui/widgets/ProgramWindow.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

namespace ovalis::ui {

/// The list of the frequency analyser's messages; it stays on top.
class TFreport : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TFreport(QWidget *parent = nullptr);

    /// "Очистить": the list starts again with its header and the analyser's messages are
    /// emptied, so the next ones are listed from the first.
    void BitBtn1Click();
    /// "Закрыть".
    void BitBtn2Click();

    /// Empties the list, header and all.
    void clear();
    /// Starts the list again with its header.
    void startList();
    /// Adds one message below the list.
    void appendMessage(const QString &text);

    /// What emptying the list does outside this window: set by the main window.
    std::function<void()> ClearMessages;

    QPlainTextEdit *Memo1;
    QPushButton *BitBtn1; ///< "Очистить"
    QPushButton *BitBtn2; ///< "Закрыть"

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace ovalis::ui
