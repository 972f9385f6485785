#include "core/device/DecoderRig.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// Each input is a run of blocks: a byte that picks the channel, a byte that gives the block's
// length, then the block. Blocks of a channel continue one another as the device thread hands
// them over; each input starts from a fresh program state.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto rig = std::make_unique<ovalis::test::DecoderRig>();
    std::span<const std::uint8_t> input(data, size);
    while (input.size() >= 2) {
        const int ch = input[0] % ovalis::instrument::MaxChannels + 1;
        const std::size_t length = std::min<std::size_t>(input[1], input.size() - 2);
        rig->decoder.DecodeDataRecords(ch, input.subspan(2, length));
        input = input.subspan(2 + length);
    }
    return 0;
}
