/*
 * Shows help for the widget under the mouse and opens the user manual. buildHelpTexts registers
 * lines for the widgets and installs the form as their event filter; eventFilter looks the widget
 * up in m_helpTexts and passes its lines to ShowHelp. That writes them through HelpBegin,
 * HelpAddLine and HelpEnd, and Timer9, started in HelpEnd, holds further texts back for a short
 * pause. Text is accepted only while the help window is visible, and BitBtn4Click is what shows it
 * here.
 */
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/EditorWindow.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/PlanWindow.h"
#include "ui/shell/ProgrammerWindow.h"
#include "ui/shell/ServiceWindow.h"
#include "ui/shell/THelpForm.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/StatusBar.h"
#include "ui/widgets/TColorBox.h"

#include <QDesktopServices>
#include <QEvent>
#include <QUrl>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // New texts are dropped while Timer9 runs. A text shown at 0 ms blocks another widget's text
    // at 40 ms; once the timer fires at about 100 ms, the next mouse move is accepted.
    constexpr int HelpPauseMs = 100;

    // Used both in the help for BitBtn4 and in the message window that BitBtn4Click opens, so an
    // edit here reaches both.
    const QString Contact = u"Служба поддержки: support@ovalis.example, тел. +7 000 000-00-00"_s;

    // Genitive forms to go before the word for channel, picked with Ordinals[ch - 1], so channel 1
    // takes element 0. There are eight entries; a MaxChannels above 8 would read past the end.
    const QStringList Ordinals{u"первого"_s, u"второго"_s, u"третьего"_s, u"четвертого"_s,
            u"пятого"_s, u"шестого"_s, u"седьмого"_s, u"восьмого"_s};

} // namespace

// Replaces the text, where HelpAddLine extends it. Both test the same two conditions, and the
// timer is not started before HelpEnd, so a set of lines is either taken whole or dropped whole.
void TMainForm::HelpBegin(const QString &text)
{
    THelpForm &help = *m_peers.Help;
    // In Qt a mouse move that a child widget ignores goes on to its parent. If both have help, the
    // child's text comes first and starts the timer, and the parent's is dropped here instead of
    // overwriting it.
    if (Timer9->isActive() || !help.isVisible())
        return;
    help.setText(text);
}

void TMainForm::HelpAddLine(const QString &text)
{
    THelpForm &help = *m_peers.Help;
    if (Timer9->isActive() || !help.isVisible())
        return;
    help.appendText(text);
}

void TMainForm::HelpEnd()
{
    // A new period restarts a running countdown; the same period leaves it alone.
    if (Timer9->interval() != HelpPauseMs)
        Timer9->setInterval(HelpPauseMs);
    // Calling start on a running QTimer begins its countdown again. Without this test a steady
    // stream of mouse moves would keep putting off the end of the pause, and the text would not
    // change until the mouse rested.
    if (!Timer9->isActive())
        Timer9->start();
    // Reached even when the lines were dropped; the window then still holds the earlier text.
    m_peers.Help->showFromStart();
}

// An empty list returns early, because front must not be called on one, and so it starts no pause
// either.
void TMainForm::ShowHelp(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    HelpBegin(lines.front());
    for (qsizetype k = 1; k < lines.size(); ++k)
        HelpAddLine(lines[k]);
    HelpEnd();
}

// A QTimer repeats by default; stopping it here ends the pause after one period and lets HelpBegin
// accept text again.
void TMainForm::Timer9Timer()
{
    Timer9->stop();
    Timer9->setInterval(HelpPauseMs);
}

// Only watches. It ends in the base class on both paths rather than returning true, so showing
// help does not take the click or the move away from the widget.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The help window comes with the other windows, just after the first frame.
    if (!othersBuilt())
        return QMainWindow::eventFilter(watched, event);
    // Without mouse tracking a widget gets moves only while a button is held, so this test alone
    // would not serve the widgets added with onMove false.
    bool over = event->type() == QEvent::MouseMove;
    // The colour boxes and the work-type list explain themselves when they are opened.
    bool opened = event->type() == QEvent::MouseButtonPress
            && (qobject_cast<QComboBox *>(watched) != nullptr);
    if (over || opened) {
        // The key is the object the filter was installed on, which for a table or a memo is the
        // viewport and not the widget itself.
        auto text = m_helpTexts.find(watched);
        if (text != m_helpTexts.end()) {
            // The wording depends on the entries ShowDeviceConfig last put in the list, while
            // m_helpTexts holds one fixed text. With 3 entries the text below names the scheduler;
            // with 2 the stored one is used.
            if (watched == ComboBox5 && ComboBox5->count() > 2)
                ShowHelp({u"Это выпадающее меню позволяет выбрать - что использовать для создания "
                          u"и редактирования рабочей программы - единичные режимы, программатор "
                          u"или планировщик"_s,
                        QString()});
            else
                ShowHelp(text->second);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The widgets must exist before this runs, since add works on their pointers. Many texts describe
// behaviour implemented elsewhere, so a change to that behaviour needs a change here too.
void TMainForm::buildHelpTexts()
{
    // Takes lines by value so they can be moved into the map at the end. Adding the same widget
    // twice replaces its earlier lines.
    auto add = [this](QWidget *widget, QStringList lines, bool onMove = true) {
        // A table or a memo sees the mouse on its viewport.
        QWidget *target = widget;
        if (auto *view = qobject_cast<QAbstractScrollArea *>(widget))
            target = view->viewport();
        // With onMove false tracking is not switched on, and the help comes from the press that
        // opens the list, which eventFilter tests separately.
        if (onMove)
            target->setMouseTracking(true);
        target->installEventFilter(this);
        m_helpTexts[target] = std::move(lines);
    };
    // A comma starts a new help line, while literals with no comma between them join into one. The
    // second and third lines here are two literals each, so this list holds five lines.
    add(StringGrid1,
            {u"Это таблица отображения параметров текущего эксперимента по всем каналам."_s,
                    u"В каждом столбце - один канал: его состояние, шаг, цикл, потенциал, ток, "
                    u"заряд, мощность, время и тип работы."_s,
                    u"Строки \"Управление\", \"Выбор акт.\" и \"Цвет\" включают канал, делают его "
                    u"активным и задают его цвет."_s,
                    u"В строке \"Название\" можно ввести название эксперимента канала."_s,
                    u"С ним данные канала будут сохранены автоматически."_s});
    // The three controls of a channel are registered one by one because eventFilter looks texts up
    // by object. The first text names the channel through Ordinals; the other two read the same
    // for any channel.
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        add(CheckBox[ch],
                {u"Это кнопка включения "_s + Ordinals[ch - 1]
                        + u" канала. Если канал работает, то его невозможно выключить не "
                          u"остановив. Если канал отсутствует, то его невозможно включить."_s});
        add(RadioButton[ch],
                {u"Эта кнопка делает канал активным и на нем можно будет запускать работу, "
                 u"мониторинг и тп."_s,
                        u"Канал можно сделать активным только если он включен и не занят."_s,
                        u"У прибора с одним каналом всегда включен и активен первый канал."_s});
        // The last argument is onMove: passing over the colour box brings up nothing, pressing it
        // does.
        add(ColorBox[ch],
                {u"Эта кнопка задает цвет канала, которым он будет отображаться на всех "
                 u"диаграммах и в этой таблице"_s},
                false);
    }
    // BitBtn54 and the next one, BitBtn47, replace each other on the form as the connection comes
    // and goes, so their two texts should stay a matching pair.
    add(BitBtn54,
            {u"Нажмите на эту кнопку чтобы подключиться к прибору."_s,
                    u"Программа найдет прибор на последовательных портах компьютера,"_s,
                    u"определит его модель и каналы."_s});
    add(BitBtn47,
            {u"Нажмите эту кнопку чтобы отключить программу от прибора."_s,
                    u"Работающие каналы продолжат работу в приборе;"_s,
                    u"после нового подключения их данные можно будет загрузить."_s});
    add(Label7,
            {u"В этой строке выводится информация о подключенном приборе."_s,
                    u"Щелкните по ней, чтобы увидеть возможности прибора."_s,
                    u"Без прибора здесь указан виртуальный прибор."_s});
    add(Label6,
            {u"В виртуальном режиме, щелчек по этой строке мышью, меняет тип виртуального "
             u"прибора"_s,
                    u"Так можно подготовить работу для другой модели без подключения."_s});
    add(BitBtn53,
            {u"Нажмите эту кнопку, чтобы выбрать папку для автоматического сохранения данных."_s,
                    u"В нее сохраняется каждая законченная работа."_s});
    add(Label5,
            {u"Это название папки, в которую прибор будет автоматически сохранять данные"_s,
                    u"каждой законченной работы."_s});
    // One text serves both stepping buttons. finishConnection enables them only when the
    // instrument has more than one channel.
    for (QWidget *step : {BitBtn51, BitBtn50})
        add(step,
                {u"Эта кнопка быстрого переключения между каналами для задания активного "
                 u"канала."_s,
                        u"Активным можно сделать только включенный канал"_s});
    add(BitBtn52,
            {u"Эта кнопка открывает окно редактора рабочих режимов или окно программатора"_s,
                    u"(или планировщика) - в зависимости от выбранного типа работы."_s});
    add(Label26,
            {u"Это тип выбранной рабочей программы."_s,
                    u"\"Не задана\" - рабочая программа еще не выбрана."_s});
    // The wording for a list of two entries; eventFilter puts its own in place when the scheduler
    // is listed, so an edit here usually needs the same edit there.
    add(ComboBox5,
            {u"Это выпадающее меню позволяет выбрать - что использовать для создания и "
             u"редактирования рабочей программы - единичные режимы или программатор."_s,
                    QString()},
            false);
    add(BitBtn1,
            {u"Эта кнопка переводит программу Ovalis в режим измерения (работы с прибором)."_s,
                    QString()});
    add(BitBtn2,
            {u"Эта кнопка переводит программу Ovalis в режим обработки ранее "
             u"зарегистрированных данных."_s,
                    u"Основное окно сворачивается до полосы кнопок, открывается навигатор."_s,
                    u"Работающие каналы при этом продолжают работу."_s});
    add(BitBtn23,
            {u"Эта кнопка производит сохранение экспериментальных данных для активного канала."_s,
                    u"Данные сохраняются в файл, имя и место которого Вы выберете."_s,
                    u"Каждая законченная работа сохраняется и автоматически,"_s,
                    u"в папку автосохранения."_s,
                    u"Кнопка доступна, когда в канале измерен хотя бы один цикл."_s});
    add(BitBtn24,
            {u"Эта кнопка открывет окно настроек программы Ovalis."_s,
                    u"В нем выбираются единицы измерения и звук окончания работы."_s});
    add(BitBtn21,
            {u"Эта кнопка открывает окно измерительной диаграммы"_s,
                    u"с кривыми работающих каналов."_s});
    // The number of layouts is written out in the text and has to agree with the code that steps
    // through them.
    add(BitBtn22,
            {u"Эта кнопка автоматически выравнивает и выстраивает все окна программы"_s,
                    u"Каждое нажатие выбирает следующий из четырех вариантов расположения."_s});
    // BitBtn49 and BitBtn48 describe opposite views. finishConnection disables both for a
    // one-channel instrument, which has only the single view.
    add(BitBtn49,
            {u"Эта кнопка переводит основное окно программы Ovalis в режим отображения "
             u"информации по всем имеющимся каналам"_s,
                    u"Осциллограммы при этом скрываются."_s});
    add(BitBtn48,
            {u"Эта кнопка переводит основное окно программы Ovalis в режим отображения "
             u"информации только для активного канала"_s,
                    u"Рядом с его столбцом показываются осциллограммы."_s});
    add(BitBtn26,
            {u"Перейти в режим отображения всей возможной информации"_s,
                    u"(максимальный размер основного окна по вертикали)."_s});
    add(BitBtn25,
            {u"Перейти в режим сжатого отображения информации"_s,
                    u"(минимальный размер основного окна по вертикали)."_s});
    add(BitBtn4, {u"Кнопка \"?\" открывает это окно подсказок."_s, Contact});
    // The text of a panel serves the spots where no child widget with help of its own lies under
    // the mouse.
    add(Panel1,
            {u"Панель управления всеми каналами прибора."_s,
                    u"Над кнопками перечислены каналы, на которые они подействуют."_s, QString()});
    // The 2 seconds are plain text here, not taken from a constant, so they must be kept in step
    // with the delay itself.
    add(BitBtn6,
            {u"Эта кнопка позволяет остановить (в том числе и экстренно) работу всех "
             u"работающих каналов"_s,
                    u"Перед остановкой откроется окно подтверждения."_s,
                    u"Кнопка становится доступной через 2 секунды после запуска."_s});
    add(BitBtn7,
            {u"Кнопка загрузки данных из всех имеющихся в подключенном приборе включенных "
             u"каналов."_s,
                    u"Загружаются каналы, которые сейчас не работают."_s,
                    u"Данные каждого канала сохраняются автоматически."_s});
    add(Panel2,
            {u"Панель управления активным каналом."_s, u"Номер активного канала указан сверху."_s,
                    u"Доступны только кнопки, допустимые в текущем состоянии канала."_s});
    add(BitBtn11,
            {u"Кнопка запуска эксперимента (работы) в активном канале."_s,
                    u"Запускается рабочая программа выбранного типа работы."_s});
    add(BitBtn15,
            {u"Эта кнопка останавливает работу в активном канале."_s,
                    u"После остановки данные канала загружаются из прибора"_s,
                    u"и сохраняются автоматически."_s,
                    u"Остановка мониторинга данных не сохраняет."_s});
    add(BitBtn12,
            {u"Нажав эту кнопку, можно скачать из активного канала все данные,"_s,
                    u"хранящиеся в памяти прибора."_s});
    add(BitBtn43,
            {u"Эта кнопка запускает режим мониторинга в активном канале"_s,
                    u"(наблюдение потенциала и тока без записи данных)."_s});
    add(BitBtn14,
            {u"Эта кнопка позволяет поставить активный раотающий канал на паузу."_s,
                    u"Повторное нажатие снимает паузу."_s,
                    u"Во время паузы ячейка остается под текущим управлением,"_s,
                    u"данные не записываются."_s});
    add(BitBtn13,
            {u"Эта кнопка перехода к следующему шагу, циклу, стадии работы."_s,
                    u"Текущая стадия завершается досрочно,"_s, u"ее данные сохраняются."_s});
    add(Chart1,
            {u"Осциллограмма потенциала текущего состояния активного канала."_s,
                    u"Шкала соответствует текущему диапазону потенциала."_s,
                    u"Щелчок по осциллограмме закрывает окно сообщений анализатора."_s});
    add(Chart2,
            {u"Осциллограмма тока текущего состояния активного канала."_s,
                    u"Шкала соответствует текущему диапазону тока."_s,
                    u"Щелчок по осциллограмме закрывает окно сообщений анализатора."_s});
    // The pictogram names are padded to nine characters, as in "CellOn" plus three spaces, so that
    // the dashes line up in a fixed-width font. Panel11 below follows the same layout.
    add(Panel12,
            {u"В этой панели отображается текущее значение тока, а также некоторе настройки его "
             u"отображения."_s,
                    u"Вы можете изменить единицы измерения тока прямо из этой панели. Для этого "
                    u"щелкните по единицам измерения тока."_s,
                    u"Пиктограммы:"_s, u"Extcell  - активный канал подключен к ВНЕШНЕЙ ячейке"_s,
                    u"CellOn   - ячейка ВКЛЮЧЕНА"_s,
                    u"AutoR.   - включен АВТОМАТИЧЕСКИЙ диапазон тока"_s, u"Кнопки:"_s,
                    u"R - отображать все имеющиеся диапазоны тока и выделять текущий среди них"_s,
                    u"A/S - асинхронный или синхронный режим отображения данных на "
                    u"осциллограммах тока и потенциала"_s});
    add(Panel11,
            {u"В этой панели отображается текущее значение потенциала, а также некоторе "
             u"настройки его отображения."_s,
                    u"Вы можете изменить единицы измерения потенциала прямо из этой панели. Для "
                    u"этого щелкните по единицам измерения потенциала."_s,
                    u"Пиктограммы:"_s, u"Потен.   - активный канал в режиме ПОТЕНЦИОСТАТИРОВАНИЯ"_s,
                    u"Гальван. - активный канал в режиме ГАЛЬВАНОСТАТИРОВАНИЯ"_s,
                    u"Вольтм.  - активный канал в режиме ВОЛЬТМЕТРА"_s, u"Кнопки:"_s,
                    u"Флажок Z - имеются сообщения о работе модуля измерения импеданса, нажмите "
                    u"чтобы открыть их"_s,
                    u"A/S - асинхронный или синхронный режим отображения данных на "
                    u"осциллограммах"_s});
    // The casts give the list one element type: a button pointer and a label pointer differ, and
    // the loop could not deduce a common type from them.
    for (QWidget *ranges : {static_cast<QWidget *>(BitBtn10), static_cast<QWidget *>(Label33)})
        add(ranges,
                {u"Эта кнопка включает - выключает отображение списка всех имеющихся в приборе "
                 u"диапазонов тока"_s,
                        u"Текущий диапазон выделяется голубым,"_s,
                        u"оранжевым - когда ток близок к пределу старшего диапазона."_s});
    // Two buttons and two labels share this text, so the mode is explained whichever of the four
    // the mouse is over.
    for (QWidget *mode : {static_cast<QWidget *>(BitBtn57), static_cast<QWidget *>(BitBtn56),
                 static_cast<QWidget *>(Label31), static_cast<QWidget *>(Label39)})
        add(mode,
                {u"Переключение между синхронным (s) - асинхронным (a) режимами отображения "
                 u"данных на осциллограммах."_s,
                        u"a - значения опроса состояния канала, как при мониторинге;"_s,
                        u"s - данные, записанные прибором, как на основной диаграмме."_s,
                        u"Синхронный режим включается запуском работы,"_s,
                        u"асинхронный - запуском мониторинга."_s});
    add(Memo1,
            {u"В этом меню выводятся основные, самые важные сообщения о работе программы и "
             u"прибора."_s,
                    QString()});
    // A widget that is not registered in this method simply shows no help, because eventFilter
    // finds no entry for it and passes the event on.
    add(StatusBar1,
            {u"В левой (первой) части этой панели выводятся все сообщения о работе программы."_s,
                    u"Во второй - состояние связи с прибором;"_s,
                    u"бегущие точки показывают обмен данными."_s});
}

// The help window is shown first, since HelpBegin and HelpAddLine ignore text while it is hidden;
// from then on moving the mouse fills it. The contact details go to the message window, and the
// manual is opened last.
void TMainForm::BitBtn4Click()
{
    THelpForm &help = *m_peers.Help;
    help.show();
    ShowMessageWindow(u"Служба технической поддержки Ovalis"_s);
    AppendMessageWindow(Contact);
    AppendMessageWindow(QString());
    AppendMessageWindow(u"Пишите нам, указав модель и серийный номер прибора,"_s);
    AppendMessageWindow(QString());
    AppendMessageWindow(u"и мы ответим в течение рабочего дня."_s);

    // ProcessingView equal to 1 picks the processing part of the manual, any other value the
    // measurement part. The names must match the files in CfgFiles under ProgramFolder exactly.
    std::filesystem::path manual = ProgramFolder / "CfgFiles"
            / (ProcessingView == 1 ? "Instruction_Software_Ovalis_Part_2_Processing.pdf"
                                   : "Instruction_Software_Ovalis_Part_1_Measurement.pdf");
    // The notice is written with setText directly and not through HelpBegin, so a pause started by
    // moving the mouse over the button cannot swallow it.
    if (!std::filesystem::exists(manual)) {
        // Said in the help window rather than left unexplained.
        help.setText(u"Руководство пользователя не установлено: нет файла "_s
                + QString::fromStdString(manual.string()) + u"."_s);
        return;
    }
    // fromLocalFile turns the path into a proper file URL, so spaces and non-Latin letters in the
    // folder name survive; the desktop then opens it with the program set for that file type.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(manual.string())));
}

} // namespace ovalis::ui
