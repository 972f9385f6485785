#pragma once

#include <QColor>
#include <QComboBox>

namespace ovalis::ui {

/// A list of named colour swatches; the program keeps only the position of the chosen entry.
class TColorBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TColorBox(QWidget *parent = nullptr);

    /// The colour of the selected entry; black while nothing is selected.
    QColor selectedColor() const;
    /// The colour of entry `index`, or black outside the list.
    QColor colorAt(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// Loads the program's colour palette into a box: all 53 entries in order, entry 0 selected,
/// and a drop-down long enough to show every entry at once.
void FillColourPalette(TColorBox &box);

} // namespace ovalis::ui
