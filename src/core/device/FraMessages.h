#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::device {

struct DataRecord;

/// The frequency analyser's messages in arrival order, numbered from 1, and FraShownCount, how
/// many of them the analyser messages window has listed. The record decoder appends on the
/// device thread while the main window's poll lists; both go through the list's lock.
class FraMessages
{
public:
    /// The messages that the window has not listed yet; FirstNumber 1 means the list starts
    /// afresh, so the window clears itself before listing.
    struct Unshown
    {
        std::int32_t FirstNumber = 1;
        std::vector<std::string> Messages;
    };

    void append(std::string text);
    std::int32_t count() const;
    std::int32_t FraShownCount() const;
    /// Message n, 1-based; empty outside 1..count.
    std::string message(std::int32_t n) const;
    /// Messages FraShownCount + 1 .. count; FraShownCount then becomes count.
    Unshown takeUnshown();
    /// Empties the list: count and FraShownCount 0.
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    std::int32_t m_shown = 0;
};

/// The message of an analyser error (record 67) or automatic action (record 71): "F № " and the
/// frequency number followed by the text of the code; empty for a code without a text. A
/// current range outside the model's ranges is named without a label.
std::string FraMessageText(const DataRecord &record, const instrument::DeviceConfig &config);

} // namespace ovalis::device
