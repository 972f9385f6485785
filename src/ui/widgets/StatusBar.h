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

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

private:
    std::vector<QLabel *> m_panels;
};

} // namespace ovalis::ui
