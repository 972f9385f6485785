/*
 * Lays out a fixed-size window around one read-only text box and one button, at positions the
 * caller supplies. The text box's document is the only store of the text: the methods below read
 * or change it directly and keep no copy.
 */
#include "ui/widgets/MemoDialog.h"

#include "ui/widgets/FormControls.h"
#include "ui/widgets/ProgramWindow.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

MemoDialog::MemoDialog(const QString &instanceName, const QString &caption,
        const MemoDialogLayout &layout, QWidget *parent)
    : QDialog(parent,
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      Memo1(namedChild<QPlainTextEdit>(this, u"Memo1"_s)),
      BitBtn1(namedChild<QPushButton>(this, u"BitBtn1"_s))
{
    prepareWindow(*this, instanceName, caption);
    setFont(QFont(u"Tahoma"_s, 8));
    setFixedSize(layout.Client);

    Memo1->setReadOnly(true);
    Memo1->setGeometry(layout.Memo);
    // A scroll bar that is always there keeps the width for wrapped text the same as the memo
    // grows.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFieldColour(Memo1, NoteBackground);

    BitBtn1->setText(layout.ButtonText);
    BitBtn1->setGeometry(layout.Button);
    BitBtn1->setFont(QFont(u"Tahoma"_s, layout.ButtonPointSize));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
}

QStringList MemoDialog::lines() const
{
    QString text = Memo1->toPlainText();
    // An empty document still has one block, and splitting an empty string gives one empty item,
    // so an empty memo is answered here as no lines. The text "a\n" gives two: "a" and an empty
    // one.
    return text.isEmpty() && Memo1->document()->blockCount() <= 1 ? QStringList()
                                                                  : text.split(u'\n');
}

void MemoDialog::clear()
{
    Memo1->clear();
}

void MemoDialog::setText(const QString &text)
{
    Memo1->setPlainText(text);
}

void MemoDialog::appendText(const QString &text)
{
    Memo1->appendPlainText(text);
}

} // namespace ovalis::ui
