#pragma once

#include <QHash>
#include <QString>

#include <exception>

namespace orv {

// How the kit tells failures apart. Every test of an error's kind and every display text of a failure
// is made here, so that screens, state boxes, banners and toasts agree.
enum class ErrorKind {
    ComingSoon,      // the server does not offer the feature yet (code COMING_SOON)
    PendingApproval, // a write went to a second person for approval (code PENDING_APPROVAL)
    NoPermission,    // any server refusal with HTTP status 403
    Network,         // no answer: codes NETWORK and TIMEOUT
    Api,             // any other server refusal
    BadAmount,       // an amount the client cannot read
    Other,           // anything else
};

ErrorKind errorKind(const std::exception &error);
// A value that is not a std::exception counts as Other; a null pointer too.
ErrorKind errorKind(const std::exception_ptr &error);

// The text to show for a failure, the one every screen, banner and toast uses: a server refusal's
// display text (its own message — a blank one counts as none; else, for a code of the receivables and
// operations pack, the pack's text of it; else the general text of the code), the unreadable amount's
// message, or the failure's own text (a generic text when it has none).
QString errorDisplayText(const std::exception &error);
QString errorDisplayText(const std::exception_ptr &error);

// A screen's own texts of server codes that mean something narrower on it than in general (the
// self-approval refusal of a referral reward): code -> text. A server refusal with one of these codes
// shows the screen's text, whatever the server wrote; a network failure keeps its own text. Every
// other failure shows as above.
using ErrorCodeTexts = QHash<QString, QString>;
QString errorDisplayText(const std::exception_ptr &error, const ErrorCodeTexts &own);

// The known text of an error code (the "c.err." text of the code).
QString knownErrorText(const QString &code);

} // namespace orv
