#pragma once

#include "ui/widgets/NamedControls.h"
#include "ui/widgets/ProgramWindow.h"

#include <QString>
#include <QStyledItemDelegate>

namespace ovalis::ui {
class TMainForm;
}

namespace ovalis::ui::mainform {

constexpr int TableTop = 129;
/// A table row of 17 px and a column of 74 px, each with its grid line.
constexpr int RowPitch = 18;
constexpr int ColumnPitch = 75;

/// The normal left edge of channel `ch`'s controls over the table, inside the channel's column.
constexpr int controlLeft(int ch)
{
    return 10 + ColumnPitch * ch;
}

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
