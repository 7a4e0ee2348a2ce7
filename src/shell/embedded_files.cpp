/*
 * Serves the compiled-in page files. The constructor indexes the table by key, and get
 * decompresses the stream on every call, so no decoded copy is kept. script_digests joins the
 * digests shared by all pages with the inline digests of one HTML file.
 */
#include "shell/embedded_files.h"

#include <brotli/decode.h>

#include <array>
#include <memory>

namespace vardeko {

EmbeddedFiles::EmbeddedFiles(const EmbeddedFile* files, std::size_t count, std::vector<std::string> script_digests,
                             std::map<std::string, std::vector<std::string>> inline_digests)
    : script_digests_(std::move(script_digests)), inline_digests_(std::move(inline_digests)) {
    // The keys are string_views of the table's own key strings, so the table must outlive this
    // object. When a key appears twice, the first entry wins, because emplace does not replace.
    for (std::size_t i = 0; i < count; ++i) files_.emplace(files[i].key, &files[i]);
}

std::optional<Bytes> EmbeddedFiles::get(const std::string& key) const {
    auto it = files_.find(key);
    if (it == files_.end()) return std::nullopt;
    // Decoded anew on every call; callers that want to reuse the result keep it themselves.
    return brotli_decode(it->second->data, it->second->size);
}

std::vector<std::string> EmbeddedFiles::script_digests(const std::string& html_key) const {
    // Shared digests come first, then the page's own; a key with no inline entry gets only the
    // shared list.
    auto digests = script_digests_;
    if (auto it = inline_digests_.find(html_key); it != inline_digests_.end())
        digests.insert(digests.end(), it->second.begin(), it->second.end());
    return digests;
}

std::vector<std::string> EmbeddedFiles::keys() const {
    std::vector<std::string> keys;
    // Map order, so the keys come back sorted.
    for (const auto& [key, file] : files_) keys.emplace_back(key);
    return keys;
}

std::optional<Bytes> brotli_decode(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    // Creating the decoder can fail, and then the file counts as undecodable.
    if (!state) return std::nullopt;

    constexpr std::size_t kBuffer = 4096;
    std::array<std::uint8_t, kBuffer> out{};
    Bytes result;
    std::size_t offset = 0;
    for (;;) {
        // Input goes to the decoder in pieces of up to 4 KiB: a size of 10000 gives 4096, 4096 and
        // 1808.
        std::size_t chunk = std::min(kBuffer, size - offset);
        const std::uint8_t* next_in = data + offset;
        std::size_t available_in = chunk;
        BrotliDecoderResult status;
        // NEEDS_MORE_OUTPUT means the output buffer filled up before the input was used, so the
        // loop runs again with the buffer emptied; what each pass wrote is appended first.
        do {
            std::uint8_t* next_out = out.data();
            std::size_t available_out = out.size();
            status = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out,
                                                   nullptr);
            result.insert(result.end(), out.data(), next_out);
        } while (status == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
        // offset moves on only by the bytes the decoder consumed, so any input left over from this
        // piece is offered again in the next one.
        offset += chunk - available_in;
        if (status == BROTLI_DECODER_RESULT_SUCCESS) return result;
        if (status == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
        // The only status left is NEEDS_MORE_INPUT, and once every byte has been given there is no
        // more to give. Empty input ends here too.
        if (offset >= size) return std::nullopt;  // the stream ends early
    }
}

}  // namespace vardeko
