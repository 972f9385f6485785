#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>

#include <array>

namespace ovalis::ui {

class ToolHost;

/// "Массивы": averages one data kind of a cycle's steps point by point into its step 1, over
/// the chosen cycles and blocks, and averages the impedance real part of the active step over
/// the blocks into block 1.
class ArraysTab : public QObject
{
    Q_OBJECT

public:
    ArraysTab(ToolHost &host, QWidget *page);

    QRadioButton *RadioButton123; ///< "Усреднение по массивам"
    QComboBox *ComboBox30; ///< data kind
    QComboBox *ComboBox31; ///< which steps
    std::array<QCheckBox *, 10> StepBoxes{}; ///< CheckBox63, CheckBox69 .. CheckBox77
    QFrame *GroupBox10; ///< which cycles and blocks
    QRadioButton *RadioButton125, *RadioButton126, *RadioButton127; ///< in GroupBox10
    QPushButton *BitBtn86; ///< "Выполнить"
    QPushButton *BitBtn93; ///< "По циклам Re"
    QPushButton *ArraysUndo; ///< "Отменить": the data as they were before the last average

    void BitBtn86Click();
    void BitBtn93Click();

private:
    ToolHost &m_host;
};

} // namespace ovalis::ui
