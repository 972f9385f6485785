#include "main/TAboutProg.h"

#include "widgets/ProgramWindow.h"

#include <QPainter>
#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    QLabel *textLabel(QWidget *parent, const QString &name, const QString &text, QPoint at,
            int pointSize, bool bold)
    {
        auto *label = namedChild<QLabel>(parent, name);
        QFont font(u"Tahoma"_s, pointSize);
        font.setBold(bold);
        label->setFont(font);
        label->setText(text);
        label->move(at);
        label->adjustSize();
        return label;
    }

    QFrame *bar(QWidget *parent, const QString &name, const QColor &colour, int top)
    {
        auto *shape = namedChild<QFrame>(parent, name);
        shape->setGeometry(8, top, 241, 4);
        shape->setAutoFillBackground(true);
        QPalette palette = shape->palette();
        palette.setColor(QPalette::Window, colour);
        shape->setPalette(palette);
        return shape;
    }

    QPixmap logo()
    {
        QPixmap picture(225, 105);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 0, 128), 4));
        painter.drawEllipse(QRect(8, 8, 209, 89));
        QFont font(u"Tahoma"_s, 26);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(picture.rect(), Qt::AlignCenter, u"Ovalis"_s);
        return picture;
    }

} // namespace

TAboutProg::TAboutProg(QWidget *parent)
    : QDialog(parent,
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                    | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      Image1(namedChild<QLabel>(this, u"Image1"_s)),
      Shape2(bar(this, u"Shape2"_s, Qt::red, 136)),
      Label3(textLabel(
              this, u"Label3"_s, u"Ovalis - программное обеспечение"_s, {24, 152}, 10, true)),
      Label4(textLabel(this, u"Label4"_s, u"для работы"_s, {88, 176}, 10, true)),
      Label5(textLabel(this, u"Label5"_s, u"с потенциостатами"_s, {64, 200}, 10, true)),
      Shape1(bar(this, u"Shape1"_s, Qt::blue, 232)),
      Label6(textLabel(this, u"Label6"_s, u"Версия:"_s, {8, 256}, 9, false)),
      Label7(textLabel(this, u"Label7"_s, QStringLiteral(OVALIS_VERSION), {64, 256}, 9, false)),
      Label9(textLabel(this, u"Label9"_s, u"Поддерживаемые приборы:"_s, {8, 288}, 8, false)),
      Label12(textLabel(this, u"Label12"_s, u"Alder,  Birch,  Hazel,  Poplar,  Willow"_s, {24, 312},
              8, false)),
      Label11(textLabel(this, u"Label11"_s, u"Larch,  Maple,  Spruce, Juniper, Cedar"_s, {24, 330},
              8, false)),
      Shape3(bar(this, u"Shape3"_s, Qt::red, 352)),
      Label13(textLabel(this, u"Label13"_s, u"www.ovalis.example"_s, {64, 379}, 10, true))
{
    prepareWindow(*this, u"AboutProg"_s, u"Ovalis"_s);
    setFixedSize(260, 437);
    Image1->setGeometry(16, 16, 225, 105);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(logo());
    QPalette navy = Label13->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Label13->setPalette(navy);
}

void TAboutProg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        centreOnPrimaryScreen(*this);
}

} // namespace ovalis::ui
