// The JSON reader of Socket.IO packets.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/engine/SocketIoClient.hpp"

namespace qr::socketio {
namespace {

// Builds the document from the parser's events with the library's own
// meaning (members keep the place they first came in; a repeated key takes
// the last value), but without its two costs that grow with the square of a
// container's size: its object looks every new key up by walking the members
// before it, and with a parse callback set, the parent of every closed object
// is searched. Either makes a peer's wide message cost hours. Nesting beyond
// maxJsonDepth is refused before any of it is built.
class DocumentBuilder {
public:
    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) {
        return add(Json(value));
    }
    bool string(Json::string_t& value) { return add(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return add(Json(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(Json::string_t& name) {
        open_.back().key = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const Json::exception& error) {
        throw ProtocolError(std::string("Invalid JSON: ") + error.what());
    }

    Json take() { return std::move(document_); }

private:
    struct Level {
        Json value;
        std::string key;                               // of the member whose value comes next
        std::map<std::string, std::size_t> positions;  // of an object's members, by key
    };

    bool open(Json empty) {
        if (open_.size() >= static_cast<std::size_t>(maxJsonDepth)) {
            throw ProtocolError("JSON nested deeper than " + std::to_string(maxJsonDepth));
        }
        open_.push_back(Level{std::move(empty), {}, {}});
        return true;
    }

    bool close() {
        Json value = std::move(open_.back().value);
        open_.pop_back();
        return add(std::move(value));
    }

    bool add(Json value) {
        if (open_.empty()) {
            document_ = std::move(value);
            return true;
        }
        Level& parent = open_.back();
        if (parent.value.is_array()) {
            parent.value.get_ref<Json::array_t&>().push_back(std::move(value));
            return true;
        }
        // The object's own insert would look the key up member by member;
        // its members are reached here as the vector they are kept in.
        auto& members =
            static_cast<Json::object_t::Container&>(parent.value.get_ref<Json::object_t&>());
        const auto [at, isNew] = parent.positions.try_emplace(parent.key, members.size());
        if (isNew) {
            members.emplace_back(std::move(parent.key), std::move(value));
        } else {
            members[at->second].second = std::move(value);
        }
        return true;
    }

    std::vector<Level> open_;
    Json document_;
};

}  // namespace

Json parseJson(std::string_view text) {
    DocumentBuilder builder;
    Json::sax_parse(text.begin(), text.end(), &builder);
    return builder.take();
}

}  // namespace qr::socketio
