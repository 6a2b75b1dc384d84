#pragma once

#include "api/api_error.h"
#include "api/http/http_admin_api.h"
#include "api/http/http_bank_api.h"
#include "api/http/http_cashier_api.h"
#include "api/http/http_close_api.h"
#include "api/http/http_extras_api.h"
#include "api/http/http_frame.h"
#include "api/http/http_material_config_api.h"
#include "api/http/http_alerts_api.h"
#include "api/http/http_meetings_api.h"
#include "api/http/http_money_api.h"
#include "api/http/http_ops_api.h"
#include "api/http/http_payroll_api.h"
#include "api/http/http_receivables_api.h"
#include "api/http/http_referral_api.h"
#include "api/http/http_reports_api.h"
#include "api/http/http_security_api.h"
#include "api/http/http_session_api.h"
#include "api/http/http_warehouse_api.h"
#include "api/http/transport.h"
#include "api/orv_api.h"
#include "api/list_query.h"
#include "api/models/face.h"
#include "api/ordered_map.h"
#include "api/paged.h"
#include "api/session_callbacks.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv {

struct AttemptOutcome;
struct CommandStatus;
struct FacePrompt;
struct FrameCall;

// How much of an answer the frame reads. A JSON answer costs about twenty times its size once
// parsed, so its limit is generous for a page of any list but far from what would stall the client.
struct ApiLimits
{
    // A JSON answer, and the body of any error answer. Over it: ANSWER_TOO_LARGE.
    qint64 answerBytes = 8 * 1024 * 1024;
    // A file handed over as bytes (held in memory whole).
    qint64 bytesInMemory = 64 * 1024 * 1024;
    // A file streamed to disk by download().
    qint64 fileBytes = qint64(1024) * 1024 * 1024;
};

// Every wait and time-out of the request frame; tests shorten them.
struct ApiTimings
{
    TransportTimeouts defaults{std::chrono::seconds(12), std::chrono::seconds(30), std::chrono::seconds(30)};
    std::chrono::milliseconds downloadReceive{std::chrono::seconds(180)};
    std::chrono::milliseconds faceLong{std::chrono::seconds(90)};
    std::chrono::milliseconds inProgressWait{1500};
    // The wait before the i-th command-status probe is i times this.
    std::chrono::milliseconds retryStep{700};
};

// The live client of the accounting server. This class holds the common request machinery every
// operation runs on: headers, the firm query, the attempt loop with idempotent retries and the
// command-status probe, 202 answers, failures and the session callbacks they fire, byte downloads,
// and the face check that a 428 FACE_REQUIRED answer asks for.
class HttpOrvApi : public QObject,
                   public HttpFrame,
                   public OrvApi,
                   public SessionCallbacks,
                   public HttpSessionApi,
                   public HttpMoneyApi,
                   public HttpPayrollApi,
                   public HttpReportsApi,
                   public HttpBankApi,
                   public HttpCloseApi,
                   public HttpReceivablesApi,
                   public HttpOpsApi,
                   public HttpSecurityApi,
                   public HttpAdminApi,
                   public HttpReferralApi,
                   public HttpExtrasApi,
                   public HttpMeetingsApi,
                   public HttpAlertsApi,
                   public HttpCashierApi,
                   public HttpMaterialConfigApi,
                   public HttpWarehouseApi
{
    Q_OBJECT

public:
    // The live client: Qt Network on the configured server (apiBaseUrl()).
    explicit HttpOrvApi(QObject *parent = nullptr);
    // Throws std::invalid_argument for a base URL that acceptBaseUrl() refuses.
    HttpOrvApi(std::shared_ptr<Transport> transport, const QUrl &baseUrl, ApiTimings timings = {},
               QObject *parent = nullptr);
    ~HttpOrvApi() override;

    QUrl baseUrl() const { return m_baseUrl; }
    const ApiLimits &limits() const { return m_limits; }
    void setLimits(ApiLimits limits) { m_limits = limits; }

    // The error code of an answer body {"error": {"code": …}}, or none.
    static std::optional<QString> data409Code(const Json &body);

    // The server's record of an idempotent write (also the frame's probe after a lost answer).
    QCoro::Task<CommandStatus> commandStatus(QString idempotencyKey) override;

    // Face checks. These run on a frame of their own: one attempt, no firm query, no key.
    QCoro::Task<FaceStatus> faceStatus() override;
    QCoro::Task<FaceChallenge> faceChallenge(FacePurpose purpose) override;
    QCoro::Task<FaceTicket> faceVerify(QString challengeId, FaceFrames frames) override;
    QCoro::Task<FaceTicket> faceEnroll(QString challengeId, FaceFrames frames, QString password) override;
    void clearFaceTicket() override;
    // The kept ticket while it is usable: not expired and kept under the current bearer token.
    std::optional<FaceTicket> faceTicket() const;
    std::optional<FaceTicket> heldFaceTicket() const override;
    // Asked when a request is refused with 428 FACE_REQUIRED; one check serves every request
    // refused while it is open.
    void setOnFaceRequired(FaceRequiredHandler handler) override;

    static Json encodeFrames(const FaceFrames &frames);

    // The frame every operation runs on (HttpFrame). Public so that the per-feature operation parts,
    // composed into this client, reach it through http(); screens never call these directly.
    QCoro::Task<Json> envelope(QString method, QString path, ApiCall call = {}) override;
    QCoro::Task<std::pair<int, Json>> statusEnvelope(QString method, QString path, ApiCall call = {}) override;
    QCoro::Task<Json> data(QString method, QString path, ApiCall call = {}) override;
    QCoro::Task<Json> obj(QString method, QString path, ApiCall call = {}) override;
    QCoro::Task<std::vector<Json>> arr(QString path, std::optional<QueryMap> query = std::nullopt,
                                       bool soon = false) override;
    // Held in memory up to limits().bytesInMemory.
    QCoro::Task<QByteArray> bytes(QString path) override;
    // Up to limits().fileBytes.
    QCoro::Task<qint64> download(QString path, QString filePath, FileReaders readers) override;
    QCoro::Task<Json> upload(QString path, MultipartForm form, WriteKey idempotencyKey) override;

protected:
    // Every operation part reaches the request frame through this client itself.
    HttpOrvApi &http() override { return *this; }
    HttpHeaders headers(const QString &accept = QStringLiteral("application/json"),
                        const std::optional<QString> &idempotencyKey = std::nullopt) const;
    std::optional<QueryMap> withFirm(const QString &method, const QString &path,
                                     const std::optional<QueryMap> &query) const;
    // Fires the callbacks an error answer calls for, then throws its ApiError.
    [[noreturn]] void fail(int status, const Json &body, const QString &path, bool quietLock = false,
                           bool soon = false);
    // Reports the client offline; the error to throw.
    ApiError network(const TransportError &failure);
    // The face operations' mapping of an error answer: fires their callbacks, throws the error.
    [[noreturn]] void failFace(int status, const Json &body);

private:
    // Per-request values that travel with a request and are never sent.
    struct Extras
    {
        bool faceRetry = false;
        std::optional<QString> faceTicket;
        // The answer is a file, not JSON: a 428 on it is never replayed.
        bool rawBody = false;
    };

    // The one attempt loop every call runs on (attempt_loop.cpp).
    QCoro::Task<AttemptOutcome> attempts(FrameCall call);
    // The command-status probe after a lost answer: the data that settles the call, or none.
    QCoro::Task<std::optional<Json>> probe(QString idempotencyKey, bool objectOnly);
    HttpRequest buildRequest(const QString &method, const QString &path, const std::optional<QueryMap> &query,
                             HttpHeaders headers, const std::optional<Json> &body,
                             const std::optional<MultipartForm> &multipart) const;
    // Every request of every frame goes through here, so the face-check hook sees them all.
    QCoro::Task<HttpResponse> exchange(HttpRequest request, Extras extras);
    static Json decodeBody(const QByteArray &bytes);
    // A file's error answer: UTF-8 text holding JSON, else none.
    static Json decodeFileError(const QByteArray &bytes);
    static ApiError clientClosed();
    static void fire(const std::function<void()> &callback);
    void reportOnline(bool online);

    QCoro::Task<Json> faceCall(QString method, QString path, std::optional<Json> body, bool longCall);
    FaceTicket keepFaceTicket(FaceTicket ticket);
    void hookFace();
    void applyFaceTicket(HttpRequest &request, const Extras &extras) const;
    bool needsFace(const HttpRequest &request, const Extras &extras, const HttpResponse &response) const;
    QCoro::Task<HttpResponse> retryWithFace(HttpRequest refused, Extras extras, HttpResponse response);
    QCoro::Task<std::optional<FaceTicket>> askFace(FaceRequirement requirement);
    QCoro::Task<void> runFacePrompt(std::shared_ptr<FacePrompt> prompt, FaceRequirement requirement,
                                    FaceRequiredHandler handler);
    bool sameOrigin(const QUrl &url) const;

    std::shared_ptr<Transport> m_transport;
    QUrl m_baseUrl;
    ApiTimings m_timings;
    ApiLimits m_limits;

    FaceRequiredHandler m_onFaceRequired;
    std::optional<FaceTicket> m_faceTicket;
    std::optional<QString> m_faceTicketToken;
    std::shared_ptr<FacePrompt> m_facePrompt;
    bool m_faceHooked = false;
};

} // namespace orv
