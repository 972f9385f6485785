/*
 * Asks the user to confirm or correct an experiment's name before a run starts on a channel. The
 * caller sets the Start callback and calls askToStart, which fills the form, shows it and returns
 * at once. The answer comes later: confirming closes the form and passes the channel and the
 * edited name to Start, while cancelling or Escape just closes it.
 */
#include "ui/main/TStartForm.h"

#include "ui/widgets/FormControls.h"

#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TStartForm::TStartForm(QWidget *parent)
    : ProgramWindow(u"StartForm"_s, u"Запуск эксперимента"_s, parent)
{
    setWindowFlags(
            Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setDesignedSize(QSize(640, 330));
    Label3 = namedChild<QLabel>(this, u"Label3"_s);
    Label3->setGeometry(8, 8, 300, 20);
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    Label4 = placedControl<QLabel>(
            this, u"Label4"_s, u"Проверьте название эксперимента:"_s, {8, 36, 230, 18});
    Label5 = placedControl<QLabel>(
            this, u"Label5"_s, u" (не более 24 символов)"_s, {420, 36, 210, 18});
    Edit1 = namedChild<QLineEdit>(this, u"Edit1"_s);
    // The limit also cuts text set by the program: a name of 30 characters passed to askToStart
    // would lose its last 6.
    Edit1->setMaxLength(24);
    Edit1->setGeometry(240, 34, 176, 22);
    Memo1 = namedChild<QPlainTextEdit>(this, u"Memo1"_s);
    Memo1->setReadOnly(true);
    Memo1->setGeometry(8, 64, 624, 220);
    setFieldColour(Memo1, NoteBackground);
    Memo1->setPlainText(
            u"Текст этого названия взят из последней строки таблицы в основном окне для "
            u"запускаемого канала.\n"
            u"Здесь Вы можете при необходимости исправить его до запуска.\n"
            u"Это название будет загружено в прибор вместе с рабочей программой и сохранен в его "
            u"flash-памяти.\n"
            u"Также будут сохранены время и дата этого запуска эксперимента.\n"
            u"При каждой загрузке данных из прибора название будет загружено вместе с ними и "
            u"вставлено в последнюю строку \n"
            u"таблицы в основном окне.\n"
            u"После окончания загрузки данных из  прибора, они будут автоматически сохранены на "
            u"компьютере с именем \n"
            u"рабочего файла, с добавлением номера канала и этого названия.\n"
            u"Рекомендуется вводить содержательное название, так как это потом может сильно "
            u"помочь при обработке \n"
            u"экспериментальных данных.\n"
            u"Если название не нуждается в исправлении, просто нажмите \"Enter\" для быстрого "
            u"запуска работы."_s);
    BitBtn1 = placedControl<QPushButton>(this, u"BitBtn1"_s, u"Запустить"_s, {8, 292, 140, 30});
    BitBtn1->setDefault(true);
    BitBtn2 = placedControl<QPushButton>(this, u"BitBtn2"_s, u"Отмена"_s, {492, 292, 140, 30});
    connect(BitBtn1, &QPushButton::clicked, this, &TStartForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TStartForm::BitBtn2Click);
    // Enter in the name field has its own connection, so it starts the run without the focus
    // having to reach the button.
    connect(Edit1, &QLineEdit::returnPressed, this, &TStartForm::BitBtn1Click);
}

// Channel and name are copied before the form closes, so Start may call askToStart again without
// disturbing the values it was given. With no callback set, the form closes and nothing is
// started.
void TStartForm::BitBtn1Click()
{
    const QString name = Edit1->text();
    const int channel = m_channel;
    close();
    if (Start)
        Start(channel, name);
}

void TStartForm::BitBtn2Click()
{
    close();
}

// Escape ends here and is not passed to the base class; it has the same effect as the cancel
// button. Other keys go on as usual.
void TStartForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    ProgramWindow::keyPressEvent(event);
}

// The channel is kept until the user answers, so a second call before then replaces the first
// question.
void TStartForm::askToStart(int channel, const QString &name, const QString &question)
{
    m_channel = channel;
    Edit1->setText(name);
    Label3->setText(question);
    // The label must take its new width before it is centred: at a form width of 640, a label 200
    // wide lands at x = 220.
    Label3->adjustSize();
    Label3->move((width() - Label3->width()) / 2, Label3->y());
    centreOnWorkArea(*this);
    show();
    raise();
    // Focus on the button and not on the field keeps stray typing out of the name.
    BitBtn1->setFocus();
}

} // namespace ovalis::ui
