#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovalis::device {

/// The paths of the serial ports the program may use, port number n being entry n (1-based):
/// the colon-separated paths of OVALIS_PORTS when set, else the existing /dev/ttyUSB*,
/// /dev/ttyACM* and /dev/ttyS* in that order, each group in numeric order.
std::vector<std::string> portList();

/// One serial device in raw 8N1, opened exclusively.
class SerialPort
{
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    /// Opens and configures the device; on failure the port stays closed and `lastError` says
    /// why in Russian.
    bool open(const std::string &path, int baud);
    void close();

    bool isOpen() const { return m_fd >= 0; }

    const std::string &lastError() const { return m_lastError; }

    /// Queues one byte; a closed port takes nothing.
    void writeByte(std::uint8_t byte);
    /// Bytes waiting in the input queue; 0 when closed or when the device has gone.
    int queuedCount();
    /// Waits at most timeoutMs for input to arrive.
    void waitReadable(int timeoutMs);
    /// Reads up to `max` waiting bytes; returns how many were read.
    int read(std::uint8_t *buffer, int max);
    /// Discards whatever waits in the input queue.
    void purgeInput();

private:
    int m_fd = -1;
    std::string m_lastError;
};

} // namespace ovalis::device
