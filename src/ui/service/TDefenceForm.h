#pragma once

#include "core/instrument/ProtectiveLimits.h"
#include "core/service/LimitFields.h"
#include "ui/shell/CoreObjects.h"
#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/TypedFields.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <filesystem>

namespace ovalis::ui {

class ProgramShell;

/// The protective-limits window: edits the four limits of "Def.txt" in their units. It stays on
/// top of the other windows; Esc closes it only while no edit or list has the focus.
class TDefenceForm : public ProgramWindow
{
    Q_OBJECT

public:
    TDefenceForm(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);

    /// Centres the window and shows the limits of "Def.txt"; a file that cannot be read shows
    /// the values of "Отключить" and says why.
    void FormShow();
    /// "Применить": converts the four rows, then writes "Def.txt" whole. A row that does not
    /// convert leaves the file as it was.
    void BitBtn1Click();
    /// "Отключить": values the instrument can never reach, at the first units; nothing is saved.
    void BitBtn3Click();
    /// "Выход".
    void BitBtn2Click();
    /// Blinks "Применить" while changes wait to be applied.
    void Timer1Timer();

    std::filesystem::path limitsFile() const;

    /// The limits last applied in this window.
    instrument::ProtectiveLimits Limits;

    QLineEdit *Edit24; ///< potential maximum
    QLineEdit *Edit25; ///< potential minimum
    QLineEdit *Edit26; ///< current maximum
    QLineEdit *Edit27; ///< current minimum
    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QComboBox *ComboBox3;
    QComboBox *ComboBox4;
    QPushButton *BitBtn1; ///< "Применить"
    QPushButton *BitBtn3; ///< "Отключить"
    QPushButton *BitBtn2; ///< "Выход"
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::array<QLineEdit *, 4> edits() const { return {Edit24, Edit25, Edit26, Edit27}; }

    service::LimitUnits units() const;
    void showTexts(const service::LimitTexts &texts);
    void stopBlink();
    void message(const std::string &text);

    CoreObjects m_core;
    ProgramShell &m_shell;
    TypedFields m_typedFields; ///< the four limits with their last accepted texts
};

} // namespace ovalis::ui
