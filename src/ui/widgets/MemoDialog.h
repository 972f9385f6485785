#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

namespace ovalis::ui {

/// Where a memo window puts its text and its one button, in client pixels.
struct MemoDialogLayout
{
    QSize Client;
    QRect Memo;
    QRect Button;
    QString ButtonText;
    int ButtonPointSize = 8;
};

/// A small window that keeps a read-only text until the user closes it with its button or Esc:
/// always on top, without caption-bar buttons, hidden rather than destroyed when closed.
class MemoDialog : public QDialog
{
    Q_OBJECT

public:
    MemoDialog(const QString &instanceName, const QString &caption, const MemoDialogLayout &layout,
            QWidget *parent = nullptr);

    /// The memo's lines; a text that holds line breaks counts as several lines.
    QStringList lines() const;
    /// Empties the text.
    void clear();
    /// Replaces the text.
    void setText(const QString &text);
    /// Adds `text` as lines below the text kept.
    void appendText(const QString &text);

    QPlainTextEdit *Memo1;
    QPushButton *BitBtn1;
};

} // namespace ovalis::ui
