#pragma once

#include "session/parted_secure_store.h"

#include <chrono>

namespace orv {

// The operating system's credential store (Credential Manager on Windows, the Secret Service on
// Linux) through QtKeychain, with values of any size (see PartedSecureStore). There is never a
// plain-file fallback: without a working credential store the probe fails.
class OsSecureStore final : public PartedSecureStore
{
public:
    struct Options
    {
        // The service name the credentials are filed under.
        QString service = QStringLiteral("Orvanta");
        int partBytes = kDefaultPartBytes;
        // A credential store that does not answer within this time has failed.
        std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    };

    OsSecureStore();
    explicit OsSecureStore(Options options);
};

} // namespace orv
