/*
 * Lists the serial devices and drives one of them as a raw byte channel with 8 data bits, no
 * parity and one stop bit. A negative m_fd means closed, and every transfer method checks it
 * first, so calls on a closed port do nothing or just wait. Only open reports a reason, through
 * m_lastError; later transfer errors show up as missing bytes. Because read takes just what is
 * already queued, waitReadable supplies the pause between reads.
 */
#include "core/device/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace ovalis::device {

namespace {

    // B0 stands for an unsupported rate. open must reject it, since setting B0 on a terminal means
    // hanging up the line.
    speed_t speedFor(int baud)
    {
        switch (baud) {
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return B0;
        }
    }

    std::string reasonFor(int error)
    {
        switch (error) {
        case ENOENT:
            return "нет такого устройства";
        case EACCES:
        case EPERM:
            return "нет доступа";
        case EBUSY:
            return "порт занят другой программой";
        case ENOTTY:
        case EINVAL:
            return "это не последовательный порт";
        default:
            return std::strerror(error);
        }
    }

    std::vector<std::string> devicesWithPrefix(const std::string &prefix)
    {
        std::vector<std::pair<long, std::string>> found;
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator("/dev", ec)) {
            std::string path = entry.path().string();
            if (path.rfind(prefix, 0) != 0)
                continue;
            std::string suffix = path.substr(prefix.size());
            auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
            // The prefix "/dev/ttyS" also begins names like /dev/ttySAC0; its remainder "AC0" is
            // not all digits, so it is skipped.
            if (suffix.empty() || !std::all_of(suffix.begin(), suffix.end(), digit))
                continue;
            found.emplace_back(std::strtol(suffix.c_str(), nullptr, 10), path);
        }
        // Pairs sort by number first, which puts ttyUSB2 before ttyUSB10; sorting the paths as
        // text would reverse them.
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (auto &item : found)
            out.push_back(std::move(item.second));
        return out;
    }

} // namespace

std::vector<std::string> portList()
{
    std::vector<std::string> out;
    // When the variable is set it replaces the scan of /dev entirely, so an empty value gives an
    // empty list.
    if (const char *env = std::getenv("OVALIS_PORTS")) {
        std::string all(env);
        std::size_t start = 0;
        while (start <= all.size()) {
            std::size_t end = all.find(':', start);
            if (end == std::string::npos)
                end = all.size();
            // Empty parts are dropped: "a::b" gives end = start = 2 at the second colon, and the
            // result is "a" and "b".
            if (end > start)
                out.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }
    for (const char *prefix : {"/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyS"}) {
        auto group = devicesWithPrefix(prefix);
        out.insert(out.end(), group.begin(), group.end());
    }
    return out;
}

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::open(const std::string &path, int baud)
{
    // The old descriptor goes first, because its exclusive mode could make reopening the same path
    // fail as busy. A failed open therefore leaves the port closed.
    close();
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_lastError = reasonFor(errno);
        return false;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        // The reason is read before ::close, which may overwrite errno.
        m_lastError = reasonFor(errno);
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // Flow control by characters would treat the data bytes 0x11 and 0x13 as stop and go signals.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    speed_t speed = speedFor(baud);
    if (speed == B0 || ::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0
            || ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        m_lastError = speed == B0 ? "неподдерживаемая скорость " + std::to_string(baud)
                                  : reasonFor(errno);
        ::close(fd);
        return false;
    }
    // Exclusive use: a second program opening the same port would steal replies.
    ::ioctl(fd, TIOCEXCL);
    // Stored only after the setup succeeded, and before purgeInput, which needs it to discard
    // bytes received earlier.
    m_fd = fd;
    m_lastError.clear();
    purgeInput();
    return true;
}

void SerialPort::close()
{
    if (m_fd >= 0) {
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }
}

void SerialPort::writeByte(std::uint8_t byte)
{
    if (m_fd < 0)
        return;
    // The port is non-blocking so that reads never hang; a full output queue must not drop the
    // byte, so wait for room (bounded, in case the device has gone).
    for (int attempt = 0; attempt < 100; ++attempt) {
        ssize_t n = ::write(m_fd, &byte, 1);
        if (n == 1)
            return;
        if (n < 0 && errno == EINTR)
            continue;
        // Each wait lasts at most 10 ms, so 100 attempts hold the caller for about one second.
        if (n < 0 && errno == EAGAIN) {
            pollfd pfd{m_fd, POLLOUT, 0};
            ::poll(&pfd, 1, 10);
            continue;
        }
        return;
    }
}

int SerialPort::queuedCount()
{
    if (m_fd < 0)
        return 0;
    int count = 0;
    if (::ioctl(m_fd, FIONREAD, &count) != 0)
        return 0;
    return count;
}

void SerialPort::waitReadable(int timeoutMs)
{
    // A closed port still uses up the timeout, so a caller polling in a loop does not spin.
    if (m_fd < 0) {
        ::usleep(static_cast<useconds_t>(timeoutMs) * 1000u);
        return;
    }
    pollfd pfd{m_fd, POLLIN, 0};
    int r = ::poll(&pfd, 1, timeoutMs);
    // A vanished device reports a hang-up at once; keep the wait's pace instead of spinning.
    if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        ::usleep(static_cast<useconds_t>(timeoutMs) * 1000u);
}

int SerialPort::read(std::uint8_t *buffer, int max)
{
    if (m_fd < 0 || max <= 0)
        return 0;
    int got = 0;
    while (got < max) {
        ssize_t n = ::read(m_fd, buffer + got, static_cast<std::size_t>(max - got));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero and EAGAIN both mean the queue is empty. A real error ends the loop too, but bytes
        // already collected are still returned.
        if (n <= 0)
            break;
        got += static_cast<int>(n);
    }
    return got;
}

void SerialPort::purgeInput()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
}

} // namespace ovalis::device
