/*
 * Turns the texts of a block and a step into a chart title held both as separate lines and as one
 * joined string. The store overload looks up the selected block and step and hands their texts to
 * the text overload, which picks the sources, splits them into lines and then joins those lines
 * into Edit2Text. The joining comes last because it reads the finished lines.
 */
#include "core/processing/views/ProcessingTitle.h"

#include "core/processing/views/ProcessingPass.h"

namespace ovalis::processing {

namespace {

    // Also true for an empty text, where the search finds nothing either.
    bool onlyLineBreaks(const std::string &text)
    {
        return text.find_first_not_of("\r\n") == std::string::npos;
    }

    /// Appends a text as the title's lines: any CR LF, LF or CR starts a new line.
    void append(ChartTitle &title, const std::string &text)
    {
        std::string line;
        auto flush = [&] {
            // Dropping empty lines here means "a\r\n\r\nb" gives just the lines "a" and "b".
            if (!line.empty())
                title.Lines.push_back(line);
            line.clear();
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                flush();
            } else {
                line += text[i];
            }
        }
        // The last line has no break after it, so it is stored here.
        flush();
    }

    // Each append starts a new line, so "Cell" and "Step 1" give the lines "Cell", ", " and "Step
    // 1", which join to "Cell, Step 1" in Edit2Text.
    void appendComposite(
            ChartTitle &title, const std::string &blockText, const std::string &comment)
    {
        append(title, blockText);
        if (!blockText.empty() && !comment.empty() && !onlyLineBreaks(blockText)
                && !onlyLineBreaks(comment))
            append(title, ", ");
        append(title, comment);
    }

} // namespace

ChartTitle chartTitle(TitleSource source, const std::string &blockName,
        const std::string &blockDescription, const std::string &stepComment,
        const std::string &edit2)
{
    ChartTitle title;
    switch (source) {
    case TitleSource::BlockName:
        append(title, blockName);
        break;
    case TitleSource::BlockDescription:
        append(title, blockDescription);
        break;
    case TitleSource::StepComment:
        append(title, stepComment);
        break;
    case TitleSource::BlockNameAndStep:
        appendComposite(title, blockName, stepComment);
        break;
    case TitleSource::BlockDescriptionAndStep:
        appendComposite(title, blockDescription, stepComment);
        break;
    case TitleSource::Other:
        append(title, edit2);
        break;
    }
    // No separator goes between the lines: "ab" and "cd" become "abcd".
    for (const std::string &line : title.Lines)
        title.Edit2Text += line;
    return title;
}

ChartTitle chartTitle(TitleSource source, const data::OpenDataStore &store,
        const data::DataSelection &selection, const std::string &edit2)
{
    static const std::string none;
    const data::DataBlock *block = selectedBlock(store, selection);
    const data::StepRecord *step = selectedStep(store, selection);
    return chartTitle(source, block != nullptr ? block->Header.Name : none,
            block != nullptr ? block->Header.Description : none,
            step != nullptr ? step->UserComment : none, edit2);
}

} // namespace ovalis::processing
