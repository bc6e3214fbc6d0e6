#pragma once
// The JSON in which analytics leave the game.
//
// Event: {"eventName": <name>, "data": {<field>: <value>, ...}}, members in the order given.
//   - one field: "data" holds that member; a field name that is empty or only white space adds none;
//   - key/value list: taken two at a time while a whole pair remains (a trailing key is dropped);
//     the key's text is the member name; a key met twice keeps its first place and its last value;
//   - values: integers as JSON integers, floats widened to double, booleans, texts as strings,
//     null as null.
// User properties: the pairs of the list as one object (the last value of a repeated key wins);
// integers, floats and booleans as JSON numbers and booleans, everything else as the string of its
// text. A list that is empty or of odd length gives nothing (nullopt).
//
// The builder keeps its two objects for its life and clears them at the start of every build,
// as the native bridge expects one builder per back-end.
#include "platform/sdk/SdkValue.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace Qelto {

class ReportDataCreator {
public:
    using Json = nlohmann::ordered_json;

    std::string CreateReportJson(std::string_view eventName, std::string_view field, std::string_view value);
    std::string CreateReportJson(std::string_view eventName, std::string_view field, float value);
    std::string CreateReportJson(std::string_view eventName, std::string_view field, int value);
    std::string CreateReportJson(std::string_view eventName, const SdkValues& values);

    // Only the "data" object.
    std::string CreateDataReportJson(std::string_view field, std::string_view value);
    std::string CreateDataReportJson(std::string_view field, float value);
    std::string CreateDataReportJson(std::string_view field, int value);
    std::string CreateDataReportJson(const SdkValues& values);

    // The user-property object, or nullopt for a list that is empty or of odd length.
    static std::optional<std::string> CreateUserPropertyJson(const SdkValues& data);

    // The JSON form of one value in an event.
    static Json EventValue(const SdkValue& value);
    // Text of a JSON document as sent: compact, UTF-8 as it is.
    static std::string Dump(const Json& json);

private:
    void Begin(std::string_view eventName);
    void AddField(std::string_view field, Json value);
    void AddPairs(const SdkValues& values);
    std::string Finish();

    Json Result = Json::object();
    Json Data = Json::object();
};

}  // namespace Qelto
