#include "web_extension/page_rows.h"

#include <cstring>

#include "web_extension/js_values.h"

namespace vardeko::channel {

namespace {

// Makes the decoder of the document. It builds every row with a function of its own for the row's
// member names: one object literal, so that the engine gives all rows one layout from the start and
// each row costs no more than a row of JSON.parse. In a literal the plain key "__proto__" would set
// the row's prototype; in brackets it names a member, as it does in JSON. `compile` evaluates a
// function's source as the channel's own script, not through the page's eval.
constexpr const char* kDecoderScript = R"js((compile) => {
  const parse = JSON.parse;
  const quote = JSON.stringify;
  const isArray = Array.isArray;
  const isInteger = Number.isInteger;
  const create = Object.create;
  let makers = create(null);
  let made = 0;
  const malformed = () => { throw new TypeError("malformed rows"); };
  const makerOf = (names) => {
    const key = quote(names);
    let make = makers[key];
    if (make !== undefined) return make;
    let members = "";
    for (let i = 0; i < names.length; i++) {
      if (typeof names[i] !== "string") malformed();
      members += (names[i] === "__proto__" ? '["__proto__"]' : quote(names[i])) + ":v[c[i+" + i + "]],";
    }
    make = compile("(v, c, i) => ({" + members + "})");
    // A page asks for few shapes of rows; one that keeps making new ones does not grow this for ever.
    if (++made > 256) { makers = create(null); made = 1; }
    makers[key] = make;
    return make;
  };
  return (valuesText, shapesText, cells) => {
    const values = parse(valuesText);
    const shapes = parse(shapesText);
    if (!isArray(values) || !isArray(shapes)) malformed();
    let total = 0;
    for (let s = 0; s < shapes.length; s++) {
      const shape = shapes[s];
      if (!isArray(shape) || !isArray(shape[0]) || !isInteger(shape[1]) || shape[1] < 0) malformed();
      total += shape[0].length * shape[1];
    }
    if (total !== cells.length) malformed();
    for (let i = 0; i < cells.length; i++) if (cells[i] >= values.length) malformed();
    const rows = [];
    for (let s = 0, cell = 0; s < shapes.length; s++) {
      const names = shapes[s][0], count = shapes[s][1];
      const make = makerOf(names);
      for (let row = 0; row < count; row++, cell += names.length) rows[rows.length] = make(values, cells, cell);
    }
    return rows;
  };
})js";

JSCValue* compile(const char* source, gpointer context) {
    return jsc_context_evaluate(static_cast<JSCContext*>(context), source, -1);
}

}  // namespace

PageRows::PageRows(JSCContext* context) : context_(JSC_CONTEXT(g_object_ref(context))) {
    JSCValue* make = jsc_context_evaluate(context, kDecoderScript, -1);
    JSCValue* compiler = jsc_value_new_function(context, nullptr, G_CALLBACK(compile), context, nullptr,
                                                JSC_TYPE_VALUE, 1, G_TYPE_STRING);
    JSCValue* decode = jsc_value_function_call(make, JSC_TYPE_VALUE, compiler, G_TYPE_NONE);
    if (decode != nullptr && jsc_value_is_function(decode)) decode_ = decode;
    else if (decode != nullptr) g_object_unref(decode);
    g_object_unref(compiler);
    g_object_unref(make);
}

PageRows::~PageRows() {
    if (decode_ != nullptr) g_object_unref(decode_);
    g_object_unref(context_);
}

JSCValue* PageRows::rows_of(const AnswerFrame& answer) {
    const auto rows = read_rows(answer);
    if (!rows || decode_ == nullptr) return nullptr;
    JSCValue* values = string_of(context_, rows->values);
    JSCValue* shapes = string_of(context_, rows->shapes);
    // Copied: the engine keeps the memory of its typed arrays apart from all other memory.
    JSCValue* cells = jsc_value_new_typed_array(context_, JSC_TYPED_ARRAY_UINT32, rows->cells);
    if (rows->cells > 0)
        std::memcpy(jsc_value_typed_array_get_data(cells, nullptr), answer.payload.data() + rows->cells_at,
                    rows->cells * sizeof(std::uint32_t));
    jsc_context_clear_exception(context_);  // the one looked at below is this call's own
    JSCValue* list = jsc_value_function_call(decode_, JSC_TYPE_VALUE, values, JSC_TYPE_VALUE, shapes, JSC_TYPE_VALUE,
                                             cells, G_TYPE_NONE);
    for (JSCValue* value : {values, shapes, cells}) g_object_unref(value);
    if (jsc_context_get_exception(context_) == nullptr) return list;
    jsc_context_clear_exception(context_);
    if (list != nullptr) g_object_unref(list);
    return nullptr;
}

}  // namespace vardeko::channel
