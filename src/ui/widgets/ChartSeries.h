#pragma once

#include "core/common/PixelReduction.h"
#include "ui/widgets/CustomPlot.h"

#include <QColor>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ovalis::ui {

/// Points a series draws without holding a copy: `Owner` keeps the spans alive, and one owner
/// may serve several series on several charts. The points are X and Y, or in single precision
/// SingleX and SingleY when X and Y are empty.
struct SharedPoints
{
    std::shared_ptr<const void> Owner;
    std::span<const double> X;
    std::span<const double> Y;
    std::span<const float> SingleX{};
    std::span<const float> SingleY{};
    /// The giver computed these points anew from changed data: the series reduces them without
    /// first comparing them with the points it was handed before, which would cost a walk over
    /// both to find what the giver knows already. Unset, other arrays are compared, and equal
    /// points keep the reduction made of the last ones.
    bool Changed = false;
};

/// What the lines of one picture of a chart have drawn so far, pen by pen: in each pixel column
/// the rows one stroke inside the column covered, or several touching ones. A stroke inside a
/// column whose rows a stroke of the same pen drew there already adds nothing a person can see,
/// and is not drawn again: a thousand steps' curves crossing the same columns then cost about
/// what one curve over them does. It starts empty with every picture, being the first thing the
/// chart's main layer draws.
class LineCover : public QCPLayerable
{
public:
    /// The chart's cover, made on its first use.
    static LineCover &of(QCustomPlot &chart);

    /// What a stroke is drawn with, as far as its pixels go.
    struct Pen
    {
        QRgb Colour = 0;
        double Width = 0.0;
        int Style = 0;
        bool Antialiased = false;

        friend bool operator==(const Pen &, const Pen &) = default;
    };

    static Pen penOf(const QCPPainter &painter);

    /// Whether rows top..bottom of the pixel column at `column` are drawn with `pen` already.
    bool covers(const Pen &pen, double column, double top, double bottom) const;
    /// Notes rows top..bottom of that column drawn with `pen`.
    void add(const Pen &pen, double column, double top, double bottom);

protected:
    void applyDefaultAntialiasingHint(QCPPainter *) const override { }

    void draw(QCPPainter *) override;

private:
    explicit LineCover(QCustomPlot &chart);

    struct Rows
    {
        double Top = 1.0;
        double Bottom = 0.0; ///< below Top: nothing drawn

        bool empty() const { return Bottom < Top; }
    };

    struct PenRows
    {
        Pen Of;
        std::vector<Rows> Columns; ///< from column m_first on
    };

    /// The index of pixel column `column` among those kept; none outside them.
    std::optional<std::size_t> columnIndex(double column) const;
    /// The index of `pen`'s rows, m_pens.size() when it drew nothing yet.
    std::size_t penIndex(const Pen &pen) const;

    std::vector<PenRows> m_pens;
    double m_first = 0.0;
    std::size_t m_columns = 0;
};

/// A curve that keeps its points in order and draws only what a pixel can show: of the points
/// falling into one pixel column in a row it draws the first, the lowest, the highest and the
/// last, of a run of points beyond one side of the plot area its ends, and of markers one per
/// cell of half their size. Large measured series thus draw in milliseconds, zoomed or not.
class OrderedSeries : public QCPCurve
{
public:
    /// A curve of `chart`, drawn against the chart's line cover.
    explicit OrderedSeries(QCustomPlot &chart);

    /// Draws `points` from now on. The series' own data become only the points the present
    /// pixels show of them (all of them when the chart cannot be drawn the quick way), made
    /// again from `points` whenever the ranges, the plot area or the style change, so a zoom or
    /// a picture of another size shows exactly what the whole series would. Each datum's `t`
    /// is the index of its point among `points`.
    void setSharedPoints(SharedPoints points);
    /// setSharedPoints for each of several series of one chart handed the same points, as a
    /// step's line and its markers are: the pixels of a long series are then picked for all
    /// of them in one walk over the points.
    static void setSharedPointsTogether(
            std::span<OrderedSeries *const> series, const SharedPoints &points);
    /// Forgets the shared points; data set directly are drawn as they are.
    void dropSharedPoints();

    /// How much finer than its own pixels a vector picture (SVG, PDF, print) is reduced: whoever
    /// looks at one zooms into it, and must find the data there, not the screen's columns.
    static constexpr double VectorPictureDetail = 10.0;

protected:
    void draw(QCPPainter *painter) override;
    void drawCurveLine(QCPPainter *painter, const QVector<QPointF> &lines) const override;
    void drawScatterPlot(QCPPainter *painter, const QVector<QPointF> &points,
            const QCPScatterStyle &style) const override;

private:
    /// What the points kept of the shared ones depend on.
    struct Fit
    {
        common::PixelMap Map;
        common::PixelRect Area;
        common::PickStyle Style;
        bool Quick = false; ///< linear axes, key axis horizontal, a plot area to draw in

        friend bool operator==(const Fit &, const Fit &) = default;
    };

    Fit currentFit() const;
    /// Whether handing `points` over for `fit` again changes nothing.
    bool holds(const SharedPoints &points, const Fit &fit) const;
    /// A picture of a vector painter: the shared points reduced at VectorPictureDetail times
    /// its resolution, or the data as they are, drawn by the chart library's own path.
    void drawVectorPicture(QCPPainter *painter);
    void refill(const Fit &fit);
    template <typename T>
    void refillFrom(const Fit &fit, std::span<const T> x, std::span<const T> y);
    /// The indices of (x, y), the shared points, that `fit` keeps.
    template <typename T>
    const std::vector<std::size_t> &reducedPicks(
            const Fit &fit, std::span<const T> x, std::span<const T> y);

    SharedPoints m_shared;
    std::optional<Fit> m_filledFor;
    /// The shared points' count while the data hold only what the pixels show of them, so that
    /// drawing decides as it would for all of them; 0 otherwise.
    qsizetype m_standsFor = 0;
    /// The data are every shared point, as a view the quick way cannot draw needs them.
    bool m_holdsAll = false;
    /// The data's size when they were last made from the shared points.
    int m_filledSize = 0;

    /// The last quick reduction: its points, kept alive past a drop until the next drawing,
    /// the fit it was made for and the indices it kept. A redraw that hands over equal points for
    /// the same fit reuses the indices, as the reduction of equal input gives them again.
    struct Reduction
    {
        SharedPoints Input;
        Fit For;
        std::vector<std::size_t> Kept;
    };

    std::optional<Reduction> m_lastReduction;

    LineCover *m_cover = nullptr;
    /// Set while the quick path draws the line, whose strokes the cover judges.
    bool m_drawingQuick = false;
    /// Set while a vector picture is drawn: lines and markers go out as they are.
    bool m_drawingVector = false;
};

/// A series that keeps its points in the order they are given, as sweeps, cycles and impedance
/// planes need: a line through the points, or markers of `shape` alone.
QCPCurve *addOrderedSeries(QCustomPlot &chart, const QString &name, bool line,
        QCPScatterStyle::ScatterShape shape = QCPScatterStyle::ssNone);

/// Replaces every point of a series in one hand-over; x and y are of equal length.
void setSeriesPoints(QCPCurve &series, const std::vector<double> &x, const std::vector<double> &y);
/// The same for plot values kept in single precision.
void setSeriesPoints(QCPCurve &series, const std::vector<float> &x, const std::vector<float> &y);

/// Empties a series, the points it shared included.
void clearSeries(QCPCurve &series);

/// Lays a chart out for its present ranges and titles, as its next replot will, so that
/// series handed points now fit them to the pixels that replot draws.
void layOutChart(QCustomPlot &chart);

/// Makes a chart draw once after the resizes of a layout rather than at each of them: the chart
/// library redraws the whole chart at every resize, and a window laying out its regions on
/// showing resizes a chart several times before it is painted.
void replotOnceAfterResizes(QCustomPlot &chart);

/// The series at `index` of a chart built with addOrderedSeries; nullptr outside the list.
OrderedSeries *orderedSeries(QCustomPlot &chart, int index);

/// Gives every series of a chart the same colour for line and markers.
void setSeriesColour(QCPCurve &series, const QColor &colour);

} // namespace ovalis::ui
