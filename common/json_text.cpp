#include "json_text.h"

#include <yajl_parse.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace json_text {
namespace {

// The keys met so far in each object that is open, innermost last. A set per object bounds the work
// for a hostile text of many keys at n log n.
struct open_objects_t {
    std::vector<std::set<std::string>> keys;
};

open_objects_t& Objects(void* context) {
    return *static_cast<open_objects_t*>(context);
}

int StartObject(void* context) {
    Objects(context).keys.emplace_back();
    return 1;
}

// A zero return stops the parse: the first repeated key is enough.
int Key(void* context, const unsigned char* key, size_t size) {
    return Objects(context).keys.back().emplace(reinterpret_cast<const char*>(key), size).second ? 1 : 0;
}

int EndObject(void* context) {
    Objects(context).keys.pop_back();
    return 1;
}

// Only objects and their keys are followed. Without a callback for numbers yajl converts none, so none
// is refused for its size: Qt alone judges values.
yajl_callbacks KeyCallbacks() {
    yajl_callbacks callbacks{};
    callbacks.yajl_start_map = StartObject;
    callbacks.yajl_map_key = Key;
    callbacks.yajl_end_map = EndObject;
    return callbacks;
}

const yajl_callbacks kCallbacks = KeyCallbacks();

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct parser_deleter_t {
    void operator()(yajl_handle_t* parser) const { yajl_free(parser); }
};

}  // namespace

bool HasDistinctKeys(std::string_view text) {
    // Qt skips the mark as well.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    open_objects_t objects;
    const std::unique_ptr<yajl_handle_t, parser_deleter_t> parser(yajl_alloc(&kCallbacks, nullptr, &objects));
    if (!parser) return false;
    // Strings are checked as UTF-8 (the default), no comments, nothing after the value.
    return yajl_parse(parser.get(), reinterpret_cast<const unsigned char*>(text.data()), text.size()) ==
               yajl_status_ok &&
           yajl_complete_parse(parser.get()) == yajl_status_ok;
}

QJsonDocument Parse(const QByteArray& text) {
    if (!HasDistinctKeys(std::string_view(text.constData(), size_t(text.size())))) return QJsonDocument();
    return QJsonDocument::fromJson(text);
}

}  // namespace json_text
