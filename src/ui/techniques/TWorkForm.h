#pragma once

#include "widgets/ProgramWindow.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

class QCustomPlot;

namespace ovalis::ui {

/// The single-mode editor: one technique, validated against the loaded model's ranges.
class TWorkForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TWorkForm(QWidget *parent = nullptr);

    /// Recomputes the window from the heights of its panels.
    void LayoutEditorPanels();

    QTableWidget *StringGrid1; ///< value table of the arbitrary techniques, rows 1..30
    /// The technique entries, one per ModeKind 1..10.
    QLineEdit *Edit101;
    QLineEdit *Edit102;
    QLineEdit *Edit103;
    QLineEdit *Edit104;
    QLineEdit *Edit105;
    QLineEdit *Edit106;
    QLineEdit *Edit107;
    QLineEdit *Edit108;
    QLineEdit *Edit38;
    QLineEdit *Edit39;
    QComboBox *ComboBox1; ///< potential range
    QComboBox *ComboBox2; ///< current range
    QComboBox *ComboBox4; ///< amplifier mode
    QComboBox *ComboBox5; ///< finest current range for automatic ranging
    QLabel *Label6;
    QLabel *Label76; ///< shortest step of the arbitrary chronometric technique
    QFrame *Panel3;
    QFrame *Panel4;
    QCustomPlot *Chart1;
};

} // namespace ovalis::ui
