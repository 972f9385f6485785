#pragma once

#include "core/processing/tools/ProcessingScope.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <initializer_list>
#include <string>
#include <utility>

namespace ovalis::ui {

class ToolHost;

/// The five options of a tool tab's "Выбор данных для обработки", in option order.
using ScopeOptions = std::array<QRadioButton *, 5>;

/// A tab's "Выбор данных для обработки": the group `name` on `page`, its caption, five scope
/// options and hints, the option a new window starts with selected.
std::pair<QFrame *, ScopeOptions> buildScopeGroup(
        QWidget *page, const char16_t *name, processing::tools::ScopeTab tab);

/// The option selected in a tab's scope group.
processing::tools::ProcessingScope selectedScope(const ScopeOptions &options);

/// Makes `choices` one exclusive choice of their own. Radio buttons that share a tab page with
/// a scope group need it: Qt's automatic exclusivity also reaches the buttons inside the group,
/// so choosing one would clear the scope instead of its neighbour.
void makeExclusiveChoice(std::initializer_list<QRadioButton *> choices);

/// Unchecks `button` even where it belongs to an exclusive choice, which keeps one checked.
void uncheckChoice(QRadioButton *button);

/// The fitted-polynomial choice of the shift or smoothing tab as the fit has it: captioned,
/// enabled, and checked or unchecked.
void showFittedChoice(
        QRadioButton *button, bool enabled, bool selected, const std::string &caption);

/// The two buttons at the right edge of a tab that carries them: "X" closes the tool panel,
/// "R" redraws.
std::pair<QPushButton *, QPushButton *> buildPanelButtons(
        ToolHost &host, QWidget *page, const char16_t *closeName, const char16_t *redrawName);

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
void stepPointRange(ToolHost &host, QLineEdit *edit, int delta);
/// A key released in a range edit: the drawn fit is stale; a redraw once the text is a number.
void pointRangeEdited(ToolHost &host, QLineEdit *edit);

} // namespace ovalis::ui
