#include "services/sql/sql_values.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace vardeko {

namespace {

// N of "$N" or "?N"; nothing for any other form.
std::optional<std::size_t> numbered_parameter(std::string_view name) {
    if (name.size() < 2 || (name[0] != '$' && name[0] != '?')) return std::nullopt;
    std::size_t number = 0;
    const char* end = name.data() + name.size();
    auto [stop, error] = std::from_chars(name.data() + 1, end, number);
    if (error != std::errc() || stop != end || number == 0) return std::nullopt;
    return number;
}

void bind_value(Statement& statement, int index, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return;  // parameters start out NULL
        case Json::value_t::string:
            statement.bind(index, value.get_ref<const std::string&>());
            return;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            // Every number is a REAL; the column's affinity decides what is stored.
            statement.bind(index, value.get<double>());
            return;
        default:
            statement.bind(index, value.dump());  // true, false, arrays and objects as their JSON text
            return;
    }
}

}  // namespace

void bind_values(Statement& statement, const Json& values, std::size_t& plain_used) {
    sqlite3_stmt* stmt = statement.get();
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int index = 1; index <= count; ++index) {
        const char* name = sqlite3_bind_parameter_name(stmt, index);
        std::size_t number = 0;
        if (name == nullptr) {
            number = ++plain_used;
        } else if (auto numbered = numbered_parameter(name)) {
            number = *numbered;
        } else {
            throw SqlFailure(std::string("unsupported SQL parameter format: ") + name);
        }
        if (number <= values.size()) bind_value(statement, index, values[number - 1]);
    }
}

}  // namespace vardeko
