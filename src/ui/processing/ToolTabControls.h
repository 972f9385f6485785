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

/// A range stepper: the edit stepped within 1..820000, the drawn fit made stale, a redraw.
void stepPointRange(TDiagramForm2 &form, QLineEdit *edit, int delta);
/// A key released in a range edit: the drawn fit is stale; a redraw once the text is a number.
void pointRangeEdited(TDiagramForm2 &form, QLineEdit *edit);

} // namespace ovalis::ui
