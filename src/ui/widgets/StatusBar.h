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
    /// From now on every text shows whole: a panel whose text its laid-out width cannot hold
    /// takes room from the others, and where the bar cannot hold all the texts side by side
    /// they are drawn smaller, as far as 6 points. For a bar whose last panel is stretched.
    void fitPanelsToTexts();

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

private:
    /// Lays the panels out for their texts at `font`; false when a text is still cut.
    bool placeTexts(const QFont &font, bool keepLaidOutWidths);
    void fitTexts();

    std::vector<QLabel *> m_panels;
    std::vector<int> m_widths;
    bool m_fitTexts = false;
};

} // namespace ovalis::ui
