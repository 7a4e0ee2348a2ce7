#pragma once
// The byte format of the request channel between the page's web process and the host: one socket
// per web view, carrying length-prefixed frames both ways. A request names its operation and
// carries its arguments as JSON text, optional headers as JSON text and an optional raw body; an
// answer carries the request's number and a JSON text, raw bytes, rows or a failure text.
//
// Built into the host and into the web process extension; both ends run on the same machine, so
// numbers travel in the machine's own byte order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardeko::channel {

using Bytes = std::vector<std::uint8_t>;

// The message the extension sends to its view when its page is created; the reply carries the
// extension's end of the socket.
inline constexpr const char* kConnectMessage = "vardeko.channel.connect";

// A larger frame means a broken or hostile peer: the connection is dropped.
inline constexpr std::uint32_t kMaxFrame = 1u << 30;

// A page's request carries at most this many bytes of name, arguments, headers and body: room for
// the largest file the page writes (a CSV export of 100,000 lines is about 15 MB). The page's end
// refuses a larger one with a failure; the host drops a peer that sends one all the same.
inline constexpr std::size_t kMaxRequest = std::size_t(64) << 20;
// A request frame's bytes besides those: its number, its texts' sizes and the presence marks.
inline constexpr std::uint32_t kMaxRequestFrame = kMaxRequest + 64;

struct RequestFrame {
    std::uint32_t id = 0;
    std::string name;
    std::string args;                    // JSON text
    std::optional<std::string> headers;  // JSON text
    std::optional<Bytes> body;

    // What kMaxRequest bounds.
    std::size_t size() const {
        return name.size() + args.size() + (headers ? headers->size() : 0) + (body ? body->size() : 0);
    }
};

// An event is no answer: it carries the host's event for a page callback as JSON text,
// {"handler": <the callback's number>, "event": <the event>}, and no request number.
// Rows carry the rows of a select in table form (see RowsData).
enum class AnswerKind : std::uint8_t { Json = 0, Bytes = 1, Failure = 2, Event = 3, Rows = 4 };

// An answer keeps the payload it came in, so that a large one is not copied to be read.
struct AnswerFrame {
    std::uint32_t id = 0;
    AnswerKind kind = AnswerKind::Json;
    Bytes payload;
    std::size_t data_at = 0;

    // The JSON text, raw bytes or the failure text.
    std::string_view data() const {
        return {reinterpret_cast<const char*>(payload.data()) + data_at, payload.size() - data_at};
    }
};

// The data of a rows answer: the sizes of its values text and of its shapes text (u32 each); the
// values text, a JSON list of every distinct value; the shapes text, a JSON list of [member names,
// row count], one for each run of rows with the same members; then the cells, a u32 per member of
// each row, row by row: the place of the member's value in the list.
struct RowsData {
    std::string_view values;
    std::string_view shapes;
    std::size_t cells_at = 0;  // in the payload
    std::size_t cells = 0;
};

// Each gives a whole frame, length prefix included, ready to be written.
Bytes encode(const RequestFrame& request);
Bytes encode_answer(std::uint32_t id, AnswerKind kind, std::string_view data);
// The answer frame's bytes before its data of that size: a large answer is written without a copy.
Bytes encode_answer_head(std::uint32_t id, AnswerKind kind, std::size_t data_size);
// The head of a rows answer, up to its values text.
Bytes encode_rows_head(std::uint32_t id, std::size_t values_size, std::size_t shapes_size, std::size_t cells);

// Nothing when the payload is not a well-formed frame of its kind.
std::optional<RequestFrame> decode_request(const Bytes& payload);
std::optional<AnswerFrame> decode_answer(Bytes payload);
// Nothing when a rows answer's data is not laid out as RowsData says.
std::optional<RowsData> read_rows(const AnswerFrame& answer);

// Collects what arrives on the socket and cuts it into frame payloads.
class FrameReader {
public:
    explicit FrameReader(std::uint32_t max_frame = kMaxFrame) : max_frame_(max_frame) {}

    void feed(const std::uint8_t* data, std::size_t size);
    // The next whole payload, if one has arrived. A frame that filled the buffer alone is handed
    // out without a copy.
    std::optional<Bytes> next();
    // A frame announced a size above the reader's bound; nothing more is read.
    bool broken() const { return broken_; }

private:
    std::uint32_t max_frame_;
    Bytes buffer_;
    std::size_t start_ = 0;
    bool broken_ = false;
};

}  // namespace vardeko::channel
