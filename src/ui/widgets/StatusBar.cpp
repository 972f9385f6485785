#include "ui/widgets/StatusBar.h"

#include <QLayout>

#include <algorithm>

namespace ovalis::ui {

StatusBar::StatusBar(std::initializer_list<int> panelWidths, QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    std::size_t remaining = panelWidths.size();
    for (int width : panelWidths) {
        auto *panel = new QLabel(this);
        const bool last = --remaining == 0;
        if (last) {
            panel->setMinimumWidth(0);
            panel->setMaximumWidth(width);
        } else {
            panel->setFixedWidth(width);
        }
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        addWidget(panel, last ? 1 : 0);
        m_panels.push_back(panel);
        m_widths.push_back(width);
    }
}

void StatusBar::fitPanelsToTexts()
{
    m_fitTexts = true;
    fitTexts();
}

bool StatusBar::placeTexts(const QFont &font, bool keepLaidOutWidths)
{
    const QFontMetrics metrics(font);
    // A framed label sets its text in by half an x; as much is left after it, so that the text
    // does not run into the frame.
    const int indent = metrics.horizontalAdvance(u'x') / 2;
    std::vector<int> texts;
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        QLabel *panel = m_panels[i];
        panel->setFont(font);
        texts.push_back(metrics.horizontalAdvance(panel->text()) + indent);
        const int needed = texts.back() + indent + 2 * (panel->frameWidth() + panel->margin());
        if (i + 1 == m_panels.size()) {
            panel->setMinimumWidth(needed);
        } else {
            const int width = keepLaidOutWidths ? std::max(needed, m_widths[i]) : needed;
            panel->setFixedWidth(width);
        }
    }
    layout()->activate();
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        const QLabel *panel = m_panels[i];
        if (panel->contentsRect().width() - 2 * panel->margin() < texts[i]
                || panel->geometry().right() >= width())
            return false;
    }
    return true;
}

void StatusBar::fitTexts()
{
    // The bar's own font, which the panels had before any text was drawn smaller.
    QFont font = this->font();
    if (placeTexts(font, true))
        return;
    while (!placeTexts(font, false) && font.pointSizeF() > 6.0)
        font.setPointSizeF(std::max(font.pointSizeF() - 0.5, 6.0));
}

void StatusBar::stretchLastPanel()
{
    m_panels.back()->setMaximumWidth(QWIDGETSIZE_MAX);
}

QString StatusBar::panelText(int panel) const
{
    return m_panels.at(static_cast<std::size_t>(panel))->text();
}

void StatusBar::setPanelText(int panel, const QString &text)
{
    m_panels.at(static_cast<std::size_t>(panel))->setText(text);
    if (m_fitTexts)
        fitTexts();
}

} // namespace ovalis::ui
