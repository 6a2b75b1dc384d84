#pragma once

#include "api/http/transport.h"
#include "api/json.h"
#include "api/list_query.h"
#include "api/paged.h"
#include "api/write_key.h"
#include "platform/replace_file.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv {

// The named arguments of a call through the request frame: ApiCall().withBody(b).withKey(k).
struct ApiCall
{
    std::optional<QueryMap> query;
    std::optional<Json> body;
    std::optional<MultipartForm> multipart;
    // Set over the frame's own headers.
    HttpHeaders headers;
    // Present on money and document writes: up to four attempts with the same key.
    std::optional<QString> idempotencyKey;
    // An UNLOCK_REQUIRED answer does not lock the session.
    bool quietLock = false;
    // A 404 means the server does not offer this yet: COMING_SOON.
    bool soon = false;
    // A GET under /v1/accounting carries the chosen firm unless the call spans every firm.
    bool firm = true;

    ApiCall &withQuery(std::optional<QueryMap> q);
    ApiCall &withBody(Json b);
    ApiCall &withMultipart(MultipartForm form);
    ApiCall &withHeader(const QByteArray &name, const QString &value);
    ApiCall &withKey(const WriteKey &key);
    ApiCall &withQuietLock(bool on = true);
    ApiCall &withSoon(bool on = true);
    ApiCall &withoutFirm();

    // A call whose UNLOCK_REQUIRED answer leaves the session as it is (background polls).
    static ApiCall quiet() { return ApiCall().withQuietLock(); }
};

// The request frame of the live client as the operation parts see it. HttpOrvApi implements it;
// the parts reach it through http(), so a part's source needs neither the client's class nor the
// other parts.
class HttpFrame
{
public:
    // The whole answer object.
    virtual QCoro::Task<Json> envelope(QString method, QString path, ApiCall call = {}) = 0;
    // The same with the answer's HTTP status (a settled probe counts as 200).
    virtual QCoro::Task<std::pair<int, Json>> statusEnvelope(QString method, QString path, ApiCall call = {}) = 0;
    // The answer's "data" member when it has one, else the whole answer.
    virtual QCoro::Task<Json> data(QString method, QString path, ApiCall call = {}) = 0;
    virtual QCoro::Task<Json> obj(QString method, QString path, ApiCall call = {}) = 0;
    // GET; the objects of the answer's list, other elements dropped.
    virtual QCoro::Task<std::vector<Json>> arr(QString path, std::optional<QueryMap> query = std::nullopt,
                                               bool soon = false) = 0;
    // GET of a file: one attempt, a long receive limit, held in memory up to the client's limit.
    virtual QCoro::Task<QByteArray> bytes(QString path) = 0;
    // The same GET streamed into the file at filePath, up to the client's limit, through the one save
    // path: the file is written whole or not at all (an earlier file there stays until the download is
    // complete and checked; a link there is replaced, never written through), readable by `readers`.
    // The number of bytes written.
    virtual QCoro::Task<qint64> download(QString path, QString filePath, FileReaders readers) = 0;
    // POST of a file upload under its own attempt rules: up to three sends after lost answers, each
    // settled first by the command-status probe, and the wait for a command in progress until the
    // fourth. The answer's "data" object (or the probe's), else an empty object.
    virtual QCoro::Task<Json> upload(QString path, MultipartForm form, WriteKey idempotencyKey) = 0;

    // GET of one page of a server list.
    template<class F>
    auto page(QString path, ListQuery query, F decode, bool soon = false)
        -> QCoro::Task<Paged<std::invoke_result_t<F &, const Json &>>>
    {
        using Row = std::invoke_result_t<F &, const Json &>;
        const Json answer = co_await envelope(QStringLiteral("GET"), std::move(path),
                                              ApiCall().withQuery(query.toQuery()).withSoon(soon));
        co_return Paged<Row>::fromEnvelope(answer, decode);
    }

protected:
    ~HttpFrame() = default;
};

} // namespace orv
