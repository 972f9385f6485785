#pragma once

#include <QString>

class QWidget;

namespace ovalis::ui {

/// What the main window asks of the single-mode editor.
class EditorWindow
{
public:
    virtual QWidget &window() = 0;
    /// The shortest chronometric step of the loaded model, as a caption.
    virtual void setMinChronoStepCaption(const QString &text) = 0;
    /// The active channel's number, shown only for an instrument of several channels.
    virtual void showActiveChannel(bool severalChannels, int channel) = 0;
    /// The table of set values back to zeros, at start-up.
    virtual void resetValueTable() = 0;

protected:
    ~EditorWindow() = default;
};

} // namespace ovalis::ui
