/*
 * Keeps control values in one ordered map keyed by window and control name, each value either an
 * integer or a string. A setter replaces whatever its key held, even a value of the other type. A
 * getter returns 0 or an empty text when the key is absent or holds the other type, so only
 * contains() tells an absent control from a stored 0. Separately, formsControlKind() sorts the
 * rules of the line table into kinds of control.
 */
#include "core/settings/FormsState.h"

namespace ovalis::settings {

FormsControlKind formsControlKind(const FormsLine &line)
{
    // The switch has no default label, so a compiler that checks enum switches can report a rule
    // added without a kind. The return after it covers a value outside the enumerators.
    switch (line.Rule) {
    case FormsRule::Left:
    case FormsRule::Top:
    case FormsRule::Width:
    case FormsRule::Height:
    case FormsRule::LeftUpperOnly:
    case FormsRule::TopUpperOnly:
    case FormsRule::FileListWidth:
    case FormsRule::GeometryAsRead:
        return FormsControlKind::Geometry;
    case FormsRule::BoxAt1:
    case FormsRule::BoxUnless0:
        return FormsControlKind::CheckBox;
    case FormsRule::OptionsFrom1:
    case FormsRule::OptionsFrom0:
    case FormsRule::TitleSource:
    case FormsRule::TwoWayZeroFirst:
    case FormsRule::TwoWayExactZeroFirst:
    case FormsRule::TwoWayOneFirst:
        return FormsControlKind::OptionGroup;
    case FormsRule::Index:
    case FormsRule::IndexMin0:
        return FormsControlKind::List;
    case FormsRule::RealField:
    case FormsRule::RealMaximum:
    case FormsRule::RealMinimum:
    case FormsRule::IntegerField:
    case FormsRule::IntegerFieldAsReal:
        return FormsControlKind::Field;
    case FormsRule::Text:
        // A text line that names a variable belongs to no control, so it yields None in spite of
        // its rule.
        return line.Variable == FormsVariable::None ? FormsControlKind::Text
                                                    : FormsControlKind::None;
    case FormsRule::ByteVariable:
    case FormsRule::Int32Variable:
    case FormsRule::Reserved:
    case FormsRule::KeptAsRead:
    case FormsRule::RepeatOfPrevious:
        return FormsControlKind::None;
    }
    return FormsControlKind::None;
}

const FormsState::Value *FormsState::find(FormsWindow window, std::string_view control) const
{
    // KeyLess is transparent and compares views, so the lookup builds no std::string.
    auto it = m_values.find(std::pair<FormsWindow, std::string_view>(window, control));
    return it == m_values.end() ? nullptr : &it->second;
}

std::int32_t FormsState::number(FormsWindow window, std::string_view control) const
{
    const Value *value = find(window, control);
    const auto *n = value ? std::get_if<std::int32_t>(value) : nullptr;
    return n ? *n : 0;
}

void FormsState::setNumber(FormsWindow window, std::string_view control, std::int32_t value)
{
    m_values.insert_or_assign(Key(window, std::string(control)), value);
}

void FormsState::setChecked(FormsWindow window, std::string_view control, bool on)
{
    // The loop clears the whole group, `control` included, so the final setNumber() must follow
    // it. Unchecking skips the loop and can leave a group with nothing checked.
    if (on)
        if (const FormsLine *group = formsOptionGroup(window, control))
            for (std::string_view option : group->Options)
                setNumber(window, option, 0);
    setNumber(window, control, on ? 1 : 0);
}

std::string FormsState::text(FormsWindow window, std::string_view control) const
{
    const Value *value = find(window, control);
    const auto *s = value ? std::get_if<std::string>(value) : nullptr;
    return s ? *s : std::string();
}

void FormsState::setText(FormsWindow window, std::string_view control, std::string value)
{
    m_values.insert_or_assign(Key(window, std::string(control)), std::move(value));
}

void FormsState::forEachControl(
        FormsWindow window, const std::function<void(std::string_view, const Value &)> &visit) const
{
    // The map sorts by window first and then by name, so the names arrive in ascending order.
    for (const auto &[key, value] : m_values)
        if (key.first == window)
            visit(key.second, value);
}

} // namespace ovalis::settings
