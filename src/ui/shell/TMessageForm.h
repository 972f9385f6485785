#pragma once

#include "ui/widgets/MemoDialog.h"

namespace ovalis::ui {

/// The program's general message window: a text waits here, in front of every other window,
/// until the user closes it. Fed by the main window's ShowMessageWindow and AppendMessageWindow.
class TMessageForm : public MemoDialog
{
    Q_OBJECT

public:
    explicit TMessageForm(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace ovalis::ui
