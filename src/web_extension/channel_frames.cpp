/*
 * Encodes and decodes the request channel's frames. Each frame is a uint32 length in native byte
 * order, then that many bytes; a text inside a frame is a uint32 size and its bytes. Writer
 * reserves the length and fills it last, and Reader checks each field against the bytes left.
 * FrameReader splits socket bytes into payloads without the prefix, which decode_request and
 * decode_answer read. An answer head may count data that the caller sends after it.
 */
#include "web_extension/channel_frames.h"

#include <cstring>
#include <utility>

#include "platform/huge_pages.h"

namespace vardeko::channel {

namespace {

class Writer {
public:
    Writer() { out_.resize(sizeof(std::uint32_t)); }  // room for the length prefix

    void u8(std::uint8_t value) { out_.push_back(value); }
    void u32(std::uint32_t value) { raw(&value, sizeof value); }
    void text(std::string_view value) {
        u32(static_cast<std::uint32_t>(value.size()));
        raw(value.data(), value.size());
    }
    // following: bytes of the frame that are written after these.
    Bytes finish(std::size_t following = 0) {
        // The prefix does not count itself. For encode_answer_head with 3 data bytes, out_ holds
        // 4+4+1+4 = 13 bytes, so the prefix reads 9+3 = 12.
        const auto size = static_cast<std::uint32_t>(out_.size() - sizeof(std::uint32_t) + following);
        std::memcpy(out_.data(), &size, sizeof size);
        return std::move(out_);
    }

private:
    void raw(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), bytes, bytes + size);
    }
    Bytes out_;
};

class Reader {
public:
    explicit Reader(const Bytes& in) : in_(in) {}

    bool u8(std::uint8_t& value) {
        if (left() < 1) return false;
        value = in_[at_++];
        return true;
    }
    bool u32(std::uint32_t& value) {
        if (left() < sizeof value) return false;
        std::memcpy(&value, in_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    template <typename Out>
    bool text(Out& value) {
        std::uint32_t size = 0;
        // The size is checked against the bytes left before copying, so a size larger than the
        // rest of the frame fails instead of reading past its end.
        if (!u32(size) || left() < size) return false;
        value.assign(in_.begin() + at_, in_.begin() + at_ + size);
        at_ += size;
        return true;
    }
    // A text that is left where it lies: only its place is read.
    bool text_at(std::size_t& at) {
        std::uint32_t size = 0;
        if (!u32(size) || left() < size) return false;
        // Only the start is kept. decode_answer then requires the frame to end there plus size, so
        // the text reaches the payload's end.
        at = at_;
        at_ += size;
        return true;
    }
    template <typename Out>
    bool optional_text(std::optional<Out>& value) {
        std::uint8_t present = 0;
        // A presence byte other than 0 or 1 fails the read.
        if (!u8(present) || present > 1) return false;
        if (present == 0) return true;
        return text(value.emplace());
    }
    bool done() const { return at_ == in_.size(); }

private:
    std::size_t left() const { return in_.size() - at_; }
    const Bytes& in_;
    std::size_t at_ = 0;
};

template <typename Value>
void optional_text(Writer& writer, const std::optional<Value>& value) {
    writer.u8(value ? 1 : 0);
    if (value) writer.text(std::string_view(reinterpret_cast<const char*>(value->data()), value->size()));
}

}  // namespace

Bytes encode(const RequestFrame& request) {
    Writer writer;
    writer.u32(request.id);
    writer.text(request.name);
    writer.text(request.args);
    optional_text(writer, request.headers);
    optional_text(writer, request.body);
    return writer.finish();
}

Bytes encode_answer(std::uint32_t id, AnswerKind kind, std::string_view data) {
    // The head already counts data.size() bytes, so appending the data completes the frame.
    Bytes frame = encode_answer_head(id, kind, data.size());
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

Bytes encode_answer_head(std::uint32_t id, AnswerKind kind, std::size_t data_size) {
    Writer writer;
    writer.u32(id);
    writer.u8(static_cast<std::uint8_t>(kind));
    // The data's size is written too, so the decoder reads the data as an ordinary text field.
    writer.u32(static_cast<std::uint32_t>(data_size));
    return writer.finish(data_size);
}

Bytes encode_rows_head(std::uint32_t id, std::size_t values_size, std::size_t shapes_size, std::size_t cells) {
    Writer writer;
    writer.u32(id);
    writer.u8(static_cast<std::uint8_t>(AnswerKind::Rows));
    // Example: 100 value bytes, 20 shape bytes and 5 cells give following = 140. The data-size
    // field reads 148, and the prefix reads 17+140 = 157.
    const std::size_t following = values_size + shapes_size + cells * sizeof(std::uint32_t);
    writer.u32(static_cast<std::uint32_t>(2 * sizeof(std::uint32_t) + following));
    writer.u32(static_cast<std::uint32_t>(values_size));
    writer.u32(static_cast<std::uint32_t>(shapes_size));
    return writer.finish(following);
}

std::optional<RequestFrame> decode_request(const Bytes& payload) {
    Reader reader(payload);
    RequestFrame request;
    if (reader.u32(request.id) && reader.text(request.name) && reader.text(request.args) &&
        reader.optional_text(request.headers) && reader.optional_text(request.body) && reader.done())
        return request;
    return std::nullopt;
}

std::optional<AnswerFrame> decode_answer(Bytes payload) {
    Reader reader(payload);
    AnswerFrame answer;
    std::uint8_t kind = 0;
    // A kind above Rows is rejected before the cast to AnswerKind.
    if (reader.u32(answer.id) && reader.u8(kind) && kind <= static_cast<std::uint8_t>(AnswerKind::Rows) &&
        reader.text_at(answer.data_at) && reader.done()) {
        answer.kind = static_cast<AnswerKind>(kind);
        // The payload moves into the answer, so data_at stays an offset into the same bytes.
        answer.payload = std::move(payload);
        return answer;
    }
    return std::nullopt;
}

std::optional<RowsData> read_rows(const AnswerFrame& answer) {
    const std::string_view data = answer.data();
    std::uint32_t sizes[2] = {};
    if (data.size() < sizeof sizes) return std::nullopt;
    std::memcpy(sizes, data.data(), sizeof sizes);
    // Summing in size_t keeps two large uint32 sizes from wrapping, and the check after it cannot
    // underflow once data holds the 8 size bytes.
    const std::size_t texts = std::size_t(sizes[0]) + sizes[1];
    if (data.size() - sizeof sizes < texts) return std::nullopt;
    RowsData rows;
    rows.values = data.substr(sizeof sizes, sizes[0]);
    rows.shapes = data.substr(sizeof sizes + sizes[0], sizes[1]);
    rows.cells_at = answer.data_at + sizeof sizes + texts;
    // Everything after the two texts, up to the payload's end, is the cell array; a remainder that
    // is not a multiple of 4 fails.
    const std::size_t cell_bytes = answer.payload.size() - rows.cells_at;
    if (cell_bytes % sizeof(std::uint32_t) != 0) return std::nullopt;
    rows.cells = cell_bytes / sizeof(std::uint32_t);
    return rows;
}

void FrameReader::feed(const std::uint8_t* data, std::size_t size) {
    // Once a length over max_frame_ is seen, the reader stays broken: later bytes are ignored and
    // next returns nothing.
    if (broken_) return;
    // What was handed out is dropped before the buffer grows again.
    if (start_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
    // Room for the whole frame at once, so that a large one grows the buffer once, in huge pages.
    std::uint32_t frame = 0;
    if (buffer_.size() >= sizeof frame) {
        std::memcpy(&frame, buffer_.data(), sizeof frame);
        // An oversized length gets no reservation; next marks the reader broken on it. The prefix
        // is read at offset 0 because start_ was just reset.
        if (frame <= max_frame_ && buffer_.capacity() < sizeof frame + frame)
            buffer_ = larger_buffer(buffer_, sizeof frame + frame);
    }
}

std::optional<Bytes> FrameReader::next() {
    std::uint32_t size = 0;
    if (broken_ || buffer_.size() - start_ < sizeof size) return std::nullopt;
    std::memcpy(&size, buffer_.data() + start_, sizeof size);
    if (size > max_frame_) {
        broken_ = true;
        return std::nullopt;
    }
    // The frame is incomplete, so its bytes wait for the next feed.
    if (buffer_.size() - start_ - sizeof size < size) return std::nullopt;
    // When the buffer holds exactly this frame, it is taken over instead of copied, and erasing
    // the prefix shifts the payload once.
    if (start_ == 0 && buffer_.size() == sizeof size + size) {
        Bytes payload = std::exchange(buffer_, {});
        payload.erase(payload.begin(), payload.begin() + sizeof size);
        return payload;
    }
    const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + sizeof size);
    Bytes payload(begin, begin + size);
    // Later frames stay in the buffer, and feed drops the returned bytes before appending more.
    start_ += sizeof size + size;
    return payload;
}

}  // namespace vardeko::channel
