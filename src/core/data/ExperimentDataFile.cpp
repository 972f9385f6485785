#include "core/data/ExperimentDataFile.h"

#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"
#include "core/common/HugePages.h"
#include "core/common/NumericHelpers.h"
#include "core/data/DataFileLines.h"
#include "core/data/DataFilePieces.h"
#include "core/data/StepWalk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace ovalis::data {

namespace {

    /// The shortest line a point can be read from: "dp0 0 0" and a line feed.
    constexpr std::uint64_t ShortestPointLine = 8;

    constexpr std::uint16_t tagCode(const char (&tag)[3])
    {
        return static_cast<std::uint16_t>(
                static_cast<unsigned char>(tag[0]) << 8 | static_cast<unsigned char>(tag[1]));
    }

    /// Asks the kernel to back the series' memory with huge pages as the points first touch it:
    /// a channel file's series take megabytes each, and faulting them in page by page costs
    /// more than parsing their numbers.
    void adviseHugePages(const std::vector<double> &series)
    {
        common::adviseHugePages(series.data(), series.capacity() * sizeof(double));
    }

    /// Series from this size on are made ready on a thread of their own when cores allow.
    constexpr std::size_t PopulatedSize = std::size_t{1} << 19;

    /// Has the kernel give the series' memory its pages (zeroed, of a huge page when advised) on
    /// a thread of its own, ahead of the points that fill it on the reading thread: for a long
    /// step that first touch costs about as much as reading the points. The reader fills the
    /// three series side by side, so they are made ready side by side, a stretch of each in
    /// turn: made one after another, the second and third would be reached by the reader first,
    /// and it would fault their pages in itself. The pages' contents do not change, so the
    /// points written meanwhile are kept; a refusal changes only the speed.
    std::jthread populate(const std::array<std::vector<double> *, 3> &series)
    {
        constexpr std::uintptr_t Page = 4096;
        // A huge page of each series in turn, so that a stretch is given whole.
        constexpr std::uintptr_t Stretch = std::uintptr_t{1} << 21;
        std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
        for (const std::vector<double> *one : series) {
            const auto begin = reinterpret_cast<std::uintptr_t>(one->data());
            const std::uintptr_t first = (begin + Page - 1) & ~(Page - 1);
            const std::uintptr_t last = (begin + one->capacity() * sizeof(double)) & ~(Page - 1);
            if (last > first)
                ranges.emplace_back(first, last);
        }
        return std::jthread([ranges = std::move(ranges)]() mutable {
            for (bool left = true; left;) {
                left = false;
                for (auto &[first, last] : ranges) {
                    if (first == last)
                        continue;
                    const std::uintptr_t stop = std::min(last, (first + Stretch) & ~(Stretch - 1));
                    ::madvise(reinterpret_cast<void *>(first), stop - first, MADV_POPULATE_WRITE);
                    first = stop;
                    left = left || first != last;
                }
            }
        });
    }

    /// The reason a line was refused; the reader adds the file and the line number.
    struct BadLine
    {
        std::string reason;
    };

    std::string quoted(std::string_view tag)
    {
        return "\"" + std::string(tag) + "\"";
    }

    /// The value as a message shows it: at most 40 characters.
    std::string shown(std::string_view text)
    {
        return common::cp1251ToUtf8(trimBlanks(text).substr(0, 40));
    }

    double realValue(std::string_view text)
    {
        if (auto value = parseDataNumber(text))
            return *value;
        throw BadLine{"не число: \"" + shown(text) + "\""};
    }

    std::int32_t integerValue(std::string_view text, double low, double high)
    {
        double value = std::nearbyint(realValue(text));
        if (value < low || value > high)
            throw BadLine{"число " + shown(text) + " вне допустимых пределов"};
        return static_cast<std::int32_t>(value);
    }

    std::int32_t int32Value(std::string_view text)
    {
        return integerValue(text, std::numeric_limits<std::int32_t>::min(),
                std::numeric_limits<std::int32_t>::max());
    }

    std::uint8_t byteValue(std::string_view text)
    {
        return static_cast<std::uint8_t>(integerValue(text, 0, 255));
    }

    /// Builds the blocks and tree nodes of one file apart from the store, so that the store
    /// changes only when the whole file has been read.
    class DataFileParser
    {
    public:
        DataFileParser(const OpenDataStore &store, std::string blockName, std::uint64_t fileSize)
            : m_openBlocks(store.BlockCount()),
              m_firstPosition(store.Tree.count()),
              m_blockName(std::move(blockName)),
              m_hintBudget(fileSize / ShortestPointLine),
              m_populating(readsInParallel(fileSize))
        { }

        /// Acts on one line without its line end; true when the line was recognised.
        bool line(std::string_view text);
        /// Acts on the point lines ("dp") from..to - 1 of a piece, read ahead and in a row, as on
        /// each of them in turn.
        void points(const DataFilePiece &piece, std::size_t from, std::size_t to);

        std::vector<std::unique_ptr<DataBlock>> blocks;
        std::vector<TreeNode> nodes;
        int lastStep = 0;
        bool sawPoint = false;

    private:
        std::int32_t addNode(
                std::int32_t parent, TreeNodeKind kind, std::string text, int c = 0, int s = 0);
        DataBlock &block(std::string_view tag);
        CycleRecord &cycle(std::string_view tag);
        StepRecord &step(std::string_view tag);
        void infoLine(std::string_view tag, const std::string &caption, std::string_view value);
        void startBlock();
        void startCycle(std::string_view value);
        void startStep(std::string_view value);
        void blockValue(std::string_view tag, std::string_view value, bool first);
        void sizeHint(std::string_view value);

        int m_openBlocks;
        std::int32_t m_firstPosition;
        std::string m_blockName;
        std::uint64_t m_hintBudget;
        DataBlock *m_block = nullptr;
        int m_cycle = 0;
        int m_step = 0;
        bool m_dcEnded = false;
        int m_blockValueIndex = 0;
        /// Whether long series are made ready on threads of their own.
        bool m_populating;
        // Joined before the blocks that hold the series go.
        std::vector<std::jthread> m_populators;
    };

    std::int32_t DataFileParser::addNode(
            std::int32_t parent, TreeNodeKind kind, std::string text, int c, int s)
    {
        nodes.push_back(TreeNode{std::move(text), parent, kind, c, s});
        return m_firstPosition + static_cast<std::int32_t>(nodes.size());
    }

    DataBlock &DataFileParser::block(std::string_view tag)
    {
        if (!m_block)
            throw BadLine{"строка " + quoted(tag) + " до начала блока (строки \"bn\")"};
        return *m_block;
    }

    CycleRecord &DataFileParser::cycle(std::string_view tag)
    {
        DataBlock &blk = block(tag);
        if (m_cycle == 0)
            throw BadLine{"строка " + quoted(tag) + " до номера цикла (строки \"cy\")"};
        return blk.cycle(m_cycle);
    }

    StepRecord &DataFileParser::step(std::string_view tag)
    {
        CycleRecord &cyc = cycle(tag);
        if (m_step == 0)
            throw BadLine{"строка " + quoted(tag) + " до номера шага (строки \"st\")"};
        return cyc.step(m_step);
    }

    void DataFileParser::startBlock()
    {
        if (m_openBlocks + static_cast<int>(blocks.size()) >= OpenDataStore::MaxBlocks)
            throw BadLine{"открыто уже 100 блоков, больше открыть нельзя"};
        blocks.push_back(std::make_unique<DataBlock>());
        m_block = blocks.back().get();
        m_block->Header.Name = m_blockName;
        m_block->BlockNode = addNode(0, TreeNodeKind::Block, m_blockName);
        m_cycle = 0;
        m_step = 0;
        m_blockValueIndex = 0;
    }

    void DataFileParser::infoLine(
            std::string_view tag, const std::string &caption, std::string_view value)
    {
        DataBlock &blk = block(tag);
        if (blk.DataNode != 0)
            throw BadLine{"строка " + quoted(tag) + " после данных циклов"};
        if (tag == "da") {
            if (blk.Header.InfoNode != 0)
                throw BadLine{"повторная строка \"da\""};
            blk.Header.InfoNode = addNode(blk.BlockNode, TreeNodeKind::Info, "Информация");
        } else if (blk.Header.InfoNode == 0) {
            throw BadLine{"строка " + quoted(tag) + " до даты запуска (строки \"da\")"};
        }
        addNode(blk.Header.InfoNode, TreeNodeKind::InfoLine, caption + common::cp1251ToUtf8(value));
    }

    void DataFileParser::startCycle(std::string_view value)
    {
        DataBlock &blk = block("cy");
        int c = int32Value(value);
        if (!isCycle(c))
            throw BadLine{"номер цикла " + std::to_string(c) + " вне 1..100"};
        if (c < m_cycle)
            throw BadLine{"номер цикла " + std::to_string(c) + " меньше предыдущего "
                    + std::to_string(m_cycle)};
        // The data node comes with the block's first cycle, whatever its number: a run whose
        // first recorded cycle held no points starts at a later cycle.
        if (blk.DataNode == 0)
            blk.DataNode = addNode(blk.BlockNode, TreeNodeKind::Data, "Экспериментальные данные");
        CycleRecord &cyc = blk.cycle(c);
        if (c != m_cycle) {
            cyc.CycleNode = addNode(blk.DataNode, TreeNodeKind::Cycle,
                    "Цикл:  " + std::string(trimBlanks(value)), c);
            m_step = 0;
        }
        m_cycle = c;
        cyc.CycleNumber = c;
    }

    void DataFileParser::startStep(std::string_view value)
    {
        CycleRecord &cyc = cycle("st");
        int s = int32Value(value);
        if (!isStep(s))
            throw BadLine{"номер шага " + std::to_string(s) + " вне 1..10"};
        if (s <= m_step)
            throw BadLine{"шаг " + std::to_string(s) + " после шага " + std::to_string(m_step)
                    + " того же цикла"};
        m_step = s;
        m_dcEnded = false;
        StepRecord &st = cyc.step(s);
        st.StepNode = addNode(cyc.CycleNode, TreeNodeKind::Step,
                "Шаг:  " + std::string(trimBlanks(value)), m_cycle, s);
        st.StepNodeCopy = st.StepNode;
        lastStep = s;
    }

    void DataFileParser::blockValue(std::string_view tag, std::string_view value, bool first)
    {
        DataBlock &blk = block(tag);
        m_blockValueIndex = first ? 1 : m_blockValueIndex + 1;
        if (m_blockValueIndex > BlockValueCount)
            throw BadLine{"больше 11 значений блока"};
        blk.BlockValues[static_cast<std::size_t>(m_blockValueIndex)] = realValue(value);
    }

    // The point counts the writers put before the points let the series be sized once. The
    // counts of a whole file are trusted only as far as the file could hold that many point
    // lines, so that hints without points cannot take more memory than the points would.
    void DataFileParser::sizeHint(std::string_view value)
    {
        if (!m_block || m_cycle == 0 || m_step == 0)
            return;
        auto count = parseDataNumber(value);
        if (!count || *count < 1)
            return;
        std::uint64_t points =
                std::min(m_hintBudget, static_cast<std::uint64_t>(std::min(*count, 1e18)));
        if (points == 0)
            return;
        m_hintBudget -= points;
        auto n = static_cast<std::size_t>(points) + 1;
        StepRecord &st = m_block->step(m_cycle, m_step);
        bool dc = !m_dcEnded && st.DcCount == 0;
        const auto series =
                dc ? std::array{&st.T, &st.E, &st.I} : std::array{&st.F, &st.Re, &st.Im};
        for (std::vector<double> *one : series) {
            one->reserve(n);
            adviseHugePages(*one);
        }
        if (m_populating && n * sizeof(double) >= PopulatedSize) {
            try {
                m_populators.push_back(populate(series));
            } catch (const std::system_error &) {
                // no thread to spare: the pages come as the points reach them
            }
        }
    }

    bool DataFileParser::line(std::string_view text)
    {
        if (text.size() < 2)
            return false;
        char tag[3] = {text[0], text[1], '\0'};
        std::string_view name(tag, 2);
        const std::string_view value = lineValue(text);
        switch (tagCode(tag)) {
        case tagCode("bn"):
            startBlock();
            break;
        case tagCode("bi"): {
            DataBlock &blk = block(name);
            std::string v = common::cp1251ToUtf8(value);
            nodes[static_cast<std::size_t>(blk.BlockNode - m_firstPosition - 1)].Text =
                    blk.Header.Name + " (" + v + ")";
            blk.Header.Name = std::move(v);
            break;
        }
        case tagCode("da"):
            infoLine(name, "Дата запуска: ", value);
            block(name).Header.StartDate = common::cp1251ToUtf8(value);
            break;
        case tagCode("ti"):
            infoLine(name, "Время запуска: ", value);
            block(name).Header.StartTime = common::cp1251ToUtf8(value);
            break;
        case tagCode("us"):
            infoLine(name, "Описание: ", value);
            block(name).Header.Description = common::cp1251ToUtf8(value);
            break;
        case tagCode("is"):
            infoLine(name, "Прибор: ", value);
            block(name).Header.Instrument = common::cp1251ToUtf8(value);
            break;
        case tagCode("cn"): {
            std::uint8_t channel = byteValue(value);
            infoLine(name, "Номер канала: ", value);
            block(name).Header.Channel = channel;
            break;
        }
        case tagCode("cy"):
            startCycle(value);
            break;
        case tagCode("cr"): {
            std::int32_t physical = int32Value(value);
            CycleRecord &cyc = cycle(name);
            cyc.PhysicalCycle = physical;
            if (m_step == 0)
                addNode(cyc.CycleNode, TreeNodeKind::PhysicalCycle,
                        "Физический номер цикла: " + common::cp1251ToUtf8(value), m_cycle);
            break;
        }
        case tagCode("st"):
            startStep(value);
            break;
        case tagCode("dv"): {
            std::int32_t shown = int32Value(value);
            StepRecord &st = step(name);
            if (shown == 0 || shown == 1)
                st.Shown = static_cast<std::uint8_t>(shown);
            break;
        }
        case tagCode("sc"): {
            std::uint8_t colour = byteValue(value);
            step(name).ColourIndex = colour;
            break;
        }
        case tagCode("sm"):
            step(name).DeviceComment = common::cp1251ToUtf8(value);
            break;
        case tagCode("ww"): {
            std::uint8_t control = byteValue(value);
            step(name).Control = control;
            break;
        }
        case tagCode("jt"): {
            std::uint8_t technique = byteValue(value);
            step(name).TechniqueCode = technique;
            break;
        }
        case tagCode("se"): {
            double v = realValue(value);
            step(name).OcpBefore = v;
            break;
        }
        case tagCode("fe"): {
            double v = realValue(value);
            step(name).OcpAfter = v;
            break;
        }
        case tagCode("ws"): {
            double v = realValue(value);
            step(name).WorkTime = v;
            break;
        }
        case tagCode("pe"): {
            double v = common::RoundSignificant5(realValue(value));
            step(name).SettlingPotential = v;
            break;
        }
        case tagCode("pi"): {
            double v = common::RoundSignificant5(realValue(value));
            step(name).SettlingCurrent = v;
            break;
        }
        case tagCode("pq"): {
            double v = common::RoundSignificant5(realValue(value));
            step(name).SettlingCharge = v;
            break;
        }
        case tagCode("cs"): {
            double v = common::RoundSignificant5(realValue(value));
            step(name).ScanRate = v;
            break;
        }
        case tagCode("dp"): {
            StepRecord &st = step(name);
            auto p = ParseDataLine(value);
            if (!p)
                throw BadLine{"в строке точки нет трёх чисел"};
            st.appendDcPoint((*p)[0], (*p)[1], (*p)[2]);
            sawPoint = true;
            break;
        }
        case tagCode("de"):
            step(name);
            m_dcEnded = true;
            break;
        case tagCode("dz"): {
            StepRecord &st = step(name);
            auto p = ParseDataLine(value);
            if (!p)
                throw BadLine{"в строке точки нет трёх чисел"};
            st.appendAcPoint((*p)[0], (*p)[1], (*p)[2]);
            sawPoint = true;
            break;
        }
        case tagCode("ze"):
            step(name);
            break;
        case tagCode("ds"):
            blockValue(name, value, true);
            break;
        case tagCode("dd"):
        case tagCode("df"):
            blockValue(name, value, false);
            break;
        case tagCode("pc"):
        case tagCode("pz"):
            sizeHint(value);
            return false;
        default:
            return false;
        }
        return true;
    }

    void DataFileParser::points(const DataFilePiece &piece, std::size_t from, std::size_t to)
    {
        StepRecord &st = step("dp");
        const auto first = static_cast<std::size_t>(st.DcCount) + 1;
        const std::vector<double> *read[] = {&piece.T, &piece.E, &piece.I};
        std::vector<double> *series[] = {&st.T, &st.E, &st.I};
        for (std::size_t k = 0; k < 3; ++k) {
            // Appended as they are, not first set to zero: the series may take megabytes.
            series[k]->resize(first);
            series[k]->insert(series[k]->end(),
                    read[k]->begin() + static_cast<std::ptrdiff_t>(from),
                    read[k]->begin() + static_cast<std::ptrdiff_t>(to));
        }
        st.DcCount += static_cast<std::int32_t>(to - from);
        sawPoint = true;
    }

    void chooseSelection(OpenDataStore &store, const DataFileParser &parser)
    {
        store.requestProcessingRedraw(RedrawCause::Data);
        DataSelection &sel = store.Selection;
        if (store.BlockCount() == 0) {
            sel.ActiveBlock = sel.ActiveCycle = sel.ActiveStep = 0;
            sel.ActivePoint = 1;
            return;
        }
        if (parser.lastStep != 0) {
            sel.ActiveBlock = 1;
            sel.ActiveCycle = 1;
            sel.ActiveStep = parser.lastStep;
        }
        if (parser.sawPoint)
            sel.ActivePoint = 1;
        forEachStep(std::as_const(store), [&sel](int b, int c, int s, const StepRecord &step) {
            if (!step.isPresent())
                return true;
            sel.ActiveBlock = b;
            sel.ActiveCycle = c;
            sel.ActiveStep = s;
            sel.ActivePoint = 1;
            return false;
        });
    }

    /// The number of DC and impedance points a step can give without reading past its series.
    std::int32_t heldPoints(std::int32_t count, const std::vector<double> &a,
            const std::vector<double> &b, const std::vector<double> &c)
    {
        std::size_t held = std::min({a.size(), b.size(), c.size()});
        return std::min<std::int32_t>(count, held == 0 ? 0 : static_cast<std::int32_t>(held - 1));
    }

} // namespace

std::optional<std::array<double, 3>> ParseDataLine(std::string_view text)
{
    return threeDataNumbers(text);
}

// The reading itself; ReadDataFile turns a lack of memory anywhere in it into a refusal.
static Result<DataFileReadSummary> readDataFile(
        OpenDataStore &store, const std::filesystem::path &file, const ReadProgress &progress)
{
    Result<common::InputFile> in = common::InputFile::open(file);
    if (!in)
        return Error{in.message()};

    DataFileParser parser(store, file.stem().string(), in->size());
    DataFileReadSummary summary;
    // The line being read, from 1, for the message that refuses it.
    std::int64_t lineNumber = 0;
    auto loaded = [&](std::int32_t count) {
        const std::int32_t before = summary.LoadedLineCount;
        summary.LoadedLineCount += count;
        if (progress)
            for (std::int32_t k = (before / 1000 + 1) * 1000; k <= summary.LoadedLineCount;
                    k += 1000)
                progress(k);
    };
    // The point lines read ahead go into the step in runs; any other line is read here.
    auto take = [&](const DataFilePiece &piece) {
        const std::int64_t first = lineNumber;
        std::size_t taken = 0;
        auto run = [&](std::size_t upTo, std::size_t lineAfter) {
            if (upTo == taken)
                return;
            const std::size_t count = upTo - taken;
            lineNumber = first + static_cast<std::int64_t>(lineAfter - count) + 1;
            parser.points(piece, taken, upTo);
            loaded(static_cast<std::int32_t>(count));
            taken = upTo;
        };
        for (const PieceLine &other : piece.Others) {
            run(other.PointsBefore, other.Index);
            lineNumber = first + static_cast<std::int64_t>(other.Index) + 1;
            if (parser.line(piece.line(other)))
                loaded(1);
        }
        run(piece.pointCount(), piece.LineCount);
        lineNumber = first + static_cast<std::int64_t>(piece.LineCount);
    };

    if (progress)
        progress(0);
    try {
        if (!readDataFilePieces(in->descriptor(), in->size(), take))
            return Error{"Не удалось прочитать файл " + file.string()};
        // What the store needs to take the file is reserved before it changes, so that nothing
        // below can fail half way.
        store.Tree.reserve(static_cast<std::size_t>(store.Tree.count()) + parser.nodes.size());
    } catch (const BadLine &bad) {
        return Error{"Ошибка в файле " + file.string() + ", строка " + std::to_string(lineNumber)
                + ": " + bad.reason};
    }

    for (TreeNode &node : parser.nodes)
        store.Tree.addNode(std::move(node));
    for (auto &blk : parser.blocks)
        store.appendBlock(std::move(blk));
    summary.BlocksAdded = static_cast<int>(parser.blocks.size());
    chooseSelection(store, parser);
    return summary;
}

Result<DataFileReadSummary> ReadDataFile(
        OpenDataStore &store, const std::filesystem::path &file, const ReadProgress &progress)
{
    try {
        return readDataFile(store, file, progress);
    } catch (const std::bad_alloc &) {
        return common::outOfMemory(file);
    }
}

Result<DataFileWriteSummary> WriteOpenDataFile(
        const OpenDataStore &store, const std::filesystem::path &file)
{
    common::AtomicFileWriter out(file);
    DataFileLineWriter lines([&out](std::string_view bytes) { out.write(bytes); });
    for (int b = 1; b <= store.BlockCount(); ++b) {
        const DataBlock &blk = store.block(b);
        lines.integerLine("bn", b);
        lines.textLine("bi", blk.Header.Name);
        lines.textLine("da", blk.Header.StartDate);
        lines.textLine("ti", blk.Header.StartTime);
        lines.textLine("us", blk.Header.Description);
        lines.textLine("is", blk.Header.Instrument);
        lines.integerLine("cn", blk.Header.Channel);
        forEachStep(blk, [&](int c, int s, const StepRecord &st) {
            std::int32_t dc = heldPoints(st.DcCount, st.T, st.E, st.I);
            if (dc < 1)
                return;
            lines.integerLine("cy", c);
            lines.integerLine("cr", blk.cycle(c).PhysicalCycle);
            lines.integerLine("st", s);
            lines.integerLine("dv", st.Shown);
            lines.integerLine("sc", st.ColourIndex);
            lines.textLine("ss", st.UserComment);
            lines.textLine("sm", st.DeviceComment);
            lines.integerLine("ww", st.Control);
            lines.textRealLine("se", st.OcpBefore);
            lines.textRealLine("fe", st.OcpAfter);
            lines.textRealLine("pe", st.SettlingPotential);
            lines.textRealLine("pi", st.SettlingCurrent);
            lines.textRealLine("cs", st.ScanRate);
            lines.integerLine("jt", st.TechniqueCode);
            lines.integerLine("pz", dc);
            for (std::size_t k = 1; k <= static_cast<std::size_t>(dc); ++k)
                lines.textRealPointLine("dp", st.T[k], st.E[k], st.I[k]);
            lines.endLine("de");
            std::int32_t ac = heldPoints(st.AcCount, st.F, st.Re, st.Im);
            if (ac < 1)
                return;
            lines.integerLine("pz", ac);
            for (std::size_t k = 1; k <= static_cast<std::size_t>(ac); ++k)
                lines.textRealPointLine("dz", st.F[k], st.Re[k], st.Im[k]);
            lines.endLine("ze");
        });
    }
    lines.flush();
    if (Status committed = out.commit(); !committed)
        return Error{committed.message()};
    return DataFileWriteSummary{lines.zeroedValues()};
}

} // namespace ovalis::data
