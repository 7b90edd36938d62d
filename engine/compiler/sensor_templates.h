#pragma once

#include <cstdint>

// Rule templates of the intrusion-detection sensor: each holds the placeholders ##ACTION,
// ##PROTOCOL, ##SOURCEA, ##SOURCEP, ##DESTA, ##DESTP, ##IDDBRULE and ##SIG once, and ends with a
// line end.
namespace snort {

extern const char* const USER_RULE;
extern const char* const GET_COMMAND;
extern const char* const POST_COMMAND;
extern const char* const PUT_COMMAND;
extern const char* const JAVASCRIPT_CONTENT;
extern const char* const PDF_CONTENT;
extern const char* const FLASH_CONTENT;
extern const char* const OPTIONS_COMMAND;
extern const char* const HEAD_COMMAND;
extern const char* const PATCH_COMMAND;
extern const char* const DELETE_COMMAND;
extern const char* const TRACE_COMMAND;
extern const char* const CONNECT_COMMAND;

struct filter_template_t {
    uint32_t bit;
    const char* text;
};

// The template of each filter bit, in the order the bits are tested (the last one held wins).
extern const filter_template_t kFilterTemplates[12];

}  // namespace snort
