#pragma once

#include "widgets/info_banner.h"

#include <QDateTime>

#include <exception>
#include <functional>
#include <optional>

namespace orv {

class Btn;

// The warning over data still on screen after a refresh failed: when the data was loaded, why the
// refresh failed, and a retry button. Element key "stale-banner".
class StaleBanner final : public InfoBanner
{
    Q_OBJECT
public:
    StaleBanner(std::exception_ptr error, std::optional<QDateTime> loadedAt, std::function<void()> onRetry,
                QWidget *parent = nullptr);

    // "state.staleFailed" with the time of loadedAt ("—" without), ". ", and the failure's text.
    static QString textFor(const std::exception_ptr &error, const std::optional<QDateTime> &loadedAt);

    Btn *retryButton() const { return m_retry; }

private:
    Btn *m_retry;
};

} // namespace orv
