#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPushButton>

namespace ovalis::ui {

class ToolHost;

/// "Генераторы": a sine over the time stamps of the active step, written into its potential and
/// current or added to its potential, as a test signal for the analysis tools.
class GeneratorsTab : public QObject
{
    Q_OBJECT

public:
    GeneratorsTab(ToolHost &host, QWidget *page);

    QLineEdit *Edit48; ///< frequency, Hz
    QLineEdit *Edit49; ///< amplitude, V for the potential and A for the current
    QPushButton *BitBtn84; ///< "Создать"
    QPushButton *BitBtn85; ///< "Добавить"
    QPushButton *GeneratorsUndo; ///< "Отменить": the data as they were before the last sine

    void BitBtn84Click();
    void BitBtn85Click();

private:
    /// Reads the two edits and hands the active step to `write`; a text that is no number is
    /// told and nothing changes.
    template <typename Write> void generate(Write write);

    ToolHost &m_host;
};

} // namespace ovalis::ui
