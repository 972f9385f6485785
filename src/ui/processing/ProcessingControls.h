#pragma once

#include "ui/widgets/FormControls.h"

#include <QComboBox>
#include <QRadioButton>
#include <QStringList>

#include <array>
#include <cstddef>
#include <utility>

/// How the processing window places its controls: each one named, at its fixed place.
namespace ovalis::ui::build {

template <typename T>
T *control(QWidget *parent, const char16_t *name, const QString &text, int left, int top, int width,
        int height = 17)
{
    return placedControl<T>(
            parent, QString::fromUtf16(name), text, QRect(left, top, width, height));
}

inline QComboBox *listBox(
        QWidget *parent, const char16_t *name, const QStringList &items, int index, QRect place)
{
    auto *box = placedWidget<QComboBox>(parent, QString::fromUtf16(name), place);
    box->addItems(items);
    box->setCurrentIndex(index);
    return box;
}

/// Radio buttons one under the other: name and caption of each, `step` pixels apart.
template <std::size_t N>
std::array<QRadioButton *, N> radioColumn(QWidget *parent,
        const std::array<std::pair<const char16_t *, const char16_t *>, N> &buttons, int left,
        int top, int step, int width)
{
    std::array<QRadioButton *, N> made{};
    for (std::size_t i = 0; i < N; ++i)
        made[i] = control<QRadioButton>(parent, buttons[i].first,
                QString::fromUtf16(buttons[i].second), left, top + static_cast<int>(i) * step,
                width);
    return made;
}

} // namespace ovalis::ui::build
