/*
 * Carries values both ways between a window's widgets and a FormsState, with controls addressed by
 * text names. A name is tried as a geometry property of the window, then as a child's property,
 * then as a grid cell, and last as a plain child; saving and restoring share this order, so a name
 * reaches the same control both ways. For a plain child, the widget's class decides whether a
 * checked state, an index or a text is moved. Saving walks the whole line table for one window,
 * while restoring works on a single line or control at a time.
 */
#include "ui/widgets/FormsControls.h"

#include "ui/widgets/FormControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>

#include <charconv>
#include <optional>
#include <string>

namespace ovalis::ui {

namespace {

    using settings::FormsControlKind;
    using settings::FormsLine;
    using settings::FormsState;
    using settings::FormsWindow;

    enum class Geometry : std::uint8_t { Left, Top, Width, Height };

    // The match is exact and case-sensitive; any other name gives nullopt, which sends the callers
    // on to the next form of name.
    std::optional<Geometry> geometryOf(std::string_view control)
    {
        if (control == "Left")
            return Geometry::Left;
        if (control == "Top")
            return Geometry::Top;
        if (control == "Width")
            return Geometry::Width;
        if (control == "Height")
            return Geometry::Height;
        return std::nullopt;
    }

    /// "StringGrid1[3,17]": the grid's name, the column and the row.
    struct Cell
    {
        // A view into the parsed name, so a Cell must not outlive the text it was made from.
        std::string_view Grid;
        int Column = 0;
        int Row = 0;
    };

    // For "StringGrid1[3,17]" the bracket is at 11 and the comma at 13, so Grid is the first 11
    // characters, Column is 3 and Row is 17. The column comes first here, while the table calls
    // take the row first.
    std::optional<Cell> cellOf(std::string_view control)
    {
        const std::size_t open = control.find('[');
        const std::size_t comma = control.find(',');
        if (open == std::string_view::npos || comma == std::string_view::npos
                || control.back() != ']')
            return std::nullopt;
        Cell cell{control.substr(0, open)};
        const char *columnEnd = control.data() + comma;
        const char *rowEnd = control.data() + control.size() - 1;
        // Each number must end exactly at its delimiter: "3x" stops at the x, short of the comma,
        // and the name is then no cell.
        if (std::from_chars(control.data() + open + 1, columnEnd, cell.Column).ptr != columnEnd
                || std::from_chars(columnEnd + 1, rowEnd, cell.Row).ptr != rowEnd)
            return std::nullopt;
        return cell;
    }

    // Searches the whole tree below the window, not just its direct children, and gives null when
    // no widget has that object name.
    QWidget *child(const QWidget &window, std::string_view name)
    {
        return window.findChild<QWidget *>(QString::fromUtf8(name.data(), qsizetype(name.size())));
    }

    /// A child's own property, as "ListBox1.Width".
    struct ChildProperty
    {
        QWidget *Widget = nullptr;
        Geometry Property = Geometry::Width;
    };

    // Splits at the first dot, so "ListBox1.Width" gives the child "ListBox1" and its width. Both
    // halves must resolve; otherwise the callers go on to try the name as a cell or a plain child.
    std::optional<ChildProperty> childPropertyOf(const QWidget &window, std::string_view control)
    {
        const std::size_t dot = control.find('.');
        if (dot == std::string_view::npos)
            return std::nullopt;
        std::optional<Geometry> property = geometryOf(control.substr(dot + 1));
        QWidget *widget = child(window, control.substr(0, dot));
        if (!property || widget == nullptr)
            return std::nullopt;
        return ChildProperty{widget, *property};
    }

    // For a top-level window x() and y() include the frame while width() and height() do not.
    // move() and resize() in setGeometryValue() follow the same convention, so a saved value can
    // be set back unchanged.
    int geometryValue(const QWidget &widget, Geometry property)
    {
        switch (property) {
        case Geometry::Left:
            return widget.x();
        case Geometry::Top:
            return widget.y();
        case Geometry::Width:
            return widget.width();
        case Geometry::Height:
            return widget.height();
        }
        return 0;
    }

    // Changes one coordinate and passes the current value of the other, so the four properties can
    // be restored one by one in any order.
    void setGeometryValue(QWidget &widget, Geometry property, int value)
    {
        switch (property) {
        case Geometry::Left:
            widget.move(value, widget.y());
            return;
        case Geometry::Top:
            widget.move(widget.x(), value);
            return;
        case Geometry::Width:
            widget.resize(value, widget.height());
            return;
        case Geometry::Height:
            widget.resize(widget.width(), value);
            return;
        }
    }

    // Null covers a missing child, a child that is no table, and a cell past the last row or
    // column. With 5 rows, row 4 is the last one accepted.
    QTableWidget *gridOf(const QWidget &window, const Cell &cell)
    {
        auto *grid = qobject_cast<QTableWidget *>(child(window, cell.Grid));
        if (grid == nullptr || cell.Row >= grid->rowCount() || cell.Column >= grid->columnCount())
            return nullptr;
        return grid;
    }

    /// A list's or page control's selected index, -1 for none; nullopt for another control.
    std::optional<int> indexOf(const QWidget &widget)
    {
        if (const auto *list = qobject_cast<const QComboBox *>(&widget))
            return list->currentIndex();
        if (const auto *list = qobject_cast<const QListWidget *>(&widget))
            return list->currentRow();
        if (const auto *pages = qobject_cast<const QTabWidget *>(&widget))
            return pages->currentIndex();
        return std::nullopt;
    }

    /// A value beyond the items leaves the list without a selection, as an index of -1 does.
    bool setIndex(QWidget &widget, int index)
    {
        if (auto *list = qobject_cast<QComboBox *>(&widget)) {
            list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
            return true;
        }
        if (auto *list = qobject_cast<QListWidget *>(&widget)) {
            list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
            return true;
        }
        if (auto *pages = qobject_cast<QTabWidget *>(&widget)) {
            // A page control has always one page active: an index beyond them changes nothing.
            if (index >= 0 && index < pages->count())
                pages->setCurrentIndex(index);
            return true;
        }
        return false;
    }

    std::optional<QString> textOf(const QWidget &widget)
    {
        if (const auto *edit = qobject_cast<const QLineEdit *>(&widget))
            return edit->text();
        if (const auto *label = qobject_cast<const QLabel *>(&widget))
            return label->text();
        return std::nullopt;
    }

    // Handles the same two classes as textOf(), so what was saved as text can be restored; false
    // tells the caller that the widget takes no text.
    bool setText(QWidget &widget, const QString &text)
    {
        if (auto *edit = qobject_cast<QLineEdit *>(&widget)) {
            edit->setText(text);
            return true;
        }
        if (auto *label = qobject_cast<QLabel *>(&widget)) {
            label->setText(text);
            return true;
        }
        return false;
    }

    // The window's own geometry is tried first, so a child named "Width" would not be reached by
    // that name. A child of a class none of the branches knows leaves the state untouched.
    void putControl(
            const QWidget &window, FormsWindow which, std::string_view control, FormsState &state)
    {
        if (std::optional<Geometry> property = geometryOf(control)) {
            state.setNumber(which, control, geometryValue(window, *property));
            return;
        }
        if (std::optional<ChildProperty> property = childPropertyOf(window, control)) {
            state.setNumber(which, control, geometryValue(*property->Widget, property->Property));
            return;
        }
        if (std::optional<Cell> cell = cellOf(control)) {
            if (QTableWidget *grid = gridOf(window, *cell))
                state.setText(which, control, cellText(grid, cell->Row, cell->Column));
            // A name in cell form ends here even without a matching cell; it is not looked up as a
            // child.
            return;
        }
        QWidget *widget = child(window, control);
        if (widget == nullptr)
            return;
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            state.setNumber(which, control, button->isChecked() ? 1 : 0);
        else if (std::optional<int> index = indexOf(*widget))
            state.setNumber(which, control, *index);
        else if (std::optional<QString> text = textOf(*widget))
            state.setText(which, control, text->toStdString());
    }

} // namespace

void putFormsControls(const QWidget &window, FormsWindow which, FormsState &state)
{
    for (const FormsLine &line : settings::FormsLineTable()) {
        if (line.Window != which || settings::formsControlKind(line) == FormsControlKind::None)
            continue;
        if (!line.Control.empty())
            putControl(window, which, line.Control, state);
        // Option buttons are stored under their own names, each as 1 or 0, which is what
        // takeFormsLine() asks for one by one.
        for (std::string_view option : line.Options)
            putControl(window, which, option, state);
    }
}

// The result tells whether a control was found and handled, not whether its value changed: an
// index beyond a page control's pages changes nothing and still gives true.
bool takeFormsControl(
        QWidget &window, FormsWindow which, std::string_view control, const FormsState &state)
{
    if (std::optional<Geometry> property = geometryOf(control)) {
        setGeometryValue(window, *property, state.number(which, control));
        return true;
    }
    if (std::optional<ChildProperty> property = childPropertyOf(window, control)) {
        setGeometryValue(*property->Widget, property->Property, state.number(which, control));
        return true;
    }
    if (std::optional<Cell> cell = cellOf(control)) {
        QTableWidget *grid = gridOf(window, *cell);
        if (grid != nullptr)
            setTableCell(grid, cell->Row, cell->Column,
                    QString::fromStdString(state.text(which, control)));
        return grid != nullptr;
    }
    QWidget *widget = child(window, control);
    if (widget == nullptr)
        return false;
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->setChecked(state.checked(which, control));
        return true;
    }
    // setIndex() refuses a widget without an index before changing anything, so a field or caption
    // falls through to setText().
    if (setIndex(*widget, state.number(which, control)))
        return true;
    return setText(*widget, QString::fromStdString(state.text(which, control)));
}

bool takeFormsLine(QWidget &window, const FormsLine &line, const FormsState &state)
{
    // A line without options stands for the single control it names; with options, only the option
    // buttons are set here.
    if (line.Options.empty())
        return takeFormsControl(window, line.Window, line.Control, state);
    // The checked option first: an exclusive group refuses to uncheck its checked button, and
    // checking another one unchecks it.
    bool found = false;
    // The call stands before "|| found" so that it runs for each option; the other way round, the
    // first success would skip the rest.
    for (std::string_view option : line.Options)
        if (state.checked(line.Window, option))
            found = takeFormsControl(window, line.Window, option, state) || found;
    for (std::string_view option : line.Options)
        if (!state.checked(line.Window, option))
            found = takeFormsControl(window, line.Window, option, state) || found;
    return found;
}

// The four geometry names hold for any window. A plain child counts by its name alone, whatever
// its class, while a cell must also lie within its grid.
bool hasFormsControl(const QWidget &window, std::string_view control)
{
    if (geometryOf(control) || childPropertyOf(window, control))
        return true;
    if (std::optional<Cell> cell = cellOf(control))
        return gridOf(window, *cell) != nullptr;
    return child(window, control) != nullptr;
}

} // namespace ovalis::ui
