#pragma once

#include "core/processing/tools/Approximation.h"
#include "ui/processing/ToolTabControls.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>

namespace ovalis::ui {

class ToolHost;

/// The "Аппроксимация" tab: a straight line, a least-squares or Chebyshev polynomial or a
/// circle fitted to the active step (polynomials over the chosen scope), reported in `Memo1`.
class ApproximationTab : public QObject
{
public:
    ApproximationTab(ToolHost &host, QWidget *page);

    QLabel *Label72, *Label73, *Label80, *Label82;
    QLineEdit *Edit12, *Edit13; ///< first and last point of the range
    QLineEdit *Edit19; ///< the degree, 0..50
    QPushButton *SpeedButton16, *SpeedButton17, *SpeedButton18, *SpeedButton19;
    QPushButton *SpeedButton14, *SpeedButton15;
    QCheckBox *CheckBox57; ///< "Все данные"
    QRadioButton *RadioButton87; ///< "Прямая ..."
    QRadioButton *RadioButton63; ///< "Полином МНК"
    QRadioButton *RadioButton82; ///< "Полином Чебышева"
    QRadioButton *RadioButton88; ///< "Окружность ..."
    QCheckBox *CheckBox60; ///< normalise the abscissa to [-1,1]
    QCheckBox *CheckBox56; ///< the circle's centre on the diagram
    QPlainTextEdit *Memo1; ///< the report
    QFrame *GroupBox3;
    ScopeOptions Scope; ///< RadioButton92 .. RadioButton96 in GroupBox3
    QPushButton *BitBtn40, *BitBtn51; ///< close the tool panel, redraw
    QPushButton *BitBtn46; ///< "Выполнить"

    void BitBtn46Click();
    /// The circle only where the diagram shows impedance data; the scope only for the
    /// polynomials, which fit more than the active step.
    void allowMethods(bool circle);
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

    /// Gives back the memory the fits keep from run to run; not while a run uses it.
    void releaseWorkingMemory() { m_chebyshevMemory = {}; }

private:
    processing::tools::ApproximationMethod method() const;
    void applyResult(processing::tools::ApproximationResult &result);

    ToolHost &m_host;
    QWidget *m_page;
    /// The orthogonal-polynomial fits' working memory, used by the run's worker only.
    processing::tools::ChebyshevWorkspace m_chebyshevMemory;
};

} // namespace ovalis::ui
