#pragma once
// Rows answers turned into what the page asked for: the list of row objects, each with a member per
// column in column order, as JSON.parse of the rows written as objects would give them.

#include <jsc/jsc.h>

#include "web_extension/channel_frames.h"

namespace vardeko::channel {

class PageRows {
public:
    // Made when a document is created, before its own script runs, so that nothing the page
    // replaces later (JSON, Array.isArray) reaches it.
    explicit PageRows(JSCContext* context);
    ~PageRows();
    PageRows(const PageRows&) = delete;
    PageRows& operator=(const PageRows&) = delete;

    // The list of rows; null when the answer is not well formed.
    JSCValue* rows_of(const AnswerFrame& answer);

private:
    JSCContext* context_;
    JSCValue* decode_ = nullptr;
};

}  // namespace vardeko::channel
