#pragma once

#include "ui/shell/StartWindow.h"
#include "ui/widgets/ProgramWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

namespace ovalis::ui {

/// The confirmation of a start, with the experiment name that goes to the instrument.
class TStartForm : public ProgramWindow, public StartWindow
{
    Q_OBJECT

public:
    explicit TStartForm(QWidget *parent = nullptr);

    void askToStart(int channel, const QString &name, const QString &question) override;

    /// "Запустить": closes and hands the channel asked about and the name to `Start`.
    void BitBtn1Click();
    /// "Отмена".
    void BitBtn2Click();

    /// What the confirmation does, set once by the main window.
    std::function<void(int channel, const QString &name)> Start;

    QLabel *Label3; ///< the question
    QLabel *Label4;
    QLabel *Label5;
    QLineEdit *Edit1; ///< the experiment name, at most 24 characters
    QPushButton *BitBtn1; ///< "Запустить"
    QPushButton *BitBtn2; ///< "Отмена"
    QPlainTextEdit *Memo1;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_channel = 0; ///< the channel named in the question shown
};

} // namespace ovalis::ui
