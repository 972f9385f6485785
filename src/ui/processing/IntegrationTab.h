#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>

namespace ovalis::ui {

class ToolHost;

/// "Интегрирование": the charge between two points of the active step above a chosen baseline,
/// and the point where the current stands farthest from it. The overlay draws the range and the
/// hatched area from the same controls, so the handlers only ask for a redraw.
class IntegrationTab : public QObject
{
    Q_OBJECT

public:
    IntegrationTab(ToolHost &host, QWidget *page);

    QLineEdit *Edit28, *Edit29; ///< first and last point
    QPushButton *SpeedButton36, *SpeedButton37, *SpeedButton38, *SpeedButton39;
    QRadioButton *RadioButton104, *RadioButton105, *RadioButton106, *RadioButton107,
            *RadioButton108;
    QLineEdit *Edit30; ///< the level of RadioButton108 in the current display unit
    QPushButton *BitBtn53; ///< "Выполнить"
    QLabel *Label91, *Label92, *Label96, *Label100, *Label103, *Label105;
    QCheckBox *CheckBox64; ///< "Все данные", never shown
    QLabel *Label98; ///< the level's current unit
    QFrame *GroupBox8; ///< the results
    QLabel *Label93, *Label94; ///< the charge and current units of the results
    QFrame *Bevel28, *Bevel29;
    QLabel *Label97; ///< the coordinates integrated, red when the diagram shows others

    void BitBtn53Click();
    /// Key release in a range edit (also in the Tafel tab's range edits): a redraw when the
    /// integration edit's text reads as a number.
    void Edit28KeyUp();
    void Edit29KeyUp();

private:
    void step(QLineEdit *edit, int delta);
    void keyUp(QLineEdit *edit);

    ToolHost &m_host;
};

} // namespace ovalis::ui
