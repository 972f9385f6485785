#pragma once

#include "core/data/OpenDataStore.h"

#include <string>
#include <vector>

namespace ovalis::processing {

/// Where a processing chart takes its title from ("Заголовок" tab).
enum class TitleSource {
    BlockName, ///< RadioButton26 "Название активного блока данных"
    BlockDescription, ///< RadioButton22 "Описание активного блока данных"
    StepComment, ///< RadioButton23 "Описание активного шага"
    BlockNameAndStep, ///< RadioButton27 "Название активного блока + шага"
    BlockDescriptionAndStep, ///< RadioButton24 "Описание активного блока + шага"
    Other, ///< RadioButton25 "Другое:", the text of Edit2
};

/// A chart title: its lines, and the text Edit2 receives (the lines without their breaks), so
/// that "Другое:" starts from the title shown.
struct ChartTitle
{
    std::vector<std::string> Lines;
    std::string Edit2Text;

    friend bool operator==(const ChartTitle &, const ChartTitle &) = default;
};

/// The title from the texts it may use. A composite title is the block's text, a line ", " when
/// both texts hold more than a line break, and the step comment; empty lines are left out.
ChartTitle chartTitle(TitleSource source, const std::string &blockName,
        const std::string &blockDescription, const std::string &stepComment,
        const std::string &edit2);

/// The title of the selection's block and step; a selection outside the store reads as empty
/// texts.
ChartTitle chartTitle(TitleSource source, const data::OpenDataStore &store,
        const data::DataSelection &selection, const std::string &edit2);

} // namespace ovalis::processing
