#pragma once

#include "core/processing/views/ReportHistogram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

class QCustomPlot;
class QLineEdit;
class QRadioButton;

namespace ovalis::ui {

class ChartPanelHost;

/// The processing window's controls that the histogram panel uses besides its own.
struct HistogramPanelParts
{
    QFrame *Panel15 = nullptr; ///< the panel over the chart, which takes the panel's controls
    QCustomPlot *Chart2 = nullptr;
    QComboBox *ComboBox19 = nullptr; ///< the quantity, shared with the report's settings
    QPushButton *BitBtn16 = nullptr; ///< shows or hides the histogram
    QPushButton *BitBtn17 = nullptr; ///< hides it
    QRadioButton *RadioButton30 = nullptr; ///< the diagram
    QRadioButton *RadioButton31 = nullptr; ///< the histogram
    QComboBox *ComboBoxEx1 = nullptr; ///< the line width, which sizes the markers
    // The special parameter's settings, which its quantity is computed with.
    QComboBox *ComboBox22 = nullptr;
    QComboBox *ComboBox23 = nullptr;
    QCheckBox *CheckBox61 = nullptr;
    QLineEdit *Edit25 = nullptr;
    QLineEdit *Edit26 = nullptr;
};

/// The report histogram Chart2 with its panel Panel15: one quantity of the report records over
/// the cycles of the active step, and its text, clipboard, workbook, picture and print exports.
class ReportHistogramPanel
{
public:
    ReportHistogramPanel(ChartPanelHost &host, const HistogramPanelParts &parts);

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
    ChartPanelHost &m_host;
    HistogramPanelParts m_parts;
};

} // namespace ovalis::ui
