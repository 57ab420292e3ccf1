/*
 * Finds the coded picture size in an AV1 stream of OBUs or an HEVC stream of length-prefixed NAL
 * units by walking each sequence header bit by bit with BitReader. Among several headers the
 * largest by area wins. The scan stops at broken framing and keeps what it found; nullopt means no
 * header was seen, and an empty QSize means a header was cut short.
 */
#include "imageio/CodedSize.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Most significant bit first. Reading past the end yields zeros and marks the
// reader as failed, so a cut-short header is told apart from a real one.
class BitReader {
public:
    // The pointer is kept, not copied: the bytes must outlive the reader.
    BitReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint64_t bits(int count)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            // Once past the end, the whole value is 0, even if some of its bits were read.
            if (m_position >= m_size * 8) {
                m_failed = true;
                return 0;
            }
            // Position 10, for example, reads byte 1 shifted right by 5: its third bit from the
            // top.
            const int bit = (m_data[m_position / 8] >> (7 - m_position % 8)) & 1;
            value = (value << 1) | std::uint64_t(bit);
            ++m_position;
        }
        return value;
    }

    bool flag() { return bits(1) != 0; }
    void skip(int count) { bits(count); }

    // The Exp-Golomb code both bitstreams use for unbounded values (HEVC's
    // ue(v), AV1's uvlc()); values beyond 32 bits are saturated.
    std::uint64_t expGolomb()
    {
        int leadingZeros = 0;
        // A failed reader reads zeros, so the failure test is what ends this loop on cut-short
        // data.
        while (!m_failed && !flag())
            ++leadingZeros;
        if (leadingZeros >= 32)
            return UINT32_MAX;
        // The value is 2^n − 1 plus the next n bits: "00101" has n = 2, then "01", giving 3 + 1 =
        // 4.
        return (std::uint64_t(1) << leadingZeros) - 1 + bits(leadingZeros);
    }

    bool failed() const { return m_failed; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    bool m_failed = false;
};

QSize sizeOf(std::uint64_t width, std::uint64_t height)
{
    // QSize holds int, so larger coded values are clamped to INT_MAX.
    const auto clamped = [](std::uint64_t value) { return int(std::min<std::uint64_t>(value, INT_MAX)); };
    return QSize(clamped(width), clamped(height));
}

// The larger of two pictures by their area.
void keepLarger(std::optional<QSize>& largest, QSize size)
{
    // The products are 64-bit, as INT_MAX squared overflows int; on a tie the earlier size stays.
    if (!largest || std::int64_t(size.width()) * size.height() > std::int64_t(largest->width()) * largest->height())
        largest = size;
}

// AV1 sequence_header_obu(), as far as the largest frame size.
std::optional<QSize> av1SequenceHeader(BitReader reader)
{
    reader.skip(3); // seq_profile
    reader.skip(1); // still_picture
    // A reduced header has no timing info or operating points, only one level index.
    const bool reducedStillPictureHeader = reader.flag();
    if (reducedStillPictureHeader) {
        reader.skip(5); // seq_level_idx[0]
    } else {
        bool decoderModelInfoPresent = false;
        int bufferDelayLength = 0;
        if (reader.flag()) { // timing_info_present_flag
            reader.skip(32); // num_units_in_display_tick
            reader.skip(32); // time_scale
            if (reader.flag()) // equal_picture_interval
                reader.expGolomb(); // num_ticks_per_picture_minus_1
            decoderModelInfoPresent = reader.flag();
            if (decoderModelInfoPresent) {
                // buffer_delay_length_minus_1 plus one: 1 to 32 bits, used for both delays below.
                bufferDelayLength = int(reader.bits(5)) + 1;
                reader.skip(32); // num_units_in_decoding_tick
                reader.skip(5); // buffer_removal_time_length_minus_1
                reader.skip(5); // frame_presentation_time_length_minus_1
            }
        }
        const bool initialDisplayDelayPresent = reader.flag();
        // 1 to 32 operating points; the loop stops early once reading fails.
        const int operatingPoints = int(reader.bits(5)) + 1;
        for (int i = 0; i < operatingPoints && !reader.failed(); ++i) {
            reader.skip(12); // operating_point_idc
            // Only levels above 7 carry the tier bit.
            if (reader.bits(5) > 7) // seq_level_idx
                reader.skip(1); // seq_tier
            if (decoderModelInfoPresent && reader.flag()) {
                reader.skip(bufferDelayLength); // decoder_buffer_delay
                reader.skip(bufferDelayLength); // encoder_buffer_delay
                reader.skip(1); // low_delay_mode_flag
            }
            if (initialDisplayDelayPresent && reader.flag())
                reader.skip(4); // initial_display_delay_minus_1
        }
    }
    // Field widths of 1 to 16 bits; the sizes are stored minus one, so width ranges from 1 to
    // 65536.
    const int widthBits = int(reader.bits(4)) + 1;
    const int heightBits = int(reader.bits(4)) + 1;
    const std::uint64_t width = reader.bits(widthBits) + 1;
    const std::uint64_t height = reader.bits(heightBits) + 1;
    // Checked once at the end, since reads past the end only yield zeros.
    if (reader.failed())
        return std::nullopt;
    return sizeOf(width, height);
}

// An unsigned LEB128 value of at most eight bytes; absent when cut short.
std::optional<std::uint64_t> leb128(const std::uint8_t*& data, const std::uint8_t* end)
{
    std::uint64_t value = 0;
    // Eight bytes carry up to 56 bits: bytes 0x96 0x01 give 0x16 | 1 << 7 = 150.
    for (int i = 0; i < 8 && data < end; ++i) {
        const std::uint8_t byte = *data++;
        value |= std::uint64_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80))
            return value;
    }
    // Cut short, or still continuing after eight bytes.
    return std::nullopt;
}

// HEVC seq_parameter_set_rbsp(), as far as the picture size.
std::optional<QSize> hevcSequenceParameterSet(BitReader reader)
{
    reader.skip(4); // sps_video_parameter_set_id
    // Three bits: 0 to 7, so the eight-entry arrays below always suffice.
    const int maxSubLayersMinus1 = int(reader.bits(3));
    reader.skip(1); // sps_temporal_id_nesting_flag
    // profile_tier_level(1, sps_max_sub_layers_minus1)
    reader.skip(96); // general profile, tier, compatibility, constraint flags and level
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[i] = reader.flag();
        levelPresent[i] = reader.flag();
    }
    if (maxSubLayersMinus1 > 0)
        reader.skip(2 * (8 - maxSubLayersMinus1)); // reserved_zero_2bits
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        if (profilePresent[i])
            reader.skip(88);
        if (levelPresent[i])
            reader.skip(8);
    }
    reader.expGolomb(); // sps_seq_parameter_set_id
    // Only chroma_format_idc 3 (4:4:4) carries the separate-plane flag.
    if (reader.expGolomb() == 3) // chroma_format_idc
        reader.skip(1); // separate_colour_plane_flag
    const std::uint64_t width = reader.expGolomb(); // pic_width_in_luma_samples
    const std::uint64_t height = reader.expGolomb(); // pic_height_in_luma_samples
    if (reader.failed())
        return std::nullopt;
    return sizeOf(width, height);
}

// A NAL unit's payload without its emulation prevention bytes (00 00 03).
std::vector<std::uint8_t> rbsp(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    int zeros = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // After two zero bytes a 0x03 is dropped and the count restarts: 00 00 03 01 becomes 00 00
        // 01.
        if (zeros >= 2 && data[i] == 0x03) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        bytes.push_back(data[i]);
    }
    return bytes;
}

} // namespace

namespace CodedSize {

std::optional<QSize> ofAv1(const std::uint8_t* data, std::size_t size)
{
    constexpr int sequenceHeaderType = 1;
    std::optional<QSize> largest;
    const std::uint8_t* const end = data + size;
    while (data < end) {
        const std::uint8_t header = *data++;
        // Type sits in bits 6 to 3: header 0x0A is type 1, a sequence header, with a size field.
        const int type = (header >> 3) & 0x0F;
        const bool hasExtension = header & 0x04;
        const bool hasSize = header & 0x02;
        if (hasExtension) {
            if (data == end)
                break;
            ++data;
        }
        // Without a size field the OBU runs to the end of the data.
        std::uint64_t length = std::uint64_t(end - data);
        if (hasSize) {
            const std::optional<std::uint64_t> coded = leb128(data, end);
            // A truncated or oversized length ends the scan, keeping the sizes found so far.
            if (!coded || *coded > std::uint64_t(end - data))
                break;
            length = *coded;
        }
        if (type == sequenceHeaderType) {
            const std::optional<QSize> coded = av1SequenceHeader(BitReader(data, std::size_t(length)));
            // An empty QSize, not nullopt, marks a sequence header too short to read.
            if (!coded)
                return QSize();
            keepLarger(largest, *coded);
        }
        data += length;
    }
    return largest;
}

std::optional<QSize> ofHevc(const std::uint8_t* data, std::size_t size)
{
    constexpr int sequenceParameterSetType = 33;
    std::optional<QSize> largest;
    std::size_t position = 0;
    // Each unit has a four-byte big-endian length; position never passes size, so the subtraction
    // cannot wrap.
    while (size - position >= 4) {
        const std::size_t length = std::size_t(data[position]) << 24 | std::size_t(data[position + 1]) << 16
            | std::size_t(data[position + 2]) << 8 | std::size_t(data[position + 3]);
        position += 4;
        if (length > size - position)
            break;
        const std::uint8_t* unit = data + position;
        position += length;
        // The type is bits 6 to 1 of the first header byte: 0x42 gives 33, a sequence parameter
        // set.
        if (length < 2 || ((unit[0] >> 1) & 0x3F) != sequenceParameterSetType)
            continue;
        // The two-byte NAL header is skipped and emulation prevention bytes removed before bit
        // parsing.
        const std::vector<std::uint8_t> payload = rbsp(unit + 2, length - 2);
        const std::optional<QSize> coded = hevcSequenceParameterSet(BitReader(payload.data(), payload.size()));
        if (!coded)
            return QSize();
        keepLarger(largest, *coded);
    }
    return largest;
}

} // namespace CodedSize
