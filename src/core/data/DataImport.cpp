/*
 * Turns the text of a data file into one new block of the store, with its tree nodes and a report
 * of how the reading went. ImportTextFile makes a builder for one import, and its run() picks a
 * reader by kind: sections with headers for kind 1, plain columns for the others. Both readers
 * pull lines through line(), which can echo them into the memo, and fill a block held apart from
 * the store. Tree nodes are numbered in advance from the size the tree had when the builder was
 * made, so the tree must not change until commit() moves nodes and block into the store. Trouble
 * in the text is recorded in the report, and what was read up to that point is kept.
 */
#include "core/data/DataImport.h"

#include "core/common/Cp1251.h"
#include "core/common/NumericHelpers.h"
#include "core/data/NavigatorEdits.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace ovalis::data {

namespace {

    // cp1251 codes of the letters the sectioned files mark their units with.
    constexpr char LetterEs = '\xF1'; // "с"
    constexpr char LetterEm = '\xEC'; // "м"
    constexpr char LetterKa = '\xEA'; // "к"
    constexpr char LetterEn = '\xED'; // "н"
    constexpr char LetterVe = '\xC2'; // "В"

    // The carriage return counts as a blank, so one left inside a line separates columns instead
    // of spoiling a number.
    bool isBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\r';
    }

    // Cuts the view only, so the result points into the caller's text; a text of blanks alone
    // gives an empty view.
    std::string_view trimmed(std::string_view text)
    {
        while (!text.empty() && isBlank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && isBlank(text.back()))
            text.remove_suffix(1);
        return text;
    }

    /// A token is a number when it holds a digit and the tolerant conversion takes it.
    std::optional<double> tokenNumber(std::string_view token)
    {
        // A token without digits is refused before the conversion, so a heading word can never
        // pass for a value.
        if (std::none_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        try {
            return common::CleanStrToFloat(token, '.');
        } catch (const common::ConversionError &) {
            return std::nullopt;
        }
    }

    // Reads the first N tokens of the line and ignores what follows: with N = 2, "1.5 2 abc" gives
    // 1.5 and 2. Fewer than N tokens, or a token among them that is no number, gives nothing at
    // all, never a partly filled array.
    template <std::size_t N>
    std::optional<std::array<double, N>> parseColumns(std::string_view line)
    {
        std::array<double, N> values{};
        for (double &value : values) {
            std::size_t begin = 0;
            while (begin < line.size() && isBlank(line[begin]))
                ++begin;
            std::size_t end = begin;
            while (end < line.size() && !isBlank(line[end]))
                ++end;
            if (begin == end)
                return std::nullopt;
            auto number = tokenNumber(line.substr(begin, end - begin));
            if (!number)
                return std::nullopt;
            value = *number;
            // Drops the token just read, so the next round starts at the blank behind it.
            line.remove_prefix(end);
        }
        return values;
    }

    /// The file's lines, without their line ends.
    class LineReader
    {
    public:
        // Keeps a view and copies nothing; the text must outlive the reader and the lines it gives
        // out.
        explicit LineReader(std::string_view text) : m_text(text) { }

        std::optional<std::string_view> next()
        {
            // A line end closing the text starts no further line: "a\n" is one line, while "a\n\n"
            // is two, the second empty. The position may stand one past the size, hence the
            // comparison with >=.
            if (m_position >= m_text.size())
                return std::nullopt;
            std::size_t end = m_text.find('\n', m_position);
            if (end == std::string_view::npos)
                end = m_text.size();
            std::string_view line = m_text.substr(m_position, end - m_position);
            m_position = end + 1;
            ++m_number;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            return line;
        }

        bool atEnd() const { return m_position >= m_text.size(); }

        // The number of the line last given out, counted from 1, and 0 before the first; messages
        // to the user quote it.
        int number() const { return m_number; }

    private:
        std::string_view m_text;
        std::size_t m_position = 0;
        int m_number = 0;
    };

    /// Builds the imported block and its tree nodes apart from the store, so that the store
    /// changes once, when the import ends.
    class ImportBuilder
    {
    public:
        ImportBuilder(
                OpenDataStore &store, int kind, std::string_view text, std::string name, bool echo)
            : m_store(store),
              m_kind(kind),
              m_lines(text),
              m_name(std::move(name)),
              m_echo(echo),
              m_firstPosition(store.Tree.count())
        { }

        ImportReport run();

    private:
        // Takes the next line and copies it into the memo in UTF-8 when echo is on or `echoAlways`
        // asks for it; the line itself stays in cp1251.
        std::optional<std::string_view> line(bool echoAlways = false);

        void memo(std::string text) { m_report.Memo.push_back(std::move(text)); }

        // A memo line that also bars the "fully opened" verdict and the report's Complete flag;
        // plain memo() affects neither.
        void complain(std::string text)
        {
            m_complaint = true;
            memo(std::move(text));
        }

        // Queues a node and returns the position it will have in the store's tree once commit()
        // has run, so that later nodes can name it as their parent.
        std::int32_t addNode(
                std::int32_t parent, TreeNodeKind kind, std::string text, int c = 0, int s = 0);
        void addBlockInfo();
        /// The tree nodes of cycle c and step s, created where missing; false when they could
        /// only be placed out of the tree's order.
        bool stepNodes(int c, int s);
        StepRecord &prepareStep(int c, int s, std::uint8_t control, std::uint8_t technique);
        void readColumnsKind();
        void readSections();
        void malformed(int lineNumber);
        void commit();

        OpenDataStore &m_store;
        int m_kind;
        LineReader m_lines;
        std::string m_name;
        bool m_echo;
        // The number of nodes in the tree before the import, the base of every position addNode
        // gives out.
        std::int32_t m_firstPosition;
        // Stays null until a reader accepts the start of the file; run() commits only when it is
        // set.
        std::unique_ptr<DataBlock> m_block;
        std::vector<TreeNode> m_nodes;
        // Cycle, step and technique of each prepared step, in reading order. They wait here
        // because the report records are addressed by block number, which is known only after the
        // block is appended.
        std::vector<std::pair<std::array<int, 2>, std::uint8_t>> m_techniques;
        // The cycle whose node was added last, 0 before the first; only this cycle can still take
        // new step nodes at the end of the tree.
        int m_lastCycleWithNode = 0;
        int m_lastStep = 0;
        int m_firstMalformedLine = 0;
        bool m_complaint = false; ///< a line of the memo says something was not as expected
        ImportReport m_report;
    };

    std::optional<std::string_view> ImportBuilder::line(bool echoAlways)
    {
        auto text = m_lines.next();
        if (text && (m_echo || echoAlways))
            memo(common::cp1251ToUtf8(*text));
        return text;
    }

    std::int32_t ImportBuilder::addNode(
            std::int32_t parent, TreeNodeKind kind, std::string text, int c, int s)
    {
        m_nodes.push_back(TreeNode{std::move(text), parent, kind, c, s});
        // Positions count from 1: with 10 nodes in the tree, the first node queued here gets 11.
        // The size is read after the push for that reason.
        return m_firstPosition + static_cast<std::int32_t>(m_nodes.size());
    }

    void ImportBuilder::addBlockInfo()
    {
        // Must run before any step is touched, since stepNodes hangs the cycles under the data
        // node made here. The order of the addNode calls is the order of the nodes in the tree.
        m_block = std::make_unique<DataBlock>();
        DataBlockHeader &h = m_block->Header;
        h.Name = m_name;
        h.StartDate = h.StartTime = h.Description = h.Instrument = "не доступно";
        h.Channel = 1;
        m_block->BlockNode = addNode(0, TreeNodeKind::Block, m_name);
        h.InfoNode = addNode(m_block->BlockNode, TreeNodeKind::Info, "Информация");
        for (const char *item : {"Дата запуска: не доступно", "Время запуска: не доступно",
                     "Описание: не доступно", "Номер канала: 1", "Прибор: не доступно"})
            addNode(h.InfoNode, TreeNodeKind::InfoLine, item);
        m_block->DataNode =
                addNode(m_block->BlockNode, TreeNodeKind::Data, "Экспериментальные данные");
    }

    bool ImportBuilder::stepNodes(int c, int s)
    {
        // Zero in CycleNode or StepNode means that no node was made yet, which makes a repeated
        // section for the same step reuse its nodes.
        CycleRecord &cyc = m_block->cycle(c);
        StepRecord &st = cyc.step(s);
        bool needCycle = cyc.CycleNode == 0;
        bool needStep = st.StepNode == 0;
        // New nodes go at the end of the tree: only under the last cycle shown, or a new one.
        if ((needCycle && c < m_lastCycleWithNode)
                || (!needCycle && needStep && c != m_lastCycleWithNode))
            return false;
        // For example, after cycles 1 and 2 a new step of cycle 1 is refused, since its node would
        // land below cycle 2; a step of cycle 1 that already has its node is still accepted.
        if (needCycle) {
            cyc.CycleNode = addNode(
                    m_block->DataNode, TreeNodeKind::Cycle, "Цикл:  " + std::to_string(c), c);
            cyc.PhysicalCycle = c;
            addNode(cyc.CycleNode, TreeNodeKind::PhysicalCycle,
                    "Физический номер цикла: " + std::to_string(c), c);
            m_lastCycleWithNode = c;
        }
        cyc.CycleNumber = c;
        if (needStep) {
            st.StepNode =
                    addNode(cyc.CycleNode, TreeNodeKind::Step, "Шаг:  " + std::to_string(s), c, s);
            st.StepNodeCopy = st.StepNode;
        }
        return true;
    }

    StepRecord &ImportBuilder::prepareStep(
            int c, int s, std::uint8_t control, std::uint8_t technique)
    {
        // Resets the step's display and technique fields but leaves its points alone; the section
        // reader clears the series it is about to replace.
        StepRecord &st = m_block->step(c, s);
        st.ColourIndex = 0;
        st.Shown = 0;
        st.DeviceComment.clear();
        st.Control = control;
        st.TechniqueCode = technique;
        m_techniques.push_back({{c, s}, technique});
        m_lastStep = s;
        return st;
    }

    void ImportBuilder::malformed(int lineNumber)
    {
        // Counts every bad line but remembers the number of the first alone, which the closing
        // memo quotes.
        if (m_report.MalformedLines++ == 0)
            m_firstMalformedLine = lineNumber;
    }

    void ImportBuilder::readColumnsKind()
    {
        // The first line is part of the heading. A "u" there refuses the file for every column
        // kind but 6, before a block exists, so the store stays untouched.
        auto first = line();
        if (!first || (m_kind != 6 && trimmed(*first) == "u")) {
            m_report.Refused = true;
            return;
        }
        addBlockInfo();
        for (int k = 2; k <= (m_kind == 6 ? 2 : 8); ++k) {
            if (!line()) {
                m_report.EndedEarly = true;
                break;
            }
        }
        // The result needs no check: in a fresh block no cycle has a node yet, so cycle 1 can
        // always be placed.
        stepNodes(1, 1);
        StepRecord &st = prepareStep(1, 1, 0, 1);
        while (auto text = line()) {
            if (trimmed(*text).empty())
                continue;
            // Tested before the line is parsed and after blank lines are skipped, so a file with
            // exactly ImportPointLimit points, or with blank lines after them, is not reported as
            // cut.
            if (st.DcCount >= ImportPointLimit) {
                m_report.PointLimit = true;
                break;
            }
            if (m_kind == 6) {
                auto p = ParseThreeColumns(*text);
                if (!p) {
                    malformed(m_lines.number());
                    continue;
                }
                st.appendDcPoint((*p)[0], (*p)[1], (*p)[2]);
                continue;
            }
            auto p = ParseTwoColumns(*text);
            if (!p) {
                malformed(m_lines.number());
                continue;
            }
            auto [a, b] = *p;
            // The kind decides where the second column goes: kinds 2 and 3 put it in the point's
            // second value, kind 2 scaled by a millionth, and kind 4 in the third. The remaining
            // kinds store the pair in both the DC and the AC series.
            switch (m_kind) {
            case 2:
                st.appendDcPoint(a, b * 0.000001, 0.0);
                break;
            case 3:
                st.appendDcPoint(a, b, 0.0);
                break;
            case 4:
                st.appendDcPoint(a, 0.0, b);
                break;
            default:
                st.appendDcPoint(a, b, 0.0);
                st.appendAcPoint(a, b, 0.0);
                break;
            }
        }
    }

    /// The integer after the 7-character label of a section line; nothing when it is no
    /// decimal integer.
    std::optional<std::int64_t> sectionNumber(std::string_view text)
    {
        // In cp1251 a character is one byte, so 7 bytes are skipped. A line of 7 characters or
        // fewer leaves nothing to read and gives no number.
        std::string_view digits = trimmed(text.size() > 7 ? text.substr(7) : std::string_view());
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole rest must be used up, so "12" is taken while "12a" and "1.5" are refused.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return value;
    }

    void ImportBuilder::readSections()
    {
        // Lives outside the loop on purpose of the unit rule below: a section whose unit is not
        // recognised goes on with the factor of the section before it, or 1.0 at the start.
        double currentFactor = 1.0;
        while (true) {
            auto first = line();
            // The end of the text between two sections is the normal end; without any section
            // before it the file is refused as empty.
            if (!first) {
                if (!m_block)
                    m_report.Refused = true;
                return;
            }
            if (trimmed(*first) == "u") {
                m_report.Refused = true;
                return;
            }
            // The block is made before the header is checked, so a file cut short in its first
            // header still yields a block with its information nodes.
            if (!m_block)
                addBlockInfo();
            std::optional<std::string_view> header[6];
            header[0] = line();
            // The lines with the cycle and the step reach the memo even without echo, so the user
            // sees which sections were met.
            for (int k = 1; k <= 2; ++k)
                header[k] = line(true);
            for (int k = 3; k <= 5; ++k)
                header[k] = line();
            if (!header[5]) {
                m_report.EndedEarly = true;
                return;
            }
            const int headerLine = m_lines.number() - 4;
            std::optional<std::int64_t> numbers[3];
            for (int k = 0; k < 3; ++k) {
                numbers[k] = sectionNumber(*header[k + 1]);
                if (!numbers[k]) {
                    complain("Ошибка в строке " + std::to_string(headerLine + k) + ": \""
                            + common::cp1251ToUtf8(trimmed(*header[k + 1]))
                            + "\" не содержит целого числа");
                    m_report.EndedEarly = true;
                    return;
                }
            }
            const std::int64_t cycle = *numbers[0];
            const std::int64_t step = *numbers[1];
            const std::int64_t count = *numbers[2];
            if (count < 0) {
                complain("Ошибка в строке " + std::to_string(headerLine + 2)
                        + ": отрицательное количество точек " + std::to_string(count));
                m_report.EndedEarly = true;
                return;
            }
            std::string_view kindLine = trimmed(*header[4]);
            // A last letter "с" in this line marks the points as impedance data, which go to the
            // AC series unscaled.
            bool impedance = !kindLine.empty() && kindLine.back() == LetterEs;
            // Left untrimmed, because the letters are found by position: the current's prefix
            // second from the end, the potential's unit at the 35th character.
            std::string_view units = *header[5];
            if (units.size() >= 2) {
                // A third column of 5 becomes 5 with a blank here, 0.005 with "м", 0.000005 with
                // "к" and 0.000000005 with "н".
                switch (units[units.size() - 2]) {
                case ' ':
                    currentFactor = 1.0;
                    break;
                case LetterEm:
                    currentFactor = 0.001;
                    break;
                case LetterKa:
                    currentFactor = 0.000001;
                    break;
                case LetterEn:
                    currentFactor = 0.000000001;
                    break;
                default:
                    complain("Неизвестная единица тока в строке " + std::to_string(headerLine + 4)
                            + ", оставлен прежний множитель");
                    break;
                }
            }
            // Without "В" in that place the second column is scaled by a thousandth, so 250 is
            // stored as 0.25.
            const double potentialFactor =
                    units.size() >= 35 && units[34] == LetterVe ? 1.0 : 0.001;
            // Ends the import after this section's points are read, also when the section is cycle
            // 100 itself.
            if (cycle >= 100)
                m_report.CycleLimit = true;
            // Clamping before the cast keeps a huge 64-bit number from wrapping into a valid cycle
            // or step; 0 and 1000 both lie outside the ranges named in the message below.
            bool stored = isCycle(static_cast<int>(std::clamp<std::int64_t>(cycle, 0, 1000)))
                    && isStep(static_cast<int>(std::clamp<std::int64_t>(step, 0, 1000)));
            const int c = static_cast<int>(std::clamp<std::int64_t>(cycle, 0, 1000));
            const int s = static_cast<int>(std::clamp<std::int64_t>(step, 0, 1000));
            if (stored && !stepNodes(c, s)) {
                complain("Раздел цикла " + std::to_string(c) + ", шага " + std::to_string(s)
                        + " идет не по порядку и пропущен");
                stored = false;
            } else if (!stored) {
                complain("Раздел цикла " + std::to_string(cycle) + ", шага " + std::to_string(step)
                        + " вне циклов 1..100 или шагов 1..10 и пропущен");
            }
            // Stays null for a skipped section, whose points are still read and checked so that
            // the next section's header is found where it begins.
            StepRecord *st = nullptr;
            if (stored) {
                st = &prepareStep(c, s, 100, impedance ? 8 : 100);
                // The section's points replace what the step held of that kind.
                if (impedance)
                    st->AcCount = 0;
                else
                    st->DcCount = 0;
            }
            for (std::int64_t k = 0; k < count; ++k) {
                auto text = line();
                if (!text) {
                    m_report.EndedEarly = true;
                    return;
                }
                if (trimmed(*text).empty()) {
                    // Takes back the count, since blank lines are not points. A malformed line
                    // does use up a place: a count of 3 with one bad line stores two points.
                    --k;
                    continue;
                }
                auto p = ParseThreeColumns(*text);
                if (!p) {
                    malformed(m_lines.number());
                    continue;
                }
                if (!st)
                    continue;
                if (impedance)
                    st->appendAcPoint((*p)[0], (*p)[1], (*p)[2]);
                else
                    st->appendDcPoint((*p)[0], (*p)[1] * potentialFactor, (*p)[2] * currentFactor);
            }
            if (m_report.CycleLimit)
                return;
        }
    }

    void ImportBuilder::commit()
    {
        // Nodes go in exactly in the order they were queued; any other order would break the
        // parent positions already handed out.
        for (TreeNode &node : m_nodes)
            m_store.Tree.addNode(std::move(node));
        m_store.appendBlock(std::move(*m_block));
        // The block was just appended, so the count is its number.
        int b = m_store.BlockCount();
        for (const auto &[place, technique] : m_techniques) {
            StepReportRecord &record = m_store.ReportValues.entry(b, place[0], place[1]);
            // Code 100 leaves the recorded technique as it is. A step with an impedance section
            // (8) followed by another section (100) therefore keeps 8 in the report.
            record.Technique = technique == 100 ? record.Technique : technique;
            if (m_kind != 1)
                record.InstrumentMode = 0;
        }
        m_report.BlockAdded = true;
    }

    ImportReport ImportBuilder::run()
    {
        if (m_store.BlockCount() >= OpenDataStore::MaxBlocks) {
            complain("Открыто уже 100 блоков данных, больше открыть нельзя");
            m_report.Refused = true;
        } else if (m_kind == 1) {
            readSections();
        } else if (m_kind >= 2 && m_kind <= ImportKindCount) {
            readColumnsKind();
        } else {
            m_report.Refused = true;
        }
        // Also runs when the file ended early or hit a limit, so what was read is not lost.
        if (m_block)
            commit();

        memo("");
        // One verdict at most, the gravest first. Skipped lines and the point limit get their own
        // lines below, and a complaint already in the memo merely withholds the last verdict.
        if (m_report.Refused)
            memo("Этот файл открыть невозможно");
        else if (m_report.CycleLimit)
            memo("Файл открыт только до 100-го цикла, больше данных открыть невозможно");
        else if (m_report.EndedEarly)
            memo("Файл закончился раньше, чем ожидалось: открыто то, что в нем было");
        else if (!m_report.PointLimit && m_report.MalformedLines == 0 && !m_complaint)
            memo("Файл полностью открыт");
        if (m_report.MalformedLines > 0)
            memo("Пропущено строк без нужных чисел: " + std::to_string(m_report.MalformedLines)
                    + ", первая из них - строка " + std::to_string(m_firstMalformedLine));
        if (m_report.PointLimit)
            memo("Превышено количество открываемых данных, файл открыт не полностью, должно быть "
                 "не более "
                    + std::to_string(ImportPointLimit) + " точек данных");
        m_report.Complete = !m_report.Refused && !m_report.CycleLimit && !m_report.PointLimit
                && !m_report.EndedEarly && m_report.MalformedLines == 0 && !m_complaint;

        if (m_report.BlockAdded) {
            DataSelection &sel = m_store.Selection;
            sel.ActiveBlock = 1;
            sel.ActiveCycle = 1;
            // m_lastStep is 0 when no section could be stored; step 1 is chosen then.
            sel.ActiveStep = m_lastStep == 0 ? 1 : m_lastStep;
            sel.ActivePoint = 1;
            clampSelection(m_store);
        }
        return m_report;
    }

} // namespace

std::optional<std::array<double, 3>> ParseThreeColumns(std::string_view line)
{
    return parseColumns<3>(line);
}

std::optional<std::array<double, 2>> ParseTwoColumns(std::string_view line)
{
    return parseColumns<2>(line);
}

ImportReport ImportTextFile(OpenDataStore &store, int kind, std::string_view text,
        const std::string &blockName, bool echo)
{
    // The builder lives for this one call, so the views it keeps into `text` never outlast it.
    return ImportBuilder(store, kind, text, blockName, echo).run();
}

} // namespace ovalis::data
