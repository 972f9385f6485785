/*
 * Builds a fixed-size dialog from a drawn logo, coloured bars, heading lines and version text, and
 * centres it when the program shows it. The helpers in the unnamed namespace each create and style
 * one part, and the constructor's initializer list places the parts from top to bottom. The
 * constructor body then prepares the window itself and fills in the logo. The picture is painted
 * in memory, so no image file is needed.
 */
#include "ui/main/TAboutProg.h"

#include "ui/widgets/FormControls.h"
#include "ui/widgets/ProgramWindow.h"

#include <QFontMetrics>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>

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
        // Sized after the font and text are set, because the size depends on both; the top left
        // corner stays at the given point.
        label->adjustSize();
        return label;
    }

    const QString HeadingLines[] = {
            u"Ovalis - программное обеспечение"_s, u"для работы"_s, u"с потенциостатами"_s};
    constexpr int HeadingLeft = 8;
    constexpr int HeadingWidth = 241; // the bars' width

    // The three heading lines were laid out centred for a narrow font. Centred between the bars,
    // in one size that a wider font at hand may have to lower, they stay whole and alike.
    QLabel *heading(QWidget *parent, const QString &name, int line, int top)
    {
        QFont font(u"Tahoma"_s, 10);
        font.setBold(true);
        auto widestLine = [&font] {
            int widest = 0;
            for (const QString &text : HeadingLines)
                widest = std::max(widest, QFontMetrics(font).horizontalAdvance(text));
            return widest;
        };
        // Tries one point less at a time until the widest line fits or 6 points is reached, where
        // a line still too wide is left so. The lambda holds the font by reference, so each test
        // measures the size just set. Each heading measures all three lines and not just its own,
        // which gives the three labels the same size.
        while (font.pointSize() > 6 && widestLine() > HeadingWidth)
            font.setPointSize(font.pointSize() - 1);
        auto *label = namedChild<QLabel>(parent, name);
        label->setFont(font);
        label->setText(HeadingLines[line]);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        label->setGeometry(HeadingLeft, top, HeadingWidth, label->sizeHint().height());
        return label;
    }

    QFrame *bar(QWidget *parent, const QString &name, const QColor &colour, int top)
    {
        auto *shape = namedChild<QFrame>(parent, name);
        shape->setGeometry(8, top, 241, 4);
        // A child widget does not fill its own background by default; without this the palette
        // colour set below would not show.
        shape->setAutoFillBackground(true);
        QPalette palette = shape->palette();
        palette.setColor(QPalette::Window, colour);
        shape->setPalette(palette);
        return shape;
    }

    QPixmap logo()
    {
        QPixmap picture(225, 105);
        // A new pixmap holds undefined pixels until it is filled.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 0, 128), 4));
        // The pen is 4 pixels wide and reaches 2 pixels outside the ellipse's outline, so the 8
        // pixel inset leaves 6 clear.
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
      Label3(heading(this, u"Label3"_s, 0, 152)),
      Label4(heading(this, u"Label4"_s, 1, 176)),
      Label5(heading(this, u"Label5"_s, 2, 200)),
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
    setTextColour(Label13, QColor(0, 0, 128));
}

void TAboutProg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example on restoring a minimised
    // window; the box then stays where the user put it.
    if (!event->spontaneous())
        centreOnPrimaryScreen(*this);
}

} // namespace ovalis::ui
