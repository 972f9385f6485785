#pragma once

#include <QLabel>
#include <QStatusBar>

#include <vector>

namespace ovalis::ui {

/// A status bar of fixed-width text panels, addressed by position from 0. The last panel gives
/// up what the window's width does not leave it, rather than running past the window's edge.
class StatusBar : public QStatusBar
{
    Q_OBJECT

public:
    /// One panel per width (pixels), left to right.
    StatusBar(std::initializer_list<int> panelWidths, QWidget *parent = nullptr);

    /// The last panel takes the rest of the bar, for windows whose long messages go there.
    void stretchLastPanel();
    /// From now on no text is cut and none runs into another: a panel whose text its laid-out
    /// width cannot hold takes room from the others, and where the bar cannot hold all the texts
    /// side by side they are drawn smaller, as far as `SmallestPointSize`. Past that the longest
    /// texts are shortened in the middle, each with its whole text in the panel's tooltip. For
    /// a bar whose last panel is stretched.
    void fitPanelsToTexts();

    /// The whole text of a panel, also while the panel shows it shortened.
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

    /// The least size, in points, that a fitted bar draws its texts at.
    static constexpr double SmallestPointSize = 8.0;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /// Lays the panels out for their whole texts at `font`; false when a text is still cut.
    bool placeTexts(const QFont &font, bool keepLaidOutWidths);
    /// The bar's width less what its layout keeps beside the panels.
    int roomForPanels();
    /// Lays the panels out at `font` in the bar's width, shortening the longest texts.
    void shortenTexts(const QFont &font);
    void fitTexts();

    std::vector<QLabel *> m_panels;
    std::vector<int> m_widths;
    std::vector<QString> m_texts;
    bool m_fitTexts = false;
};

} // namespace ovalis::ui
