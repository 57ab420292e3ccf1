/*
 * Checks CodedSize::ofAv1 and CodedSize::ofHevc against byte streams built in memory bit by bit,
 * so each case states exactly the width and height its bitstream codes. BitWriter packs fields
 * most significant bit first and closes them with a stop bit. obu wraps an AV1 payload with a
 * header and a LEB128 size, and nal escapes an HEVC payload and prefixes its length. Each data row
 * pairs one reader with its bytes and the optional size it must return. The single test function
 * calls that reader through a function pointer on the raw bytes.
 */
#include "imageio/CodedSize.h"

#include <QtTest>

#include <cstdint>
#include <optional>

namespace {

// Fields written most significant bit first, as both bitstreams store them.
class BitWriter {
public:
    // Appends the low `bits` bits of value, highest first; higher bits are dropped, and a count of
    // 0 appends nothing, which expGolomb relies on for value 0.
    BitWriter& put(std::uint64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            m_bits.append((value >> i) & 1);
        return *this;
    }

    // Exp-Golomb: HEVC's ue(v) and AV1's uvlc().
    BitWriter& expGolomb(std::uint64_t value)
    {
        int length = 0;
        // length ends as floor(log2(value + 1)). For value 4, value + 1 is 5 (binary 101): the
        // shifts by 1 and 2 are nonzero and the shift by 3 is zero, so length is 2 and the code is
        // 00 then 101.
        while ((value + 1) >> (length + 1))
            ++length;
        put(0, length);
        return put(value + 1, length + 1);
    }

    // With the trailing one bit, zero-padded to a byte.
    QByteArray bytes() const
    {
        // Works on a copy, so bytes() can be called more than once without stacking stop bits into
        // m_bits.
        QList<bool> bits = m_bits;
        bits.append(true);
        while (bits.size() % 8)
            bits.append(false);
        QByteArray out(bits.size() / 8, '\0');
        // Bit i lands in byte i / 8 under mask 0x80 >> (i % 8); three bits 101 plus the stop bit
        // become 1011 0000, the single byte 0xB0.
        for (qsizetype i = 0; i < bits.size(); ++i)
            if (bits[i])
                out[i / 8] = char(out[i / 8] | (0x80 >> (i % 8)));
        return out;
    }

private:
    QList<bool> m_bits;
};

// An AV1 OBU with its size field.
QByteArray obu(int type, const QByteArray& payload, bool extension = false)
{
    QByteArray out;
    // The type sits above bit 3, 0x04 flags the extension byte that follows as zero, and 0x02
    // marks the size field as present.
    out += char(type << 3 | (extension ? 0x04 : 0) | 0x02);
    if (extension)
        out += char(0);
    std::uint64_t size = std::uint64_t(payload.size());
    // The payload size goes out seven bits per byte, lowest group first, with 0x80 on every byte
    // but the last, so 200 becomes 0xC8 then 0x01; the do loop still writes one byte for an empty
    // payload.
    do {
        out += char((size & 0x7F) | (size > 0x7F ? 0x80 : 0));
        size >>= 7;
    } while (size);
    return out + payload;
}

constexpr int sequenceHeader = 1;
constexpr int temporalDelimiter = 2;

QByteArray reducedStillPictureHeader(int width, int height)
{
    BitWriter bits;
    bits.put(0, 3).put(1, 1).put(1, 1); // profile, still picture, reduced header
    bits.put(31, 5); // seq_level_idx
    // Each 4-bit 14 declares 15-bit dimension fields, which hold width - 1 up to 32767, so 20000 x
    // 20000 fits.
    bits.put(14, 4).put(14, 4).put(width - 1, 15).put(height - 1, 15);
    return bits.bytes();
}

// Timing and decoder model info, and two operating points that take every optional field.
QByteArray fullSequenceHeader(int width, int height)
{
    BitWriter bits;
    bits.put(0, 3).put(0, 1).put(0, 1);
    bits.put(1, 1); // timing_info_present_flag
    // The two 32-bit timing values, then a set flag followed by the Exp-Golomb field it brings in.
    bits.put(1001, 32).put(60000, 32).put(1, 1).expGolomb(4);
    bits.put(1, 1); // decoder_model_info_present_flag
    bits.put(9, 5).put(1, 32).put(4, 5).put(4, 5); // buffer delays of 10 bits
    bits.put(1, 1); // initial_display_delay_present_flag
    bits.put(1, 5); // two operating points
    bits.put(0x103, 12).put(9, 5).put(1, 1); // level above 7: a tier bit
    // The two 10-bit delays match the length declared by the 9 in the decoder model info.
    bits.put(1, 1).put(500, 10).put(600, 10).put(0, 1); // decoder model of this point
    bits.put(1, 1).put(3, 4); // its initial display delay
    // The second point has a level of 7 or below, so it has no tier bit, and both of its optional
    // flags are clear.
    bits.put(0x101, 12).put(3, 5).put(0, 1).put(0, 1);
    // 11 and 10 declare 12- and 11-bit fields: 4031 fits under 4095 and 1499 under 2047.
    bits.put(11, 4).put(10, 4).put(width - 1, 12).put(height - 1, 11);
    return bits.bytes();
}

// An HEVC NAL unit with its 4-byte length, emulation prevention bytes inserted.
QByteArray nal(int type, const QByteArray& rbsp)
{
    QByteArray unit;
    // Two header bytes: the type shifted above the low bit, then a second byte of 1.
    unit += char(type << 1);
    unit += char(1);
    int zeros = 0;
    for (const char byte : rbsp) {
        // After two zero bytes, any byte of 3 or below gets a 3 inserted ahead of it and the zero
        // count restarts, so 00 00 01 is stored as 00 00 03 01.
        if (zeros >= 2 && quint8(byte) <= 3) {
            unit += char(3);
            zeros = 0;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        unit += byte;
    }
    QByteArray out(4, '\0');
    // The 4-byte big-endian length covers the two header bytes and the escaped payload, not
    // itself.
    qToBigEndian<quint32>(quint32(unit.size()), out.data());
    return out + unit;
}

constexpr int videoParameterSet = 32;
constexpr int sequenceParameterSet = 33;
constexpr int pictureParameterSet = 34;

QByteArray sps(int width, int height, int subLayers = 0, int chroma = 1)
{
    BitWriter bits;
    bits.put(0, 4).put(subLayers, 3).put(1, 1);
    bits.put(0x01, 8).put(0x60000000, 32).put(0x9000000000, 48).put(90, 8); // Main profile, level 3
    // Each sub-layer gets a profile-present flag, set only for the first, and a level-present
    // flag, set for all, so the reader must skip a different amount per layer.
    for (int i = 0; i < subLayers; ++i)
        bits.put(i == 0, 1).put(1, 1); // profile for the first sub-layer, level for all
    if (subLayers > 0)
        bits.put(0, 2 * (8 - subLayers));
    for (int i = 0; i < subLayers; ++i) {
        // The first sub-layer carries 88 bits of profile, then every sub-layer carries its 8-bit
        // level.
        if (i == 0)
            bits.put(0, 88);
        bits.put(60, 8);
    }
    // The set id as ue(0), then the chroma format; format 3 adds a one-bit flag before the
    // dimensions.
    bits.expGolomb(0).expGolomb(std::uint64_t(chroma));
    if (chroma == 3)
        bits.put(0, 1);
    bits.expGolomb(std::uint64_t(width)).expGolomb(std::uint64_t(height));
    bits.put(0, 16); // the rest of a real set, not read
    return bits.bytes();
}

QByteArray cutShort(const QByteArray& rbsp)
{
    // With no sub-layers, the fields before the width take 4 + 3 + 1 + 8 + 32 + 48 + 8 = 104 bits,
    // which is 13 bytes, so 8 bytes stop inside them.
    return rbsp.left(8);
}

using Read = std::optional<QSize> (*)(const std::uint8_t*, std::size_t);

} // namespace

// Lets QTest columns and QFETCH carry these two types.
Q_DECLARE_METATYPE(std::optional<QSize>)
Q_DECLARE_METATYPE(Read)

class CodedSizeTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheSizeTheDecoderWillAllocate_data()
    {
        QTest::addColumn<Read>("read");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<QSize>>("expected");
        const Read av1 = CodedSize::ofAv1;
        const Read hevc = CodedSize::ofHevc;
        const std::optional<QSize> none;

        QTest::newRow("av1 still picture") << av1 << obu(sequenceHeader, reducedStillPictureHeader(20000, 20000))
                                           << std::optional(QSize(20000, 20000));
        QTest::newRow("av1 every optional field")
            << av1 << obu(temporalDelimiter, {}) + obu(sequenceHeader, fullSequenceHeader(4032, 1500), true)
            << std::optional(QSize(4032, 1500));
        // Two sequence headers in one stream; the row expects the larger size.
        QTest::newRow("av1 the larger of two")
            << av1 << obu(sequenceHeader, reducedStillPictureHeader(64, 64)) + obu(sequenceHeader, reducedStillPictureHeader(9000, 8000))
            << std::optional(QSize(9000, 8000));
        // A header that is found but cut short expects an optional holding an invalid QSize. Rows
        // with no header, or with a size or length field running past the data, expect none.
        QTest::newRow("av1 header cut short") << av1 << obu(sequenceHeader, reducedStillPictureHeader(640, 480).left(3))
                                              << std::optional(QSize());
        QTest::newRow("av1 size field past the end") << av1 << obu(sequenceHeader, reducedStillPictureHeader(640, 480)).chopped(1)
                                                     << none;
        QTest::newRow("av1 no sequence header") << av1 << obu(temporalDelimiter, {}) << none;

        QTest::newRow("hevc parameter sets") << hevc
                                             << nal(videoParameterSet, QByteArray(12, '\0')) + nal(sequenceParameterSet, sps(4032, 3024))
                                                    + nal(pictureParameterSet, QByteArray(4, '\x11'))
                                             << std::optional(QSize(4032, 3024));
        QTest::newRow("hevc sub-layers, 4:4:4") << hevc << nal(sequenceParameterSet, sps(20000, 20000, 3, 3))
                                                << std::optional(QSize(20000, 20000));
        QTest::newRow("hevc set cut short") << hevc << nal(sequenceParameterSet, cutShort(sps(640, 480)))
                                            << std::optional(QSize());
        QTest::newRow("hevc length past the end") << hevc << nal(sequenceParameterSet, sps(640, 480)).chopped(1) << none;
        QTest::newRow("hevc no parameter set") << hevc << nal(pictureParameterSet, QByteArray(4, '\x11')) << none;
    }

    void readsTheSizeTheDecoderWillAllocate()
    {
        QFETCH(Read, read);
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<QSize>, expected);
        // The reader gets the bytes as unsigned with their exact length and no terminator.
        QCOMPARE(read(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())), expected);
    }
};

QTEST_GUILESS_MAIN(CodedSizeTest)
#include "tst_CodedSize.moc"
