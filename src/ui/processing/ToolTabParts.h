#pragma once

#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <utility>

namespace ovalis::ui {

class ToolHost;

/// A caption as wide as its text in the parent's font; returns where a control after it starts.
int captionBefore(QWidget *parent, const QString &text, int left, int top);

/// The up and down arrows beside a count edit, stacked at `place`.
std::pair<QPushButton *, QPushButton *> stepperPair(
        QWidget *parent, const QString &upName, const QString &downName, QPoint place);

/// An arrow of a point-range edit: the rounded value plus `delta`, kept within `min`..`max`,
/// written back as an integer, then a redraw; a text that is no number is reported.
void stepRangeEdit(ToolHost &host, QLineEdit *edit, int delta, int min = 1, int max = 820000);

/// Whether a key release in a range edit asks for a redraw: not for the texts that are on the
/// way to a number ("0", "", "  ", ".", ",", "-"), nor for one that reads as no number.
bool rangeTextAsksRedraw(const QString &text);

/// A message of several lines: the first replaces what the message window shows, the others
/// follow it.
void showMessageLines(ToolHost &host, const QStringList &lines);

} // namespace ovalis::ui
