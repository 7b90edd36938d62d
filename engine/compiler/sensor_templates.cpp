/*
 * Holds the sensor's rule templates as string constants. Each is built from a shared header of
 * address and port placeholders followed by options that carry the rule id and signature
 * placeholders. The content templates also share a list of HTTP status codes. kFilterTemplates
 * links filter bits to templates, and the writer takes the last entry whose bit is set. Every
 * template ends with a line end, so the filled templates can simply be appended one after another.
 */
#include "sensor_templates.h"

namespace snort {

// The header every template starts with: action, protocol, source address and port, an arrow, then
// destination address and port. The trailing space separates it from the options that follow
// directly.
#define SNORT_HEAD "##ACTION ##PROTOCOL ##SOURCEA ##SOURCEP -> ##DESTA ##DESTP "
// Spliced into each content template's pcre, so a content type only matches when the response's
// status line holds one of these codes.
#define SNORT_STATUS                                                                              \
    "(200 OK|201 Created|202 Accepted|203 Non-Authoritative Information|206 Partial Content|207 " \
    "Multi-Status|226 IM Used)"

// Has no content condition, so it applies to all traffic the header selects. The writer uses it
// for rules of any protocol and for filters none of whose bits is listed.
const char* const USER_RULE =
    SNORT_HEAD "(msg:\"User rule {##IDDBRULE}\"; resp:rst_all; sid:##SIG; rev:1;)\n";
// Matches the method literally with http_method. resp:rst_all is on every template, so each match
// also asks the sensor to reset the connection.
const char* const GET_COMMAND = SNORT_HEAD
    "(msg:\"HTTP GET request {##IDDBRULE}\"; content:\"GET\"; http_method;classtype:string-detect; "
    "resp:rst_all; "
    "sid:##SIG; rev:1;)\n";
const char* const POST_COMMAND = SNORT_HEAD
    "(msg:\"HTTP POST response {##IDDBRULE}\"; content:\"POST\"; http_method; classtype:string-detect; "
    "resp:rst_all; sid:##SIG; rev:1;)\n";
const char* const PUT_COMMAND = SNORT_HEAD
    "(msg:\"HTTP PUT response {##IDDBRULE}\"; content:\"PUT\"; http_method; classtype:string-detect; "
    "resp:rst_all; sid:##SIG; rev:1;)\n";
// The cheap literal content check comes first. The pcre then requires an HTTP/1.0 or 1.1 status
// line before that header. Its i flag ignores case and its s flag lets . match across line ends.
const char* const JAVASCRIPT_CONTENT = SNORT_HEAD
    "(msg:\"Javascript code was detected {##IDDBRULE}\"; content:\"Content-Type: application/javascript\"; "
    "nocase; "
    "pcre:\"/HTTP\\/1\\.(1|0) " SNORT_STATUS
    "\\x0d\\x0a.+Content-Type: application\\/javascript/is\"; "
    "classtype:string-detect; resp:rst_all; sid:##SIG;rev:1;)\n";
const char* const PDF_CONTENT = SNORT_HEAD
    "(msg:\"PDF file was detected {##IDDBRULE}\"; content:\"Content-Type: application/pdf\"; nocase; "
    "pcre:\"/HTTP\\/1\\.(1|0) " SNORT_STATUS
    "\\x0d\\x0a.*Content-Type: application\\/pdf/is\"; "
    "classtype:string-detect; resp:rst_all; sid:##SIG; rev:1;)\n";
const char* const FLASH_CONTENT = SNORT_HEAD
    "(msg:\"Flash content was detected {##IDDBRULE}\"; content:\"Content-Type: "
    "application/x-shockwave-flash\"; "
    "nocase; pcre:\"/HTTP\\/1\\.(1|0) " SNORT_STATUS
    "\\x0d\\x0a.+Content-Type: application\\/x-shockwave-flash/is\"; "
    "classtype:string-detect; resp:rst_all; sid:##SIG; rev:1;)\n";
const char* const OPTIONS_COMMAND = SNORT_HEAD
    "(msg:\"HTTP OPTIONS response {##IDDBRULE}\"; content:\"OPTIONS\"; http_method; classtype:string-detect; "
    "resp:rst_all; sid:##SIG; rev:1;)\n";
const char* const HEAD_COMMAND = SNORT_HEAD
    "(msg:\"HTTP HEAD response {##IDDBRULE}\"; content:\"HEAD\"; http_method; classtype:string-detect; "
    "resp:rst_all; sid:##SIG; rev:1;)\n";
const char* const PATCH_COMMAND = SNORT_HEAD
    "(msg:\"HTTP PATCH response {##IDDBRULE}\"; content:\"PATCH\"; http_method; classtype:string-detect; "
    "resp:rst_all; sid:##SIG; rev:1;)\n";
const char* const DELETE_COMMAND = SNORT_HEAD
    "(msg:\"HTTP DELETE response {##IDDBRULE}\"; content:\"DELETE\"; http_method; classtype:string-detect; "
    "resp:rst_all; sid:##SIG; rev:1;)\n";
const char* const TRACE_COMMAND = SNORT_HEAD
    "(msg:\"HTTP TRACE response {##IDDBRULE}\"; content:\"TRACE\"; http_method; classtype:string-detect; "
    "resp:rst_all; sid:##SIG; rev:1;)\n";
const char* const CONNECT_COMMAND = SNORT_HEAD
    "(msg:\"HTTP CONNECT response {##IDDBRULE}\"; content:\"CONNECT\"; http_method; classtype:string-detect; "
    "resp:rst_all; sid:##SIG; rev:1;)\n";

#undef SNORT_HEAD
#undef SNORT_STATUS

// The order here is not the order of the bits, and it decides which template wins. For example,
// 0x2 with 0x100 gives CONNECT_COMMAND, and 0x200 with 0x1 gives OPTIONS_COMMAND. Reordering the
// entries changes which template the writer picks for such filters.
const filter_template_t kFilterTemplates[12] = {
    {0x2, GET_COMMAND},    {0x8, POST_COMMAND},    {0x10, PUT_COMMAND},    {0x200, JAVASCRIPT_CONTENT},
    {0x400, PDF_CONTENT},  {0x800, FLASH_CONTENT}, {0x1, OPTIONS_COMMAND}, {0x4, HEAD_COMMAND},
    {0x20, PATCH_COMMAND}, {0x40, DELETE_COMMAND}, {0x80, TRACE_COMMAND},  {0x100, CONNECT_COMMAND},
};

}  // namespace snort
