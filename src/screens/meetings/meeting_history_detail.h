#pragma once

#include "api/models/meetings.h"
#include "widgets/orv_dialog.h"

#include <QCoro/QCoroTask>

namespace orv {

class Btn;
class MeetingsApi;
class PlainLabel;

// One past meeting in detail: times, presence, camera and face figures, and its recording when there
// is one. The recording's address opens in the browser only when it is https.
class MeetingHistoryDetailDialog final : public OrvDialog
{
    Q_OBJECT
public:
    MeetingHistoryDetailDialog(QWidget *context, MeetingHistoryRow row, MeetingsApi &api);
    ~MeetingHistoryDetailDialog() override;

    QCoro::Task<> openRecording();
    bool opening() const { return m_opening; }
    QString errorText() const;

private:
    void showState();

    MeetingHistoryRow m_row;
    MeetingsApi &m_api;
    bool m_opening = false;
    Btn *m_watch = nullptr;
    PlainLabel *m_error = nullptr;
};

} // namespace orv
