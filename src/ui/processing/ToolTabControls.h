#pragma once

#include "core/processing/tools/ProcessingScope.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <string>

namespace ovalis::ui {

class TDiagramForm2;

/// The five options of a tool tab's "Выбор данных для обработки", in option order.
using ScopeOptions = std::array<QRadioButton *, 5>;

/// Places a tab's caption, five scope options and hints into its group and selects the option
/// a new window starts with.
ScopeOptions buildScopeGroup(QFrame *group, processing::tools::ScopeTab tab);

/// The selected option; option 1 when none is (a group always has one).
processing::tools::ProcessingScope selectedScope(const ScopeOptions &options);

/// The part of a tab that holds its choices. Radio buttons that share a parent exclude every
/// radio button under that parent, nested ones included, so a tab's own choices get a parent
/// of their own beside the scope group rather than the page that holds both.
QWidget *choiceArea(QWidget *page, int width);

// Named controls of the tool tabs at fixed places, their objectName the documented name.
QRadioButton *tabRadio(
        QWidget *parent, const char16_t *name, const QString &text, int left, int top, int width);
QCheckBox *tabCheck(
        QWidget *parent, const char16_t *name, const QString &text, int left, int top, int width);
QLineEdit *tabEdit(
        QWidget *parent, const char16_t *name, const QString &text, int left, int top, int width);
QLabel *tabLabel(
        QWidget *parent, const char16_t *name, const QString &text, int left, int top, int width);
QPushButton *tabButton(QWidget *parent, const char16_t *name, const QString &text, int left,
        int top, int width, int height = 25);

/// The UTF-8 text of an edit, as the core's conversions take it.
std::string editText(const QLineEdit *edit);
void setEditText(QLineEdit *edit, const std::string &text);

/// A tab's first-point/last-point range, its four steppers (first up, first down, last up,
/// last down) and its "Все данные" box.
struct PointRangeControls
{
    QLabel *FirstLabel = nullptr;
    QLineEdit *First = nullptr;
    QLabel *LastLabel = nullptr;
    QLineEdit *Last = nullptr;
    std::array<QPushButton *, 4> Steppers{};
    QCheckBox *All = nullptr;
};

/// Ticked: the controls disabled and the range set to the whole step, "1" to "800000";
/// unticked: enabled, the texts kept.
void applyAllData(const PointRangeControls &range);
/// A range stepper: the edit stepped within 1..820000, the drawn fit made stale, a redraw.
void stepPointRange(TDiagramForm2 &form, QLineEdit *edit, int delta);
/// A key released in a range edit: the drawn fit is stale; a redraw once the text is a number.
void pointRangeEdited(TDiagramForm2 &form, QLineEdit *edit);
/// The "Все данные" box clicked: applyAllData, the drawn fit made stale, a redraw.
void pointRangeAllToggled(TDiagramForm2 &form, const PointRangeControls &range);

/// A point or strength stepper beside an edit: the rounded value plus `delta`, kept within
/// min..max and written back; a text that is no number goes to the message window and the
/// edit keeps it. True when the edit changed.
bool stepEdit(TDiagramForm2 &form, QLineEdit *edit, int delta, int min, int max);

} // namespace ovalis::ui
