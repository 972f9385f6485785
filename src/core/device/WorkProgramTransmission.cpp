/*
 * Sends a built work program to the instrument and collects its acknowledgement. SendWorkProgram
 * takes the command mutex, builds the image from the mode file while the link is up, and passes it
 * to load, or to loadScheduled when a scheduler header is given. Both send a command byte, a
 * confirmation and the image in that order, and end by reading the acknowledgement; the scheduled
 * path puts the row, step, cycle counts and display name between the confirmation and the image.
 */
#include "core/device/WorkProgramTransmission.h"

#include "core/device/Encodings.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace ovalis::device {

namespace {

    /// The characters the instrument's display shows; any other is sent as a blank.
    bool printable(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                || std::string_view("!%()*+,-.<=>_").find(c) != std::string_view::npos;
    }

    /// The UTF-8 text split into characters, each kept whole.
    std::vector<std::string_view> characters(std::string_view text)
    {
        // The views point into the caller's text, so that text must outlive them. A byte of the
        // form 10xxxxxx continues the character before it: the four bytes of "Ом" give two views
        // of two bytes.
        std::vector<std::string_view> result;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = start + 1;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
                ++end;
            result.push_back(text.substr(start, end - start));
            start = end;
        }
        return result;
    }

} // namespace

std::array<std::uint8_t, PlanNameSize> PlanNameField(std::string_view fileName)
{
    std::array<std::uint8_t, PlanNameSize> field;
    field.fill(' ');
    const std::size_t slash = fileName.find_last_of('/');
    std::vector<std::string_view> name =
            characters(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
    // Dropping four characters removes an extension with its dot; a name of four characters or
    // fewer leaves nothing, and the field stays all blanks.
    name.resize(name.size() > 4 ? name.size() - 4 : 0);
    const std::size_t kept = std::min(name.size(), PlanNameSize);
    for (std::size_t i = 0; i < kept; ++i) {
        // Filling runs from the last character backwards: for "ab.xyz", b lands in byte 23 and a
        // in byte 22. A multi-byte character takes one position and leaves the blank there.
        std::string_view c = name[name.size() - 1 - i];
        if (c.size() == 1 && printable(c[0]))
            field[PlanNameSize - 1 - i] = static_cast<std::uint8_t>(c[0]);
    }
    return field;
}

Result<std::int32_t> WorkProgramTransmission::SendWorkProgram(const std::filesystem::path &modeFile,
        std::uint8_t step, const std::optional<SchedulerHeader> &scheduler)
{
    std::lock_guard lock(m_link.CommandMutex);
    Link::Pause(5);
    std::int32_t result = 0;
    if (m_state.LinkUp.load() == 1) {
        // The build comes before the first byte goes out, so a refusal leaves no half-sent command
        // behind.
        Result<WorkProgramImage> image = BuildWorkProgramImage(
                modeFile, step, m_config, m_constants, m_state.baseFolder(), m_state.Log);
        if (!image)
            return Error{image.message()};
        log("Перешел к отправкам байт данных");
        result = scheduler ? loadScheduled(*image, step, *scheduler) : load(*image);
    }
    Link::Pause(45);
    return result;
}

std::int32_t WorkProgramTransmission::load(const WorkProgramImage &image)
{
    send(LoadCommand);
    Link::Pause(12);
    m_link.SendConfirm();
    sendFrame(image);
    return m_link.ReadAck();
}

std::int32_t WorkProgramTransmission::loadScheduled(
        const WorkProgramImage &image, std::uint8_t step, const SchedulerHeader &scheduler)
{
    log("Вошел в режим отправки планировщика");
    send(SchedulerLoadCommand);
    Link::Pause(18);
    log("Отправил байт команды 60 0");
    m_link.SendConfirm();
    Link::Pause(11);
    log("Отправил подтверждение 0");
    const auto row = static_cast<std::uint8_t>(scheduler.PlanUploadRow & 0xFF);
    send(row);
    Link::Pause(11);
    log("Отправил номер файла планировщика " + std::to_string(row));
    send(step);
    Link::Pause(11);
    log("Отправил номер шага планировщика " + std::to_string(step));

    // Both counts share one frame: cycles start at byte 0, skips at byte 4.
    std::array<std::uint8_t, 8> counts{};
    encodeI32(counts, 0, scheduler.Cycles);
    encodeI32(counts, 4, scheduler.Skip);
    sendFrame(counts);
    Link::Pause(10);
    log("Отправил 8 байт кол-ва и пропусков циклов0");
    sendFrame(PlanNameField(scheduler.FileName));
    Link::Pause(10);
    log("Отправил 24 байт заголовка планировщика0");
    sendFrame(image);
    log("Отправил 360 байт программы 0");
    const std::int32_t result = m_link.ReadAck();
    log("Получил подтверждение приема 361 байт " + std::to_string(result));
    return result;
}

void WorkProgramTransmission::send(std::uint8_t byte)
{
    // The link state is read again for each byte, since it can change during the pauses between
    // them.
    if (m_state.LinkUp.load() == 1)
        m_link.SendByte(byte);
}

void WorkProgramTransmission::sendFrame(std::span<const std::uint8_t> bytes)
{
    // Only the frame's own bytes are sent, so nothing left in the buffer by an earlier reply
    // reaches the instrument.
    std::copy(bytes.begin(), bytes.end(), m_link.FrameBuffer.begin());
    m_link.SendFrame(static_cast<std::int32_t>(bytes.size()));
}

void WorkProgramTransmission::log(std::string text)
{
    m_state.Log.AddLogLine(std::move(text), 0);
}

} // namespace ovalis::device
