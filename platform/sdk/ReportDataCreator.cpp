/*
 * Builds analytics JSON from a single field or from a flat list of alternating keys and values.
 * Event builds run Begin, then AddField or AddPairs, then Finish, which puts the data object into
 * the result and serialises it. Data-only builds reset and dump just the data object. Both kinds
 * share the two members, so one build must end before the next begins on the same builder. User
 * properties use a local object instead and leave that state alone.
 */
#include "platform/sdk/ReportDataCreator.h"

#include <fmt/format.h>

#include <cctype>

namespace Qelto {

namespace {

// An empty name counts as blank, because the loop finds no other character.
bool IsBlank(std::string_view s) {
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

// Gives the text used for member names and for user properties without a JSON type of their own.
// Null becomes an empty text and booleans are capitalised, so a key of true is named "True".
std::string SdkValue::ToText() const {
    switch (GetKind()) {
        case Kind::Null: return {};
        case Kind::Int: return std::to_string(AsInt());
        case Kind::Float: return fmt::format("{}", AsFloat());
        case Kind::Bool: return AsBool() ? "True" : "False";
        case Kind::Text: return AsText();
    }
    return {};
}

ReportDataCreator::Json ReportDataCreator::EventValue(const SdkValue& value) {
    switch (value.GetKind()) {
        case SdkValue::Kind::Null: return nullptr;
        case SdkValue::Kind::Int: return value.AsInt();
        // Widening shows the float's exact value: 0.1f is written as 0.10000000149011612, while
        // ToText gives "0.1".
        case SdkValue::Kind::Float: return static_cast<double>(value.AsFloat());
        case SdkValue::Kind::Bool: return value.AsBool();
        case SdkValue::Kind::Text: return value.AsText();
    }
    return nullptr;
}

std::string ReportDataCreator::Dump(const Json& json) {
    // The replace handler substitutes U+FFFD for invalid UTF-8; the default handler would throw
    // and lose the whole report.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void ReportDataCreator::Begin(std::string_view eventName) {
    Result = Json::object();
    Data = Json::object();
    // Set before "data" because the ordered object writes members in insertion order.
    Result["eventName"] = std::string(eventName);
}

void ReportDataCreator::AddField(std::string_view field, Json value) {
    if (IsBlank(field)) return;
    Data[std::string(field)] = std::move(value);
}

void ReportDataCreator::AddPairs(const SdkValues& values) {
    // The list a, 1, b, 2, a, 3 gives {"a":3,"b":2}. Testing i + 1 keeps the value access in range
    // for odd lengths. Unlike AddField, this does not filter blank keys.
    for (size_t i = 0; i + 1 < values.size(); i += 2) Data[values[i].ToText()] = EventValue(values[i + 1]);
}

std::string ReportDataCreator::Finish() {
    Result["data"] = Data;
    return Dump(Result);
}

std::string ReportDataCreator::CreateReportJson(std::string_view eventName, std::string_view field, std::string_view value) {
    Begin(eventName);
    AddField(field, std::string(value));
    return Finish();
}

std::string ReportDataCreator::CreateReportJson(std::string_view eventName, std::string_view field, float value) {
    Begin(eventName);
    AddField(field, static_cast<double>(value));
    return Finish();
}

std::string ReportDataCreator::CreateReportJson(std::string_view eventName, std::string_view field, int value) {
    Begin(eventName);
    AddField(field, value);
    return Finish();
}

std::string ReportDataCreator::CreateReportJson(std::string_view eventName, const SdkValues& values) {
    Begin(eventName);
    AddPairs(values);
    return Finish();
}

std::string ReportDataCreator::CreateDataReportJson(std::string_view field, std::string_view value) {
    Data = Json::object();
    AddField(field, std::string(value));
    return Dump(Data);
}

std::string ReportDataCreator::CreateDataReportJson(std::string_view field, float value) {
    Data = Json::object();
    AddField(field, static_cast<double>(value));
    return Dump(Data);
}

std::string ReportDataCreator::CreateDataReportJson(std::string_view field, int value) {
    Data = Json::object();
    AddField(field, value);
    return Dump(Data);
}

std::string ReportDataCreator::CreateDataReportJson(const SdkValues& values) {
    Data = Json::object();
    AddPairs(values);
    return Dump(Data);
}

std::optional<std::string> ReportDataCreator::CreateUserPropertyJson(const SdkValues& data) {
    // An odd list is refused whole here, whereas AddPairs would keep its complete pairs.
    if (data.empty() || data.size() % 2 != 0) return std::nullopt;
    Json object = Json::object();
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const SdkValue& v = data[i + 1];
        Json value;
        switch (v.GetKind()) {
            case SdkValue::Kind::Int: value = v.AsInt(); break;
            case SdkValue::Kind::Float: value = static_cast<double>(v.AsFloat()); break;
            case SdkValue::Kind::Bool: value = v.AsBool(); break;
            // Null ends up here too and is sent as an empty string, not as JSON null as in events.
            default: value = v.ToText(); break;
        }
        object[data[i].ToText()] = std::move(value);
    }
    return Dump(object);
}

}  // namespace Qelto
