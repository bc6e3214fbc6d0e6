#pragma once
// Where analytics leave the program on the desktop: every event JSON and every user-property JSON,
// exactly as the back-end built it, in the order sent. The records stay in memory (tests read
// them) and each one is appended as one JSON line to <data dir>/analytics.jsonl:
//   {"kind":"event","body":{"eventName":"player_first_touch","data":{"act":1}}}
//   {"kind":"user_property","body":{"is_passcard":1}}
// Other channel statistics (custom events, report events) are kept as kind "custom".
// A record whose text is not JSON is stored as a string body. A file that cannot be written is
// logged once and the records stay in memory only. Both are bounded: memory keeps the latest
// records (1000 unless set), and a file that would grow past its limit (1 MiB unless set) is
// renamed to "<file>.1" (replacing the one before) and a new file is begun. Main thread.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qelto {

class AnalyticsSink {
public:
    enum class Kind { Event, UserProperty, Custom };
    struct Record {
        Kind kind;
        std::string json;  // the text as sent
    };

    static AnalyticsSink& Instance();

    void ReportEvent(std::string_view json);
    void UserProperty(std::string_view json);
    void Custom(std::string_view json);

    const std::deque<Record>& Records() const { return _records; }
    // The texts of one kind, in order.
    std::vector<std::string> Events() const { return Texts(Kind::Event); }
    std::vector<std::string> UserProperties() const { return Texts(Kind::UserProperty); }
    std::vector<std::string> Texts(Kind kind) const;
    // The events with that "eventName", in order.
    std::vector<std::string> EventsNamed(std::string_view eventName) const;

    // The file the records go to: <data dir>/analytics.jsonl unless set (nullopt: memory only).
    void SetFile(std::optional<std::filesystem::path> file);
    std::optional<std::filesystem::path> File() const;

    static constexpr size_t kDefaultMaxRecords = 1000;
    static constexpr uintmax_t kDefaultMaxFileBytes = uintmax_t{1} << 20;
    // The most records kept in memory and the largest file before it is rotated.
    void SetLimits(size_t maxRecords, uintmax_t maxFileBytes);

    // Forgets the records in memory (the file keeps its lines) and goes back to the default file
    // and limits.
    void Clear();

private:
    void Add(Kind kind, std::string_view json);
    void Append(const std::filesystem::path& file, const std::string& line);

    std::deque<Record> _records;
    size_t _maxRecords = kDefaultMaxRecords;
    uintmax_t _maxFileBytes = kDefaultMaxFileBytes;
    bool _fileChosen = false;
    std::optional<std::filesystem::path> _file;
    bool _fileFailed = false;
};

}  // namespace Qelto
