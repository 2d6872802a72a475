/*
 * Exercises the DVI byte readers through the shared test_run.dvi_input. It covers big-endian
 * unsigned and signed reads of one to four bytes, dvi_tell, dvi_skip and dvi_seek across the
 * read-ahead, reads from a virtual packet, dvi_length and dvi_read_bytes. Each test attaches bytes
 * with attach_dvi_bytes and then reads them strictly in order, so every expected value follows
 * from the byte layout. Running past the end of the file or of a packet must end the run with exit
 * code 1 and a fixed message, which capture collects.
 */
#include <string>

#include "base/settings.h"
#include "dvifile/dvi_input.h"
#include "support/dvi_source.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"
#include "support/test_run.h"

using DviInputTest = QuillTest;

TEST_F(DviInputTest, ReadersAreBigEndianAndSignedWhereAsked)
{
    // The explicit length of 25 keeps the embedded zero bytes. The reads below take
    // 1+2+1+2+3+3+4+4+1+3 = 24 bytes, which leaves the final 0x04 for after the skips.
    attach_dvi_bytes(std::string("\xff" "\xfe\xfd" "\xfc" "\x80\x00" "\x01\x7f\xff" "\xff\xff\x80"
                                 "\x00\x00\x00\x00" "\x12\x34\x56\x78" "\xff" "\x01\x02\x03" "\x04",
                                 25));
    EXPECT_EQ(dvi_signed_byte(test_run.dvi_input), -1);
    EXPECT_EQ(dvi_pair(test_run.dvi_input), 0xfefd);
    EXPECT_EQ(dvi_byte(test_run.dvi_input), 0xfc);
    // The bytes 80 00 read as signed give the lowest pair value, so bit 15 is sign-extended.
    EXPECT_EQ(dvi_signed_pair(test_run.dvi_input), -32768);
    // A trio whose top bit is clear stays positive.
    EXPECT_EQ(dvi_signed_trio(test_run.dvi_input), 0x017fff);
    EXPECT_EQ(dvi_signed_trio(test_run.dvi_input), -128);   // ff ff 80
    EXPECT_EQ(dvi_signed_quad(test_run.dvi_input), 0);
    EXPECT_EQ(dvi_signed_quad(test_run.dvi_input), 0x12345678);
    EXPECT_EQ(dvi_signed_byte(test_run.dvi_input), -1);
    EXPECT_EQ(dvi_trio(test_run.dvi_input), 0x010203);
    EXPECT_EQ(dvi_tell(test_run.dvi_input), 24);
    dvi_skip(test_run.dvi_input, 0);
    // A negative count does not move backwards. The next read still returns the last byte, 4, at
    // position 24, where the byte 19 places back would have been 0x78.
    dvi_skip(test_run.dvi_input, -5);
    EXPECT_EQ(dvi_byte(test_run.dvi_input), 4);
}

TEST_F(DviInputTest, QuadExtremes)
{
    // These are the three boundary patterns for a signed quad: top bit alone, all but the top bit,
    // and all bits set.
    attach_dvi_bytes(std::string("\x80\x00\x00\x00\x7f\xff\xff\xff\xff\xff\xff\xff", 12));
    EXPECT_EQ(dvi_signed_quad(test_run.dvi_input), INT32_MIN);
    EXPECT_EQ(dvi_signed_quad(test_run.dvi_input), INT32_MAX);
    EXPECT_EQ(dvi_signed_quad(test_run.dvi_input), -1);
}

TEST_F(DviInputTest, EndOfFileIsFatal)
{
    // Each pass starts a fresh run over a three-byte file and overruns it a different way: a skip
    // past the end, a four-byte read, a trio followed by one more byte, and a skip of all three
    // bytes followed by a read.
    for (int readers = 0; readers < 4; ++readers) {
        fresh_test_run("quill");
        attach_dvi_bytes("abc");
        Outcome out = capture([&] {
            switch (readers) {
            case 0: dvi_skip(test_run.dvi_input, 4); break;
            case 1: dvi_signed_quad(test_run.dvi_input); break;
            case 2: dvi_trio(test_run.dvi_input), dvi_byte(test_run.dvi_input); break;
            case 3: dvi_skip(test_run.dvi_input, 3), dvi_signed_byte(test_run.dvi_input); break;
            }
        });
        EXPECT_EQ(out.exit_code, 1) << readers;
        EXPECT_EQ(out.err, "quill: ! unexpected eof on DVI file\n") << readers;
    }
    fresh_test_run("quill");
    // Without attach_dvi_bytes there is no file, and a read still ends the run with exit code 1.
    Outcome none = capture([] { dvi_byte(test_run.dvi_input); });   // no file at all
    EXPECT_EQ(none.exit_code, 1);
}

// Positions stay exact across the read-ahead: a section re-read from a
// stored position sees the same bytes, wherever the buffer boundaries fall.
TEST_F(DviInputTest, PositionsSurviveBufferingAndSeeks)
{
    std::string bytes;
    // The values repeat only every 251 bytes, so a read from the wrong offset returns a different
    // byte unless the error is a multiple of 251.
    for (int i = 0; i < 100000; ++i)
        bytes += static_cast<char>(i * 7 % 251);
    attach_dvi_bytes(bytes);
    auto byte_at = [&](long p) { return static_cast<unsigned char>(bytes[p]); };
    for (long p = 0; p < 20000; ++p)
        ASSERT_EQ(dvi_byte(test_run.dvi_input), byte_at(p));
    EXPECT_EQ(dvi_tell(test_run.dvi_input), 20000);
    dvi_skip(test_run.dvi_input, 50000);
    EXPECT_EQ(dvi_tell(test_run.dvi_input), 70000);
    EXPECT_EQ(dvi_byte(test_run.dvi_input), byte_at(70000));
    // The seeks go backwards and forwards, to either side of 16384, to 32768 and to the last byte.
    // After each seek, one read must return that byte and advance tell by exactly one.
    for (long p : {16383L, 16384L, 0L, 99999L, 12L, 70001L, 32768L}) {
        ASSERT_TRUE(dvi_seek(test_run.dvi_input, p));
        EXPECT_EQ(dvi_tell(test_run.dvi_input), p);
        EXPECT_EQ(dvi_byte(test_run.dvi_input), byte_at(p)) << p;
        EXPECT_EQ(dvi_tell(test_run.dvi_input), p + 1);
    }
    ASSERT_TRUE(dvi_seek(test_run.dvi_input, 99998));
    // The pair takes the last two bytes of the 100000, so the next read is past the end and fatal.
    EXPECT_EQ(dvi_pair(test_run.dvi_input), byte_at(99998) << 8 | byte_at(99999));
    EXPECT_EQ(capture([] { dvi_byte(test_run.dvi_input); }).exit_code, 1);
}

TEST_F(DviInputTest, PacketSource)
{
    attach_dvi_bytes("F");
    std::string packet("\x01\xff\x80", 3);
    // use_packet switches reading to the three-byte packet, and the file's 'F' stays unread until
    // packet_pos is cleared.
    use_packet(packet);
    EXPECT_EQ(dvi_byte(test_run.dvi_input), 1);
    EXPECT_EQ(dvi_signed_byte(test_run.dvi_input), -1);
    // A pair that runs off the end gets eop for the missing byte.
    EXPECT_EQ(dvi_pair(test_run.dvi_input), 0x80 << 8 | dvi_eop);
    EXPECT_EQ(dvi_byte(test_run.dvi_input), dvi_eop);
    // Every byte past the packet's end reads as dvi_eop, so a trio gives three of them.
    EXPECT_EQ(dvi_trio(test_run.dvi_input), dvi_eop << 16 | dvi_eop << 8 | dvi_eop);
    dvi_skip(test_run.dvi_input, 10);   // nothing to fail on inside a packet

    // Unlike the shorter readers above, a signed quad past the packet's end is fatal, with a
    // message of its own.
    Outcome out = capture([] { dvi_signed_quad(test_run.dvi_input); });
    EXPECT_EQ(out.exit_code, 1);
    EXPECT_EQ(out.err, "quill: ! unexpected end of virtual packet\n");

    use_packet(packet);
    // The skip moves within the packet, so after 2 bytes the third, 0x80, comes next.
    dvi_skip(test_run.dvi_input, 2);
    EXPECT_EQ(dvi_byte(test_run.dvi_input), 0x80);
    // Clearing packet_pos returns reading to the file at the position it had before the packet.
    test_run.dvi_input.packet_pos = nullptr;
    EXPECT_EQ(dvi_byte(test_run.dvi_input), 'F');   // the file again
}

TEST_F(DviInputTest, LengthsOfOneToFourBytes)
{
    attach_dvi_bytes(std::string("\xff" "\xff\xfe" "\x80\x00\x01" "\xff\xff\xff\xfe", 10));
    // Lengths of one to three bytes read unsigned, and a length of four reads signed, so ff ff ff
    // fe gives -2.
    EXPECT_EQ(dvi_length(test_run.dvi_input, 1), 255);
    EXPECT_EQ(dvi_length(test_run.dvi_input, 2), 65534);
    EXPECT_EQ(dvi_length(test_run.dvi_input, 3), 0x800001);
    EXPECT_EQ(dvi_length(test_run.dvi_input, 4), -2);
}

// A run of bytes (a special's text) reads as dvi_byte would read it: across
// the read-ahead's boundary, from a packet (eop past its end), and to the
// fatal end of the file.
TEST_F(DviInputTest, BytesAtOnce)
{
    std::string bytes;
    for (int i = 0; i < 40000; ++i)
        bytes += static_cast<char>(i * 7 % 251);
    attach_dvi_bytes(bytes);
    // The starts 16380 and 16384 put a run across or onto the 16384 mark. An n of 0 checks that an
    // empty read leaves the position unchanged.
    for (long start : {0L, 16380L, 16384L, 30000L}) {
        for (long n : {0L, 1L, 4L, 9000L}) {
            ASSERT_TRUE(dvi_seek(test_run.dvi_input, start));
            std::string read(static_cast<size_t>(n), '\0');
            dvi_read_bytes(test_run.dvi_input, read.data(), n);
            EXPECT_EQ(read, bytes.substr(static_cast<size_t>(start), static_cast<size_t>(n))) << start << "+" << n;
            EXPECT_EQ(dvi_tell(test_run.dvi_input), start + n);
        }
    }
    ASSERT_TRUE(dvi_seek(test_run.dvi_input, 39998));
    std::string past(4, '\0');
    // Four bytes from 39998 reach two past the 40000-byte file, which is fatal.
    EXPECT_EQ(capture([&] { dvi_read_bytes(test_run.dvi_input, past.data(), 4); }).exit_code, 1);

    std::string packet("ab", 2);
    use_packet(packet);
    std::string from_packet(3, '\0');
    // Reading 3 bytes from a 2-byte packet fills the third with dvi_eop rather than failing.
    dvi_read_bytes(test_run.dvi_input, from_packet.data(), 3);
    EXPECT_EQ(from_packet, std::string("ab") + static_cast<char>(dvi_eop));
}
