/*
 * Tests the channel's framing from both ends. encode and encode_answer put a 32-bit size before
 * each payload, payload_of strips it, and decode_request and decode_answer read what is left. Rows
 * answers are built with rows_frame and then taken apart by read_rows. FrameReader takes bytes fed
 * in any pieces and hands out whole payloads through next. It turns broken once a size prefix is
 * above its bound. The tests check round trips, refusal of cut, lengthened or inconsistent
 * payloads, and that the page's largest request still fits the host's bound.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/rows_frame.h"
#include "web_extension/channel_frames.h"

namespace vardeko::channel {
namespace {

// The decoders take the payload alone, which is what FrameReader::next hands out, so the leading
// size written by the encoders is cut off first.
Bytes payload_of(const Bytes& frame) { return Bytes(frame.begin() + sizeof(std::uint32_t), frame.end()); }

TEST(ChannelFrames, RequestsKeepTheirPartsWithAndWithoutHeadersAndBody) {
    const Bytes binary{0x00, 0xff, 0x0a, 0x00};
    // Three cases: both optional parts absent; both present, with a body holding zero, high and
    // newline bytes; and both present but empty. The last must come back as present and empty, not
    // as absent.
    const RequestFrame cases[] = {
        {7, "app|version", "{}", std::nullopt, std::nullopt},
        {8, "fs|write_text_file", "{}", R"({"path":"%C3%A4"})", binary},
        {9, "", "", std::string(), Bytes()},
    };
    for (const auto& sent : cases) {
        const auto got = decode_request(payload_of(encode(sent)));
        ASSERT_TRUE(got) << sent.name;
        EXPECT_EQ(got->id, sent.id);
        EXPECT_EQ(got->name, sent.name);
        EXPECT_EQ(got->args, sent.args);
        EXPECT_EQ(got->headers, sent.headers);
        EXPECT_EQ(got->body, sent.body);
    }
}

TEST(ChannelFrames, AnswersKeepTheirKindAndBytes) {
    // Built with an explicit length of 3 so that the leading zero byte is kept rather than ending
    // the string. Every kind must return it byte for byte.
    const std::string bytes("\0\x01\xfe", 3);
    for (auto kind : {AnswerKind::Json, AnswerKind::Bytes, AnswerKind::Failure, AnswerKind::Event}) {
        const auto got = decode_answer(payload_of(encode_answer(42, kind, bytes)));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->id, 42u);
        EXPECT_EQ(got->kind, kind);
        EXPECT_EQ(got->data(), bytes);
    }
}

TEST(ChannelFrames, RowsKeepTheirTextsAndCells) {
    struct Case {
        std::string values, shapes;
        std::vector<std::uint32_t> cells;
    };
    // In the first case, one shape with two names and a row count of 2 needs 2 × 2 = 4 cells. The
    // last cell's four distinct bytes would show a change of byte order.
    const Case cases[] = {
        {"[1,\"x\"]", "[[[\"a\",\"b\"],2]]", {0, 1, 1, 0x01020304}},
        {"[]", "[]", {}},
    };
    for (const auto& c : cases) {
        const auto answer = decode_answer(payload_of(testing::rows_frame(c.values, c.shapes, c.cells)));
        ASSERT_TRUE(answer) << c.values;
        EXPECT_EQ(answer->kind, AnswerKind::Rows);
        const auto rows = read_rows(*answer);
        ASSERT_TRUE(rows) << c.values;
        EXPECT_EQ(rows->values, c.values);
        EXPECT_EQ(rows->shapes, c.shapes);
        // cells is a count, not the cells themselves; the raw 32-bit cells sit in the payload
        // starting at offset cells_at.
        ASSERT_EQ(rows->cells, c.cells.size());
        std::vector<std::uint32_t> read(c.cells.size());
        // Guarded because an empty vector's data() may be null, and memcpy from or to a null
        // pointer is undefined even for zero bytes.
        if (!read.empty()) std::memcpy(read.data(), answer->payload.data() + rows->cells_at, read.size() * sizeof read[0]);
        EXPECT_EQ(read, c.cells);
    }
}

TEST(ChannelFrames, RefusesRowsWhoseDataIsNotLaidOutAsRows) {
    const auto rows_of = [](std::string_view data) {
        return read_rows(*decode_answer(payload_of(encode_answer(3, AnswerKind::Rows, data))));
    };
    // Builds the 8-byte head of rows data: the values text size, then the shapes text size, each
    // as 4 bytes in native order.
    const auto sizes = [](std::uint32_t values, std::uint32_t shapes) {
        std::string data(8, '\0');
        std::memcpy(data.data(), &values, 4);
        std::memcpy(data.data() + 4, &shapes, 4);
        return data;
    };
    // Empty data and seven bytes are both shorter than that 8-byte head.
    EXPECT_FALSE(rows_of(""));
    EXPECT_FALSE(rows_of("1234567"));
    EXPECT_FALSE(rows_of(sizes(3, 0) + "[]"));              // the values text runs past the data
    EXPECT_FALSE(rows_of(sizes(0xffffffff, 0xffffffff)));  // sizes whose sum overflows 32 bits
    EXPECT_FALSE(rows_of(sizes(2, 1) + "[]x" + "\x01"));  // a cell cut short
    // The same layout with nothing after "[]x" leaves zero cells, which is accepted; only the
    // stray single byte above made it fail.
    EXPECT_TRUE(rows_of(sizes(2, 1) + "[]x"));
}

// What a broken or hostile peer may send: each must be refused, never read past its end.
TEST(ChannelFrames, RefusesPayloadsThatAreNoWholeFrame) {
    // Has both headers and body, so every optional field is present for the cuts below.
    const Bytes request = payload_of(encode(RequestFrame{1, "app|version", "{}", "{}", Bytes{1, 2}}));
    const Bytes answer = payload_of(encode_answer(1, AnswerKind::Json, "null"));
    // Every strict prefix, down to the empty one, must be refused.
    for (std::size_t cut = 0; cut < request.size(); ++cut)
        EXPECT_FALSE(decode_request(Bytes(request.begin(), request.begin() + cut))) << cut;
    Bytes longer = request;
    longer.push_back(0);
    // One trailing byte must also be refused, so a decoder has to use the payload exactly.
    EXPECT_FALSE(decode_request(longer));

    Bytes unknown_kind = answer;
    // Byte 4 follows the 4-byte id and holds the kind; 5 is not one of the kinds.
    unknown_kind[4] = 5;
    EXPECT_FALSE(decode_answer(unknown_kind));
    Bytes flag = request;
    // The offset adds up as id 4, name size 4, "app|version" 11, args size 4 and "{}" 2, giving
    // 25, where the headers' presence flag lies.
    flag[4 + 4 + 11 + 4 + 2] = 2;  // the headers' presence flag is 0 or 1
    EXPECT_FALSE(decode_request(flag));
    Bytes oversized = answer;
    const std::uint32_t huge = 0xffffffff;
    // Offset 5 follows the id and the kind byte; the data size written there claims far more than
    // the payload holds.
    std::memcpy(oversized.data() + 5, &huge, sizeof huge);
    EXPECT_FALSE(decode_answer(oversized));
}

TEST(ChannelFrames, TheReaderCutsWhatArrivesInAnyPiecesIntoFrames) {
    Bytes stream = encode_answer(1, AnswerKind::Json, "[1]");
    const Bytes second = encode_answer(2, AnswerKind::Failure, "no");
    stream.insert(stream.end(), second.begin(), second.end());

    // Pieces of 1 byte split even the size prefixes, 3 bytes cut across prefix and payload, and
    // the whole size delivers both frames in one feed.
    for (std::size_t piece : {std::size_t(1), std::size_t(3), stream.size()}) {
        FrameReader reader;
        std::vector<std::uint32_t> ids;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.feed(stream.data() + at, std::min(piece, stream.size() - at));
            while (auto payload = reader.next()) ids.push_back(decode_answer(*payload)->id);
        }
        EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2})) << piece;
        EXPECT_FALSE(reader.broken());
    }
}

// A large answer arrives in many reads; it comes out whole, and so does a frame behind it.
TEST(ChannelFrames, TheReaderHandsOutALargeFrameWholeAndWhatFollowsIt) {
    // Not a multiple of 65536, so no read ends on a frame boundary. Filling with i * 7 makes any
    // lost or shifted byte change the data.
    std::string data(3 * 65536 + 17, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    const Bytes large = encode_answer(1, AnswerKind::Bytes, data);
    const Bytes small = encode_answer(2, AnswerKind::Json, "[2]");

    // The three piece sizes are: 64 KiB reads that spread the large frame over several feeds; a
    // first read ending exactly at the large frame's end; and a single read holding both frames.
    for (std::size_t piece : {std::size_t(65536), large.size(), large.size() + small.size()}) {
        Bytes stream = large;
        stream.insert(stream.end(), small.begin(), small.end());
        FrameReader reader;
        std::vector<AnswerFrame> answers;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.feed(stream.data() + at, std::min(piece, stream.size() - at));
            while (auto payload = reader.next()) answers.push_back(*decode_answer(std::move(*payload)));
        }
        ASSERT_EQ(answers.size(), 2u) << piece;
        EXPECT_EQ(answers[0].data(), data) << piece;
        EXPECT_EQ(answers[1].id, 2u) << piece;
        EXPECT_EQ(answers[1].data(), "[2]") << piece;
    }
}

TEST(ChannelFrames, TheReaderStopsAtAFrameAboveItsBound) {
    for (const std::uint32_t bound : {kMaxFrame, kMaxRequestFrame}) {
        FrameReader reader(bound);
        // Only the prefix is fed, announcing one byte past the bound, so the reader must refuse on
        // the size alone before any payload arrives.
        const std::uint32_t size = bound + 1;
        std::uint8_t prefix[sizeof size];
        std::memcpy(prefix, &size, sizeof size);
        reader.feed(prefix, sizeof prefix);
        EXPECT_FALSE(reader.next()) << bound;
        EXPECT_TRUE(reader.broken()) << bound;
    }
}

// The host reads requests with the bound of the largest one the page's end lets through.
TEST(ChannelFrames, TheLargestRequestThePageSendsPassesTheHostsBound) {
    RequestFrame request{7, "fs|write_text_file", "{}", R"({"path":"%2Fa.csv"})", Bytes()};
    // Grows the body until the request, as size() counts it, is exactly kMaxRequest; the assertion
    // checks that this was reached.
    request.body->resize(kMaxRequest - request.size());
    ASSERT_EQ(request.size(), kMaxRequest);
    const Bytes frame = encode(request);
    FrameReader reader(kMaxRequestFrame);
    reader.feed(frame.data(), frame.size());
    const auto payload = reader.next();
    ASSERT_TRUE(payload);
    EXPECT_EQ(decode_request(*payload)->body->size(), request.body->size());
}

}  // namespace
}  // namespace vardeko::channel
