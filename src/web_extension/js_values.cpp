#include "web_extension/js_values.h"

namespace vardeko::channel {

JSCValue* string_of(JSCContext* context, std::string_view text) {
    GBytes* bytes = g_bytes_new_static(text.data(), text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    return value;
}

// JSON.parse of a JS string: the engine takes an ASCII text as it is, where a value made from JSON
// text first widens all of it to UTF-16.
JSCValue* parse_json(JSCContext* context, std::string_view json) {
    JSCValue* text = string_of(context, json);
    JSCValue* parser = jsc_context_get_value(context, "JSON");
    jsc_context_clear_exception(context);  // the one looked at below is this call's own
    JSCValue* value = jsc_value_object_invoke_method(parser, "parse", JSC_TYPE_VALUE, text, G_TYPE_NONE);
    g_object_unref(parser);
    g_object_unref(text);
    if (jsc_context_get_exception(context) == nullptr) return value;
    jsc_context_clear_exception(context);
    if (value != nullptr) g_object_unref(value);
    return nullptr;
}

}  // namespace vardeko::channel
