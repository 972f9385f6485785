#pragma once

#include "ui/widgets/MemoDialog.h"

namespace ovalis::ui {

/// "Возможности прибора": the capability text of the model loaded last, real or virtual.
class TAboutForm : public MemoDialog
{
    Q_OBJECT

public:
    explicit TAboutForm(QWidget *parent = nullptr);
};

} // namespace ovalis::ui
