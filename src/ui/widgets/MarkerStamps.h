#pragma once

#include <QPixmap>
#include <QPointF>
#include <QVector>

class QPainter;

namespace ovalis::ui {

/// Draws `stamp` with its top left corner at each of `places` minus `centre`, in order, the very
/// pixels `painter.drawPixmap` draws there. On a raster picture with no more than a translation,
/// a rectangular clip, full opacity and source-over, on a processor that blends 8 pixels in one
/// step, the stamps are blended into its pixels directly, as the raster engine blends a
/// premultiplied image at a rounded position; on any other painter each stamp goes through
/// `drawPixmap`.
void drawStamps(QPainter &painter, const QPixmap &stamp, const QPointF &centre,
        const QVector<QPointF> &places);

} // namespace ovalis::ui
