#pragma once
// The built page, compiled into the program as Brotli streams.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/request.h"

namespace vardeko {

struct EmbeddedFile {
    const char* key;  // "/" + path inside the built page folder
    const std::uint8_t* data;
    std::size_t size;
};

class EmbeddedFiles {
public:
    EmbeddedFiles(const EmbeddedFile* files, std::size_t count, std::vector<std::string> script_digests,
                  std::map<std::string, std::vector<std::string>> inline_digests = {});

    // The decompressed file, or nothing when the key is missing or its stream is damaged.
    std::optional<Bytes> get(const std::string& key) const;
    std::vector<std::string> script_digests(const std::string& html_key) const;
    std::vector<std::string> keys() const;

private:
    std::map<std::string_view, const EmbeddedFile*> files_;
    std::vector<std::string> script_digests_;
    std::map<std::string, std::vector<std::string>> inline_digests_;
};

// Decodes one Brotli stream through 4 KiB buffers; nothing when it does not decode.
std::optional<Bytes> brotli_decode(const std::uint8_t* data, std::size_t size);

// The compiled-in table of the page build.
const EmbeddedFiles& compiled_page_files();

}  // namespace vardeko
