#pragma once

#include "ui/widgets/NamedControls.h"
#include "ui/widgets/ProgramWindow.h"

#include <QString>
#include <QStyledItemDelegate>

class QLabel;

namespace ovalis::ui {
class TMainForm;
}

namespace ovalis::ui::mainform {

/// Shows `text` in a big readout (potential, current): in the readout's full size where it fits,
/// smaller where a long value, such as a small current in amperes, would be cut at its edge.
void showDigits(QLabel *readout, const QString &text);

constexpr int TableTop = 129;
/// A table row of 17 px and a column of 74 px, each with its grid line.
constexpr int RowPitch = 18;
constexpr int ColumnPitch = 75;

/// The channel controls lie on the table's page (its viewport), so that they scroll with their
/// cells; their places are given on that page, which starts one frame pixel inside the table.
/// The normal left edge of channel `ch`'s controls, inside the channel's column.
constexpr int controlLeft(int ch)
{
    return 9 + ColumnPitch * ch;
}

/// The tops of the on/off boxes, the active-channel choices and the colour boxes: the rows
/// "Управление", "Выбор акт." and "Цвет".
constexpr int CheckBoxTop = 2 * RowPitch;
constexpr int RadioButtonTop = 3 * RowPitch;
constexpr int ColorBoxTop = 4 * RowPitch;

/// Draws the value cells of the channel table in the channel's colours.
class ChannelCellDelegate : public QStyledItemDelegate
{
public:
    ChannelCellDelegate(const TMainForm &form, QObject *parent)
        : QStyledItemDelegate(parent),
          m_form(form)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
            const QModelIndex &index) const override;

private:
    const TMainForm &m_form;
};

} // namespace ovalis::ui::mainform
