#include "ui/widgets/MarkerStamps.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define OVALIS_STAMPS_AVX2 1
#endif

namespace ovalis::ui {

namespace {

    /// Whether this processor blends a stamp's row of 8 pixels in one step: blended a few
    /// pixels at a time, the stamps cost no less than the painter's own drawing.
    bool wideBlending()
    {
#ifdef OVALIS_STAMPS_AVX2
        static const bool wide = __builtin_cpu_supports("avx2");
        return wide;
#else
        return false;
#endif
    }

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
        if (!wideBlending() || engine == nullptr || engine->type() != QPaintEngine::Raster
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

    /// One row of `count` stamp pixels over `dst`, source-over.
    void blendRow(std::uint32_t *dst, const std::uint32_t *src, int count)
    {
        for (int k = 0; k < count; ++k) {
            const std::uint32_t s = src[k];
            if (s >= 0xff000000U)
                dst[k] = s;
            else if (s != 0)
                dst[k] = s + byteMul(dst[k], 255U - (s >> 24));
        }
    }

    /// The widest and highest stamp blended a row at a time.
    constexpr int WideRowPixels = 8;

    /// A row of a stamp that is not wholly transparent, widened with transparent pixels.
    struct WideRow
    {
        int Row = 0;
        std::array<std::uint32_t, WideRowPixels> Pixels{};
    };

#ifdef OVALIS_STAMPS_AVX2
    __attribute__((target("avx2"))) __m256i mulAlphaWide(__m256i channels, __m256i alpha)
    {
        const __m256i t = _mm256_mullo_epi16(channels, alpha);
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)),
                                         _mm256_set1_epi16(0x80)),
                8);
    }

    /// Stamps whose rows are wholly inside the clip and reach 8 pixels into the picture, each
    /// row blended as eight pixels at once in the arithmetic of blendRow(); the pixels past the
    /// stamp's own are transparent and stay as they were.
    __attribute__((target("avx2"))) void blendWideStamps(
            const std::vector<std::uint32_t *> &corners, const std::vector<WideRow> &rows,
            qsizetype stride)
    {
        struct Prepared
        {
            qsizetype Offset;
            __m256i Pixels;
            __m256i InverseLow;
            __m256i InverseHigh;
        };

        std::array<Prepared, WideRowPixels> prepared;
        std::size_t count = 0;
        const __m256i full = _mm256_set1_epi16(0xff);
        for (const WideRow &row : rows) {
            const __m256i s =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row.Pixels.data()));
            __m256i alpha = _mm256_srli_epi32(s, 24);
            alpha = _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16));
            prepared[count++] = {row.Row * (stride / 4), s,
                    _mm256_sub_epi16(full, _mm256_unpacklo_epi32(alpha, alpha)),
                    _mm256_sub_epi16(full, _mm256_unpackhi_epi32(alpha, alpha))};
        }
        const __m256i zero = _mm256_setzero_si256();
        for (std::uint32_t *corner : corners) {
            for (std::size_t k = 0; k < count; ++k) {
                const Prepared &row = prepared[k];
                auto *at = reinterpret_cast<__m256i *>(corner + row.Offset);
                const __m256i d = _mm256_loadu_si256(at);
                const __m256i low = mulAlphaWide(_mm256_unpacklo_epi8(d, zero), row.InverseLow);
                const __m256i high = mulAlphaWide(_mm256_unpackhi_epi8(d, zero), row.InverseHigh);
                _mm256_storeu_si256(
                        at, _mm256_add_epi8(_mm256_packus_epi16(low, high), row.Pixels));
            }
        }
    }
#endif

    /// Stamps whose rows are wholly inside the clip, in order.
    void blendWholeStamps(const std::vector<std::uint32_t *> &corners,
            const std::vector<WideRow> &rows, qsizetype stride)
    {
#ifdef OVALIS_STAMPS_AVX2
        blendWideStamps(corners, rows, stride);
#else
        for (std::uint32_t *corner : corners)
            for (const WideRow &row : rows)
                blendRow(corner + row.Row * (stride / 4), row.Pixels.data(), WideRowPixels);
#endif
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
        const int pictureWidth = picture.width();
        // Runs of stamps wholly inside the clip are blended together, in their order among the
        // others. A widened row may reach past the clip on the right, where its transparent
        // pixels store what they load.
        std::vector<WideRow> wideRows;
        if (width <= WideRowPixels && height <= WideRowPixels) {
            for (const int r : rows) {
                WideRow row{r, {}};
                std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(r) * width, width,
                        row.Pixels.begin());
                wideRows.push_back(row);
            }
        }
        std::vector<std::uint32_t *> whole;
        const auto blendWhole = [&] {
            blendWholeStamps(whole, wideRows, stride);
            whole.clear();
        };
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
            if (!wideRows.empty() && from == x && x + WideRowPixels <= pictureWidth
                    && x + width <= clipRight && y >= clip.top()
                    && y + height - 1 <= clip.bottom()) {
                whole.push_back(reinterpret_cast<std::uint32_t *>(bits + y * stride) + x);
                continue;
            }
            blendWhole();
            for (const int r : rows) {
                const int line = y + r;
                if (line < clip.top() || line > clip.bottom())
                    continue;
                auto *dst = reinterpret_cast<std::uint32_t *>(bits + line * stride) + from;
                blendRow(dst, pixels.data() + static_cast<std::ptrdiff_t>(r) * width + (from - x),
                        to - from);
            }
        }
        blendWhole();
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
