#include "ui/widgets/TColorBox.h"

#include "core/settings/ColourPalette.h"

#include <QPixmap>

namespace ovalis::ui {

TColorBox::TColorBox(QWidget *parent) : QComboBox(parent) { }

QColor TColorBox::colorAt(int index) const
{
    QVariant value = itemData(index, Qt::UserRole);
    return value.canConvert<QColor>() ? value.value<QColor>() : QColor(Qt::black);
}

QColor TColorBox::selectedColor() const
{
    return colorAt(currentIndex());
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
        box.addItem(QIcon(swatch),
                QString::fromUtf8(entry.Name.data(), static_cast<qsizetype>(entry.Name.size())),
                colour);
    }
    box.setMaxVisibleItems(box.count());
    box.setCurrentIndex(0);
}

} // namespace ovalis::ui
