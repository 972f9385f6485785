#pragma once

#include "core/processing/tools/Approximation.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>

#include <array>

namespace ovalis::ui {

class TDiagramForm2;

/// The "Аппроксимация" tab: a straight line, a least-squares or Chebyshev polynomial or a
/// circle fitted to the active step (polynomials over the chosen scope), reported in `Memo1`.
/// Its method buttons, `CheckBox56`, `CheckBox60`, `Memo1` and the scope group `GroupBox3` are
/// built by the window; the rest is built here.
class ApproximationTab : public QObject
{
public:
    ApproximationTab(TDiagramForm2 &form, QWidget *page);

    QLabel *Label72, *Label73, *Label80, *Label82;
    QLineEdit *Edit12, *Edit13; ///< first and last point of the range
    QLineEdit *Edit19; ///< the degree, 0..50
    QPushButton *SpeedButton16, *SpeedButton17, *SpeedButton18, *SpeedButton19;
    QPushButton *SpeedButton14, *SpeedButton15;
    QCheckBox *CheckBox57; ///< "Все данные"
    QRadioButton *RadioButton63; ///< "Полином МНК"
    QPushButton *BitBtn46; ///< "Выполнить"

    void BitBtn46Click();
    /// Colours the diagram types the chosen method cannot fit and sets the deletion tab's DC or
    /// AC choice by the display mode; run by every redraw.
    void UpdateApproximationControls();
    /// `RadioButton87Click`, `RadioButton63Click`, `RadioButton88Click`, `RadioButton82Click`.
    void MethodClick();
    void CheckBox57Click();
    void CheckBox56Click();
    /// `Edit12KeyUp`, `Edit13KeyUp`: the overlay's range markers follow the typing.
    void RangeKeyUp(const QString &text);
    /// `SpeedButton16` .. `SpeedButton19`.
    void RangeStep(QLineEdit *edit, int delta);

private:
    processing::tools::ApproximationMethod method() const;
    void applyResult(processing::tools::ApproximationResult &result);

    TDiagramForm2 &m_form;
    QWidget *m_page;
};

} // namespace ovalis::ui
