#pragma once

#include "api/enum_codes.h"
#include "api/json.h"
#include "api/refs.h"
#include "money/money.h"

#include <QString>

#include <optional>
#include <vector>

namespace orv {

// One hit of the global search, with what the shell needs to open the matching record.
struct SearchHit
{
    QString type;
    qint64 id = 0;
    QString title;
    QString subtitle;
    std::optional<Money> amount;
    std::optional<Direction> direction;
    QString screen;
    std::optional<qint64> customerId;

    // `type` is the hit's group type. Throws BadAmountException for an unreadable "amount".
    static SearchHit fromJson(const QString &type, const Json &json);

    // The shell section the hit belongs to: by `screen` first, then by `type`, else "money".
    QString section() const;
};

struct SearchGroup
{
    std::vector<SearchHit> items;

    static SearchGroup fromJson(const Json &json);
};

// The answer of the global search. One unreadable amount fails the whole result.
struct SearchResult
{
    std::vector<SearchGroup> groups;

    static SearchResult fromJson(const Json &json);

    // The hits of all groups, group after group.
    std::vector<SearchHit> hits() const;
};

enum class ExportStatus { Queued, Running, Done, Failed };
template<> struct EnumCodes<ExportStatus>
{
    static constexpr std::array<std::pair<ExportStatus, std::string_view>, 4> table{
        {{ExportStatus::Queued, "queued"},
         {ExportStatus::Running, "running"},
         {ExportStatus::Done, "done"},
         {ExportStatus::Failed, "failed"}}};
    static constexpr ExportStatus fallback = ExportStatus::Queued;
};

// A report export the server prepares in the background.
struct ExportJob
{
    QString id;
    ExportStatus status = ExportStatus::Queued;
    std::optional<qint64> rows;
    // The server's name for the file, kept as sent: never use it as a path, use saveName().
    QString fileName;
    QString error;

    static ExportJob fromJson(const Json &json);

    // A safe base name to save the file under: the server's name made harmless with the format's
    // extension enforced, or the report id and the extension when the server gave none.
    QString saveName(const QString &reportId, const QString &extension) const;
};

} // namespace orv
