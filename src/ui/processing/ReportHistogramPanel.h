#pragma once

#include "core/processing/views/ReportHistogram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace ovalis::ui {

class TDiagramForm2;

/// The report histogram Chart2 with its panel Panel15: one quantity of the report records over
/// the cycles of the active step, and its text, clipboard, workbook, picture and print exports.
class ReportHistogramPanel
{
public:
    ReportHistogramPanel(TDiagramForm2 &form, QFrame *panel15);

    QLabel *Label41, *Label42;
    QComboBox *ComboBox20; ///< the abscissa
    QPushButton *BitBtn14; ///< "Копировать"
    QPushButton *BitBtn13; ///< "Сохранить": text
    QPushButton *BitBtn52; ///< "Сохранить": workbook
    QPushButton *BitBtn15; ///< "Сохранить": picture
    QPushButton *BitBtn20; ///< "Печать"
    QCheckBox *CheckBox50; ///< "Показать графиком (не гистограммой)"
    QCheckBox *CheckBox51; ///< "Вывести значения"

    /// Every pass: the chart's series are made anew.
    void prepareSeries();
    /// When the chart and the window are visible, after the report records of the pass.
    void fill();

    void BitBtn13Click();
    void BitBtn14Click();
    void BitBtn52Click();
    void BitBtn15Click();
    void BitBtn20Click();
    /// BitBtn16 and BitBtn17: the diagram and the histogram change places.
    void swapHistogram();
    void Chart2TitleClick();

    /// The histogram as the window's controls choose it, from the records as they stand.
    processing::HistogramData histogram() const;
    processing::HistogramSettings settings() const;

private:
    TDiagramForm2 &m_form;
};

} // namespace ovalis::ui
