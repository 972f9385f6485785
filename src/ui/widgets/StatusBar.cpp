#include "ui/widgets/StatusBar.h"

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
    }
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
}

} // namespace ovalis::ui
