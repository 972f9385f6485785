#pragma once

#include "core/processing/tools/TafelSearch.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>

#include <vector>

namespace ovalis::ui {

class ToolHost;

/// "Тафелевские наклоны": the point ranges of the two Tafel lines, chosen by hand or by the
/// automatic search, which runs on a worker thread over a copy of the active step while the
/// window stays alive and "Остановить" ends it. The overlay fits and draws the chosen lines and
/// writes the report into `Memo3`.
class TafelTab : public QObject
{
    Q_OBJECT

public:
    TafelTab(ToolHost &host, QWidget *page);

    QLineEdit *Edit32, *Edit33, *Edit34, *Edit35; ///< the two lines' point ranges
    QPushButton *SpeedButton40, *SpeedButton41, *SpeedButton42, *SpeedButton43, *SpeedButton44,
            *SpeedButton45, *SpeedButton46, *SpeedButton47;
    QLineEdit *Edit36, *Edit37; ///< potentials where the lines' currents are reported
    QLabel *FirstLevelUnit, *SecondLevelUnit; ///< the potential unit they are read in
    QCheckBox *CheckBox65; ///< "Не показывать расчетные прямые ..."
    QPushButton *BitBtn76; ///< redraw
    QPlainTextEdit *Memo3; ///< the report of the two lines
    QPushButton *BitBtn75; ///< "Помощь и описание"
    QPushButton *BitBtn77; ///< "Автоматический расчет", shows the settings panel

    QFrame *Panel20; ///< the settings of the automatic search
    QLabel *Label115;
    QLineEdit *Edit38, *Edit39, *Edit40, *Edit41;
    QPushButton *SpeedButton48, *SpeedButton49, *SpeedButton50, *SpeedButton51;
    QPushButton *BitBtn78, *BitBtn79, *BitBtn80;
    QPushButton *BitBtn81; ///< "Остановить": the running search ends at its next pair

    /// Redraw, and why nothing is recomputed while the overlay is off or over another diagram.
    void BitBtn76Click();
    void BitBtn75Click(); ///< the help text
    void BitBtn77Click(); ///< shows the settings panel
    void BitBtn78Click(); ///< the automatic search
    void BitBtn79Click(); ///< hides the settings panel
    void BitBtn80Click(); ///< "Стандартные"

    bool searching() const { return m_searching; }

private:
    /// "Помощь и описание" and "Автоматический расчет" show only on this page with manual
    /// processing on.
    void updateButtonVisibility();
    void centreTitle();
    void setSearchButtons(bool running);
    void showRanges(const processing::tools::TafelRanges &ranges);
    void showMessages(const std::vector<processing::tools::TafelMessage> &messages);

    ToolHost &m_host;
    QWidget *m_page;
    bool m_searching = false;
};

} // namespace ovalis::ui
