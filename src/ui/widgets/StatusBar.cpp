#include "ui/widgets/StatusBar.h"

#include <QLayout>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace ovalis::ui {

namespace {

    /// A framed label sets its text in by half an x; as much is left after it, so that the text
    /// does not run into the frame.
    int textIndent(const QFontMetrics &metrics)
    {
        return metrics.horizontalAdvance(u'x') / 2;
    }

    /// The width `text` is drawn in, in whole pixels: a label draws at fractions of a pixel, so a
    /// rounded width may be a pixel short.
    int textWidth(const QFont &font, const QString &text)
    {
        return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    }

    /// The room a panel takes around its text: the indents, the frame and the margins.
    int panelPadding(const QLabel &panel, const QFontMetrics &metrics)
    {
        return 2 * textIndent(metrics) + 2 * (panel.frameWidth() + panel.margin());
    }

    /// Widths for panels that need `needed` pixels in `room`: the widest give up room first, each
    /// down to one common width, so that the narrower keep theirs whole.
    std::vector<int> shareRoom(const std::vector<int> &needed, int room)
    {
        std::vector<int> ascending = needed;
        std::sort(ascending.begin(), ascending.end());
        int widest = ascending.empty() ? 0 : ascending.back();
        int rest = room;
        for (std::size_t i = 0; i < ascending.size(); ++i) {
            const int sharing = static_cast<int>(ascending.size() - i);
            if (ascending[i] * sharing > rest) {
                widest = std::max(rest / sharing, 0);
                break;
            }
            rest -= ascending[i];
        }
        std::vector<int> widths;
        for (int width : needed)
            widths.push_back(std::min(width, widest));
        return widths;
    }

} // namespace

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
        m_texts.emplace_back();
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
    std::vector<int> texts;
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        QLabel *panel = m_panels[i];
        panel->setFont(font);
        panel->setText(m_texts[i]);
        panel->setToolTip(QString());
        const int text = textWidth(font, m_texts[i]);
        texts.push_back(text + textIndent(metrics));
        const int needed = text + panelPadding(*panel, metrics);
        if (i + 1 == m_panels.size()) {
            panel->setMinimumWidth(needed);
        } else {
            const int width = keepLaidOutWidths ? std::max(needed, m_widths[i]) : needed;
            panel->setFixedWidth(width);
        }
    }
    layout()->activate();
    // A layout without the room its panels need still gives each its least width, over the
    // next one.
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        const QLabel *panel = m_panels[i];
        if (panel->contentsRect().width() - 2 * panel->margin() < texts[i]
                || panel->geometry().right() >= width()
                || (i > 0 && panel->x() <= m_panels[i - 1]->geometry().right()))
            return false;
    }
    return true;
}

int StatusBar::roomForPanels()
{
    // The layout's own room before the first panel and between the panels, measured with
    // panels that surely fit.
    for (QLabel *panel : m_panels) {
        panel->setMinimumWidth(1);
        if (panel != m_panels.back())
            panel->setFixedWidth(1);
    }
    layout()->activate();
    int room = width() - m_panels.front()->x();
    for (std::size_t i = 1; i < m_panels.size(); ++i)
        room -= m_panels[i]->x() - m_panels[i - 1]->geometry().right() - 1;
    return room;
}

void StatusBar::shortenTexts(const QFont &font)
{
    const QFontMetrics metrics(font);
    const int room = roomForPanels();
    std::vector<int> needed;
    for (const QLabel *panel : m_panels)
        needed.push_back(textWidth(font, m_texts[needed.size()]) + panelPadding(*panel, metrics));
    const std::vector<int> widths = shareRoom(needed, room);
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i]->setFont(font);
        if (i + 1 == m_panels.size())
            m_panels[i]->setMinimumWidth(widths[i]);
        else
            m_panels[i]->setFixedWidth(widths[i]);
    }
    layout()->activate();
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        QLabel *panel = m_panels[i];
        const int textRoom =
                panel->contentsRect().width() - 2 * (panel->margin() + textIndent(metrics));
        // The middle goes: a saved file's name and a forecast's number are at the end.
        const QString shown =
                metrics.elidedText(m_texts[i], Qt::ElideMiddle, std::max(textRoom, 0));
        panel->setText(shown);
        panel->setToolTip(shown == m_texts[i] ? QString() : m_texts[i]);
    }
}

void StatusBar::fitTexts()
{
    // The bar's own font, which the panels had before any text was drawn smaller.
    const QFont barFont = font();
    if (placeTexts(barFont, true))
        return;
    QFont smaller = barFont;
    while (!placeTexts(smaller, false)) {
        if (smaller.pointSizeF() <= SmallestPointSize) {
            shortenTexts(smaller);
            return;
        }
        smaller.setPointSizeF(std::max(smaller.pointSizeF() - 0.5, SmallestPointSize));
    }
}

void StatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    if (m_fitTexts)
        fitTexts();
}

void StatusBar::stretchLastPanel()
{
    m_panels.back()->setMaximumWidth(QWIDGETSIZE_MAX);
}

QString StatusBar::panelText(int panel) const
{
    return m_texts.at(static_cast<std::size_t>(panel));
}

void StatusBar::setPanelText(int panel, const QString &text)
{
    m_texts.at(static_cast<std::size_t>(panel)) = text;
    if (m_fitTexts)
        fitTexts();
    else
        m_panels.at(static_cast<std::size_t>(panel))->setText(text);
}

} // namespace ovalis::ui
