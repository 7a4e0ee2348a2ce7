/*
 * Gives the host's refusals an error category of their own, so they travel in std::error_code
 * beside system codes without clashing with errno numbers.
 */
#include "platform/file_refusal.h"

#include <string>

namespace vardeko {

namespace {

class FileRefusalCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "vardeko file"; }
    std::string message(int value) const override {
        switch (static_cast<FileRefusal>(value)) {
            case FileRefusal::NotRegularFile:
                return "not a regular file";
            case FileRefusal::NameMustStay:
                return "a file keeps its name when it moves";
            case FileRefusal::NoFreeName:
                return "the name is taken, and so is every numbered form of it tried";
        }
        // Reached by a value cast from outside the enum.
        return "unknown refusal";
    }
};

// Categories compare by address, so is_file_refusal holds only for codes made from this one
// object.
const FileRefusalCategory kCategory;

}  // namespace

std::error_code make_error_code(FileRefusal refusal) { return {static_cast<int>(refusal), kCategory}; }

bool is_file_refusal(const std::error_code& error) { return error.category() == kCategory; }

}  // namespace vardeko
