/*
 * Builds a two-button message box and tells the choice by comparing clickedButton with the stored
 * buttons, so both tests are false until it is answered.
 */
#include "ui/widgets/CautiousQuestion.h"

#include <QPushButton>

namespace ovalis::ui {

CautiousQuestion::CautiousQuestion(QWidget *parent, Icon icon, const QString &name,
        const QString &text, const NamedAnswer &act, ButtonRole actRole, const NamedAnswer &keep)
    : QMessageBox(icon, parent ? parent->windowTitle() : QString(), text, NoButton, parent),
      m_act(addButton(act.text, actRole)),
      m_keep(addButton(keep.text, RejectRole))
{
    setObjectName(name);
    m_act->setObjectName(act.name);
    m_keep->setObjectName(keep.name);
    // Enter and Escape both lead to m_keep, so acted() needs a deliberate choice.
    setDefaultButton(m_keep);
    setEscapeButton(m_keep);
}

bool CautiousQuestion::acted() const
{
    return clickedButton() == m_act;
}

bool CautiousQuestion::kept() const
{
    return clickedButton() == m_keep;
}

} // namespace ovalis::ui
