#include "ui/widgets/MarkerStamps.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ovalis::ui {

namespace {

    /// Where stamps are blended straight into a raster picture's pixels.
    struct RasterTarget
    {
        QImage *Picture = nullptr;
        QRect Clip; ///< in the picture's pixels
        double Dx = 0.0; ///< the painter's translation
        double Dy = 0.0;
    };

    /// The picture `painter` paints into, when it paints as the raster engine's direct image
    /// blend does: a premultiplied image at the position rounded to whole pixels, clipped to a
    /// rectangle, blended source-over at full opacity.
    std::optional<RasterTarget> rasterTarget(QPainter &painter, const QImage &stamp)
    {
        QPaintEngine *engine = painter.paintEngine();
        if (engine == nullptr || engine->type() != QPaintEngine::Raster
                || !engine->systemClip().isEmpty())
            return std::nullopt;
        // A raster pixmap is painted through the image it holds, which the engine names.
        QPaintDevice *device = engine->paintDevice();
        if (device == nullptr || device->devType() != QInternal::Image)
            return std::nullopt;
        auto *picture = static_cast<QImage *>(device);
        if ((picture->format() != QImage::Format_ARGB32_Premultiplied
                    && picture->format() != QImage::Format_RGB32)
                || !picture->isDetached())
            return std::nullopt;
        if (stamp.format() != QImage::Format_ARGB32_Premultiplied
                || stamp.devicePixelRatio() != 1.0)
            return std::nullopt;
        // A smoothly transformed pixmap is sampled between pixels even when only moved.
        if (painter.testRenderHint(QPainter::SmoothPixmapTransform)
                || painter.compositionMode() != QPainter::CompositionMode_SourceOver
                || painter.opacity() != 1.0)
            return std::nullopt;
        const QTransform &transform = painter.deviceTransform();
        if (transform.type() > QTransform::TxTranslate)
            return std::nullopt;
        RasterTarget target{picture, picture->rect(), transform.dx(), transform.dy()};
        if (painter.hasClipping()) {
            // One rectangle of whole pixels, as the engine keeps it; the chart library sets it
            // before it moves the painter by half a pixel for antialiasing.
            if (painter.clipRegion().rectCount() != 1)
                return std::nullopt;
            const QRectF clip = transform.mapRect(painter.clipBoundingRect());
            const QRect pixels = clip.toRect();
            if (QRectF(pixels) != clip)
                return std::nullopt;
            target.Clip &= pixels;
        }
        return target;
    }

    /// The raster engine's premultiplied product of each channel of `pixel` with `alpha`.
    std::uint32_t byteMul(std::uint32_t pixel, std::uint32_t alpha)
    {
        std::uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t t = ((pixel >> shift) & 0xffU) * alpha;
            result |= (((t + (t >> 8) + 0x80U) >> 8) & 0xffU) << shift;
        }
        return result;
    }

#ifdef __SSE2__
    /// Each 16-bit channel of `channels` times its `alpha`, rounded as the engine rounds.
    __m128i mulAlpha(__m128i channels, __m128i alpha)
    {
        const __m128i t = _mm_mullo_epi16(channels, alpha);
        return _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
    }
#endif

    /// One row of `count` stamp pixels over `dst`, source-over.
    void blendRow(std::uint32_t *dst, const std::uint32_t *src, int count)
    {
        int k = 0;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi16(0xff);
        // Four pixels at a time, each channel widened to 16 bits: c * (255 - a) plus the stamp.
        // A transparent stamp pixel leaves the pixel as it was, an opaque one replaces it.
        for (; k + 4 <= count; k += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + k));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst + k));
            __m128i alpha = _mm_srli_epi32(s, 24);
            alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
            const __m128i low = mulAlpha(_mm_unpacklo_epi8(d, zero),
                    _mm_sub_epi16(full, _mm_unpacklo_epi32(alpha, alpha)));
            const __m128i high = mulAlpha(_mm_unpackhi_epi8(d, zero),
                    _mm_sub_epi16(full, _mm_unpackhi_epi32(alpha, alpha)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k),
                    _mm_add_epi8(_mm_packus_epi16(low, high), s));
        }
#endif
        for (; k < count; ++k) {
            const std::uint32_t s = src[k];
            if (s >= 0xff000000U)
                dst[k] = s;
            else if (s != 0)
                dst[k] = s + byteMul(dst[k], 255U - (s >> 24));
        }
    }

    void blendStamps(const RasterTarget &target, const QImage &stamp, const QPointF &centre,
            const QVector<QPointF> &places)
    {
        const int width = stamp.width();
        const int height = stamp.height();
        // The stamp's pixels row by row, and its rows that are not wholly transparent.
        std::vector<std::uint32_t> pixels(
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        std::vector<int> rows;
        for (int r = 0; r < height; ++r) {
            const auto *line = reinterpret_cast<const std::uint32_t *>(stamp.constScanLine(r));
            std::copy(line, line + width, pixels.begin() + static_cast<std::ptrdiff_t>(r) * width);
            if (std::any_of(line, line + width, [](std::uint32_t p) { return p != 0; }))
                rows.push_back(r);
        }
        QImage &picture = *target.Picture;
        uchar *bits = picture.bits();
        const qsizetype stride = picture.bytesPerLine();
        const QRect clip = target.Clip;
        if (clip.isEmpty())
            return;
        const int clipRight = clip.left() + clip.width();
        for (const QPointF &place : places) {
            // The position the engine takes: the stamp's corner moved by the painter, rounded.
            const QPointF corner = place - centre;
            const double atX = corner.x() + target.Dx;
            const double atY = corner.y() + target.Dy;
            if (atX > clip.right() || atY > clip.bottom() || atX + width < clip.left()
                    || atY + height < clip.top())
                continue;
            const int x = qRound(atX);
            const int y = qRound(atY);
            const int from = std::max(x, clip.left());
            const int to = std::min(x + width, clipRight);
            if (to <= from)
                continue;
            for (const int r : rows) {
                const int line = y + r;
                if (line < clip.top() || line > clip.bottom())
                    continue;
                auto *dst = reinterpret_cast<std::uint32_t *>(bits + line * stride) + from;
                blendRow(dst, pixels.data() + static_cast<std::ptrdiff_t>(r) * width + (from - x),
                        to - from);
            }
        }
    }

} // namespace

void drawStamps(QPainter &painter, const QPixmap &stamp, const QPointF &centre,
        const QVector<QPointF> &places)
{
    if (places.isEmpty())
        return;
    const QImage image = stamp.toImage();
    if (const std::optional<RasterTarget> target = rasterTarget(painter, image)) {
        blendStamps(*target, image, centre, places);
        return;
    }
    for (const QPointF &place : places)
        painter.drawPixmap(place - centre, stamp);
}

} // namespace ovalis::ui
