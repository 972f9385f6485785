/*
 * Fills a combo box with palette swatches and paints it so that a narrow box shows a patch of the
 * chosen colour instead of a clipped name. The loader stores each colour as its entry's item data,
 * and both the lookups and the painting read it back from there.
 */
#include "ui/widgets/TColorBox.h"

#include "core/settings/ColourPalette.h"

#include <QPixmap>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace ovalis::ui {

TColorBox::TColorBox(QWidget *parent) : QComboBox(parent) { }

QColor TColorBox::colorAt(int index) const
{
    // No selection means index -1, for which itemData gives an invalid QVariant; that converts to
    // no colour, hence the black fallback.
    QVariant value = itemData(index, Qt::UserRole);
    return value.canConvert<QColor>() ? value.value<QColor>() : QColor(Qt::black);
}

QColor TColorBox::selectedColor() const
{
    return colorAt(currentIndex());
}

void TColorBox::paintEvent(QPaintEvent *event)
{
    (void)event;
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(
            QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // With an icon 16 wide and a name of 50 pixels this is 70, so a field 69 wide drops the name.
    const int needed =
            option.iconSize.width() + 4 + fontMetrics().horizontalAdvance(option.currentText);
    if (needed <= field.width()) {
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return;
    }
    // Too narrow for the colour's name: the colour alone fills the field rather than a cut name.
    if (currentIndex() < 0)
        return;
    QColor colour = selectedColor();
    if (!isEnabled())
        colour.setAlpha(110);
    painter.fillRect(field.adjusted(2, 3, -2, -3), colour);
}

void FillColourPalette(TColorBox &box)
{
    // Loading is no choice of the user: no change handler runs.
    QSignalBlocker blocker(&box);
    box.clear();
    for (const settings::PaletteEntry &entry : settings::ColourPalette) {
        QColor colour(entry.Red, entry.Green, entry.Blue);
        QPixmap swatch(16, 12);
        swatch.fill(colour);
        // The last argument lands in Qt::UserRole, the role colorAt reads.
        box.addItem(QIcon(swatch),
                QString::fromUtf8(entry.Name.data(), static_cast<qsizetype>(entry.Name.size())),
                colour);
    }
    box.setMaxVisibleItems(box.count());
    box.setCurrentIndex(0);
}

} // namespace ovalis::ui
