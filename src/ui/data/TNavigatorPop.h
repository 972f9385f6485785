#pragma once

#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/TColorBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace ovalis::ui {

/// The navigator's pop-up beside the mouse: the colour and visibility of the node selected with
/// the right button. It closes itself 15 s after it was shown or its colour box was last used.
class TNavigatorPop : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TNavigatorPop(QWidget *parent = nullptr);

    /// The colour list of the block.
    void fillColourBoxes();

    /// Shows the pop-up at `at` (screen pixels) with the navigator's caption and state.
    void showFor(const QString &caption, int colourIndex, bool shown, const QPoint &at);

    void Timer1Timer();
    void BitBtn1Click();
    void CheckBox1MouseUp();
    void ColorBox1Change();
    void ColorBox1Click();

    /// What the pop-up's choices do to the node it was shown for: set by the navigator.
    std::function<void(bool shown)> ShownChosen;
    std::function<void(int colourIndex)> ColourChosen;

    QLabel *Label2;
    TColorBox *ColorBox1;
    QCheckBox *CheckBox1; ///< "Показывать на диаграмме"
    QPushButton *BitBtn1; ///< close
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace ovalis::ui
